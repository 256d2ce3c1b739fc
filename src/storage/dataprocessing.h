// The storage worker: saves and opens project files in a thread of its own.
#pragma once

#include <QSharedPointer>
#include <QString>
#include <QThread>

#include "storage/project_db.h"

namespace hd {

// A QThread by its base class only; it is moved into the storage thread and
// its slots run there, one at a time.
class DataProcessing : public QThread {
    Q_OBJECT
public:
    explicit DataProcessing(QObject *parent = nullptr);

signals:
    void send_data(int row);
    // The file's content, read here and put into the timeline by the GUI
    // thread, which is the only one that writes it.
    void send_project(QSharedPointer<hd::ProjectData> data);
    void startloadingview();
    void stoploadingview();

public slots:
    void slot_SaveScript(QString path);
    void slot_openScript(QString path);
};

}  // namespace hd
