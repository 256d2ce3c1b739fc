// Listens on the loopback port where the editor tells the lighting service to
// let go of the boxes. Only the exact release payload from a process of this
// user counts: it is answered once the boxes are let go, so the editor knows
// when it may open them. Anything else is dropped with its connection,
// unanswered.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

namespace hd {

class ReleaseListener : public QObject {
    Q_OBJECT
public:
    // `expected` is the whole payload a release arrives as.
    // `answer` is written back once release_received() has returned.
    ReleaseListener(const QByteArray &expected, const QByteArray &answer, QObject *parent = nullptr);

    // Binds 127.0.0.1:port. False, with the reason in `error`, when the port
    // is taken (another lighting service, another player).
    bool listen(quint16 port, QString *error = nullptr);
    quint16 port() const;

    // Connections handled so far that were not a release (for the log).
    int foreign_count() const { return foreign_; }

    // At most this many connections are served at once; later ones are closed.
    static constexpr int kMaxConnections = 8;
    // A connection that has not completed its payload by then is closed.
    static constexpr int kIdleMs = 2000;

signals:
    // A release from `pid`, a process of this user (0 when its process
    // could not be told). Connected directly: the answer goes out when the
    // receivers return.
    void release_received(qint64 pid);
    void foreign_message();

private:
    void accept_pending();
    void read_from(QTcpSocket *socket);
    void drop(QTcpSocket *socket, bool foreign);
    // Stops reading, writes `answer` and closes once it is sent.
    void answer(QTcpSocket *socket);

    QByteArray expected_;
    QByteArray answer_;
    QTcpServer *server_ = nullptr;
    int open_ = 0;
    int foreign_ = 0;
};

}  // namespace hd
