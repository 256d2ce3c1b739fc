// The storage worker: saves and opens project files in a thread of its own.
#pragma once

#include <mutex>
#include <QString>
#include <QThread>

#include "storage/project_db.h"

namespace hd {

// A QThread by its base class only; it is moved into the storage thread and
// its slots run there, one at a time.
class DataProcessing : public QThread {
    Q_OBJECT
public:
    // Saves `project`, which must outlive this object.
    explicit DataProcessing(Project &project, QObject *parent = nullptr);

signals:
    void send_data(int row);
    // A file was read: its content waits in take_project() for the GUI
    // thread, which is the only one that writes the timeline.
    void project_ready();
    void startloadingview();
    void stoploadingview();
    // How a save ended; on failure the reason says why and the previous
    // file is as it was.
    void save_finished(bool ok, QString path, QString reason);
    // The file could not be read as a project; nothing was changed.
    void open_failed(QString path, QString reason);

public:
    // The last file read, handed over once (empty afterwards).
    ProjectData take_project();

public slots:
    void slot_SaveScript(QString path);
    void slot_openScript(QString path);

private:
    Project &project_;
    // Handed over through a mutex the race checker can see, not inside a
    // queued signal's argument.
    std::mutex pending_mutex_;
    ProjectData pending_;
};

}  // namespace hd
