// Tells whoever drives the boxes beside the editor (the maker's lighting
// service, or our own background player) to let go of them: one Base64 line
// per command over a local TCP connection.
//
// A command waits, at most kAnswerWaitMs, for the player's answer that it has
// let go, so the editor opens no box the player still writes to. Nothing
// else that comes back is kept: at most kMaxAnswer bytes are read, and the
// connection is closed once the answer is in or the wait is over.
#pragma once

#include <QByteArray>
#include <QString>
#include <QThread>

class QTcpSocket;

namespace hd {

// Set while the socket reports a connection (only until the first command).
extern bool companion_connected;

class CompanionChannel : public QThread {
    Q_OBJECT
public:
    static constexpr quint16 kPort = 5489;
    static constexpr int kAnswerWaitMs = 1000;
    static constexpr int kMaxAnswer = 64;

    // `port` 0: kPort, or HALODRAFT_COMPANION_PORT when it names one (tests
    // run editors and players side by side on ports of their own).
    explicit CompanionChannel(QObject *parent = nullptr, quint16 port = 0);

    // The port a release goes to, as chosen above.
    static quint16 default_port();

    // The one command the editor sends, as indented JSON.
    static QString release_command();
    // What goes on the wire for a command text.
    static QByteArray payload(const QString &text);
    // What the player answers once it has let go of the boxes.
    static QByteArray released_answer();

    // Whether the last command was answered as let go (false also when
    // nobody listened, which is the usual case without a player).
    bool last_answered() const { return answered_; }

signals:
    void sendPowerType(int);

public slots:
    void slotConnected();
    void slotDisConnected();
    // Sends the command and waits for the answer, at most kAnswerWaitMs.
    void switchSyncCommand(QString text);

private:
    QTcpSocket *socket_ = nullptr;
    quint16 port_;
    bool answered_ = false;
};

}  // namespace hd
