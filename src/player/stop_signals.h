// SIGINT and SIGTERM (stop) and SIGHUP (read the files again) as Qt signals
// on the thread that made this object: the handler only writes a byte to a
// socket pair, the event loop does the rest.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace hd {

class StopSignals : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;
    // False when the handlers could not be installed.
    bool installed() const { return notifier_ != nullptr; }

signals:
    void stop_requested(int signal_number);
    void reload_requested();

private:
    QSocketNotifier *notifier_ = nullptr;
};

}  // namespace hd
