// Listens on the loopback port where the editor tells the lighting service to
// let go of the boxes. Only the exact release payload counts; anything else
// is dropped with its connection.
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
    explicit ReleaseListener(const QByteArray &expected, QObject *parent = nullptr);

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
    void release_received();
    void foreign_message();

private:
    void accept_pending();
    void read_from(QTcpSocket *socket);
    void drop(QTcpSocket *socket, bool foreign);

    QByteArray expected_;
    QTcpServer *server_ = nullptr;
    int open_ = 0;
    int foreign_ = 0;
};

}  // namespace hd
