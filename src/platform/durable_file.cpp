/*
 * POSIX helpers for saving a file by replacement. They resolve where a symbolic link chain really
 * ends, remove a leftover temporary, create a new file exclusively, set exact permission bits, and
 * fsync a file or a folder. Every failure returns false and, when the error pointer is not null,
 * stores a readable text built from strerror. The header's own notes give the order of use:
 * set_mode gives a file made by create_new its final bits, and sync_folder follows a rename.
 */
#include "platform/durable_file.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hd::durable {

namespace {

QString system_text(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

void set(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Retries a call interrupted by a signal.
template <typename F>
auto retry(F f)
{
    // Repeats f until it returns 0 or more, or fails with anything other than EINTR; the last
    // result is returned.
    decltype(f()) r;
    do
        r = f();
    while (r < 0 && errno == EINTR);
    return r;
}

}  // namespace

QString folder_of(const QString &path)
{
    // For example "a/b/c" gives "a/b", "/a" gives "/", and "x" gives ".".
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString name_of(const QString &path)
{
    // With no slash, lastIndexOf gives -1 and the whole path is returned: "x" gives "x", and "a/b"
    // gives "b".
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool final_target(const QString &path, QString &out, QString *error)
{
    QString p = path;
    // The kernel gives up after 40 links; so do we.
    for (int hops = 0; hops < 40; ++hops) {
        const QByteArray native = QFile::encodeName(p);
        struct stat st;
        // lstat looks at the link itself rather than its target, so each hop is taken by hand.
        if (::lstat(native.constData(), &st) != 0) {
            if (errno == ENOENT) {  // a new file, or a dangling link's target
                out = p;
                return true;
            }
            set(error, system_text(errno));
            return false;
        }
        if (!S_ISLNK(st.st_mode)) {
            out = p;
            return true;
        }
        // readlink does not add a terminating NUL, so only the first n bytes are used.
        QByteArray buf(PATH_MAX, '\0');
        const ssize_t n = ::readlink(native.constData(), buf.data(), std::size_t(buf.size()));
        if (n < 0) {
            set(error, system_text(errno));
            return false;
        }
        const QString target = QFile::decodeName(buf.left(int(n)));
        // A relative target is resolved against the link's own folder: a link "/d/l" pointing to
        // "x" leads to "/d/x".
        p = target.startsWith(QLatin1Char('/')) ? target : folder_of(p) + QLatin1Char('/') + target;
    }
    set(error, system_text(ELOOP));
    return false;
}

bool remove_stale(const QString &path, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    // lstat is used so a leftover symbolic link is removed itself rather than followed.
    if (::lstat(native.constData(), &st) != 0) {
        if (errno == ENOENT)
            return true;
        set(error, QStringLiteral("%1: %2").arg(name_of(path), system_text(errno)));
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        set(error, QStringLiteral("a folder is in the way: %1").arg(name_of(path)));
        return false;
    }
    // A file that vanished between lstat and unlink counts as removed.
    if (::unlink(native.constData()) != 0 && errno != ENOENT) {
        set(error, QStringLiteral("cannot remove the leftover %1: %2").arg(name_of(path), system_text(errno)));
        return false;
    }
    return true;
}

bool create_new(const QString &path, bool private_bits, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = retry([&] {
        // O_EXCL makes creation fail if anything, even a symbolic link, already has this name.
        // Both modes are reduced by the umask, and the file is closed at once because it is only
        // being reserved.
        return ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, private_bits ? 0600 : 0666);
    });
    if (fd < 0) {
        set(error, system_text(errno));
        return false;
    }
    ::close(fd);
    return true;
}

bool set_mode(const QString &path, int mode, QString *error)
{
    // chmod is not reduced by the umask, unlike the mode passed to open.
    if (::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0)
        return true;
    set(error, system_text(errno));
    return false;
}

namespace {

bool sync_path(const QString &path, int flags, bool folder, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = retry([&] { return ::open(native.constData(), flags | O_CLOEXEC); });
    if (fd < 0) {
        set(error, system_text(errno));
        return false;
    }
    bool ok = retry([&] { return ::fsync(fd); }) == 0;
    // Some file systems cannot sync a folder; their renames are as durable
    // as they get, which is not a failure of this save.
    if (!ok && folder && (errno == EINVAL || errno == ENOTSUP))
        ok = true;
    if (!ok)
        set(error, system_text(errno));
    ::close(fd);
    return ok;
}

}  // namespace

bool sync_file(const QString &path, QString *error)
{
    return sync_path(path, O_RDONLY, false, error);
}

bool sync_folder(const QString &path, QString *error)
{
    return sync_path(path, O_RDONLY | O_DIRECTORY, true, error);
}

}  // namespace hd::durable
