#include "timeline/undo_list.h"

#include <QDebug>
#include <algorithm>
#include <unordered_set>

namespace hd {

const UndoList::Snapshot *UndoList::newest() const
{
    if (!redo_.empty())
        return &redo_.back();
    if (!undo_.empty())
        return &undo_.back();
    return nullptr;
}

namespace {
// Whether row r of the live tables equals a stored row, compared in place
// so that an unchanged row costs no copy.
bool row_matches(const UndoList::Row &row, const BlockTables &t, const ProjectModel &m, int r, int leds)
{
    const RowRecord &rec = m.rows[r];
    const int last_slot = std::min(t.block_count[r], kBlockSlots - 1);
    std::size_t n = 0;
    for (int i = 1; i <= last_slot; ++i) {
        if (t.block_x1[r][i] == 0)
            continue;
        if (n >= row.size())
            return false;
        const UndoList::Block &b = row[n++];
        if (b.x1 != t.block_x1[r][i] || b.x2 != t.block_x2[r][i] || b.motion != t.block_motion[r][i] ||
            b.rgb.size() != std::size_t(3 * leds))
            return false;
        const BlockColors *c = m.block_colors(rec.box, rec.port, i);
        for (int k = 0; k < leds; ++k) {
            const std::uint8_t *v = &b.rgb[std::size_t(3 * k)];
            if (c ? (v[0] != c->r[k] || v[1] != c->g[k] || v[2] != c->b[k]) : (v[0] | v[1] | v[2]) != 0)
                return false;
        }
    }
    return n == row.size();
}
}  // namespace

UndoList::Snapshot UndoList::capture(int zoom) const
{
    Snapshot s;
    s.row = current_row;
    const Snapshot *last = newest();
    ReadLock lock(project_.guard());
    const BlockTables &t = project_.tables();
    const ProjectModel &m = project_.model();
    s.zoom = zoom < 1 ? 1 : zoom;
    const int rows = std::clamp(t.device_row_count, 0, kMaxRows);
    s.rows.resize(std::size_t(rows));
    for (int r = 0; r < rows; ++r) {
        const RowRecord &rec = m.rows[r];
        const int leds = std::clamp(rec.led_count, 1, kMaxLeds);
        if (last && last->zoom == s.zoom && std::size_t(r) < last->rows.size() &&
            row_matches(*last->rows[std::size_t(r)], t, m, r, leds)) {
            s.rows[std::size_t(r)] = last->rows[std::size_t(r)];
            continue;
        }
        auto row = std::make_shared<Row>();
        // The pending block is kept too: what is on screen comes back.
        const int last_slot = std::min(t.block_count[r], kBlockSlots - 1);
        for (int i = 1; i <= last_slot; ++i) {
            if (t.block_x1[r][i] == 0)
                continue;
            Block b;
            b.x1 = t.block_x1[r][i];
            b.x2 = t.block_x2[r][i];
            b.motion = t.block_motion[r][i];
            b.rgb.assign(std::size_t(3 * leds), 0);
            if (const BlockColors *c = m.block_colors(rec.box, rec.port, i))
                for (int k = 0; k < leds; ++k) {
                    b.rgb[std::size_t(3 * k)] = c->r[k];
                    b.rgb[std::size_t(3 * k + 1)] = c->g[k];
                    b.rgb[std::size_t(3 * k + 2)] = c->b[k];
                }
            row->push_back(std::move(b));
        }
        s.rows[std::size_t(r)] = std::move(row);
    }
    return s;
}

void UndoList::take(int zoom)
{
    Snapshot s = capture(zoom);
    redo_.clear();
    if (depth() >= kDepth)
        undo_.pop_front();
    undo_.push_back(std::move(s));
}

bool UndoList::step(std::deque<Snapshot> &from, std::deque<Snapshot> &to, Snapshot &out, int zoom)
{
    if (from.empty())
        return false;
    Snapshot now = capture(zoom);
    out = std::move(from.back());
    from.pop_back();
    to.push_back(std::move(now));
    if (int(to.size()) > kDepth)
        to.pop_front();
    return true;
}

bool UndoList::undo(Snapshot &out, int zoom)
{
    return step(undo_, redo_, out, zoom);
}

bool UndoList::redo(Snapshot &out, int zoom)
{
    return step(redo_, undo_, out, zoom);
}

void UndoList::clear()
{
    undo_.clear();
    redo_.clear();
}

std::size_t UndoList::memory() const
{
    std::unordered_set<const Row *> seen;
    std::size_t bytes = 0;
    auto count = [&](const std::deque<Snapshot> &list) {
        for (const Snapshot &s : list) {
            bytes += sizeof s + s.rows.capacity() * sizeof s.rows[0];
            for (const auto &row : s.rows) {
                if (!seen.insert(row.get()).second)
                    continue;
                bytes += sizeof *row + row->capacity() * sizeof(Block);
                for (const Block &b : *row)
                    bytes += b.rgb.capacity();
            }
        }
    };
    count(undo_);
    count(redo_);
    return bytes;
}

}  // namespace hd
