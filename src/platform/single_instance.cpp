#include "platform/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <unistd.h>

namespace hd {

namespace {
// What the second start sends: the message number and parameters of the
// original window message.
const QByteArray kActivate = QByteArrayLiteral("8101 1 1\n");
}  // namespace

SingleInstance::SingleInstance(const QString &name, QObject *parent) : QObject(parent), name_(name) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lock_path() const
{
    return QDir::tempPath() + QStringLiteral("/%1-%2.lock").arg(name_).arg(getuid());
}

QString SingleInstance::socket_path() const
{
    return QDir::tempPath() + QStringLiteral("/%1-%2.sock").arg(name_).arg(getuid());
}

bool SingleInstance::acquire()
{
    lock_ = std::make_unique<QLockFile>(lock_path());
    lock_->setStaleLockTime(0);  // a lock left by a dead process is taken over via its pid
    if (!lock_->tryLock(0))
        return false;
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(socket_path());  // stale socket of a crashed run
    server_->listen(socket_path());
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *s = server_->nextPendingConnection()) {
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (s->readAll().startsWith("8101"))
                    emit activation_requested();
                s->disconnectFromServer();
            });
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    return true;
}

bool SingleInstance::notify_running()
{
    QLocalSocket s;
    s.connectToServer(socket_path());
    if (!s.waitForConnected(1000))
        return false;
    s.write(kActivate);
    const bool ok = s.waitForBytesWritten(1000);
    s.waitForDisconnected(200);
    return ok;
}

}  // namespace hd
