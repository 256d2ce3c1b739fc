// Single-instance guard of the editor.
//
// A lock file stands for the named mutex, and a local socket for the window
// message a second start sends to the running instance. Both live in the
// user's runtime folder, not in the temporary folder: a different TMPDIR
// must not let a second editor drive the same boxes and settings.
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

    // False only when a running instance (a live process that has the lock
    // file open) holds the lock. Otherwise true: the lock is then held until
    // the process ends and notifications are listened for, or, when it
    // cannot be made (no private folder, a folder that cannot be written or
    // is full, something else in the lock's place), the process runs
    // without it and says why (a start notice). A lock that is empty,
    // garbage or names a process that is gone (or does not hold it) is
    // taken over.
    bool acquire();

    // Tells the running instance that another start happened.
    bool notify_running();

    // The folder holding the lock and the socket: $XDG_RUNTIME_DIR when it is
    // a private folder of this user, else /tmp/halodraft-<uid>, created
    // private. Empty when neither can be trusted.
    static QString runtime_folder();

    // Whether a running process holds the lock of this name now, without
    // taking it.
    static bool held(const QString &name);

signals:
    // Another start happened while this instance runs.
    void activation_requested();

private:
    QString lock_path() const;
    QString socket_path() const;
    void listen();
    bool run_unguarded(const QString &brief, const QString &detail);

    QString name_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer *server_ = nullptr;
};

}  // namespace hd
