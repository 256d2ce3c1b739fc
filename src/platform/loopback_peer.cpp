/*
 * Finds out which local user, and if it is ours which process, holds the other end of a loopback
 * TCP connection. find_loopback_peer builds the /proc/net/tcp or tcp6 form of both endpoints and
 * looks for the row whose local end is the peer and whose remote end is us, which is the peer's
 * own socket. It takes the uid and socket inode from that row. When the uid equals this process's,
 * process_holding_socket scans every /proc/<pid>/fd for a descriptor linking to that inode.
 * process_alive then checks that a pid found this way still runs and is not a zombie.
 */
#include "platform/loopback_peer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <QtEndian>
#include <unistd.h>

namespace hd {

namespace {

// The address as /proc/net/tcp{,6} prints it: the 32-bit words of the
// address in host order, each as 8 hex digits, then ":" and the port.
QByteArray proc_endpoint(const QHostAddress &address, quint16 port, bool v6)
{
    QByteArray hex;
    if (!v6) {
        const quint32 a = qToBigEndian(address.toIPv4Address());
        hex = QByteArray::number(a, 16).toUpper().rightJustified(8, '0');
    } else {
        const Q_IPV6ADDR a = address.toIPv6Address();
        for (int w = 0; w < 4; ++w) {
            quint32 word = 0;
            // memcpy reads each 4 bytes of the address as a host-order word, the same way the tcp6
            // table prints them.
            std::memcpy(&word, a.c + 4 * w, 4);
            hex += QByteArray::number(word, 16).toUpper().rightJustified(8, '0');
        }
    }
    // Port 8080 prints as "1F90".
    return hex + ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
}

LoopbackPeer search(const char *table, const QByteArray &peer_end, const QByteArray &local_end)
{
    LoopbackPeer found;
    QFile f(QString::fromLatin1(table));
    if (!f.open(QIODevice::ReadOnly))
        return found;
    f.readLine();  // the heading
    while (!f.atEnd()) {
        const QList<QByteArray> fields = f.readLine().simplified().split(' ');
        // sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...
        if (fields.size() < 10)
            continue;
        // The peer's socket lists the peer as local and us as remote, so this row is the one owned
        // by the peer.
        if (fields[1] != peer_end || fields[2] != local_end)
            continue;
        bool ok_uid = false, ok_inode = false;
        found.uid = fields[7].toLongLong(&ok_uid);
        found.inode = fields[9].toULongLong(&ok_inode);
        // A matching row with an unparsable uid or inode yields a default LoopbackPeer.
        if (!ok_uid || !ok_inode)
            return LoopbackPeer{};
        return found;
    }
    return found;
}

}  // namespace

LoopbackPeer find_loopback_peer(const QHostAddress &local, quint16 local_port, const QHostAddress &peer,
                                quint16 peer_port)
{
    bool mapped = false;
    // An IPv4-mapped IPv6 peer is also converted, because its socket may be listed in the IPv4
    // table.
    const QHostAddress peer4(peer.toIPv4Address(&mapped));
    LoopbackPeer found;
    if (peer.protocol() == QAbstractSocket::IPv4Protocol || mapped) {
        const QHostAddress local4(local.toIPv4Address());
        found = search("/proc/net/tcp", proc_endpoint(peer4, peer_port, false),
                       proc_endpoint(local4, local_port, false));
    }
    // The tcp6 table is tried only if the IPv4 table gave nothing and the peer is an IPv6 address.
    if (found.uid < 0 && peer.protocol() == QAbstractSocket::IPv6Protocol)
        found = search("/proc/net/tcp6", proc_endpoint(peer, peer_port, true), proc_endpoint(local, local_port, true));
    // The pid is looked up only for a peer run by the same user as this process.
    if (found.uid >= 0 && found.uid == qint64(::getuid()))
        found.pid = process_holding_socket(found.inode);
    return found;
}

qint64 process_holding_socket(quint64 inode)
{
    if (inode == 0)
        return 0;
    // A descriptor for a socket links to "socket:[<inode>]".
    const QByteArray wanted = "socket:[" + QByteArray::number(inode) + ']';
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    char link[64];
    for (const QString &p : pids) {
        bool ok = false;
        const qint64 pid = p.toLongLong(&ok);
        if (!ok)
            continue;
        const QString fd_dir = QStringLiteral("/proc/%1/fd").arg(pid);
        // Other users' descriptors cannot be read, and are not wanted.
        const QStringList fds = QDir(fd_dir).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &fd : fds) {
            const QByteArray path = (fd_dir + QLatin1Char('/') + fd).toLocal8Bit();
            const ssize_t n = ::readlink(path.constData(), link, sizeof link);
            // The first process found holding the socket is returned; 0 means none was found.
            if (n > 0 && QByteArray(link, int(n)) == wanted)
                return pid;
        }
    }
    return 0;
}

bool process_alive(qint64 pid)
{
    if (pid <= 0)
        return false;
    // EPERM means the process exists but belongs to another user, so it still counts.
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    // A zombie keeps its pid until reaped but runs no more.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The command name in parentheses may itself contain ')', so the state letter is located after
    // the last one, two bytes on. "12 (a) b) Z ..." is read as a zombie.
    const int close = line.lastIndexOf(')');
    // A stat line that cannot be read, or is too short to hold the state letter, counts as alive.
    return close < 0 || line.size() < close + 3 || line[close + 2] != 'Z';
}

}  // namespace hd
