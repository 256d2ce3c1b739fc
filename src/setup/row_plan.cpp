#include "setup/row_plan.h"

#include "setup/catalogue.h"
#include "timeline/model.h"

namespace hd {

namespace {

// Position of item k of a group whose line starts at y.
QPoint place(int group, int k, int y)
{
    auto wrapped = [&](int x0) {
        return k < 8 ? QPoint(90 * k + x0, y) : QPoint(90 * (k - 8) + x0, y + 90);
    };
    switch (group) {
    case 17: case 1: case 2: case 3: case 4: case 5: case 8:
        return wrapped(5);
    case 6: return {90 * k + 12, y};
    case 7: return {90 * k + 7, y};
    case 10: return {90 * k + 7, y + 20};
    case 11: return {140 * k + 7, y};
    case 15: return {90 * k + 25, y};
    default: return {90 * k + 5, y};  // 9, 12, 13, 14, 16
    }
}

int advance(int group, int items)
{
    switch (group) {
    case 17: case 1: case 2: case 3: case 4: case 5: case 8:
        return items < 8 ? 90 : 180;
    case 6: return 110;
    case 7: return 40;
    case 10: return 100;
    case 11: return 40;
    case 15: return 97;
    default: return 90;
    }
}

}  // namespace

RowPlan plan_rows(const BoxRecord boxes[kMaxBoxes], bool keyboard_in_use)
{
    static const int order[] = {17, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    RowPlan plan;
    int y = 10;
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
                row.pos = place(group, k, y);
                row.host = QSize(dt.host_w, dt.host_h);
                plan.rows.push_back(row);
                ++k;
            }
        }
        if (k > 0)
            y += advance(group, k);
    }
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

void store_planned_row(int row, const PlannedRow &p)
{
    WriteLock lock(timeline_guard);
    RowRecord &rec = model().rows[row];
    rec.type = p.type;
    rec.led_count = p.leds;
    rec.box = p.box;
    rec.port = p.port;
    rec.kind = p.kind;
}

}  // namespace hd
