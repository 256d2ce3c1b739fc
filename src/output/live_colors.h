// The colours a live effect wants on each row now, handed from the live
// loop to the writers. Not project data: the timeline never sees them. One
// small lock of its own, held for a copy of one row and never across a
// USB transfer; nothing allocated after construction.
#pragma once

#include <cstdint>
#include <mutex>

#include "effects/effect.h"
#include "output/reports.h"
#include "timeline/model.h"

namespace hd {

class LiveColors {
public:
    LiveColors();
    // The live loop: `count` colours for `row`, the rest of the row dark
    // (`count` 0: all dark, `colors` unread).
    void put(int row, const fx::Rgb8 *colors, int count);
    // A writer: the row's first `leds` colours as channels (r, g, b), at
    // most kReport4Leds each.
    void copy(int row, std::uint8_t target[3][kReport4Leds], int leds) const;

private:
    mutable std::mutex mutex_;
    std::uint8_t rgb_[kMaxRows][3][kReport4Leds];
};

}  // namespace hd
