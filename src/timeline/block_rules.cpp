/*
 * Keeps the rules for how blocks live in the per-row tables. Slot 0 is never used, committed
 * blocks fill slots 1 .. block_count-1 in left-to-right order without overlap, and slot
 * block_count is the pending slot, where a block being drawn sits until commit counts it.
 * Positions and counts change under the project's write guard, while selection, row and insertion
 * state are updated outside it. Each changed row is announced through row_changed, and
 * check_consistency spells the same rules out as a diagnostic message.
 */
#include "timeline/block_rules.h"
#include "app/logging.h"

#include <QDebug>
#include <algorithm>
#include <mutex>

namespace hd {

// When x lies strictly inside a block, start moves to that block's right edge. The blocks at or
// after start are then taken as one group spanning first_after..last_after, and free_px is the
// timeline left after start once that group is taken away. Example: with end 1000, start 300 and
// later blocks covering 400..600, free_px is 1000 - 300 - 200 = 500.
RunRoom run_room(const BlockTables &t, int row, int x, int zoom)
{
    RunRoom out;
    if (row < 0 || row >= kMaxRows)
        return out;
    const int n = std::min(t.block_count[row], kBlockSlots);
    int start = x;
    for (int i = 1; i < n; ++i)
        if (t.block_x1[row][i] < start && start < t.block_x2[row][i])
            start = t.block_x2[row][i];
    int first_after = 0, last_after = 0;
    for (int i = 1; i < n; ++i) {
        if (t.block_x1[row][i] < start)
            continue;
        if (first_after == 0)
            first_after = t.block_x1[row][i];
        last_after = std::max(last_after, t.block_x2[row][i]);
    }
    out.start_x = start;
    out.free_px = std::max(0, timeline_end(zoom) - start - (last_after - first_after));
    return out;
}

BlockRules::BlockRules(Project &project, Cursor &cursor, Selection &selection, RowState &rows, Insertion &insertion,
                       const Replay &replay, PaintState &paint, Playhead &playhead, EditJournal &journal,
                       EditorNotices &notices)
    : ProjectPart(project), cursor_(cursor),
      selection_(selection),
      rows_(rows),
      insertion_(insertion),
      replay_(replay),
      paint_(paint),
      playhead_(playhead),
      journal_(journal),
      notices_(notices)
{
}

bool BlockRules::can_create_block(int row) const
{
    // The pending slot (or the slot an insertion opens) is block_count; it
    // must stay below the 1000 entries of the widgets and color maps.
    return row >= 0 && row < kMaxRows && tables().block_count[row] < kBlockSlots;
}

// The block goes into an empty slot at index. An occupied slot, a start off the timeline or a
// width of zero or less is refused. The right edge is clipped to the timeline end, so x1 = end -
// 10 with width 50 gives x2 = end. block_count is left as it is.
bool BlockRules::create_block(int row, int index, int x1, int width, bool selected)
{
    if (!can_create_block(row) || index < 1 || index >= kBlockSlots)
        return false;
    BlockTables &t = tables();
    if (t.block_x1[row][index] != 0)
        return false;
    const int end = timeline_end(paint_.zoom);
    if (x1 < kOrigin || x1 >= end || width <= 0)
        return false;
    const int x2 = std::min(x1 + width, end);
    // The journal hears of the edit before the tables are written.
    journal_.will_change();
    {
        WriteLock lock(project_.guard());
        t.block_x1[row][index] = x1;
        t.block_x2[row][index] = x2;
    }
    selection_.selected[row][index] = selected ? 1 : 0;
    notices_.row_changed(row);
    return true;
}

bool BlockRules::pending_holds_block(int row) const
{
    const int n = tables().block_count[row];
    // The pending slot holds a block when its x1 is non-zero; at n == kTableSlots there is no
    // pending slot to look at.
    return n < kTableSlots && tables().block_x1[row][n] != 0;
}

bool BlockRules::block_exists(int row, int index) const
{
    return row >= 0 && row < kMaxRows && index > 0 && index < kBlockSlots &&
           tables().block_x1[row][index] != 0;
}

// Places x among the cursor row's committed blocks and records where a new block would go. The
// result is 1 with index i + 1 when x lies in the gap after block i, or inside block i, in which
// case the playhead also jumps to that block's end. It is 2 with index i when x lies at or before
// block i's left edge, and 0 otherwise. Example: blocks [100,200) and [300,400), so block_count 3:
// x = 250 gives 1 with index 2, and x = 50 gives 2 with index 1.
int BlockRules::locate(int x)
{
    const BlockTables &t = tables();
    const int r = cursor_.row;
    const int n = t.block_count[r];
    int result = 0;
    if (n >= 2) {
        for (int i = 1; i <= n - 1; ++i) {
            const int x1 = t.block_x1[r][i];
            const int x2 = t.block_x2[r][i];
            const int next_x1 = t.block_x1[r][i + 1];
            if (x2 <= x && x < next_x1) {
                insertion_.index = i + 1;
                result = 1;
                break;
            }
            if (x <= x1) {
                insertion_.index = i;
                result = 2;
                break;
            }
            if (x < x2) {
                playhead_.move(x2);
                insertion_.index = i + 1;
                result = 1;
                break;
            }
        }
    }
    // commit reads isnew later and uses the insertion index only when isnew is 1 or 2.
    insertion_.isnew = result;
    return result;
}

// Ends the edit on a row. In selection mode, every selection flag of the row is cleared and
// selection mode ends. Otherwise a pending block has only its own flag cleared. Failing both, an
// active block edit has its map saved and its block deselected. The count grows by one only when
// the pending slot holds a block, and that turns the pending block into a committed one.
void BlockRules::commit(int row)
{
    if (row < 0 || row >= kMaxRows)
        return;
    rows_.first[row] = 1;
    notices_.send_id(cursor_.block, cursor_.row);

    BlockTables &t = tables();
    const int n = t.block_count[row];
    bool counted = false;
    if (selection_.mode) {
        for (int i = 1; i < n && i < kBlockSlots; ++i)
            selection_.selected[row][i] = 0;
        if (pending_holds_block(row) && n < kBlockSlots)
            selection_.selected[row][n] = 0;
        selection_.mode = 0;
        counted = pending_holds_block(row);
        notices_.selection_changed();
    } else if (pending_holds_block(row)) {
        const int fresh = (insertion_.isnew == 1 || insertion_.isnew == 2) ? insertion_.index : n;
        if (fresh > 0 && fresh < kBlockSlots)
            selection_.selected[row][fresh] = 0;
        counted = true;
    } else if (n != 1 && block_edit_active && block_exists(row, cursor_.block)) {
        notices_.save_edit_map(cursor_.block, row);
        selection_.selected[row][cursor_.block] = 0;
    }
    // After the increment, the block drawn is committed and the next slot becomes the pending one.
    if (counted) {
        WriteLock lock(project_.guard());
        ++t.block_count[row];
    }
    // These resets run on every call, even when nothing was counted.
    insertion_.needs_shift = 1;
    insertion_.isnew = 0;
    block_edit_active = 0;
    rows_.pending[cursor_.row] = 0;
    // A finished block ends its edit, unless it is one block of a paste,
    // an effect or a move, which stay one edit.
    if (!replay_.pasting && !replay_.generating && !replay_.selection_dragging && !replay_.restoring)
        journal_.begin_gesture();
    notices_.row_changed(row);
}

void BlockRules::commit_pending_rows(int keep_row)
{
    // A commit in multi-selection mode would clear the selection; the
    // pending block is committed as a plain block instead.
    const std::uint8_t selecting = selection_.mode;
    selection_.mode = 0;
    // The cursor row is committed first, then every other device row that holds a pending block;
    // keep_row is passed over in both.
    if (cursor_.row >= 0 && cursor_.row < kMaxRows && cursor_.row != keep_row && pending_holds_block(cursor_.row))
        commit(cursor_.row);
    for (int r = 0; r < tables().device_row_count && r < kMaxRows; ++r)
        if (r != keep_row && pending_holds_block(r))
            commit(r);
    // The caller's selection mode is put back once the commits are done.
    selection_.mode = selecting;
}

void BlockRules::clear()
{
    BlockTables &t = tables();
    const int rows = t.device_row_count;
    for (int r = 0; r < rows; ++r) {
        // Committing first counts any pending block, so the loop below wipes it together with the
        // rest.
        commit(r);
        {
            WriteLock lock(project_.guard());
            const int n = t.block_count[r];
            for (int i = 1; i < n && i < kTableSlots; ++i) {
                t.block_motion[r][i] = 0;
                t.block_x1[r][i] = 0;
                t.block_x2[r][i] = 0;
            }
            // A count of 1 is an empty row: no committed blocks, with slot 1 as the pending slot.
            t.block_count[r] = 1;
        }
        for (int i = 0; i < kBlockSlots; ++i)
            selection_.selected[r][i] = 0;
        rows_.first[r] = 1;
        notices_.row_changed(r);
    }
    playhead_.move(kOrigin);
}

// Refreshes the derived state of row r from the tables and the model row: the device routing,
// cleared selection flags, and a marker width for each motion block, 2 when the block is at most 5
// pixels wide and 5 otherwise.
void BlockRules::rebuild_row(int r)
{
    if (r < 0 || r >= kMaxRows)
        return;
    const BlockTables &t = tables();
    qCDebug(lcTimeline) << "openproject()" << t.block_count[r];
    const RowRecord &rec = model().rows[r];
    rows_.device[r][1] = rec.box;
    rows_.device[r][2] = rec.port;
    notices_.send_row_route(r, rec.box, rec.port, rec.kind);
    for (int i = 1; i < t.block_count[r] && i < kBlockSlots; ++i) {
        selection_.selected[r][i] = 0;
        if (t.block_motion[r][i]) {
            qCDebug(lcTimeline) << "color_mode()";
            rows_.marker_width[r][i] = (t.block_x2[r][i] - t.block_x1[r][i]) <= 5 ? 2 : 5;
        }
    }
    rows_.pending[r] = 0;
    notices_.row_changed(r);
    // The commit here is for the cursor's row, not for r.
    commit(cursor_.row);
    paint_.has_content = 1;
    block_edit_active = 0;
}

void BlockRules::rescale(int new_zoom)
{
    // Only zooms 1, 2, 4 and 8 are accepted, and asking for the current zoom does nothing.
    if (new_zoom == paint_.zoom || (new_zoom != 1 && new_zoom != 2 && new_zoom != 4 && new_zoom != 8))
        return;
    // Positions scale by powers of two; a reset from zoom 8 to 1 takes three
    // halvings, not one, so every step is applied as often as needed.
    while (paint_.zoom != new_zoom) {
        const int dir = new_zoom > paint_.zoom ? 1 : 0;
        paint_.zoom = dir == 1 ? paint_.zoom * 2 : paint_.zoom / 2;  // the views read it while they follow
        rescale_step(dir);
        if (paint_.zoom < 1 || paint_.zoom > 8)
            break;
    }
}

// Positions scale about kOrigin. Doubling sends x1 to 2 * x1 - kOrigin and doubles the width, and
// halving reverses it with integer division. Example: x1 = kOrigin + 20 with width 30 becomes
// kOrigin + 40 with width 60. An odd offset or width loses a pixel when halved, so width 31
// becomes 15.
void BlockRules::rescale_step(int direction)
{
    BlockTables &t = tables();
    {
        WriteLock lock(project_.guard());
        for (int r = 0; r < t.device_row_count; ++r) {
            // When first is set for the row, the pending slot is left out; otherwise the slot at
            // block_count is scaled too, so a pending block keeps its place.
            const int m = rows_.first[r] ? t.block_count[r] - 1 : t.block_count[r];
            for (int i = 1; i <= m && i < kTableSlots; ++i) {
                int &x1 = t.block_x1[r][i];
                int &x2 = t.block_x2[r][i];
                // An empty slot also has its x2 set to 0, so every empty slot stays fully zero.
                if (x1 == 0) {
                    x2 = 0;
                    continue;
                }
                const int w = x2 - x1;
                if (direction == 1) {
                    x1 = 2 * x1 - kOrigin;
                    x2 = x1 + 2 * w;
                } else {
                    x1 = (x1 - kOrigin) / 2 + kOrigin;
                    x2 = x1 + w / 2;
                }
            }
        }
    }
    for (int r = 0; r < t.device_row_count; ++r)
        notices_.row_changed(r);
    // The playhead follows the same mapping about kOrigin as the blocks.
    const int x = direction == 1 ? 2 * playhead_.x() - kOrigin : (playhead_.x() - kOrigin) / 2 + kOrigin;
    playhead_.move(x);
}

// Returns the row whose block reaches farthest right. Because the test is >=, a later row wins a
// tie, and with no device rows the answer is row 0.
int BlockRules::find_end_row() const
{
    const BlockTables &t = tables();
    int best = -1;
    int row = 0;
    for (int r = 0; r < t.device_row_count; ++r)
        for (int j = 0; j < t.block_count[r] && j < kTableSlots; ++j)
            if (t.block_x2[r][j] >= best) {
                best = t.block_x2[r][j];
                row = r;
            }
    return row;
}

int BlockRules::content_end(int row) const
{
    const BlockTables &t = tables();
    if (row < 0 || row >= kMaxRows)
        return 0;
    // An empty row (count 1) reads slot 0 here.
    const int last = t.block_count[row] - 1;
    return t.block_x2[row][last < 0 ? 0 : last];
}

// Returns an empty string when every row keeps the rules, and otherwise the first breach found.
// The pending slot is checked only when it holds a block, and every slot past it must be fully
// zero.
QString BlockRules::check_consistency() const
{
    const BlockTables &t = tables();
    const int end = timeline_end(paint_.zoom);
    for (int r = 0; r < kMaxRows; ++r) {
        const int n = t.block_count[r];
        if (n < 1 || n > kBlockSlots)
            return QString("row %1: block_count %2 out of range").arg(r).arg(n);
        if (t.block_x1[r][0] != 0)
            return QString("row %1: slot 0 used").arg(r);
        const int last = pending_holds_block(r) ? n : n - 1;
        for (int i = 1; i <= last; ++i) {
            const int x1 = t.block_x1[r][i], x2 = t.block_x2[r][i];
            if (x1 == 0 && i < n)
                return QString("row %1: committed slot %2 empty").arg(r).arg(i);
            if (x1 == 0)
                continue;
            if (x1 < kOrigin || x1 >= x2 || x2 > end)
                return QString("row %1 block %2: bad edges [%3, %4)").arg(r).arg(i).arg(x1).arg(x2);
            if (i > 1 && t.block_x1[r][i - 1] != 0 && x1 < t.block_x2[r][i - 1])
                return QString("row %1 block %2: overlaps its predecessor").arg(r).arg(i);
        }
        for (int i = last + 1; i < kTableSlots; ++i)
            if (t.block_x1[r][i] != 0 || t.block_x2[r][i] != 0)
                return QString("row %1: slot %2 beyond the row is used").arg(r).arg(i);
    }
    return {};
}

}  // namespace hd
