// The playback clock of the editor and the player: frames are due every
// 40 ms since start(), and a timer's timeout runs the frames that are due, so
// a busy moment does not slow the effect down. After a long stall at most
// five run at once and the rest are skipped, so it never spins.
#pragma once

#include <QElapsedTimer>

namespace hd {

class FrameClock {
public:
    static constexpr int kFrameMs = 40;

    void start()
    {
        done_ = 0;
        clock_.start();
    }

    // Calls frame() for each frame due now (at least one, at most five).
    template <class Frame>
    void run_due(Frame &&frame)
    {
        const qint64 due = clock_.elapsed() / kFrameMs;
        int budget = 5;
        do {
            frame();
            ++done_;
        } while (done_ < due && --budget > 0);
        if (done_ < due)
            done_ = due;
    }

private:
    QElapsedTimer clock_;
    qint64 done_ = 0;
};

}  // namespace hd
