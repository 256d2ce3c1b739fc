#include "timeline/undo_list.h"

#include <QDebug>

namespace hd {

void Undo_list::take()
{
    if (depth() < kDepth)
        qDebug() << "count++";
    else
        list_.pop_front();
    Snapshot s;
    s.row = current_row;
    {
        ReadLock lock(timeline_guard);
        const BlockTables &t = tables();
        const ProjectModel &m = model();
        const int z = m.zoom < 1 ? 1 : m.zoom;
        s.rows.resize(std::size_t(std::clamp(t.device_row_count, 0, kMaxRows)));
        for (std::size_t r = 0; r < s.rows.size(); ++r) {
            const RowRecord &rec = m.rows[r];
            for (int i = 1; i < t.block_count[r] && i < kBlockSlots; ++i) {
                Block b;
                b.x1_z1 = (t.block_x1[r][i] - kOrigin) / z + kOrigin;
                b.width_z1 = (t.block_x2[r][i] - t.block_x1[r][i]) / z;
                b.motion = t.block_motion[r][i];
                if (const BlockColors *c = m.block_colors(rec.box, rec.port, i))
                    b.colors = *c;
                s.rows[r].push_back(b);
            }
        }
    }
    list_.push_back(std::move(s));
}

bool Undo_list::pop(Snapshot &out)
{
    if (list_.empty())
        return false;
    out = std::move(list_.back());
    list_.pop_back();
    return true;
}

}  // namespace hd
