// Writes the largest project (80 rows x 999 blocks x 54 LEDs) and, when asked,
// a controller layout of 16 boxes x 5 ports that takes every row of it: for
// trying the editor itself at full load.
//   make_largest_project <project.db> [<controller layout .ini>]
#include <QCoreApplication>
#include <cstdio>

#include "largest_project.h"
#include "setup/catalogue.h"
#include "setup/layout.h"
#include "storage/project_db.h"

using namespace hd;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "usage: make_largest_project <project.db> [<controller layout .ini>]\n");
        return 2;
    }
    bench::fill_largest_project();
    QString error;
    if (!save_project(args[1], &error)) {
        std::fprintf(stderr, "cannot save %s: %s\n", qPrintable(args[1]), qPrintable(error));
        return 1;
    }
    if (args.size() == 3) {
        BoxRecord boxes[kMaxBoxes];
        for (int b = 0; b < kMaxBoxes; ++b) {
            const RowRecord &first = model().rows[b * kPorts];
            boxes[b].box_kind = first.kind;
            for (int p = 0; p < kPorts; ++p) {
                const int type = model().rows[b * kPorts + p].type;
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
