/*
 * Works out, from the box records, the list of device rows in timeline order and where each
 * device's picture stands in the device panel, and copies one planned row into the project model.
 * plan_rows walks the groups in a fixed order, then the enabled boxes, then their ports, so the
 * order of the returned vector is the row order. A running y moves down by each group's line count
 * times its line height. group_line gives each group's spacing and per_line says how many of its
 * pictures fit across the panel.
 */
#include "setup/row_plan.h"

#include <algorithm>

#include "devices/catalogue.h"
#include "timeline/model.h"

namespace hd {

namespace {

// A group's pictures: where its first stands, how far apart they are, and
// how tall one of its lines is.
struct GroupLine {
    int x0, dy, step, height;
};

GroupLine group_line(int group)
{
    switch (group) {
    case 17: case 1: case 2: case 3: case 4: case 5: case 8:
        return {5, 0, 90, 90};
    case 6: return {12, 0, 90, 110};
    case 7: return {7, 0, 90, 40};
    case 10: return {7, 20, 90, 100};
    case 11: return {7, 0, 140, 40};
    case 15: return {25, 0, 90, 97};
    default: return {5, 0, 90, 90};  // 9, 12, 13, 14, 16
    }
}

// How many pictures of the group stand in one line of `panel_width`: as
// many as start before the last step's room runs out.
int per_line(const GroupLine &g, int panel_width)
{
    // At the default width with the usual spacing: (800 - 5 - 80) / 90 + 1 = 7 + 1 = 8 pictures a
    // line; with group 11's step of 140 it is (800 - 7 - 130) / 140 + 1 = 5. The max keeps at
    // least one picture a line when the panel is too narrow and the quotient goes negative.
    return std::max(1, (panel_width - g.x0 - (g.step - 10)) / g.step + 1);
}

}  // namespace

RowPlan plan_rows(const BoxRecord boxes[kMaxBoxes], bool keyboard_in_use, int panel_width)
{
    static const int order[] = {17, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    RowPlan plan;
    int y = 10;
    // y is shared across groups, so a group's first line starts where the previous non-empty
    // group's lines ended.
    for (int group : order) {
        int k = 0;
        for (int b = 0; b < kMaxBoxes; ++b) {
            if (!boxes[b].box_enabled)
                continue;
            for (int p = 0; p < 5; ++p) {
                if (boxes[b].port_code[p] != group)
                    continue;
                const DeviceType &dt = device_type(group);
                PlannedRow row;
                row.box = b;
                row.port = p;
                row.kind = boxes[b].box_kind;
                row.type = group;
                row.leds = dt.leds;
                const GroupLine g = group_line(group);
                const int n = per_line(g, panel_width);
                row.pos = QPoint(g.x0 + g.step * (k % n), y + g.dy + g.height * (k / n));
                row.host = QSize(dt.host_w, dt.host_h);
                plan.rows.push_back(row);
                ++k;
            }
        }
        if (k > 0) {
            const GroupLine g = group_line(group);
            const int n = per_line(g, panel_width);
            // Rounds up: 9 pictures at 8 a line take (9 + 7) / 8 = 2 lines, so y grows by 180 for
            // a default group. A group with no enabled ports adds nothing.
            y += g.height * ((k + n - 1) / n);
        }
    }
    // The keyboard row always goes after every group, so it is the last entry of plan.rows.
    if (keyboard_in_use) {
        PlannedRow row;
        row.box = kKeyboardBox;
        row.port = kKeyboardPort;
        row.kind = kKeyboardKind;
        row.type = kKeyboardType;
        row.leds = kKeyboardLeds;
        row.pos = QPoint(10, y);
        row.host = QSize(710, 345);
        plan.rows.push_back(row);
        y += 5 * 80;
    }
    plan.end_y = y;
    return plan;
}

void store_planned_row(Project &project, int row, const PlannedRow &p)
{
    // The lock is held across all five field writes, so a reader that takes the guard sees either
    // the old record or the complete new one.
    WriteLock lock(project.guard());
    RowRecord &rec = project.model().rows[row];
    rec.type = p.type;
    rec.led_count = p.leds;
    rec.box = p.box;
    rec.port = p.port;
    rec.kind = p.kind;
}

}  // namespace hd
