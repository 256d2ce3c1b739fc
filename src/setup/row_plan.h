// Where the device rows go: which (box, port) becomes which timeline row, and
// where its device picture stands in the device panel.
#pragma once

#include <QPoint>
#include <QSize>
#include <vector>

#include "setup/layout.h"
#include "timeline/project.h"

namespace hd {

struct PlannedRow {
    int box = 0;
    int port = 0;
    int kind = 0;
    int type = 0;
    int leds = 0;
    QPoint pos;  // host position in the device panel
    QSize host;  // host size at placement
};

struct RowPlan {
    std::vector<PlannedRow> rows;
    int end_y = 10;  // line position after the last group
    int panel_height() const { return end_y + 500; }
};

// Group order 17, 1, 2, ..., 16; within a group boxes 0..15 and ports 0..4;
// only enabled boxes. The keyboard row comes last when it is in use. Each
// group starts a line of its own and flows into as many lines as it needs
// within `panel_width` (at the default 800: eight ring fans a line).
RowPlan plan_rows(const BoxRecord boxes[kMaxBoxes], bool keyboard_in_use, int panel_width = 800);

// Records the planned row as row `row` of the project model (type, LED
// count, box, port, kind) of `project`, under the project's guard.
void store_planned_row(Project &project, int row, const PlannedRow &p);

}  // namespace hd
