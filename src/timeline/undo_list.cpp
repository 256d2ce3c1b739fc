#include "timeline/undo_list.h"

#include <QDebug>
#include <algorithm>
#include <cstring>
#include <unordered_map>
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
// Whether two blocks show the same first `leds` colors; null reads 0.
bool same_colors(const BlockColors *a, const BlockColors *b, int leds)
{
    if (a == b)
        return true;
    for (int k = 0; k < leds; ++k) {
        const Rgb x = a ? a->at(k) : Rgb{}, y = b ? b->at(k) : Rgb{};
        if (x.r != y.r || x.g != y.g || x.b != y.b)
            return false;
    }
    return true;
}

// Whether row r of the live tables equals a stored row, compared in place
// so that an unchanged row costs no copy.
bool row_matches(const UndoList::Row &row, const BlockTables &t, const ProjectModel &m, int r, int leds)
{
    if (row.leds != leds)
        return false;
    const RowRecord &rec = m.rows[r];
    const int last_slot = std::min(t.block_count[r], kBlockSlots - 1);
    int n = 0;
    for (int i = 1; i <= last_slot; ++i) {
        if (t.block_x1[r][i] == 0)
            continue;
        if (n >= row.blocks())
            return false;
        if (row.x1[std::size_t(n)] != t.block_x1[r][i] || row.x2[std::size_t(n)] != t.block_x2[r][i] ||
            row.motion[std::size_t(n)] != t.block_motion[r][i])
            return false;
        if (!same_colors(row.colors[std::size_t(n)].get(), m.block_colors(rec.box, rec.port, i), leds))
            return false;
        ++n;
    }
    return n == row.blocks();
}
}  // namespace

UndoList::Snapshot UndoList::capture(int zoom, const Snapshot *last) const
{
    Snapshot s;
    s.row = current_row;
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
        row->leds = leds;
        // The pending block is kept too: what is on screen comes back.
        const int last_slot = std::min(t.block_count[r], kBlockSlots - 1);
        int blocks = 0;
        for (int i = 1; i <= last_slot; ++i)
            blocks += t.block_x1[r][i] != 0;
        row->x1.reserve(std::size_t(blocks));
        row->x2.reserve(std::size_t(blocks));
        row->motion.reserve(std::size_t(blocks));
        row->colors.reserve(std::size_t(blocks));
        for (int i = 1; i <= last_slot; ++i) {
            if (t.block_x1[r][i] == 0)
                continue;
            row->x1.push_back(t.block_x1[r][i]);
            row->x2.push_back(t.block_x2[r][i]);
            row->motion.push_back(t.block_motion[r][i]);
            row->colors.push_back(m.share_colors(rec.box, rec.port, i));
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

bool UndoList::step(std::deque<Snapshot> &from, std::deque<Snapshot> &to, Snapshot &out, std::vector<bool> &changed,
                    int zoom)
{
    if (from.empty())
        return false;
    // Shared with the state that comes out, so that equal rows are the same.
    Snapshot now = capture(zoom, &from.back());
    out = std::move(from.back());
    from.pop_back();
    // A row shared by both states is the same row: it stays as it is. Edges
    // kept at another zoom are scaled, so every row is written then.
    const std::size_t rows = std::max(now.rows.size(), out.rows.size());
    changed.assign(rows, true);
    if (now.zoom == out.zoom)
        for (std::size_t r = 0; r < rows; ++r)
            changed[r] = r >= now.rows.size() || r >= out.rows.size() || now.rows[r] != out.rows[r];
    to.push_back(std::move(now));
    if (int(to.size()) > kDepth)
        to.pop_front();
    return true;
}

bool UndoList::undo(Snapshot &out, std::vector<bool> &changed, int zoom)
{
    return step(undo_, redo_, out, changed, zoom);
}

bool UndoList::redo(Snapshot &out, std::vector<bool> &changed, int zoom)
{
    return step(redo_, undo_, out, changed, zoom);
}

void UndoList::clear()
{
    undo_.clear();
    redo_.clear();
}

std::size_t UndoList::memory() const
{
    std::unordered_set<const Row *> seen;
    // Block -> the snapshot records that hold it.
    std::unordered_map<const BlockColors *, int> kept;
    std::size_t bytes = 0;
    auto count = [&](const std::deque<Snapshot> &list) {
        for (const Snapshot &s : list) {
            bytes += sizeof s + s.rows.capacity() * sizeof s.rows[0];
            for (const auto &row : s.rows) {
                if (!seen.insert(row.get()).second)
                    continue;
                bytes += sizeof *row + row->x1.capacity() * sizeof(int) + row->x2.capacity() * sizeof(int) +
                         row->motion.capacity() + row->colors.capacity() * sizeof(row->colors[0]);
                for (const ColorsRef &c : row->colors)
                    if (c)
                        ++kept[c.get()];
            }
        }
    };
    count(undo_);
    count(redo_);
    // A block with no holder besides these records is theirs alone.
    for (const auto &[c, records] : kept)
        if (c->holders.load(std::memory_order_relaxed) <= records)
            bytes += sizeof(BlockColors) + 3 * std::size_t(c->count);
    return bytes;
}

}  // namespace hd
