#include "player/release_listener.h"
#include "app/logging.h"

#include <QDebug>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <unistd.h>

#include "platform/loopback_peer.h"

namespace hd {

namespace {
const char *kBufferProperty = "hd_received";
}

ReleaseListener::ReleaseListener(const QByteArray &expected, const QByteArray &answer, QObject *parent)
    : QObject(parent), expected_(expected), answer_(answer), server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, &ReleaseListener::accept_pending);
}

bool ReleaseListener::listen(quint16 port, QString *error)
{
    // Loopback only: the release is a local matter, nobody on the network
    // may take the lights away.
    if (server_->listen(QHostAddress::LocalHost, port))
        return true;
    if (error)
        *error = server_->errorString();
    return false;
}

quint16 ReleaseListener::port() const { return server_->serverPort(); }

void ReleaseListener::accept_pending()
{
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        if (open_ >= kMaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++open_;
        // Qt buffers no more than a release plus one byte: a client that
        // keeps sending cannot make this process grow.
        socket->setReadBufferSize(expected_.size() + 1);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read_from(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Closed before a whole release arrived: not a release.
            if (socket->property(kBufferProperty).isValid())
                drop(socket, true);
        });
        auto *idle = new QTimer(socket);
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, this, [this, socket] { drop(socket, true); });
        idle->start(kIdleMs);
        socket->setProperty(kBufferProperty, QByteArray());
        read_from(socket);
    }
}

void ReleaseListener::read_from(QTcpSocket *socket)
{
    if (!socket->property(kBufferProperty).isValid())
        return;  // already dropped
    QByteArray got = socket->property(kBufferProperty).toByteArray();
    got += socket->read(expected_.size() + 1 - got.size());
    if (!expected_.startsWith(got)) {
        drop(socket, true);
        return;
    }
    if (got.size() < expected_.size()) {
        socket->setProperty(kBufferProperty, got);
        return;
    }
    // The whole payload and nothing after it (so far): a release, if it
    // comes from this user. Another user's process may reach the port too,
    // and must not turn this user's lights off.
    const LoopbackPeer peer =
        find_loopback_peer(socket->localAddress(), socket->localPort(), socket->peerAddress(), socket->peerPort());
    if (peer.uid != qint64(::getuid())) {
        qCDebug(lcCompanion) << "player: ignored a release from uid" << peer.uid;
        drop(socket, true);
        return;
    }
    emit release_received(peer.pid);
    answer(socket);
}

void ReleaseListener::answer(QTcpSocket *socket)
{
    if (!socket->property(kBufferProperty).isValid())
        return;
    socket->setProperty(kBufferProperty, QVariant());
    --open_;
    socket->disconnect(this);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->write(answer_);
    socket->disconnectFromHost();  // after the answer is written
    // An editor that never reads keeps no socket here for long.
    QTimer::singleShot(kIdleMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}

void ReleaseListener::drop(QTcpSocket *socket, bool foreign)
{
    if (!socket->property(kBufferProperty).isValid())
        return;
    socket->setProperty(kBufferProperty, QVariant());
    --open_;
    if (foreign) {
        ++foreign_;
        qCDebug(lcCompanion) << "player: ignored a message that is not a release";
    }
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (foreign)
        emit foreign_message();
}

}  // namespace hd
