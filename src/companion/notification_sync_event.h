// Tells the maker's lighting service on this machine to let go of the boxes:
// one Base64 line per command over a local TCP connection, never read back.
#pragma once

#include <QByteArray>
#include <QString>
#include <QThread>

class QTcpSocket;

namespace hd {

// Set while the socket reports a connection (only until the first command).
extern bool companion_connected;

class Notification_Sync_Event : public QThread {
    Q_OBJECT
public:
    static constexpr quint16 kPort = 5489;
    explicit Notification_Sync_Event(QObject *parent = nullptr, quint16 port = kPort);

    // The one command the editor sends, as indented JSON.
    static QString release_command();
    // What goes on the wire for a command text.
    static QByteArray payload(const QString &text);

signals:
    void sendPowerType(int);

public slots:
    void slotConnected();
    void slotDisConnected();
    void switchSyncCommand(QString text);

private:
    QTcpSocket *socket_ = nullptr;
    quint16 port_;
    QByteArray pending_;  // sent once the connection is up, dropped if it fails
};

}  // namespace hd
