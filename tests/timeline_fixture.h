// Puts blocks into a project's tables by hand, as a loaded project would.
#pragma once

#include <QtTest>
#include <initializer_list>
#include <utility>

#include "timeline/timeline_editor.h"
#include "timeline/model.h"
#include "timeline/project.h"

namespace hd::test {

// Fresh tables with `rows` rows in use and every editor flag reset.
inline void reset_timeline(TimelineEditor &ed, int rows)
{
    {
        Project &p = ed.project();
        WriteLock lock(p.guard());  // a frame thread may be scanning
        p.tables().reset();
        p.tables().device_row_count = rows;
    }
    ed.reset();
}

// Sets a Motion flag as a loaded project would.
inline void set_motion(Project &p, int r, int i, std::uint8_t on)
{
    WriteLock lock(p.guard());
    p.tables().block_motion[r][i] = on;
}

// Committed blocks [x1, x2) in row r, in order, starting at index 1.
inline void put_blocks(Project &p, int r, std::initializer_list<std::pair<int, int>> blocks)
{
    WriteLock lock(p.guard());
    BlockTables &t = p.tables();
    int i = 1;
    for (auto [x1, x2] : blocks) {
        t.block_x1[r][i] = x1;
        t.block_x2[r][i] = x2;
        ++i;
    }
    t.block_count[r] = i;
}

}  // namespace hd::test

// Fails the current test with the editor's own explanation when the tables
// break an invariant.
#define HD_EXPECT_CONSISTENT(ed)                                  \
    do {                                                          \
        const QString why_ = (ed).check_consistency();            \
        QVERIFY2(why_.isEmpty(), qPrintable(why_));               \
    } while (0)
