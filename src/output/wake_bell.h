// A payload-free wake-up for another thread's event loop.
//
// Its owner connects ring() once, when it is built, to the work to run on the
// receiving thread; after that, ringing from any thread queues that work and
// hands over nothing that was built per call (a queued functor would allocate
// a fresh slot object each time).
#pragma once

#include <QObject>

namespace hd {

class WakeBell : public QObject {
    Q_OBJECT
signals:
    void ring();
};

}  // namespace hd
