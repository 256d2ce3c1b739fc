// Writes the largest project (80 rows x 999 blocks x 54 LEDs), or one of 80
// rows with fewer blocks, and, when asked, a controller layout of 16 boxes x
// 5 ports that takes every row of it: for trying the editor at full load and
// for measuring the player (bench/measure_player.sh).
//   make_largest_project <project.db> [<controller layout .ini> [blocks per row]]
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>

#include "largest_project.h"
#include "devices/catalogue.h"
#include "setup/layout.h"
#include "storage/project_db.h"

using namespace hd;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.size() > 4) {
        std::fprintf(stderr, "usage: make_largest_project <project.db> [<controller layout .ini> [blocks per row]]\n");
        return 2;
    }
    Project project;
    bench::fill_project(project, args.size() == 4 ? std::clamp(args[3].toInt(), 1, kMaxBlocksPerRow) : kMaxBlocksPerRow);
    QString error;
    if (!save_project(project, args[1], &error)) {
        std::fprintf(stderr, "cannot save %s: %s\n", qPrintable(args[1]), qPrintable(error));
        return 1;
    }
    if (args.size() >= 3) {
        BoxRecord boxes[kMaxBoxes];
        for (int b = 0; b < kMaxBoxes; ++b) {
            const RowRecord &first = project.model().rows[b * kPorts];
            boxes[b].box_kind = first.kind;
            for (int p = 0; p < kPorts; ++p) {
                const int type = project.model().rows[b * kPorts + p].type;
                boxes[b].port_code[p] = type;
                const std::vector<int> &offered = device_list(first.kind);
                for (std::size_t k = 0; k < offered.size(); ++k)
                    if (offered[k] == type)
                        boxes[b].port_index[p] = int(k) + 1;
                boxes[b].port_name[p] = device_name(type);
            }
        }
        write_layout(args[2], boxes, kMaxRows);
    }
    return 0;
}
