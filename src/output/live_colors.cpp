/*
 * Stores, per row, the latest colours from the live loop in a fixed channel-split buffer, r, g and
 * b each up to kReport4Leds. put and copy each take the one mutex for a single row.
 */
#include "output/live_colors.h"

#include <algorithm>
#include <cstring>

namespace hd {

LiveColors::LiveColors() { std::memset(rgb_, 0, sizeof rgb_); }

void LiveColors::put(int row, const fx::Rgb8 *colors, int count)
{
    if (row < 0 || row >= kMaxRows)
        return;
    const int n = std::clamp(count, 0, kReport4Leds);
    std::lock_guard<std::mutex> lock(mutex_);
    for (int i = 0; i < n; ++i) {
        rgb_[row][0][i] = colors[i].r;
        rgb_[row][1][i] = colors[i].g;
        rgb_[row][2][i] = colors[i].b;
    }
    // The tail is zeroed so that a shorter put leaves no old colours behind, e.g. count 10 darkens
    // LEDs 10 onward.
    for (int c = 0; c < 3; ++c)
        std::memset(rgb_[row][c] + n, 0, std::size_t(kReport4Leds - n));
}

void LiveColors::copy(int row, std::uint8_t target[3][kReport4Leds], int leds) const
{
    const int n = std::clamp(leds, 0, kReport4Leds);
    // An out-of-range row gives the writer dark LEDs instead of leaving whatever the target held.
    if (row < 0 || row >= kMaxRows) {
        for (int c = 0; c < 3; ++c)
            std::memset(target[c], 0, std::size_t(n));
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    for (int c = 0; c < 3; ++c)
        std::memcpy(target[c], rgb_[row][c], std::size_t(n));
}

}  // namespace hd
