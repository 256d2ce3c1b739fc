/*
 * Each row has its own lock. publish, from any thread, overwrites the row and marks it dirty, then
 * rings the wake bell only when no drain is pending. The bell's rung signal runs drain on this
 * object's thread. drain copies each dirty row out under its lock and emits outside it. snapshot
 * reads a row without touching its dirty mark.
 */
#include "output/preview_relay.h"

#include <QMetaMethod>
#include <algorithm>

namespace hd {

namespace {
// Clamps to a byte, e.g. -5 gives 0 and 300 gives 255.
std::uint8_t byte_of(int v) { return std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }
}  // namespace

PreviewRelay::PreviewRelay(QObject *parent) : QObject(parent)
{
    connect(&bell_, &WakeBell::rung, this, [this] { drain(); });
}

void PreviewRelay::publish(int row, const int *r, const int *g, const int *b, int count)
{
    if (row < 0 || row >= kMaxRows)
        return;
    // Clamped to the row buffers' size. A negative count stores nothing but still marks the row,
    // which then drains as 0 LEDs.
    count = std::clamp(count, 0, kMaxLeds);
    {
        Row &dst = rows_[row];
        std::lock_guard<std::mutex> lock(dst.mutex);
        for (int i = 0; i < count; ++i) {
            dst.r[i] = byte_of(r[i]);
            dst.g[i] = byte_of(g[i]);
            dst.b[i] = byte_of(b[i]);
        }
        dst.count = count;
        dst.dirty = true;
    }
    // The row is marked before the flag is tested: a drain that already
    // cleared the flag will either see the row or be followed by a new one.
    if (!drain_pending_.exchange(true)) {
        drains_posted_.fetch_add(1, std::memory_order_relaxed);
        bell_.ring();
    }
}

void PreviewRelay::drain()
{
    // Cleared before any row is read, so a publish during this drain rings again and its row is
    // not lost.
    drain_pending_.store(false);
    static const QMetaMethod per_led_signal = QMetaMethod::fromSignal(&PreviewRelay::send_rgb);
    const bool per_led = isSignalConnected(per_led_signal);
    std::uint8_t r[kMaxLeds], g[kMaxLeds], b[kMaxLeds];
    for (int row = 0; row < kMaxRows; ++row) {
        int count = 0;
        {
            Row &src = rows_[row];
            std::lock_guard<std::mutex> lock(src.mutex);
            if (!src.dirty)
                continue;
            src.dirty = false;
            count = src.count;
            std::copy_n(src.r, count, r);
            std::copy_n(src.g, count, g);
            std::copy_n(src.b, count, b);
        }
        // Emitted outside the row lock: receivers may take their time.
        emit row_colors(row, r, g, b, count);
        if (per_led)
            for (int i = 0; i < count; ++i)
                emit send_rgb(r[i], g[i], b[i], i, row);
    }
}

int PreviewRelay::snapshot(int row, int *r, int *g, int *b) const
{
    if (row < 0 || row >= kMaxRows)
        return 0;
    const Row &src = rows_[row];
    std::lock_guard<std::mutex> lock(src.mutex);
    // The caller's arrays must hold the row's count, which is at most kMaxLeds.
    for (int i = 0; i < src.count; ++i) {
        r[i] = src.r[i];
        g[i] = src.g[i];
        b[i] = src.b[i];
    }
    return src.count;
}

}  // namespace hd
