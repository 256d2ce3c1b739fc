#include "storage/data_processing.h"

#include <malloc.h>
#include "app/logging.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>

#include "storage/project_db.h"

namespace hd {

DataProcessing::DataProcessing(Project &project, QObject *parent) : QThread(parent), project_(project) {}

DataProcessing::Opened DataProcessing::take_project()
{
    std::lock_guard<std::mutex> lock(pending_mutex_);
    Opened out = std::move(pending_);
    pending_ = Opened{};
    return out;
}

void DataProcessing::slot_SaveScript(QString path)
{
    qCDebug(lcStorage) << "slot_SaveScript" << QDateTime::currentDateTime().toString() << QThread::currentThreadId();
    emit startloadingview();
    QString error;
    const bool ok = save_project(project_, path, &error);
    if (!ok)
        qCDebug(lcStorage) << "slot_SaveScript failed" << error;
    emit save_finished(ok, path, error);
    emit stoploadingview();
}

void DataProcessing::slot_openScript(QString path)
{
    qCDebug(lcStorage) << "slot_openScript" << QDateTime::currentDateTime().toString();
    emit startloadingview();
    QString error;
    ProjectData data;
    const bool ok = read_project(path, data, &error);
    qCDebug(lcStorage) << "slot_openScript done" << error << int(data.rows.size());
    if (!ok) {
        emit open_failed(path, error.isEmpty() ? QStringLiteral("not a project file") : error);
    } else {
        // Colors and all are built here, not on the GUI thread.
        Opened opened;
        opened.project = stage_project(project_, data, opened.loaded, &opened.problems);
        opened.shape = row_shape(*opened.project);  // the rows it was built on
        data = ProjectData{};
        // What the file was read into is free now; without this, the
        // storage thread's allocator would keep it mapped, as much again as
        // the project itself, for as long as the editor runs.
        malloc_trim(0);
        {
            std::lock_guard<std::mutex> lock(pending_mutex_);
            pending_ = std::move(opened);
        }
        emit project_ready();
    }
    emit stoploadingview();
}

}  // namespace hd
