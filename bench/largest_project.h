// A full project: 80 rows of the
// 54-LED quad fan, `blocks` blocks a row spread evenly over the timeline,
// every LED colored, every other block with Motion. With 999 blocks of one
// frame it is the largest project the editor holds.
#pragma once

#include <algorithm>

#include "timeline/model.h"
#include "timeline/project.h"

namespace hd::bench {

constexpr int kLargestLeds = 54;

// The project the benchmarks of one process share: filling the largest one
// takes seconds, so it is made once and kept.
inline Project &bench_project()
{
    static Project *p = new Project;
    return *p;
}

inline void fill_project(Project &p, int blocks)
{
    const int frames = std::max(1, kTimelineFrames / std::max(1, blocks));
    WriteLock lock(p.guard());
    p.tables().reset();
    p.model().zoom = 1;
    p.tables().device_row_count = kMaxRows;
    for (int r = 0; r < kMaxRows; ++r) {
        RowRecord &rec = p.model().rows[r];
        rec.box = r / kPorts;
        rec.port = r % kPorts;
        rec.kind = 4;
        rec.type = 17;
        rec.led_count = kLargestLeds;
        for (int i = 1; i <= blocks; ++i) {
            p.tables().block_x1[r][i] = kOrigin + 2 * frames * (i - 1);
            p.tables().block_x2[r][i] = kOrigin + 2 * frames * i;
            p.tables().block_motion[r][i] = i & 1;
            for (int k = 0; k < kLargestLeds; ++k)
                p.model().set_led(rec.box, rec.port, i, k, (i + k) & 255, (r * 3 + k) & 255, i & 255);
        }
        p.tables().block_count[r] = blocks + 1;
    }
}

// The largest project, filled once per process into the benchmarks' project.
inline void fill_largest_project()
{
    static bool done = false;
    if (!done)
        fill_project(bench_project(), kMaxBlocksPerRow);
    done = true;
}

}  // namespace hd::bench
