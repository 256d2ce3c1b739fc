#include "storage/dataprocessing.h"

#include <QDebug>

namespace hd {

DataProcessing::DataProcessing(QObject *parent) : QThread(parent) {}

// Project files are not written or read yet: the requests are only traced.
void DataProcessing::slot_SaveScript(QString path)
{
    qDebug() << "slot_SaveScript: project files are not available yet" << path;
}

void DataProcessing::slot_openScript(QString path)
{
    qDebug() << "slot_openScript: project files are not available yet" << path;
}

}  // namespace hd
