// Who is on the other end of a TCP connection on this machine: the kernel's
// socket tables name the owner (uid) of the peer's socket, and the peer's
// process is the one holding that socket. Linux only (/proc).
#pragma once

#include <QHostAddress>
#include <QtGlobal>

namespace hd {

struct LoopbackPeer {
    qint64 uid = -1;    // -1: the peer's socket was not found
    quint64 inode = 0;
    qint64 pid = 0;     // 0: no process of ours holds the socket (or it is another user's)
};

// The peer of the connection whose local end is `local`:`local_port` and
// whose remote end is `peer`:`peer_port`, both on this machine.
LoopbackPeer find_loopback_peer(const QHostAddress &local, quint16 local_port, const QHostAddress &peer,
                                quint16 peer_port);

// The process of this user that holds the socket `inode`; 0 when none.
qint64 process_holding_socket(quint64 inode);

// Whether the process runs (a zombie does not).
bool process_alive(qint64 pid);

}  // namespace hd
