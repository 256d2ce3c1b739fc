// The largest project the editor holds, put into the process-wide tables and
// colors once: 80 rows x 999 blocks x 54 LEDs, every LED colored, every
// other block with Motion.
#pragma once

#include "timeline/model.h"

namespace hd::bench {

constexpr int kLargestLeds = 54;

inline void fill_largest_project()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    WriteLock lock(timeline_guard);
    tables().reset();
    model().zoom = 1;
    tables().device_row_count = kMaxRows;
    for (int r = 0; r < kMaxRows; ++r) {
        RowRecord &rec = model().rows[r];
        rec.box = r / kPorts;
        rec.port = r % kPorts;
        rec.kind = 4;
        rec.type = 17;
        rec.led_count = kLargestLeds;
        for (int i = 1; i <= kMaxBlocksPerRow; ++i) {
            tables().block_x1[r][i] = 5 + 2 * (i - 1);
            tables().block_x2[r][i] = 5 + 2 * i;
            tables().block_motion[r][i] = i & 1;
            for (int k = 0; k < kLargestLeds; ++k)
                model().set_led(rec.box, rec.port, i, k, (i + k) & 255, (r * 3 + k) & 255, i & 255);
        }
        tables().block_count[r] = kMaxBlocksPerRow + 1;
    }
}

}  // namespace hd::bench
