// Single-instance guard of the editor.
//
// A lock file stands for the named mutex, and a local socket for the window
// message a second start sends to the running instance. Both live in the
// temporary folder and carry the user id, so two users do not collide.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

namespace hd {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString &name, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first instance. The lock is then held
    // until the process ends, and notifications are listened for.
    bool acquire();

    // Tells the running instance that another start happened.
    bool notify_running();

signals:
    // Another start happened while this instance runs.
    void activation_requested();

private:
    QString lock_path() const;
    QString socket_path() const;

    QString name_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer *server_ = nullptr;
};

}  // namespace hd
