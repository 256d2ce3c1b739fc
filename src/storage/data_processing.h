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
    // A file was read and built into a project of its own: it waits in
    // take_project() for the GUI thread to swap it in.
    void project_ready();
    void startloadingview();
    void stoploadingview();
    // How a save ended; on failure the reason says why and the previous
    // file is as it was.
    void save_finished(bool ok, QString path, QString reason);
    // The file could not be read as a project; nothing was changed.
    void open_failed(QString path, QString reason);

public:
    // An opened file, built off the GUI thread on the rows as they were.
    struct Opened {
        std::unique_ptr<Project> project;
        RowShape shape;  // the rows it was built on
        std::vector<int> loaded;
        QStringList problems;
    };
    // The last file opened, handed over once (empty afterwards).
    Opened take_project();

public slots:
    void slot_SaveScript(QString path);
    void slot_openScript(QString path);

private:
    Project &project_;
    // Handed over through a mutex the race checker can see, not inside a
    // queued signal's argument.
    std::mutex pending_mutex_;
    Opened pending_;
};

}  // namespace hd
