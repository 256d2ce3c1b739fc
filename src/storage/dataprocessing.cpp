/*
 * The storage thread's slots: saving is wrapped in start and stop loading signals, with failures
 * only logged. Opening reads into a shared ProjectData and hands it on through send_project only
 * when the read succeeds.
 */
#include "storage/dataprocessing.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>

#include "storage/project_db.h"

namespace hd {

DataProcessing::DataProcessing(QObject *parent) : QThread(parent)
{
    // The registration lets the shared pointer travel as the argument of a queued signal between
    // threads.
    qRegisterMetaType<QSharedPointer<hd::ProjectData>>("QSharedPointer<hd::ProjectData>");
}

void DataProcessing::slot_SaveScript(QString path)
{
    qDebug() << "slot_SaveScript" << QDateTime::currentDateTime().toString() << QThread::currentThreadId();
    emit startloadingview();
    QString error;
    if (!save_project(path, &error))
        qDebug() << "slot_SaveScript failed" << error;
    emit stoploadingview();
}

void DataProcessing::slot_openScript(QString path)
{
    qDebug() << "slot_openScript" << QDateTime::currentDateTime().toString();
    // A missing file returns without any signal, so no loading view is shown.
    if (!QFileInfo::exists(path))
        return;
    QString error;
    auto data = QSharedPointer<ProjectData>::create();
    if (read_project(path, *data, &error))
        emit send_project(data);
    qDebug() << "slot_openScript done" << error << int(data->rows.size());
}

}  // namespace hd
