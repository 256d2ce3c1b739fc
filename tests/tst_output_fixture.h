// Shared set-up of the device output tests: a clean model, clean box tables
// and a freshly configured set of virtual boxes as the backend.
#pragma once

#include <QByteArray>
#include <string>
#include <vector>

#include "output/hid_handle.h"
#include "output/hid_port.h"
#include "output/box_writer.h"
#include "platform/virtual_box/virtual_box.h"
#include "timeline/model.h"
#include "timeline/project.h"

namespace hd::test {

inline void reset_output(Project &project, const char *boxes = "0,1,2,3,4,5,6,7", const char *faults = nullptr)
{
    // No writer runs between tests, so the handles can simply be closed (a
    // handle shared by several kinds is closed once; the rest are ignored),
    // before the counts start again.
    for (auto &kind : box_handle)
        for (auto &h : kind)
            close_hid_handle(h.exchange(nullptr));
    vbox::configure(boxes, faults, nullptr);
    use_virtual_boxes();
    WriteLock lock(project.guard());
    project.tables().reset();
    project.model().clear_colors();
    project.model().reset_rows();
    project.model().zoom = 1;
    for (auto &kind : box_present)
        for (auto &p : kind)
            p = 0;
}

inline QByteArray to_bytes(const std::vector<std::uint8_t> &v)
{
    return QByteArray(reinterpret_cast<const char *>(v.data()), int(v.size()));
}

inline QByteArray to_bytes(const std::uint8_t *p, int n) { return QByteArray(reinterpret_cast<const char *>(p), n); }

inline QByteArray hex(const char *s) { return QByteArray::fromHex(s); }

// Output reports that reached a box, oldest first.
inline QList<QByteArray> reports_to(int box)
{
    QList<QByteArray> out;
    for (const auto &r : vbox::reports_to("box" + std::to_string(box)))
        out << to_bytes(r);
    return out;
}

// Opens a virtual box with a writer of the set-up's kind and marks it present,
// as the controller scan does. The greeting is then the box's first report.
inline bool open_present(int box)
{
    Project unused;  // the probe only greets
    BoxWriter probe(unused);
    const bool ok = probe.open_box(box);
    box_present[4][box] = ok ? 1 : 0;
    return ok;
}

// Committed blocks {x1, x2} of row r, starting at index 1.
inline void put_row_blocks(Project &project, int r, const QList<int> &edges, const QList<int> &motion = {})
{
    WriteLock lock(project.guard());
    BlockTables &t = project.tables();
    int i = 1;
    for (int k = 0; k + 1 < edges.size(); k += 2, ++i) {
        t.block_x1[r][i] = edges[k];
        t.block_x2[r][i] = edges[k + 1];
        t.block_motion[r][i] = std::uint8_t(motion.value(i - 1, 0));
    }
    t.block_count[r] = i;
    if (t.device_row_count <= r)
        t.device_row_count = r + 1;
}

}  // namespace hd::test
