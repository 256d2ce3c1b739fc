#include "platform/single_instance.h"

#include "app/globals.h"
#include "app/logging.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <cerrno>
#include <climits>
#include <csignal>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hd {

namespace {
// What the second start sends: the message number and parameters of the
// original window message.
const QByteArray kActivate = QByteArrayLiteral("8101 1 1\n");
}  // namespace

SingleInstance::SingleInstance(const QString &name, QObject *parent) : QObject(parent), name_(name) {}

SingleInstance::~SingleInstance() = default;

namespace {

// A folder only this user can enter: others could otherwise plant the lock
// (keeping every editor from starting) or a socket of their own.
bool private_folder(const QByteArray &path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

QString lock_file(const QString &name)
{
    const QString folder = SingleInstance::runtime_folder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/%1-%2.lock").arg(name).arg(::getuid());
}

// Whether a running process holds the lock file at `path`: the pid it names
// is alive and has the file open, as a lock holder keeps it. An empty or
// garbage file names nobody; a pid that a crash left behind and another
// program got since does not have the file open. Never opens anything but
// a regular file, so nothing at that path can make this wait.
bool holder_alive(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat lock_st {};
    if (::lstat(native.constData(), &lock_st) != 0 || !S_ISREG(lock_st.st_mode))
        return false;
    QLockFile probe(path);
    qint64 pid = 0;
    QString host, app;
    if (!probe.getLockInfo(&pid, &host, &app) || pid <= 0 || pid > INT_MAX)
        return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    const QByteArray fds = QByteArrayLiteral("/proc/") + QByteArray::number(pid) + QByteArrayLiteral("/fd");
    DIR *dir = ::opendir(fds.constData());
    if (!dir)  // no /proc, or not ours to look at: alive is all that can be known
        return true;
    bool open = false;
    while (const dirent *e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        struct stat st {};
        const QByteArray fd = fds + '/' + e->d_name;
        if (::stat(fd.constData(), &st) == 0 && st.st_dev == lock_st.st_dev && st.st_ino == lock_st.st_ino) {
            open = true;
            break;
        }
    }
    ::closedir(dir);
    return open;
}

}  // namespace

QString SingleInstance::runtime_folder()
{
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && private_folder(xdg))
        return QString::fromLocal8Bit(xdg);
    // Not the temporary folder of the environment: it is the very thing that
    // differs between two starts we must keep apart.
    const QByteArray fallback = QByteArrayLiteral("/tmp/halodraft-") + QByteArray::number(::getuid());
    ::mkdir(fallback.constData(), 0700);
    if (private_folder(fallback))
        return QString::fromLocal8Bit(fallback);
    return QString();
}

bool SingleInstance::held(const QString &name)
{
    const QString path = lock_file(name);
    // Read, never taken: a probe that locked for a moment could turn away an
    // editor starting just then.
    return !path.isEmpty() && holder_alive(path);
}

QString SingleInstance::lock_path() const
{
    return lock_file(name_);
}

QString SingleInstance::socket_path() const
{
    const QString folder = runtime_folder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/%1-%2.sock").arg(name_).arg(::getuid());
}

bool SingleInstance::run_unguarded(const QString &brief, const QString &detail)
{
    add_start_notice(QStringLiteral("No single-instance lock: %1").arg(brief),
                     QStringLiteral("running without the single-instance lock, so a second start is not kept out: %1")
                         .arg(detail));
    return true;
}

bool SingleInstance::acquire()
{
    const QString path = lock_path();
    // No lock is no reason not to run: only a running editor is.
    if (path.isEmpty())
        return run_unguarded(QStringLiteral("no private runtime folder"),
                             QStringLiteral("no private runtime folder ($XDG_RUNTIME_DIR or /tmp/halodraft-%1)")
                                 .arg(::getuid()));
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return run_unguarded(QStringLiteral("%1 is not a lock file").arg(QFileInfo(path).fileName()),
                             QStringLiteral("%1 is in the way and is not a lock file").arg(path));
    lock_ = std::make_unique<QLockFile>(path);
    lock_->setStaleLockTime(0);  // a lock left by a dead process is taken over via its pid
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (lock_->tryLock(0)) {
            listen();
            return true;
        }
        if (lock_->error() != QLockFile::LockFailedError)
            break;
        if (holder_alive(path))
            return false;
        // Empty, garbage, or naming a process that is gone: nobody's lock.
        // Removed only while no one holds it (Qt checks under its own lock),
        // so an editor that has just made it keeps it.
        qCDebug(lcApp) << "single instance: taking over a stale lock" << path;
        lock_->removeStaleLockFile();
    }
    const QString folder = QFileInfo(path).absolutePath();
    switch (lock_->error()) {
    case QLockFile::PermissionError:
        return run_unguarded(QStringLiteral("%1 cannot be written").arg(folder),
                             QStringLiteral("cannot create %1: the folder cannot be written").arg(path));
    case QLockFile::LockFailedError:
        return run_unguarded(QStringLiteral("%1 cannot be replaced").arg(QFileInfo(path).fileName()),
                             QStringLiteral("%1 names no running editor but cannot be replaced").arg(path));
    default:
        return run_unguarded(QStringLiteral("%1 cannot be written").arg(folder),
                             QStringLiteral("cannot write %1 (is its folder full?)").arg(path));
    }
}

void SingleInstance::listen()
{
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(socket_path());  // stale socket of a crashed run
    server_->listen(socket_path());
    qCDebug(lcApp) << "single instance: listening at" << socket_path();
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *s = server_->nextPendingConnection()) {
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (s->readAll().startsWith("8101"))
                    emit activation_requested();
                s->disconnectFromServer();
            });
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
}

bool SingleInstance::notify_running()
{
    if (socket_path().isEmpty())
        return false;
    QLocalSocket s;
    s.connectToServer(socket_path());
    if (!s.waitForConnected(1000))
        return false;
    s.write(kActivate);
    const bool ok = s.waitForBytesWritten(1000);
    s.waitForDisconnected(200);
    return ok;
}

}  // namespace hd
