// The storage worker: saves and opens project files in a thread of its own.
#pragma once

#include <QString>
#include <QThread>

namespace hd {

// A QThread by its base class only; it is moved into the storage thread and
// its slots run there, one at a time.
class DataProcessing : public QThread {
    Q_OBJECT
public:
    explicit DataProcessing(QObject *parent = nullptr);

signals:
    void send_data(int row);
    void startloadingview();
    void stoploadingview();

public slots:
    void slot_SaveScript(QString path);
    void slot_openScript(QString path);
};

}  // namespace hd
