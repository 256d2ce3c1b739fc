// A payload-free wake-up for another thread's event loop.
//
// Ringing from any thread makes rung() be emitted once on the bell's own
// thread, however many rings came before it ran. A ring is one write to an
// event counter that the bell's event loop watches: nothing is allocated
// per ring, as a queued call or a posted event would (one per frame).
#pragma once

#include <QObject>

class QSocketNotifier;

namespace hd {

class WakeBell : public QObject {
    Q_OBJECT
public:
    explicit WakeBell(QObject *parent = nullptr);
    ~WakeBell() override;
    // Any thread.
    void ring();

signals:
    void rung();

private:
    void take();

    int fd_ = -1;
    QSocketNotifier *notifier_ = nullptr;
};

}  // namespace hd
