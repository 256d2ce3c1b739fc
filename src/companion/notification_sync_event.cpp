/*
 * Sends a release command to a lighting service on this machine over TCP and never reads a reply.
 * switchSyncCommand keeps the encoded command in pending_ and starts a fresh connection.
 * slotConnected writes the command once the socket is up, and errorOccurred drops it when the
 * connection fails. companion_connected follows the socket's connected and disconnected signals.
 */
#include "companion/notification_sync_event.h"

#include "app/logging.h"
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTextStream>

#include "app/globals.h"

namespace hd {

bool companion_connected = false;

Notification_Sync_Event::Notification_Sync_Event(QObject *parent, quint16 port)
    : QThread(parent), socket_(new QTcpSocket(this)), port_(port)
{
    connect(socket_, &QTcpSocket::connected, this, &Notification_Sync_Event::slotConnected);
    connect(socket_, &QTcpSocket::disconnected, this, &Notification_Sync_Event::slotDisConnected);
    // No lighting service listening is the usual case; nothing is said.
    connect(socket_, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        qCDebug(lcCompanion) << "no lighting service" << e;
        // A failed attempt leaves nothing behind for a later connection to write.
        pending_.clear();
    });
}

QString Notification_Sync_Event::release_command()
{
    QJsonObject o;
    o.insert(QStringLiteral("VK"), QStringLiteral("uHOLD"));
    o.insert(QStringLiteral("Close"), QStringLiteral("1"));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented));
}

QByteArray Notification_Sync_Event::payload(const QString &text)
{
    // simplified() folds the indented JSON onto one line. The Base64 alphabet has no '&', so the
    // trailing '&' can only mean the end of a command.
    return text.simplified().toUtf8().toBase64() + '&';
}

void Notification_Sync_Event::slotConnected()
{
    companion_connected = true;
    if (!pending_.isEmpty()) {
        socket_->write(pending_);
        pending_.clear();
    }
}

void Notification_Sync_Event::slotDisConnected()
{
    companion_connected = false;
}

void Notification_Sync_Event::switchSyncCommand(QString text)
{
    // Written only once connected: writing to a socket still connecting
    // makes Qt warn on every start without the service.
    pending_ = payload(text);
    // Ends any earlier connection or attempt still in progress, so only this newest payload is
    // sent.
    socket_->abort();
    socket_->connectToHost(companion_address, port_, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    qCDebug(lcCompanion) << "switchSyncCommand" << pending_;
}

}  // namespace hd
