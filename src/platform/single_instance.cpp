#include "platform/single_instance.h"

#include "app/logging.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <cerrno>
#include <csignal>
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
    if (path.isEmpty())
        return false;
    // Read, never taken: a probe that locked for a moment could turn away an
    // editor starting just then.
    QLockFile probe(path);
    qint64 pid = 0;
    QString host, app;
    if (!probe.getLockInfo(&pid, &host, &app) || pid <= 0)
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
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

bool SingleInstance::acquire()
{
    const QString path = lock_path();
    // No folder to lock in (a hostile /tmp entry): run unguarded rather than
    // not at all, and say so.
    if (path.isEmpty()) {
        qWarning("halodraft: no private runtime folder; a second editor is not kept out");
        return true;
    }
    lock_ = std::make_unique<QLockFile>(path);
    lock_->setStaleLockTime(0);  // a lock left by a dead process is taken over via its pid
    if (!lock_->tryLock(0))
        return false;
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
    return true;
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
