// Writes an 80-row project for measuring the player, and the controller
// layout of 16 boxes x 5 ports that takes every row of it:
//   make_player_project <project.db> <controller layout .ini> [blocks per row]
// Each row holds `blocks` blocks (default 40) spread evenly over the 40 s
// timeline, every LED colored, every other block with Motion. 999 blocks of
// one frame each is the largest project the editor holds.
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>

#include "setup/catalogue.h"
#include "setup/layout.h"
#include "storage/project_db.h"
#include "timeline/model.h"

using namespace hd;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3 || args.size() > 4) {
        std::fprintf(stderr, "usage: make_player_project <project.db> <controller layout .ini> [blocks per row]\n");
        return 2;
    }
    const int blocks = args.size() == 4 ? std::clamp(args[3].toInt(), 1, kMaxBlocksPerRow) : 40;
    const int type = 17;
    const int leds = led_count(type);
    const int frames = std::max(1, kTimelineFrames / blocks);
    {
        WriteLock lock(timeline_guard);
        tables().reset();
        model().zoom = 1;
        tables().device_row_count = kMaxRows;
        for (int r = 0; r < kMaxRows; ++r) {
            RowRecord &rec = model().rows[r];
            rec.box = r / kPorts;
            rec.port = r % kPorts;
            rec.kind = 4;
            rec.type = type;
            rec.led_count = leds;
            rec.text = "RGB_" + std::to_string(r);
            for (int i = 1; i <= blocks; ++i) {
                tables().block_x1[r][i] = kOrigin + 2 * frames * (i - 1);
                tables().block_x2[r][i] = kOrigin + 2 * frames * i;
                tables().block_motion[r][i] = i & 1;
                for (int k = 0; k < leds; ++k)
                    model().set_led(rec.box, rec.port, i, k, (i * 7 + k) & 255, (r * 3 + k) & 255, (i * 40) & 255);
            }
            tables().block_count[r] = blocks + 1;
        }
    }
    QString error;
    if (!save_project(args[1], &error)) {
        std::fprintf(stderr, "cannot save %s: %s\n", qPrintable(args[1]), qPrintable(error));
        return 1;
    }
    BoxRecord boxes[kMaxBoxes];
    const std::vector<int> &offered = device_list(4);
    const int index = int(std::find(offered.begin(), offered.end(), type) - offered.begin()) + 1;
    for (int b = 0; b < kMaxBoxes; ++b) {
        boxes[b].box_kind = 4;
        for (int p = 0; p < kPorts; ++p) {
            boxes[b].port_code[p] = type;
            boxes[b].port_index[p] = index;
            boxes[b].port_name[p] = device_name(type);
        }
    }
    write_layout(args[2], boxes, kMaxRows);
    return 0;
}
