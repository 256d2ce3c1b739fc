// The road of the sent colors back to the device pictures.
//
// Emitting one queued send_rgb per LED from the writers would cost 54 queued
// calls per row and frame (4320 per frame with 80 rows). Instead each writer
// stores the levels it just sent into this relay's fixed buffer and marks the
// row; one wake per batch reaches the GUI thread, which hands each updated
// row over in one row_colors call. If a row is updated twice before the GUI
// drains, the pictures show the newer colors only, which is what the
// hardware shows as well.
//
// The per-LED send_rgb(r, g, b, led, row) is still emitted for receivers
// that want it, but only while one is connected: a direct call per LED is
// what the GUI thread cannot afford at full load.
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

    // Any thread. Stores `count` LEDs of `row` and makes sure a drain runs
    // on this object's thread. Rows outside 0..79 are ignored.
    void publish(int row, const int *r, const int *g, const int *b, int count);

    // This object's thread. For every row published since the last drain,
    // rows in ascending order: row_colors once, then send_rgb for each LED
    // if anything listens to it.
    void drain();

    // Test and diagnostics view of a row's last published colors; returns
    // the LED count (0 when never published).
    int snapshot(int row, int *r, int *g, int *b) const;
    // Number of drains asked for so far.
    int drains_posted() const { return drains_posted_.load(std::memory_order_relaxed); }

signals:
    // A row's newest levels, `count` of each. Emitted on this object's thread
    // by drain; the arrays live only during the call, so receivers copy what
    // they keep. Connect directly: a queued connection cannot carry them.
    void row_colors(int row, const std::uint8_t *r, const std::uint8_t *g, const std::uint8_t *b, int count);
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
