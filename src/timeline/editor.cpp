/*
 * Edits a timeline of blocks laid out in device rows, each row keeping block edges and motion
 * flags in shared tables: committed blocks sit in slots 1 to block_count-1, and slot block_count
 * is a pending slot that may hold the block being painted. newblock places or inserts a block at
 * the playhead for each LED painted, save_color stores that LED's color in the model, and commit
 * counts the pending block and ends the edit. Table and model writes take timeline_guard's write
 * lock, and will_change takes at most one undo snapshot until gesture_snapshot_ is cleared. Paste,
 * effects and selection moves reuse newblock and commit under the pasting, generating and
 * selection_dragging flags, and the playback and ruler methods move the playhead in frames of
 * 2*zoom from kOrigin.
 */
#include "timeline/editor.h"
#include "app/logging.h"

#include <QDebug>
#include <QRandomGenerator>
#include <QTime>
#include <algorithm>
#include <cstring>
#include <mutex>

namespace hd {

// Set while a block is taken up for editing or a selection is active; commit, reset, rebuild_row,
// delete_block and apply_snapshot clear it.
std::uint8_t block_edit_active = 0;

// memset writes bytes, so row_first and row_pending come out as 1 and marker_width as 5 only while
// their elements are one byte wide.
TimelineEditor::TimelineEditor(QObject *parent) : QObject(parent)
{
    std::memset(row_first, 1, sizeof row_first);
    std::memset(row_pending, 1, sizeof row_pending);
    std::memset(block_selected, 0, sizeof block_selected);
    std::memset(marker_width, 5, sizeof marker_width);
    std::memset(route_known, 0, sizeof route_known);
    // A -1 in entry 0 makes paste_from, run_effect and rotate_current fall back to the type in the
    // model's row record.
    for (auto &r : row_device)
        r[0] = r[1] = r[2] = -1;
}

void TimelineEditor::reset()
{
    {
        WriteLock lock(timeline_guard);
        // The row count is read before the table reset and written back after it, so a reset
        // empties the rows but keeps how many there are.
        const int rows = tables().device_row_count;
        tables().reset();
        tables().device_row_count = rows;
    }
    current_row = 0;
    current_block = 1;
    zoom = 1;
    block_length = 25;
    isnew = 0;
    insert_index = 0;
    has_content = 0;
    frameselection_mode = 0;
    needs_shift = 1;
    unsaved_block = 0;
    std::memset(row_first, 1, sizeof row_first);
    std::memset(row_pending, 1, sizeof row_pending);
    std::memset(block_selected, 0, sizeof block_selected);
    std::memset(marker_width, 5, sizeof marker_width);
    block_edit_active = 0;
    ctrl_held = false;
    // With no previous block recorded, the next edit_block finds nothing to deselect or commit.
    last_block = last_row = -1;
    for (int r = 0; r < kMaxRows; ++r)
        emit row_changed(r);
    move_playhead(kOrigin);
}

bool TimelineEditor::can_create_block(int row)
{
    // The pending slot (or the slot an insertion opens) is block_count; it
    // must stay below the 1000 entries of the widgets and color maps.
    return row >= 0 && row < kMaxRows && tables().block_count[row] < kBlockSlots;
}

// Fails without changing anything when the row is full, the index is 0 or out of range, the slot
// is taken, or the block would start outside [kOrigin, end) or have no width.
bool TimelineEditor::create_block(int row, int index, int x1, int width, bool selected)
{
    if (!can_create_block(row) || index < 1 || index >= kBlockSlots)
        return false;
    BlockTables &t = tables();
    // Throughout this file a nonzero left edge marks an occupied slot, so an existing block is
    // never overwritten here.
    if (t.block_x1[row][index] != 0)
        return false;
    const int end = timeline_end(zoom);
    if (x1 < kOrigin || x1 >= end || width <= 0)
        return false;
    // The right edge is clipped to the timeline end; a block starting 10 units before the end with
    // width 50 keeps only those 10 units.
    const int x2 = std::min(x1 + width, end);
    // Called before the write, so any undo snapshot it takes holds the row without this block.
    will_change();
    {
        WriteLock lock(timeline_guard);
        t.block_x1[row][index] = x1;
        t.block_x2[row][index] = x2;
    }
    block_selected[row][index] = selected ? 1 : 0;
    emit row_changed(row);
    return true;
}

// The row is not range-checked here, so callers must pass a valid row; the kTableSlots test keeps
// a full row from reading past the table.
bool TimelineEditor::pending_holds_block(int row) const
{
    const int n = tables().block_count[row];
    return n < kTableSlots && tables().block_x1[row][n] != 0;
}

bool TimelineEditor::block_exists(int row, int index) const
{
    return row >= 0 && row < kMaxRows && index > 0 && index < kBlockSlots &&
           tables().block_x1[row][index] != 0;
}

// Classifies x against the current row's committed blocks and stores the result in isnew: 0
// appends at the pending slot, 1 inserts after a block and 2 inserts before one, with insert_index
// naming the slot the new block takes. With blocks [100,150) and [200,250), x=170 falls in the gap
// and gives 1 with index 2; x=120 lies inside block 1, so the playhead jumps to 150 and the result
// is 1 with index 2; x=300 matches nothing and gives 0.
int TimelineEditor::locate(int x)
{
    const BlockTables &t = tables();
    const int r = current_row;
    const int n = t.block_count[r];
    int result = 0;
    if (n >= 2) {
        // For the last committed block, i+1 is the pending slot, whose left edge is 0 when empty,
        // so the gap test then fails and the loop goes on to the containment tests.
        for (int i = 1; i <= n - 1; ++i) {
            const int x1 = t.block_x1[r][i];
            const int x2 = t.block_x2[r][i];
            const int next_x1 = t.block_x1[r][i + 1];
            if (x2 <= x && x < next_x1) {
                insert_index = i + 1;
                result = 1;
                break;
            }
            if (x <= x1) {
                insert_index = i;
                result = 2;
                break;
            }
            if (x < x2) {
                // Side effect: newblock reads playhead_x after calling this, so a block asked for
                // inside another one starts at that block's right edge.
                move_playhead(x2);
                insert_index = i + 1;
                result = 1;
                break;
            }
        }
    }
    // Rows with fewer than two slots in use have no committed block and always give 0.
    isnew = result;
    return result;
}

// Ends the editing of a row. In selection mode every selected block is deselected and the mode is
// left. Otherwise a pending block is deselected and counted, or an edited existing block has its
// colors sent through save_edit_map. send_id is emitted before any of this with the current block
// and row.
void TimelineEditor::commit(int row)
{
    if (row < 0 || row >= kMaxRows)
        return;
    row_first[row] = 1;
    emit send_id(current_block, current_row);

    BlockTables &t = tables();
    const int n = t.block_count[row];
    bool counted = false;
    // A pending block is still counted when a selection is dropped, so a block painted during a
    // selection is kept.
    if (frameselection_mode) {
        for (int i = 1; i < n && i < kBlockSlots; ++i)
            block_selected[row][i] = 0;
        if (pending_holds_block(row) && n < kBlockSlots)
            block_selected[row][n] = 0;
        frameselection_mode = 0;
        counted = pending_holds_block(row);
        emit selection_changed();
    } else if (pending_holds_block(row)) {
        const int fresh = (isnew == 1 || isnew == 2) ? insert_index : n;
        if (fresh > 0 && fresh < kBlockSlots)
            block_selected[row][fresh] = 0;
        counted = true;
    } else if (n != 1 && block_edit_active && block_exists(row, current_block)) {
        // Skipped when the row has no committed block (n is 1) or the edited block no longer
        // exists.
        emit save_edit_map(current_block, row);
        block_selected[row][current_block] = 0;
    }
    // Incrementing the count turns the pending slot into the last committed block, and the next
    // slot becomes the pending one.
    if (counted) {
        WriteLock lock(timeline_guard);
        ++t.block_count[row];
    }
    // The next insertion must open a slot again before it creates a block.
    needs_shift = 1;
    isnew = 0;
    block_edit_active = 0;
    // This clears the flag of current_row, which can differ from the row committed.
    row_pending[current_row] = 0;
    // A finished block ends its edit, unless it is one block of a paste,
    // an effect or a move, which stay one edit.
    if (!pasting && !generating && !selection_dragging && !restoring)
        begin_gesture();
    emit row_changed(row);
}

// Commits the pending block of the current row and of every device row, leaving keep_row's pending
// block in place; rows without a pending block are not touched.
void TimelineEditor::commit_pending_rows(int keep_row)
{
    // A commit in multi-selection mode would clear the selection; the
    // pending block is committed as a plain block instead.
    const std::uint8_t selecting = frameselection_mode;
    frameselection_mode = 0;
    if (current_row >= 0 && current_row < kMaxRows && current_row != keep_row && pending_holds_block(current_row))
        commit(current_row);
    for (int r = 0; r < tables().device_row_count && r < kMaxRows; ++r)
        if (r != keep_row && pending_holds_block(r))
            commit(r);
    frameselection_mode = selecting;
}

// Empties every device row: slot edges and motion flags are zeroed, the count goes back to 1,
// selections and row_first are reset, and the playhead returns to kOrigin.
void TimelineEditor::clear()
{
    BlockTables &t = tables();
    const int rows = t.device_row_count;
    for (int r = 0; r < rows; ++r) {
        // Committing first counts any pending block, so the clearing loop below reaches its slot
        // too.
        commit(r);
        {
            WriteLock lock(timeline_guard);
            const int n = t.block_count[r];
            for (int i = 1; i < n && i < kTableSlots; ++i) {
                t.block_motion[r][i] = 0;
                t.block_x1[r][i] = 0;
                t.block_x2[r][i] = 0;
            }
            // A count of 1 means no committed blocks and an empty pending slot at index 1.
            t.block_count[r] = 1;
        }
        for (int i = 0; i < kBlockSlots; ++i)
            block_selected[r][i] = 0;
        row_first[r] = 1;
        emit row_changed(r);
    }
    move_playhead(kOrigin);
}

// Brings the editor's per-row state back in line with loaded tables: the route from the model's
// row record is copied and announced, blocks are deselected, motion blocks get marker widths, and
// the current row is committed.
void TimelineEditor::rebuild_row(int r)
{
    if (r < 0 || r >= kMaxRows)
        return;
    const BlockTables &t = tables();
    qCDebug(lcTimeline) << "openproject()" << t.block_count[r];
    const RowRecord &rec = model().rows[r];
    // Entries 1 and 2 mirror the record's box and port; entry 0 is left as it is.
    row_device[r][1] = rec.box;
    row_device[r][2] = rec.port;
    emit send_row_route(r, rec.box, rec.port, rec.kind);
    for (int i = 1; i < t.block_count[r] && i < kBlockSlots; ++i) {
        block_selected[r][i] = 0;
        if (t.block_motion[r][i]) {
            qCDebug(lcTimeline) << "color_mode()";
            // A motion block 5 units wide or less gets a narrow marker of 2, so a block [100,104)
            // gets 2 and [100,120) gets 5.
            marker_width[r][i] = (t.block_x2[r][i] - t.block_x1[r][i]) <= 5 ? 2 : 5;
        }
    }
    row_pending[r] = 0;
    emit row_changed(r);
    // Commits current_row, which may be another row than r, so an edit left open there is closed.
    commit(current_row);
    has_content = 1;
    block_edit_active = 0;
}

void TimelineEditor::rescale(int direction, int new_zoom)
{
    Q_UNUSED(direction)
    if (new_zoom == zoom || (new_zoom != 1 && new_zoom != 2 && new_zoom != 4 && new_zoom != 8))
        return;
    // Positions scale by powers of two; a reset from zoom 8 to 1 takes three
    // halvings, not one, so every step is applied as often as needed.
    while (zoom != new_zoom) {
        const int dir = new_zoom > zoom ? 1 : 0;
        zoom = dir == 1 ? zoom * 2 : zoom / 2;  // the views read it while they follow
        rescale_step(dir);
        // Ends the loop if zoom started off the powers of two; from zoom 3 toward 8 the steps give
        // 6 and then 12, which would never equal new_zoom.
        if (zoom < 1 || zoom > 8)
            break;
    }
}

// Scales every block of each device row, and the playhead, by a factor of two about kOrigin,
// doubling when direction is 1 and halving otherwise.
void TimelineEditor::rescale_step(int direction)
{
    BlockTables &t = tables();
    {
        WriteLock lock(timeline_guard);
        for (int r = 0; r < t.device_row_count; ++r) {
            // While row_first is 0 the pending slot holds a block just created by newblock, so it
            // is scaled with the committed ones.
            const int m = row_first[r] ? t.block_count[r] - 1 : t.block_count[r];
            for (int i = 1; i <= m && i < kTableSlots; ++i) {
                int &x1 = t.block_x1[r][i];
                int &x2 = t.block_x2[r][i];
                if (x1 == 0) {
                    x2 = 0;
                    continue;
                }
                // Zooming in, a block at kOrigin+10 with width 6 moves to kOrigin+20 with width
                // 12. Zooming out truncates: kOrigin+11 with width 7 becomes kOrigin+5 with width
                // 3.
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
        emit row_changed(r);
    // The playhead is scaled by the same formulas as a left edge so it keeps its place against the
    // blocks.
    const int x = direction == 1 ? 2 * playhead_x - kOrigin : (playhead_x - kOrigin) / 2 + kOrigin;
    move_playhead(x);
}

// Returns the row whose committed blocks reach furthest right, scanning slots 0 to block_count-1.
// Because the test is >=, ties go to the later row, and when every edge is 0 the last device row
// with a slot wins.
int TimelineEditor::find_end_row() const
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

int TimelineEditor::content_end(int row) const
{
    const BlockTables &t = tables();
    if (row < 0 || row >= kMaxRows)
        return 0;
    // With no committed block, last is 0, so slot 0's right edge is returned.
    const int last = t.block_count[row] - 1;
    return t.block_x2[row][last < 0 ? 0 : last];
}

// Moves the playhead and its anchor to x and reports the new position through send_white_line_pos
// and playhead_moved.
void TimelineEditor::move_playhead(int x)
{
    // While blocks are being dragged only the white line follows x; the playhead and its anchor
    // stay where they are.
    if (blocks_dragging) {
        white_line_x = x;
        emit white_line_moved(x);
        return;
    }
    playhead_x = x;
    playhead_anchor = x;
    const BlockTables &t = tables();
    const int r = current_row;
    const int last = t.block_count[r] - 1;
    // When x lies strictly inside the current row's last committed block, the anchor goes to that
    // block's right edge: with the block at [100,150), x=120 leaves the anchor at 150.
    if (last >= 1 && t.block_x1[r][last] < x && x < t.block_x2[r][last])
        playhead_anchor = t.block_x2[r][last];
    emit send_white_line_pos(x);
    emit playhead_moved(x);
}

// Returns a description of the first broken table rule, or an empty string when all rows pass. The
// rules: every row's count is within [1, kBlockSlots], slot 0 is unused, committed slots are
// filled, and each block lies within [kOrigin, end) with x1 below x2, starts no earlier than its
// predecessor's end, and has no used slot beyond it.
QString TimelineEditor::check_consistency() const
{
    const BlockTables &t = tables();
    const int end = timeline_end(zoom);
    for (int r = 0; r < kMaxRows; ++r) {
        const int n = t.block_count[r];
        if (n < 1 || n > kBlockSlots)
            return QString("row %1: block_count %2 out of range").arg(r).arg(n);
        if (t.block_x1[r][0] != 0)
            return QString("row %1: slot 0 used").arg(r);
        // The pending slot is checked only when it holds a block; an empty pending slot counts as
        // beyond the row.
        const int last = pending_holds_block(r) ? n : n - 1;
        for (int i = 1; i <= last; ++i) {
            const int x1 = t.block_x1[r][i], x2 = t.block_x2[r][i];
            if (x1 == 0 && i < n)
                return QString("row %1: committed slot %2 empty").arg(r).arg(i);
            if (x1 == 0)
                continue;
            if (x1 < kOrigin || x1 >= x2 || x2 > end)
                return QString("row %1 block %2: bad edges [%3, %4)").arg(r).arg(i).arg(x1).arg(x2);
            // Only neighbouring slots are compared, but since each block must start after its
            // predecessor ends, the whole row is ordered.
            if (i > 1 && t.block_x1[r][i - 1] != 0 && x1 < t.block_x2[r][i - 1])
                return QString("row %1 block %2: overlaps its predecessor").arg(r).arg(i);
        }
        // Stale edges left past the last block are reported here, since any nonzero left edge
        // would count as an occupied slot.
        for (int i = last + 1; i < kTableSlots; ++i)
            if (t.block_x1[r][i] != 0 || t.block_x2[r][i] != 0)
                return QString("row %1: slot %2 beyond the row is used").arg(r).arg(i);
    }
    return {};
}

}  // namespace hd

namespace hd {

namespace {
// Writes both edges under one write lock, so a reader holding the lock never sees one edge changed
// without the other.
void set_edges(int row, int index, int x1, int x2)
{
    WriteLock lock(timeline_guard);
    tables().block_x1[row][index] = x1;
    tables().block_x2[row][index] = x2;
}
}  // namespace

// Out-of-range entries and negative gaps both give 0.
int TimelineEditor::clipboard_gap(int entry) const
{
    if (entry < 0 || entry >= int(clipboard_gaps.size()))
        return 0;
    return std::max(0, clipboard_gaps[std::size_t(entry)]);
}

// Called once per LED painted. It places a new block at the playhead when needed: appending at the
// pending slot, inserting before or after a committed block, or recoloring the selected blocks of
// an edited row. It returns false when the block cannot be placed, so callers stop painting.
// Refused in selection mode.
bool TimelineEditor::newblock(int r, int g, int b, int led, int type)
{
    Q_UNUSED(type)
    if (frameselection_mode)
        return false;
    const int row = current_row;
    BlockTables &t = tables();
    // Classifies the playhead position and may move the playhead to the end of a block it falls
    // in.
    locate(playhead_x);
    const int n = t.block_count[row];
    const bool pending_empty = !pending_holds_block(row);
    const bool inserting = isnew == 1 || isnew == 2;
    // Only a paint that places a block may start a new edit; repaints of a block that is already
    // there do not.
    const bool creating = pending_empty || (inserting && t.block_x1[row][insert_index] == 0);
    // A new block is an edit of its own; inside a paste, an effect or a
    // move it belongs to that edit.
    if (!block_edit_active && !pasting && !restoring && !selection_dragging && !generating && creating)
        begin_gesture();

    has_content = 1;
    // Outside a block edit the block being painted is the one in the pending slot.
    if (!block_edit_active)
        current_block = n;
    emit send_id(current_block, current_row);

    // block_length counts frames of 2*zoom units, so the default 25 gives 50 units at zoom 1 and
    // 200 at zoom 4.
    const int width = block_length * 2 * zoom;
    bool done = false;
    // When appending, only the first LED creates the block; later LEDs find the pending slot
    // filled and only repaint.
    if (!inserting && !block_edit_active) {
        // Append at the pending slot; later LEDs only recolor it.
        if (pending_empty) {
            if (!create_block(row, n, playhead_x, width, true))
                return false;
            row_first[row] = 0;
        }
        emit block_repaint(row, n);
        done = true;
    } else if (block_edit_active) {
        // A pending block that is also an insertion target falls through to the insertion path
        // below.
        if (!pending_empty && !inserting) {
            emit block_repaint(row, n);
            done = true;
        } else if (pending_empty) {
            // Recolor every selected block of the row, in the model too, so
            // what is shown is what plays and what is saved.
            const RowRecord &rec = model().rows[row];
            will_change();
            {
                WriteLock lock(timeline_guard);
                for (int i = 1; i < n && i < kBlockSlots; ++i)
                    if (block_selected[row][i])
                        model().set_led(rec.box, rec.port, i, led, r, g, b);
            }
            for (int i = 1; i < n && i < kBlockSlots; ++i)
                if (block_selected[row][i])
                    emit block_repaint(row, i);
            done = true;
        }
    }

    // On the first LED of an insertion needs_shift is 1, and slots ti to n move up one to open
    // slot ti; later LEDs find ti filled and only repaint it.
    if (!done) {
        // Insert at insert_index.
        const int ti = insert_index;
        // The shift moves the last block into the pending slot, so the row needs room for one
        // more, and a block cannot start at or past the end.
        if (needs_shift) {
            // Opening a slot moves the last block into the pending slot.
            if (!can_create_block(row) || playhead_x >= timeline_end(zoom))
                return false;
        }
        // True when slot ti will be empty by the time the block is created, either because a shift
        // is about to open it or because it is already free.
        const bool slot_empty_after = needs_shift || t.block_x1[row][ti] == 0;
        int w = width;
        int push = 0;
        if (slot_empty_after && !restoring) {
            // The block that follows the new one, and the end of the row.
            const int next_x1 = needs_shift ? t.block_x1[row][ti] : t.block_x1[row][ti + 1];
            // last_x2 is the furthest right edge among the blocks that a push would move.
            int last_x2 = 0;
            for (int i = ti; i <= n && i < kTableSlots; ++i)
                last_x2 = std::max(last_x2, t.block_x2[row][i]);
            // clipboard_gap is looked up by slot index here and returns 0 unless a gap is set for
            // that index.
            const int gap = clipboard_gap(ti);
            if (next_x1 != 0 && playhead_x + gap + w > next_x1) {
                // Example: with the playhead at 200, w 50, the next block at 230 and no gap, push
                // is 20 and the next block moves to 250. If that moved the last block 5 past the
                // end, w becomes 45 and push 15.
                push = playhead_x + w - next_x1 + (gap >= 1 ? gap : 0);
                const int overflow = last_x2 + push - timeline_end(zoom);
                if (overflow > 0) {
                    // Pushed blocks must stay on the timeline: the new block gives way.
                    w -= overflow;
                    push -= overflow;
                }
            }
            // A block squeezed to nothing, or one still running past the end, is refused.
            if (w < 1 || playhead_x + w > timeline_end(zoom))
                return false;
        }
        // The shift moves edges, motion flags and model colors of slots ti to n-1 up by one,
        // leaving slot ti empty for the new block.
        if (needs_shift) {
            const RowRecord &rec = model().rows[row];
            will_change();
            {
                WriteLock lock(timeline_guard);
                // Slot n is the pending slot; can_create_block above kept n below kBlockSlots, so
                // it is in range.
                for (int i = n; i > ti; --i) {
                    t.block_x1[row][i] = t.block_x1[row][i - 1];
                    t.block_x2[row][i] = t.block_x2[row][i - 1];
                    t.block_motion[row][i] = t.block_motion[row][i - 1];
                }
                t.block_x1[row][ti] = t.block_x2[row][ti] = 0;
                t.block_motion[row][ti] = 0;
                model().shift_up(rec.box, rec.port, ti, n);
            }
            // Selection and marker widths are kept in step with the moved slots, limited to the
            // last index of their arrays.
            for (int i = std::min(n, kBlockSlots - 1); i > ti; --i) {
                block_selected[row][i] = block_selected[row][i - 1];
                marker_width[row][i] = marker_width[row][i - 1];
            }
            block_selected[row][ti] = 0;
            needs_shift = 0;
        }
        // Later LEDs of the same insertion find the slot filled and skip creation.
        if (t.block_x1[row][ti] == 0) {
            if (push > 0) {
                will_change();
                WriteLock lock(timeline_guard);
                // Every later block is moved by the same push, so the gaps between them stay as
                // they were; empty slots are skipped.
                for (int i = n; i > ti; --i) {
                    if (t.block_x1[row][i] == 0)
                        continue;
                    t.block_x1[row][i] += push;
                    t.block_x2[row][i] += push;
                }
            }
            if (!create_block(row, ti, playhead_x, w, true))
                return false;
            row_first[row] = 0;
        }
        emit block_repaint(row, ti);
        // save_color stores each LED in current_block, so it must name the inserted block.
        current_block = ti;
        emit send_id(ti, current_row);
    }
    // Table changes above all end in create_block(), which re-syncs the row;
    // a plain recolor only repaints its block, so painting 54 LEDs stays cheap.
    unsaved_block = 1;
    return true;
}

// Stores one LED color for a block and records the row's route. When store_led is set, the color
// goes to that callback instead of the model. Otherwise the color and the row record's box and
// port are written under the write lock, and the first routing of a row also sets its kind and
// port_row entry and announces the route once.
void TimelineEditor::save_color(int r, int g, int b, int led, int block, int box, int port, int row, int kind)
{
    if (row < 0 || row >= kMaxRows || box < 0 || box >= kBoxes || port < 0 || port >= kPorts)
        return;
    will_change();
    // The callback path updates row_device and repaints, but leaves the model, route_known and
    // send_row_route alone.
    if (store_led) {
        store_led(r, g, b, led, block, box, port, row, kind);
        row_device[row][1] = box;
        row_device[row][2] = port;
        emit block_repaint(row, block);
        return;
    }
    bool new_route = false;
    {
        WriteLock lock(timeline_guard);
        model().set_led(box, port, block, led, r, g, b);
        RowRecord &rec = model().rows[row];
        rec.box = box;
        rec.port = port;
        // route_known keeps kind and port_row at the values from the first call for the row; later
        // calls change only box and port.
        if (!route_known[row]) {
            rec.kind = kind;
            model().port_row[box][port] = row;
            new_route = true;
        }
    }
    row_device[row][1] = box;
    row_device[row][2] = port;
    if (new_route) {
        route_known[row] = 1;
        emit send_row_route(row, box, port, kind);
    }
    emit block_repaint(row, block);
}

// Takes up block index of row for editing, or toggles it into a selection while ctrl is held.
// Pending blocks of every row are committed first. Outside selection mode the previous block's row
// is deselected and committed. When the row has no pending block, the block is selected and its
// 113 LED colors are sent to the device picture.
void TimelineEditor::edit_block(int index, int row)
{
    // undo.current_row is updated even when the arguments are then rejected.
    undo.current_row = row;
    if (row < 0 || row >= kMaxRows || index < 1 || index >= kBlockSlots)
        return;
    const int prev_block = last_block;
    const int prev_row = last_row;
    // Whatever is still being painted, in this row or another, is committed
    // before another block is taken up, so it plays and saves.
    commit_pending_rows();
    begin_gesture();
    // The previous block's row is deselected only if that block still exists; deletions or a
    // restore may have removed it.
    if (!frameselection_mode) {
        if (block_exists(prev_row, prev_block)) {
            for (int i = 0; i < kBlockSlots; ++i)
                block_selected[prev_row][i] = 0;
            commit(prev_row);
        }
    } else if (ctrl_held) {
        // XOR toggles the block, so a second ctrl-click removes it from the selection.
        block_selected[row][index] ^= 1;
    } else {
        // A plain click in selection mode drops the previous row's selection and leaves selection
        // mode, so the block below is taken up on its own.
        if (prev_row >= 0) {
            for (int i = 0; i < kBlockSlots; ++i)
                block_selected[prev_row][i] = 0;
            commit(prev_row);
        }
        frameselection_mode = 0;
    }
    current_row = row;
    emit send_undo_row(row);
    current_block = index;
    block_edit_active = 1;
    unsaved_block = 1;
    // With a block pending on the row, its colors stay on the device picture rather than the
    // clicked block's.
    if (!pending_holds_block(row) && !frameselection_mode) {
        block_selected[row][index] = 1;
        const RowRecord &rec = model().rows[row];
        Rgb colors[113];
        {
            ReadLock lock(timeline_guard);
            for (int k = 0; k < 113; ++k)
                colors[k] = model().led(rec.box, rec.port, index, k);
        }
        // The signals are sent after the read lock is released, so no slot runs while it is held.
        for (int k = 0; k < 113; ++k)
            emit send_rgb(colors[k].r, colors[k].g, colors[k].b, k, row);
    }
    last_block = index;
    last_row = row;
    emit selection_changed();
    emit chnage_bar(row);
    emit row_changed(row);
}

// Every bound is exclusive, so a press exactly on kOrigin or on y 0 is rejected.
bool TimelineEditor::band_press_allowed(int x, int y) const
{
    return x > kOrigin && x < 2000 * zoom && y > 0 && y < 480;
}

// Both corners are clamped to the timeline, and normalizing makes the rectangle the same whichever
// way the band was dragged.
QRect TimelineEditor::clamp_band(int x0, int y0, int x1, int y1) const
{
    auto cx = [this](int x) { return std::clamp(x, kOrigin, 2000 * zoom); };
    auto cy = [](int y) { return std::clamp(y, 0, 2000); };
    return QRect(QPoint(cx(x0), cy(y0)), QPoint(cx(x1), cy(y1))).normalized();
}

// Replaces the current row's selection with the blocks the band covers. Dragging right selects
// blocks whose left edge lies strictly between the two x values; dragging left tests the right
// edge instead. When at least one block is hit, selection mode and block editing are turned on.
int TimelineEditor::select_band(int x0, int y0, int x1, int y1)
{
    Q_UNUSED(y1)
    const int row = current_row;
    const BlockTables &t = tables();
    const int last = pending_holds_block(row) ? t.block_count[row] : t.block_count[row] - 1;
    int selected = 0;
    for (int i = 1; i < kBlockSlots; ++i)
        block_selected[row][i] = 0;
    // Vertically only y0 is tested: blocks are considered only when the press is above the current
    // row's top plus 26.
    const bool below = kRowHeight * row + 1 + 25 > y0;
    for (int i = 1; i <= last && i < kBlockSlots && below; ++i) {
        const int bx1 = t.block_x1[row][i], bx2 = t.block_x2[row][i];
        // With a band from 300 back to 100, a block [150,250) is hit because its right edge 250
        // lies between them.
        const bool hit = x1 < x0 ? (x1 < bx2 && bx2 < x0) : (x0 < bx1 && bx1 < x1);
        if (hit) {
            block_selected[row][i] = 1;
            ++selected;
        }
    }
    // If nothing is hit the selection stays empty but the mode flags are left as they were.
    if (selected) {
        frameselection_mode = 1;
        block_edit_active = 1;
    }
    emit selection_changed();
    return selected;
}

// Returns the left edge a slid block may take: not before kOrigin, not past the end or into the
// next block, and not before the previous block's end, then snapped to a frame.
int TimelineEditor::slide_target(int row, int index, int proposed_x1) const
{
    const BlockTables &t = tables();
    const int w = t.block_x2[row][index] - t.block_x1[row][index];
    int x = std::max(proposed_x1, kOrigin);
    x = std::min(x, timeline_end(zoom) - w);
    if (index + 1 < kTableSlots && t.block_x1[row][index + 1] != 0)
        x = std::min(x, t.block_x1[row][index + 1] - w);
    // The previous block's limit is applied last, so it wins when the gap is narrower than the
    // block: width 40, next block at 300, previous ending at 180, proposed 290 gives min(290, 260)
    // = 260, then max(260, 180) = 260.
    if (index > 1)
        x = std::max(x, t.block_x2[row][index - 1]);
    const int snapped = snap_to_frame(x, zoom);
    return snapped < kOrigin ? kOrigin : snapped;
}

// Settles a block's edges when a drag or resize is released. The right edge is clipped to the next
// block or the timeline end, or after a resize rounded up to a frame boundary. The tables are left
// untouched when nothing changed.
void TimelineEditor::release_block(int row, int index, int x1, int width, bool after_resize)
{
    if (!block_exists(row, index))
        return;
    const BlockTables &t = tables();
    const int z2 = 2 * zoom;
    int right = x1 + width;
    const int next_x1 = index + 1 < kTableSlots ? t.block_x1[row][index + 1] : 0;
    // Only one rule applies: clipping to a neighbour or the end takes the place of rounding.
    if (next_x1 != 0 && right > next_x1) {
        right = next_x1;
        width = right - x1;
    } else if (right > timeline_end(zoom)) {
        right = timeline_end(zoom);
        width = right - x1;
    } else if (after_resize && (right - kOrigin) % z2 != 0) {
        width += z2 - (right - kOrigin) % z2;
    }
    // An empty block would vanish from every lookup: it keeps one frame.
    if (width <= 0)
        width = z2;
    // An unchanged block returns before will_change, so a release that moved nothing takes no undo
    // snapshot.
    if (t.block_x1[row][index] == x1 && t.block_x2[row][index] == x1 + width)
        return;
    will_change();
    set_edges(row, index, x1, x1 + width);
    emit row_changed(row);
}

// Applies one pointer step of a right-edge resize, pointer_x being the pointer's distance from the
// block's left edge, and returns the block's width after the step.
int TimelineEditor::resize_step(int row, int index, int pointer_x)
{
    if (!block_exists(row, index))
        return 0;
    const BlockTables &t = tables();
    const int left = t.block_x1[row][index];
    const int w = t.block_x2[row][index] - left;
    const int next_x1 = index + 1 < kTableSlots ? t.block_x1[row][index + 1] : 0;
    // The new right edge snaps to the playhead when within 10 units of it and the playhead is
    // right of the left edge: left 100, pointer 58 and playhead 160 give width 60.
    auto attracted = [&](int px) {
        const int x = left + px;
        if (std::abs(x - playhead_x) <= 10 && playhead_x > left)
            return playhead_x - left;
        return px;
    };
    int nw = w;
    // Shrinking ignores moves within 2 units of the current width and stops once the block is one
    // frame (2*zoom) wide or less.
    if (pointer_x < w) {
        if (pointer_x > w - 3 || w <= 2 * zoom)
            return w;
        nw = attracted(pointer_x);
    } else if (pointer_x > w) {
        if ((next_x1 != 0 && left + w >= next_x1) || w > 500)
            return w;
        nw = attracted(pointer_x);
    } else {
        return w;
    }
    nw = std::max(nw, 1);  // the release rules settle the final width
    if (nw == w)
        return w;
    will_change();
    set_edges(row, index, left, left + nw);
    emit send_block_width(nw);
    emit row_changed(row);
    return nw;
}

// Toggles the motion flag on the edited block, or on each selected block in selection mode, and
// sets its marker width. Each toggle calls will_change, which takes at most one snapshot while
// gesture_snapshot_ stays set.
void TimelineEditor::new_motion_mode()
{
    const int row = current_row;
    BlockTables &t = tables();
    begin_gesture();
    auto toggle = [&](int i, int marker) {
        will_change();
        {
            WriteLock lock(timeline_guard);
            t.block_motion[row][i] ^= 1;
        }
        marker_width[row][i] = std::uint8_t(marker);
    };
    // The edited block gets a marker of 2 when narrower than 5 units; selected blocks always get
    // 5.
    if (!frameselection_mode) {
        if (!block_edit_active || !block_exists(row, current_block))
            return;
        const int w = t.block_x2[row][current_block] - t.block_x1[row][current_block];
        toggle(current_block, w < 5 ? 2 : 5);
    } else {
        // The pending block is included when it holds one, so a block still being painted can be
        // toggled too.
        const int last = pending_holds_block(row) ? t.block_count[row] : t.block_count[row] - 1;
        for (int i = 1; i <= last && i < kBlockSlots; ++i)
            if (block_selected[row][i] && block_exists(row, i))
                toggle(i, 5);
    }
    emit row_changed(row);
}

void TimelineEditor::receive_fan_Num(int row)
{
    if (row < 0 || row >= kMaxRows)
        return;
    if (row != current_row)
        commit_pending_rows(row);
    // When the row changes, other rows are committed but the target row's pending block is kept so
    // painting can go on there.
    current_row = row;
    undo.current_row = row;
    emit send_undo_row(row);
    qCDebug(lcTimeline) << "FanNumber:" << row;
    emit chnage_bar(row);
}

void TimelineEditor::row_up()
{
    // Moving up commits an unsaved edit on the current row, then every pending block, before
    // changing rows.
    if (current_row <= 0)
        return;
    if (unsaved_block)
        commit(current_row);
    commit_pending_rows();
    --current_row;
    emit chnage_bar(current_row);
    emit send_fannum(current_row);
}

void TimelineEditor::row_down()
{
    // The last device row is the lower limit.
    if (current_row >= tables().device_row_count - 1)
        return;
    if (unsaved_block)
        commit(current_row);
    commit_pending_rows();
    ++current_row;
    emit chnage_bar(current_row);
    emit send_fannum(current_row);
}

// Ctrl turns on selection mode. Releasing ctrl only clears ctrl_held; selection mode stays on
// until commit, edit_block, delete_function or apply_snapshot clears it.
void TimelineEditor::ctrl_pressed()
{
    frameselection_mode = 1;
    ctrl_held = true;
}

void TimelineEditor::ctrl_released()
{
    ctrl_held = false;
}

}  // namespace hd

namespace hd {

// Returns true only when playback actually starts: there must be content and no playback already
// running. Committing first makes every block on screen part of playback.
bool TimelineEditor::pushstart()
{
    stopped = 0;
    pushsave();
    commit_pending_rows();  // every block on screen plays
    if (has_content && !playing) {
        playing = 1;
        return true;
    }
    return false;
}

// Advances the playhead by one frame and returns where the next frame starts, which framemove sets
// back to kOrigin at the end of the content.
int TimelineEditor::frame_timer()
{
    const int x = playhead_x + 2 * zoom;
    next_x = x;
    move_playhead(x);
    framemove(x);
    return next_x;
}

void TimelineEditor::framemove(int x)
{
    next_x = x;
    // The end row is found only after pushstop or a restore sets end_dirty, not on every frame.
    if (end_dirty) {
        end_row = find_end_row();
        end_dirty = 0;
    }
    // Wraps once x reaches the right edge of end_row's last committed block: with that edge at
    // 500, x=498 plays on and x=500 returns to kOrigin.
    if (x < content_end(end_row))
        return;
    // The playhead is set here directly, not through move_playhead, so the wrap also happens while
    // blocks are being dragged.
    playhead_x = kOrigin;
    playhead_anchor = kOrigin;
    emit playhead_moved(kOrigin);
    emit send_white_line_pos(kOrigin);
    next_x = kOrigin;
}

// Returns false when already stopped; otherwise stops playback and marks the end row for
// recomputing.
bool TimelineEditor::pushstop()
{
    next_x = kOrigin;
    if (stopped)
        return false;
    playing = 0;
    stopped = 1;
    end_dirty = 1;
    return true;
}

// unsaved_block is cleared before the commit, so callers that test it see the edit as saved.
void TimelineEditor::pushsave()
{
    unsaved_block = 0;
    commit(current_row);
}

// Steps one frame while the playhead is before the end; step_left does the same while it is after
// kOrigin.
int TimelineEditor::step_right()
{
    if (unsaved_block)
        commit(current_row);
    if (playhead_x < timeline_end(zoom))
        move_playhead(playhead_x + 2 * zoom);
    return playhead_x;
}

int TimelineEditor::step_left()
{
    if (unsaved_block)
        commit(current_row);
    if (playhead_x > kOrigin)
        move_playhead(playhead_x - 2 * zoom);
    return playhead_x;
}

// Jumps to the right edge of the committed block the playhead is in, or else to the left edge of
// the first block after it. With blocks [100,150) and [200,250), x=120 goes to 150 and x=160 to
// 200. With no such edge the playhead stays.
int TimelineEditor::next_edge()
{
    if (unsaved_block)
        commit(current_row);
    const BlockTables &t = tables();
    const int r = current_row;
    const int x = playhead_x;
    int target = -1;
    for (int i = 1; i < t.block_count[r] && i < kTableSlots; ++i) {
        const int x1 = t.block_x1[r][i], x2 = t.block_x2[r][i];
        if (x1 <= x && x < x2) {
            target = x2;
            break;
        }
        if (x1 > x) {
            target = x1;
            break;
        }
    }
    if (target >= 0)
        move_playhead(target);
    return playhead_x;
}

// Scans backwards: inside a block (x1 < x <= x2) the playhead goes to its left edge, otherwise to
// the right edge of the last block ending before it. With the blocks above, x=250 goes to 200 and
// x=200 to 150.
int TimelineEditor::previous_edge()
{
    if (unsaved_block)
        commit(current_row);
    const BlockTables &t = tables();
    const int r = current_row;
    const int x = playhead_x;
    int target = -1;
    for (int i = t.block_count[r] - 1; i >= 1; --i) {
        const int x1 = t.block_x1[r][i], x2 = t.block_x2[r][i];
        if (x1 < x && x <= x2) {
            target = x1;
            break;
        }
        if (x2 < x) {
            target = x2;
            break;
        }
    }
    if (target >= 0)
        move_playhead(target);
    return playhead_x;
}

void TimelineEditor::ruler_press(int x)
{
    pushsave();
    // Past the end of the timeline a press lands on the end, as a drag does;
    // the drag test then uses that point, so the press still grabs the playhead.
    x = std::min(x, timeline_end(zoom));
    if (!dragging) {
        const int snapped = snap_to_frame(x, zoom);
        if (snapped >= kOrigin)
            move_playhead(snapped);
    }
    // The anchor is reset to the playhead itself, replacing any snap to a block's end made by
    // move_playhead, since drags measure from it.
    playhead_anchor = playhead_x;
    if (std::abs(x - playhead_x) <= 10)
        dragging = 1;
}

// Moves the playhead by dx from the anchor set on press, clamped to the timeline and snapped to a
// frame; returns -1 when no drag is running.
int TimelineEditor::ruler_move(int dx)
{
    if (!dragging)
        return -1;
    // playhead_x is written directly, so the anchor stays at the press point for the whole drag
    // and the white line is not moved.
    const int x = snap_to_frame(std::clamp(playhead_anchor + dx, kOrigin, timeline_end(zoom)), zoom);
    playhead_x = x;
    emit playhead_moved(x);
    return x;
}

int TimelineEditor::ruler_release()
{
    dragging = 0;
    // Reports playhead_anchor, which ruler_move leaves at the position set on press.
    emit send_linepos(playhead_anchor);
    return playhead_anchor;
}

// Grabs the playhead only when the press is within 5 units of the anchor; the press point is kept
// so later moves are measured from it.
bool TimelineEditor::timeline_press_drag(int x)
{
    if (std::abs(x - playhead_anchor) > 5)
        return false;
    dragging = 1;
    drag_press_x_ = x;
    return true;
}

int TimelineEditor::timeline_drag_move(int pointer_x)
{
    if (!dragging)
        return -1;
    // The playhead follows the pointer's offset from the press point, added to the anchor, clamped
    // and snapped to a frame.
    const int x = snap_to_frame(std::clamp(playhead_anchor + pointer_x - drag_press_x_, kOrigin, timeline_end(zoom)), zoom);
    playhead_x = x;
    emit playhead_moved(x);
    return x;
}

int TimelineEditor::timeline_drag_release()
{
    if (!dragging)
        return -1;
    dragging = 0;
    // Only here does the anchor follow the dragged playhead.
    playhead_anchor = playhead_x;
    emit send_linepos(playhead_x);
    return playhead_x;
}

}  // namespace hd

namespace hd {

namespace {
// Selected blocks of a row in index order, the pending block included.
std::vector<int> selected_blocks(const TimelineEditor &ed, int row)
{
    std::vector<int> out;
    // The pending slot is included only when it holds a block.
    const int last = ed.pending_holds_block(row) ? tables().block_count[row] : tables().block_count[row] - 1;
    for (int i = 1; i <= last && i < kBlockSlots; ++i)
        if (ed.block_selected[row][i] && ed.block_exists(row, i))
            out.push_back(i);
    return out;
}
}  // namespace

void TimelineEditor::take_snapshot()
{
    // The zoom is stored with the snapshot so apply_snapshot can scale its edges to the zoom in
    // force when it is restored.
    undo.take(zoom);
    gesture_snapshot_ = true;
    emit send_save_undo_list();
}

void TimelineEditor::will_change()
{
    // No snapshot is taken while a restore rewrites the tables, nor after one has already been
    // taken while gesture_snapshot_ is set.
    if (restoring || gesture_snapshot_)
        return;
    take_snapshot();
}

// Copies the row's selected blocks in index order, with their colors, edges, motion flag, zoom-1
// width and gap to the next selected block. At zoom 2, blocks [100,140) and [160,200) give widths
// of 20 and a gap of 10 for the first, 0 for the last.
static void fill_entries(const TimelineEditor &ed, int row, std::vector<TimelineEditor::ClipEntry> &out)
{
    out.clear();
    // The selection is gathered before the read lock is taken, since selected_blocks reads the
    // tables through pending_holds_block and block_exists.
    const std::vector<int> sel = selected_blocks(ed, row);
    ReadLock lock(timeline_guard);
    const BlockTables &t = tables();
    const RowRecord &rec = model().rows[row];
    for (std::size_t n = 0; n < sel.size(); ++n) {
        const int i = sel[n];
        TimelineEditor::ClipEntry e;
        e.motion = t.block_motion[row][i];
        for (int k = 0; k < 113; ++k)
            e.colors[k] = model().led(rec.box, rec.port, i, k);
        e.x1 = t.block_x1[row][i];
        e.x2 = t.block_x2[row][i];
        // Integer division drops an odd unit: a width of 41 at zoom 2 is stored as 20.
        e.width_z1 = (e.x2 - e.x1) / ed.zoom;
        // Pasted blocks keep the spacing they had among themselves.
        e.gap = n + 1 < sel.size() ? (t.block_x1[row][sel[n + 1]] - e.x2) / ed.zoom : 0;  // at zoom 1
        out.push_back(e);
    }
}

void TimelineEditor::copy_selection()
{
    block_edit_active = 1;
    // An explicit copy empties the automatic clipboard, and copy_used makes paste prefer the
    // explicit one from now on.
    clip_auto.clear();
    fill_entries(*this, current_row, clip_explicit);
    copy_used = true;
}

// Filled after every effect and before moving a selection.
void TimelineEditor::fill_auto_clipboard()
{
    fill_entries(*this, current_row, clip_auto);
}

// Pastes each entry as a new block at the playhead by painting its LEDs through newblock and
// save_color, then sets its exact width and motion flag. With several entries each block is
// committed and the next one starts after the stored gap. The playhead finally returns to where
// the paste began, and block_length to its value before.
void TimelineEditor::paste_from(const std::vector<ClipEntry> &source)
{
    const int row = current_row;
    const int n = int(source.size());
    if (n == 0)
        return;
    // The row record is copied, so the route used for every LED is the one read at the start.
    const RowRecord rec = model().rows[row];
    // Entry 0 of row_device overrides the record's type when one has been set.
    const int type = row_device[row][0] >= 0 ? row_device[row][0] : rec.type;
    const int leds = std::clamp(rec.led_count, 1, 113);
    const int p0 = playhead_x;
    const int saved_length = block_length;
    // While pasting is set, newblock and commit do not start a new edit, so the whole paste stays
    // one undo step.
    const bool was_pasting = pasting;
    pasting = true;
    for (int k = 0; k < n; ++k) {
        const ClipEntry &e = source[std::size_t(k)];
        // New blocks are made at the entry's own width, so the push makes room for it.
        const int width = std::max(1, e.width_z1 * zoom);
        // Integer division loses an odd unit: width 45 at zoom 1 sets block_length 22, so newblock
        // makes 44 units and the exact 45 is set further down.
        block_length = std::max(1, width / (2 * zoom));
        bool made = true;
        // Painting stops at the first LED newblock refuses, and the remaining entries are dropped.
        for (int l = 0; l < leds && made; ++l) {
            made = newblock(e.colors[l].r, e.colors[l].g, e.colors[l].b, l, type);
            if (made)
                save_color(e.colors[l].r, e.colors[l].g, e.colors[l].b, l, current_block, rec.box, rec.port, row, rec.kind);
        }
        if (!made)
            break;
        const int i = current_block;
        {
            WriteLock lock(timeline_guard);
            BlockTables &t = tables();
            // The width is clipped to the next block and the timeline end, and left unchanged when
            // clipping would leave no width.
            int x2 = t.block_x1[row][i] + width;
            const int next_x1 = i + 1 < kTableSlots ? t.block_x1[row][i + 1] : 0;
            if (next_x1 != 0)
                x2 = std::min(x2, next_x1);
            x2 = std::min(x2, timeline_end(zoom));
            if (x2 > t.block_x1[row][i])
                t.block_x2[row][i] = x2;
            t.block_motion[row][i] = e.motion;
        }
        marker_width[row][i] = 5;
        emit row_changed(row);
        const BlockTables &t = tables();
        // A single pasted block is left uncommitted with the playhead at its start; a run of
        // blocks is committed one by one.
        if (n > 1) {
            // The zoom-1 gap is scaled back to the current zoom, so a gap of 10 at zoom 2 leaves
            // 20 units.
            move_playhead(t.block_x2[row][i] + (e.gap > 0 ? e.gap * zoom : 0));
            commit(row);
        } else {
            move_playhead(t.block_x1[row][i]);
        }
    }
    block_length = saved_length;
    if (n > 1 && block_exists(row, current_block))
        move_playhead(tables().block_x2[row][current_block]);
    // The device picture shows the block the paste ended on.
    const RowRecord &now = model().rows[row];
    for (int k = 0; k < kMaxLeds; ++k) {
        const Rgb c = model().led(now.box, now.port, current_block, k);
        emit send_rgb(c.r, c.g, c.b, k, row);
    }
    // The playhead goes back to the paste's starting point however many blocks were made.
    move_playhead(p0);
    pasting = was_pasting;
}

void TimelineEditor::paste()
{
    begin_gesture();
    const bool was = pasting;
    pasting = true;
    // Committing first keeps a block still pending on the row from taking the pasted colors.
    commit(current_row);
    // During a restore, or before any explicit copy, the automatic clipboard is used.
    paste_from((!copy_used || restoring) ? clip_auto : clip_explicit);
    pasting = was;
}

// Removes every selected block of the current row. Later slots move down one each time, together
// with their model colors, selection and marker widths. It works only while block editing is
// active and turns it off afterwards.
void TimelineEditor::delete_block()
{
    if (!block_edit_active)
        return;
    const int row = current_row;
    const RowRecord rec = model().rows[row];
    BlockTables &t = tables();
    // Walking from the top keeps the indices of the lower selected blocks valid while slots above
    // them close.
    for (int i = std::min(t.block_count[row], kBlockSlots - 1); i >= 1; --i) {
        if (!block_selected[row][i] || !block_exists(row, i))
            continue;
        // Example: with count 4 and block 2 deleted, slots 3 and 4 move to 2 and 3, slot 4 is
        // zeroed and the count drops to 3.
        const int n = std::min(t.block_count[row], kBlockSlots - 1);
        will_change();
        {
            WriteLock lock(timeline_guard);
            for (int j = i; j < n; ++j) {
                t.block_x1[row][j] = t.block_x1[row][j + 1];
                t.block_x2[row][j] = t.block_x2[row][j + 1];
                t.block_motion[row][j] = t.block_motion[row][j + 1];
            }
            t.block_x1[row][n] = t.block_x2[row][n] = 0;
            t.block_motion[row][n] = 0;
            // Only a committed slot was counted; deleting the pending block leaves the count as it
            // is.
            model().shift_down(rec.box, rec.port, i, n);
            // Only a committed block was counted; a pending one was not.
            if (i < t.block_count[row] && t.block_count[row] > 1)
                --t.block_count[row];
        }
        for (int j = i; j < n; ++j) {
            block_selected[row][j] = block_selected[row][j + 1];
            marker_width[row][j] = marker_width[row][j + 1];
        }
        block_selected[row][n] = 0;
        // Each deletion blanks the device picture of the row.
        for (int k = 0; k < 113; ++k)
            emit send_rgb(0, 0, 0, k, row);
    }
    // With no block left pending, the pending slot counts as empty again for rescale_step.
    if (!pending_holds_block(row))
        row_first[row] = 1;
    block_edit_active = 0;
    emit row_changed(row);
    emit selection_changed();
}

// Deletes the selection in selection mode, or else the block being edited on its own, and always
// leaves selection mode.
void TimelineEditor::delete_function()
{
    qCDebug(lcTimeline) << "frameselection_mode_status:" << frameselection_mode;
    begin_gesture();
    if (frameselection_mode) {
        block_edit_active = 1;
        delete_block();
    } else if (block_exists(current_row, current_block)) {
        const int i = current_block;
        commit(current_row);
        for (int k = 0; k < kBlockSlots; ++k)
            block_selected[current_row][k] = 0;
        block_selected[current_row][i] = 1;
        block_edit_active = 1;
        delete_block();
    }
    frameselection_mode = 0;
}

// Moves the selected blocks so the paste starts at x: they are copied to the automatic clipboard,
// deleted and pasted back at x, and the playhead then returns to where it was. Deleting before
// pasting lets blocks move into the room they used to fill.
void TimelineEditor::move_selection_to(int x)
{
    begin_gesture();  // the cut and the paste are one edit
    const bool was = selection_dragging;
    selection_dragging = true;
    const int remembered = playhead_x;
    // The target is read back from playhead_x after the move, so it is the position move_playhead
    // actually took.
    move_playhead(std::max(x, kOrigin));
    block_edit_active = 1;
    fill_auto_clipboard();
    const int target = playhead_x;
    delete_function();
    move_playhead(target);
    paste_from(clip_auto);
    move_playhead(remembered);
    selection_dragging = was;
}

bool TimelineEditor::restore_snapshot()
{
    return step_history(false);
}

bool TimelineEditor::redo_snapshot()
{
    return step_history(true);
}

// Goes one step back or forward in the undo list and rebuilds the tables from that snapshot;
// returns false when there is no step to take.
bool TimelineEditor::step_history(bool forward)
{
    commit_pending_rows();  // what is on screen is what the other direction keeps
    Undo_list::Snapshot s;
    if (!(forward ? undo.redo(s, zoom) : undo.undo(s, zoom)))
        return false;
    apply_snapshot(s);
    return true;
}

// Replaces the blocks and colors of every device row with those of a snapshot and resets
// selections, pending state and edit flags. It leaves no pending block and keeps the current row
// and playhead where possible.
void TimelineEditor::apply_snapshot(const Undo_list::Snapshot &s)
{
    const bool was = restoring;
    restoring = true;
    BlockTables &t = tables();
    // The scale lambda below uses 64-bit arithmetic, so (x - kOrigin) * zoom cannot overflow int
    // before the division.
    const int rows = std::clamp(t.device_row_count, 0, kMaxRows);
    // Edges are kept at the zoom they were taken at; scaling them to this
    // zoom is exact for every zoom at or above it.
    auto scale = [&](int x) { return int((std::int64_t(x) - kOrigin) * zoom / s.zoom + kOrigin); };
    {
        WriteLock lock(timeline_guard);
        for (int r = 0; r < rows; ++r) {
            const RowRecord &rec = model().rows[r];
            const int leds = std::clamp(rec.led_count, 1, kMaxLeds);
            // Slots are cleared up to the old count, so the pending slot of the previous state is
            // emptied too.
            const int old_last = std::min(t.block_count[r], kTableSlots - 1);
            for (int i = 1; i <= old_last; ++i) {
                t.block_x1[r][i] = t.block_x2[r][i] = 0;
                t.block_motion[r][i] = 0;
            }
            // Every block's colors are dropped, so slots the snapshot does not fill keep no stale
            // LED colors.
            model().drop_colors(rec.box, rec.port, 1, kBlockSlots - 1);
            int i = 1;
            if (std::size_t(r) < s.rows.size()) {
                for (const Undo_list::Block &b : *s.rows[std::size_t(r)]) {
                    const int x1 = scale(b.x1);
                    const int x2 = std::min(scale(b.x2), timeline_end(zoom));
                    // Copying stops at the first block that scaling leaves empty or when the row
                    // is full, so later blocks of that row are not restored.
                    if (i >= kBlockSlots || x1 >= x2)
                        break;
                    t.block_x1[r][i] = x1;
                    t.block_x2[r][i] = x2;
                    t.block_motion[r][i] = b.motion;
                    for (int k = 0; k < leds && std::size_t(3 * k + 2) < b.rgb.size(); ++k)
                        model().set_led(rec.box, rec.port, i, k, b.rgb[std::size_t(3 * k)],
                                        b.rgb[std::size_t(3 * k + 1)], b.rgb[std::size_t(3 * k + 2)]);
                    ++i;
                }
            }
            // The count is one past the last restored block, so every restored block is committed
            // and the pending slot is empty.
            t.block_count[r] = i;
        }
    }
    for (int r = 0; r < rows; ++r) {
        row_first[r] = 1;
        row_pending[r] = 0;
        for (int i = 0; i < kBlockSlots; ++i)
            block_selected[r][i] = 0;
        for (int i = 1; i < t.block_count[r] && i < kBlockSlots; ++i)
            marker_width[r][i] = (t.block_x2[r][i] - t.block_x1[r][i]) <= 5 ? 2 : 5;
        emit row_changed(r);
    }
    // The user stays where they were: same row (while it exists), same playhead.
    if (current_row >= rows)
        current_row = std::max(0, rows - 1);
    // A block that no longer exists is replaced by the row's last committed block, or by 1 on an
    // empty row.
    if (!block_exists(current_row, current_block))
        current_block = std::max(1, t.block_count[current_row] - 1);
    has_content = 1;
    block_edit_active = 0;
    frameselection_mode = 0;
    isnew = 0;
    needs_shift = 1;
    unsaved_block = 0;
    selection_dragging = false;
    last_block = last_row = -1;
    restoring = was;
    begin_gesture();
    end_dirty = 1;
    emit selection_changed();
    // Moving the playhead to where it is re-emits its position and places its anchor against the
    // restored blocks.
    move_playhead(playhead_x);
}

}  // namespace hd

namespace hd {

namespace {
// Writes one block with the given LED colors at the playhead: the first LED
// creates it, each LED is stored in the block's colors.
bool write_block(TimelineEditor &ed, const std::vector<Rgb> &leds, int type)
{
    // The row record is copied once, so every LED goes to the route read at the start; painting
    // stops at the first LED newblock refuses.
    const int row = ed.current_row;
    const RowRecord rec = model().rows[row];
    for (int l = 0; l < int(leds.size()); ++l) {
        const Rgb &c = leds[std::size_t(l)];
        if (!ed.newblock(c.r, c.g, c.b, l, type))
            return false;
        ed.save_color(c.r, c.g, c.b, l, ed.current_block, rec.box, rec.port, row, rec.kind);
    }
    return true;
}
}  // namespace

// Writes a generated run of blocks at the playhead on the current row, each committed in turn, as
// one undo step. Refused while a block is edited or when the row's type is outside 1 to 17. Wave
// and Pulse return the playhead to its start, and the selection is then copied to the automatic
// clipboard.
bool TimelineEditor::run_effect(Effect effect)
{
    if (block_edit_active)
        return false;
    const int row = current_row;
    const int type = row_device[row][0] >= 0 ? row_device[row][0] : model().rows[row].type;
    if (type < 1 || type > 17)
        return false;
    has_content = 1;
    // A row record without an LED count is treated as 12 LEDs.
    const int n = std::max(1, model().rows[row].led_count > 0 ? model().rows[row].led_count : 12);
    // The generator is created only when no draw function is set, seeded from the time of day in
    // milliseconds; a function set beforehand is kept.
    if (!random_draw) {
        auto rng = std::make_shared<QRandomGenerator>(quint32(QTime::currentTime().msecsSinceStartOfDay()));
        random_draw = [rng] { return int(rng->bounded(1 << 30)); };
    }
    auto rc = [this] { return random_color(random_draw()); };

    std::vector<GenStep> steps;
    bool return_playhead = false;
    switch (effect) {
    case Effect::Wave:
        steps = make_wave(generator_state, n);
        return_playhead = true;
        break;
    case Effect::Pulse:
        steps = make_pulse(generator_state, palette_color, n);
        return_playhead = true;
        break;
    case Effect::Tempo1:
        steps = make_tempo1(rc(), n);
        break;
    case Effect::Tempo2: {
        const Rgb c[4] = {rc(), rc(), rc(), rc()};
        steps = make_tempo2(c, n);
        break;
    }
    case Effect::Motion: {
        const Rgb c[4] = {rc(), rc(), rc(), rc()};
        steps = make_motion(c, n);
        break;
    }
    case Effect::HeapUp: {
        const Rgb moving = rc();
        const Rgb heap = rc();
        steps = make_heapup(moving, heap, n);
        break;
    }
    }

    begin_gesture();  // the whole effect is one edit, taken at its first change
    const bool was = generating;
    generating = true;
    const int start = playhead_x;
    // Marks the pending slot as empty for rescale_step before the first block is written.
    row_first[row] = 1;
    for (const GenStep &step : steps) {
        if (!write_block(*this, step.leds, type))
            break;
        const int i = current_block;
        // A step can widen its block: [100,150) with factor 3 ends at 250, clipped to the next
        // block and the timeline end.
        if (step.width_factor > 1 && block_exists(row, i)) {
            WriteLock lock(timeline_guard);
            BlockTables &t = tables();
            int x2 = t.block_x1[row][i] + (t.block_x2[row][i] - t.block_x1[row][i]) * step.width_factor;
            const int next_x1 = i + 1 < kTableSlots ? t.block_x1[row][i + 1] : 0;
            if (next_x1 != 0)
                x2 = std::min(x2, next_x1);
            t.block_x2[row][i] = std::min(x2, timeline_end(zoom));
        }
        if (block_exists(row, i))
            move_playhead(tables().block_x2[row][i]);
        // Clearing unsaved_block before the commit leaves no edit flagged as unsaved between
        // steps.
        unsaved_block = 0;
        commit(row);
        emit row_changed(row);
    }
    generating = was;
    // current_block points at the last committed block, since the playhead goes back to the
    // effect's start.
    if (return_playhead) {
        current_block = tables().block_count[row] - 1;
        move_playhead(start);
    }
    fill_auto_clipboard();
    return true;
}

// Rotates the colors of the current block, cycling all LEDs when whole is set or rotating rings
// according to the row's type. The result goes into a new block after the current one when
// add_object is set, or over the current block otherwise, and that block is then taken up for
// editing.
static void rotate_current(TimelineEditor &ed, int dir, bool whole)
{
    ed.begin_gesture();
    const int row = ed.current_row;
    // Needs at least one committed block and an existing current block; begin_gesture above has
    // already run when this returns early.
    if (tables().block_count[row] < 2 || !ed.block_exists(row, ed.current_block))
        return;
    const int type = ed.row_device[row][0] >= 0 ? ed.row_device[row][0] : model().rows[row].type;
    const RowRecord rec = model().rows[row];
    // The LED count is clamped to the 113 colors a block holds.
    const int n = std::clamp(rec.led_count, 1, 113);
    std::vector<Rgb> leds(static_cast<std::size_t>(n));
    {
        ReadLock lock(timeline_guard);
        for (int k = 0; k < n; ++k)
            leds[std::size_t(k)] = model().led(rec.box, rec.port, ed.current_block, k);
    }
    if (whole)
        cycle_leds(leds, dir);
    else
        rotate_rings(leds, type, dir);
    // The playhead moves to the block's end and pushsave commits the row, so write_block places
    // the rotated copy directly after it and current_block becomes the new block.
    if (ed.add_object) {
        ed.move_playhead(tables().block_x2[row][ed.current_block]);
        ed.pushsave();
        write_block(ed, leds, type);
    } else {
        for (int k = 0; k < n; ++k) {
            const Rgb &c = leds[std::size_t(k)];
            ed.save_color(c.r, c.g, c.b, k, ed.current_block, rec.box, rec.port, row, rec.kind);
        }
    }
    // edit_block reselects whichever block current_block names: the original, or the new copy when
    // add_object is set.
    ed.edit_block(ed.current_block, row);
}

void TimelineEditor::rotate_color(int dir)
{
    rotate_current(*this, dir, false);
}

void TimelineEditor::cycle_color(int dir)
{
    rotate_current(*this, dir, true);
}

}  // namespace hd
