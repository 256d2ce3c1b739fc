#include "companion/companion_channel.h"

#include "app/logging.h"
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

#include "app/globals.h"

namespace hd {

bool companion_connected = false;

CompanionChannel::CompanionChannel(QObject *parent, quint16 port)
    : QThread(parent), socket_(new QTcpSocket(this)), port_(port ? port : default_port())
{
    connect(socket_, &QTcpSocket::connected, this, &CompanionChannel::slotConnected);
    connect(socket_, &QTcpSocket::disconnected, this, &CompanionChannel::slotDisConnected);
    // Whatever a listener sends stays in the kernel beyond this: a peer that
    // streams bytes cannot make the editor grow.
    socket_->setReadBufferSize(kMaxAnswer);
}

quint16 CompanionChannel::default_port()
{
    bool ok = false;
    const uint port = qEnvironmentVariable("HALODRAFT_COMPANION_PORT").toUInt(&ok);
    return ok && port > 0 && port <= 65535 ? quint16(port) : kPort;
}

QString CompanionChannel::release_command()
{
    QJsonObject o;
    o.insert(QStringLiteral("VK"), QStringLiteral("uHOLD"));
    o.insert(QStringLiteral("Close"), QStringLiteral("1"));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented));
}

QByteArray CompanionChannel::payload(const QString &text)
{
    return text.simplified().toUtf8().toBase64() + '&';
}

QByteArray CompanionChannel::released_answer()
{
    return QByteArrayLiteral("released&");
}

void CompanionChannel::slotConnected()
{
    companion_connected = true;
}

void CompanionChannel::slotDisConnected()
{
    companion_connected = false;
}

void CompanionChannel::switchSyncCommand(QString text)
{
    const QByteArray bytes = payload(text);
    answered_ = false;
    socket_->abort();
    // Waited for here, on purpose: the caller opens the boxes next, and may
    // only do so once the player has let go. Nobody listening (the usual
    // case) is refused at once; a listener that never answers costs the
    // wait once.
    QElapsedTimer clock;
    clock.start();
    const auto left = [&clock] { return int(qMax<qint64>(0, kAnswerWaitMs - clock.elapsed())); };
    socket_->connectToHost(companion_address, port_, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    if (!socket_->waitForConnected(left())) {
        qCDebug(lcCompanion) << "no lighting service:" << socket_->errorString();
        socket_->abort();
        return;
    }
    socket_->write(bytes);
    while (socket_->bytesToWrite() > 0 && left() > 0)
        if (!socket_->waitForBytesWritten(left()))
            break;
    QByteArray answer;
    while (answer.size() < kMaxAnswer && !answer.contains('&') && left() > 0) {
        if (socket_->bytesAvailable() == 0 && !socket_->waitForReadyRead(left()))
            break;
        answer += socket_->read(kMaxAnswer - answer.size());
    }
    answered_ = answer.startsWith(released_answer());
    socket_->abort();
    qCDebug(lcCompanion) << "switchSyncCommand" << bytes << "answered" << answered_ << "in" << clock.elapsed() << "ms";
}

}  // namespace hd
