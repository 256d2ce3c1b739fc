#include "companion/notification_sync_event.h"

#include <QDebug>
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
    return text.simplified().toUtf8().toBase64() + '&';
}

void Notification_Sync_Event::slotConnected()
{
    companion_connected = true;
}

void Notification_Sync_Event::slotDisConnected()
{
    companion_connected = false;
}

void Notification_Sync_Event::switchSyncCommand(QString text)
{
    socket_->disconnect();
    socket_->abort();
    socket_->connectToHost(companion_address, port_, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    // Queued in the socket until the connection is up; nothing is read back.
    QTextStream out(socket_);
    out << QString::fromLatin1(payload(text));
    out.flush();
    qDebug() << "switchSyncCommand" << payload(text);
}

}  // namespace hd
