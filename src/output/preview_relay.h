// The road of the sent colors back to the device pictures.
//
// Emitting one queued send_rgb per LED from the writers would cost 54 queued
// calls per row and frame (4320 per frame with 80 rows). Instead each writer
// stores the levels it just sent into this relay's fixed buffer and marks the
// row; one queued drain per batch reaches the GUI thread, which then emits
// send_rgb(r, g, b, led, row) for every LED of every updated row by direct
// calls. If a row is updated twice before the GUI drains, the pictures show
// the newer colors only, which is what the hardware shows as well.
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "output/wake_bell.h"
#include "timeline/model.h"

namespace hd {

class PreviewRelay : public QObject {
    Q_OBJECT
public:
    explicit PreviewRelay(QObject *parent = nullptr);

    // Any thread. Stores `count` LEDs of `row` and makes sure a drain is
    // queued to this object's thread. Rows outside 0..79 are ignored.
    void publish(int row, const int *r, const int *g, const int *b, int count);

    // This object's thread. Emits send_rgb for every LED of every row
    // published since the last drain, rows in ascending order.
    void drain();

    // Test and diagnostics view of a row's last published colors; returns
    // the LED count (0 when never published).
    int snapshot(int row, int *r, int *g, int *b) const;
    // Number of queued drains posted so far.
    int drains_posted() const { return drains_posted_.load(std::memory_order_relaxed); }

signals:
    void send_rgb(int r, int g, int b, int led, int row);

private:
    struct Row {
        mutable std::mutex mutex;
        std::uint8_t r[kMaxLeds] = {};
        std::uint8_t g[kMaxLeds] = {};
        std::uint8_t b[kMaxLeds] = {};
        int count = 0;
        bool dirty = false;
    };
    Row rows_[kMaxRows];
    std::atomic<bool> drain_pending_{false};
    std::atomic<int> drains_posted_{0};
    WakeBell bell_;
};

}  // namespace hd
