/*
 * Copies, pastes, deletes and moves the selected blocks of the cursor's row. A copy is a list of
 * Entry snapshots read from the block tables and the model's LED colors under a read lock. A paste
 * replays those entries through HandEdit::newblock and save_color, then sets each new block's
 * right edge under a write lock. Delete and move rewrite the row's parallel arrays together
 * (tables, model colors, selection, marker widths) so that each slot keeps describing one block.
 * paste and delete_function open a History gesture, and delete_block and move_selection_to call
 * will_change before they write the tables.
 */
#include "timeline/clipboard.h"
#include "app/logging.h"

#include <QDebug>
#include <algorithm>
#include <mutex>

namespace hd {

Clipboard::Clipboard(Project &project, HandEdit &hand, BlockRules &rules, History &history, Cursor &cursor, Selection &selection,
                     RowState &rows, Replay &replay, PaintState &paint, Playhead &playhead, EditorNotices &notices)
    : ProjectPart(project), hand_(hand),
      rules_(rules),
      history_(history),
      cursor_(cursor),
      selection_(selection),
      rows_(rows),
      replay_(replay),
      paint_(paint),
      playhead_(playhead),
      notices_(notices)
{
}

std::vector<int> Clipboard::selected_blocks(int row) const
{
    std::vector<int> out;
    // Slot 0 is never used, and when the row's pending slot holds a block, block_count itself is a
    // valid index: with block_count 4 the loop scans 1..4 if a block is pending and 1..3 if not.
    const int last = rules_.pending_holds_block(row) ? tables().block_count[row] : tables().block_count[row] - 1;
    for (int i = 1; i <= last && i < kBlockSlots; ++i)
        if (selection_.selected[row][i] && rules_.block_exists(row, i))
            out.push_back(i);
    return out;
}

void Clipboard::fill_entries(int row, std::vector<Entry> &out) const
{
    out.clear();
    const std::vector<int> sel = selected_blocks(row);
    // The read lock lets all tables and colors of the selected blocks be read while no writer
    // holds the guard.
    ReadLock lock(project_.guard());
    const BlockTables &t = tables();
    const RowRecord &rec = model().rows[row];
    for (std::size_t n = 0; n < sel.size(); ++n) {
        const int i = sel[n];
        Entry e;
        e.motion = t.block_motion[row][i];
        for (int k = 0; k < 113; ++k)
            e.colors[k] = model().led(rec.box, rec.port, i, k);
        e.x1 = t.block_x1[row][i];
        e.x2 = t.block_x2[row][i];
        // Widths and gaps are stored at zoom 1 so a paste at another zoom scales them back: at
        // zoom 2, x1 10 and x2 60 give width_z1 25, which becomes 75 pixels at zoom 3; integer
        // division drops an odd remainder.
        e.width_z1 = (e.x2 - e.x1) / paint_.zoom;
        // Pasted blocks keep the spacing they had among themselves.
        e.gap = n + 1 < sel.size() ? (t.block_x1[row][sel[n + 1]] - e.x2) / paint_.zoom : 0;  // at zoom 1
        out.push_back(e);
    }
}

void Clipboard::clear()
{
    auto_.clear();
    explicit_.clear();
    // With copy_used_ false, paste falls back to the automatic clipboard.
    copy_used_ = false;
}

void Clipboard::copy_selection()
{
    // From here on paste takes explicit_, and the automatic clipboard is emptied.
    block_edit_active = 1;
    auto_.clear();
    fill_entries(cursor_.row, explicit_);
    copy_used_ = true;
}

void Clipboard::fill_auto_clipboard()
{
    // Only auto_ is overwritten; explicit_ and copy_used_ keep their values.
    fill_entries(cursor_.row, auto_);
}

void Clipboard::paste_from(const std::vector<Entry> &source)
{
    const int row = cursor_.row;
    const int n = int(source.size());
    // An empty source returns before the pasting flag or the playhead is touched.
    if (n == 0)
        return;
    // rec is a copy, so later changes to the model during the paste do not alter the box, port and
    // type used here.
    const RowRecord rec = model().rows[row];
    const int type = rows_.device[row][0] >= 0 ? rows_.device[row][0] : rec.type;
    // The LED count is clamped to 1..113, the size of Entry::colors, so e.colors[l] stays in range
    // even when led_count is 0 or larger.
    const int leds = std::clamp(rec.led_count, 1, 113);
    // The playhead, block length and pasting flag are saved here and put back at the end.
    const int p0 = playhead_.x();
    const int saved_length = paint_.block_length;
    const bool was_pasting = replay_.pasting;
    replay_.pasting = true;
    for (int k = 0; k < n; ++k) {
        const Entry &e = source[std::size_t(k)];
        // New blocks are made at the entry's own width, so the push makes room for it.
        const int width = std::max(1, e.width_z1 * paint_.zoom);
        // PaintState counts 2 * zoom pixels per frame, so a 50 pixel width at zoom 1 sets 25
        // frames; the result is at least 1.
        paint_.block_length = std::max(1, width / (2 * paint_.zoom));
        bool made = true;
        // One newblock call per LED; the first refusal stops this entry, and the break below ends
        // the paste, so the entries before it stay pasted.
        for (int l = 0; l < leds && made; ++l) {
            made = hand_.newblock(e.colors[l].r, e.colors[l].g, e.colors[l].b, l, type);
            if (made)
                hand_.save_color(e.colors[l].r, e.colors[l].g, e.colors[l].b, l, cursor_.block, rec.box, rec.port, row, rec.kind);
        }
        if (!made)
            break;
        // After newblock, the code takes cursor_.block as the slot of the block just made.
        const int i = cursor_.block;
        {
            WriteLock lock(project_.guard());
            BlockTables &t = tables();
            // The right edge is x1 plus the width, cut at the next block's left edge (an x1 of 0
            // is treated as no next block) and at the timeline end. For example, x1 100, width 50
            // and a next block at 130 give x2 130.
            int x2 = t.block_x1[row][i] + width;
            const int next_x1 = i + 1 < kTableSlots ? t.block_x1[row][i + 1] : 0;
            if (next_x1 != 0)
                x2 = std::min(x2, next_x1);
            x2 = std::min(x2, timeline_end(paint_.zoom));
            // The edge is written only if it stays right of x1, so the block never gets a zero or
            // negative width.
            if (x2 > t.block_x1[row][i])
                t.block_x2[row][i] = x2;
            t.block_motion[row][i] = e.motion;
        }
        rows_.marker_width[row][i] = 5;
        notices_.row_changed(row);
        const BlockTables &t = tables();
        // Several entries are each committed and followed by their copied gap scaled to the
        // current zoom. A single entry stays pending, with the playhead on its left edge.
        if (n > 1) {
            playhead_.move(t.block_x2[row][i] + (e.gap > 0 ? e.gap * paint_.zoom : 0));
            rules_.commit(row);
        } else {
            playhead_.move(t.block_x1[row][i]);
        }
    }
    paint_.block_length = saved_length;
    if (n > 1 && rules_.block_exists(row, cursor_.block))
        playhead_.move(tables().block_x2[row][cursor_.block]);
    // The device picture shows the block the paste ended on.
    const RowRecord &now = model().rows[row];
    // All kMaxLeds LEDs are sent, not just the row's led count.
    for (int k = 0; k < kMaxLeds; ++k) {
        const Rgb c = model().led(now.box, now.port, cursor_.block, k);
        notices_.send_rgb(c.r, c.g, c.b, k, row);
    }
    // The playhead returns to where the paste began, and the pasting flag gets its earlier value
    // back, so paste()'s own setting survives this call.
    playhead_.move(p0);
    replay_.pasting = was_pasting;
}

void Clipboard::paste()
{
    history_.begin_gesture();
    const bool was = replay_.pasting;
    replay_.pasting = true;
    // The row's pending block is committed first, so the pasted blocks are placed after it.
    rules_.commit(cursor_.row);
    paste_from((!copy_used_ || replay_.restoring) ? auto_ : explicit_);
    replay_.pasting = was;
}

void Clipboard::delete_block()
{
    // Only runs while block_edit_active is set; copy_selection, delete_function and
    // move_selection_to set it.
    if (!block_edit_active)
        return;
    const int row = cursor_.row;
    const RowRecord rec = model().rows[row];
    BlockTables &t = tables();
    // Walking from the highest index down means the shift left never moves a selected block that
    // has not been visited yet into a visited slot. With 2 and 4 selected, 4 goes first and 2 is
    // still in place.
    for (int i = std::min(t.block_count[row], kBlockSlots - 1); i >= 1; --i) {
        if (!selection_.selected[row][i] || !rules_.block_exists(row, i))
            continue;
        // n is computed again on each pass because block_count may have dropped.
        const int n = std::min(t.block_count[row], kBlockSlots - 1);
        history_.will_change();
        {
            WriteLock lock(project_.guard());
            // Slots i+1..n move down by one, slot n is cleared, and the model's colors shift in
            // the same way, so the tables and the colors stay aligned.
            for (int j = i; j < n; ++j) {
                t.block_x1[row][j] = t.block_x1[row][j + 1];
                t.block_x2[row][j] = t.block_x2[row][j + 1];
                t.block_motion[row][j] = t.block_motion[row][j + 1];
            }
            t.block_x1[row][n] = t.block_x2[row][n] = 0;
            t.block_motion[row][n] = 0;
            model().shift_down(rec.box, rec.port, i, n);
            // Only a committed block was counted; a pending one was not.
            if (i < t.block_count[row] && t.block_count[row] > 1)
                --t.block_count[row];
        }
        // Selection and marker widths live outside the project tables, so they shift after the
        // lock is released, using the same range.
        for (int j = i; j < n; ++j) {
            selection_.selected[row][j] = selection_.selected[row][j + 1];
            rows_.marker_width[row][j] = rows_.marker_width[row][j + 1];
        }
        selection_.selected[row][n] = 0;
        // The device picture is blanked once for each deleted block.
        for (int k = 0; k < 113; ++k)
            notices_.send_rgb(0, 0, 0, k, row);
    }
    // When no pending block is left, first is set so the row's next block opens its pending slot
    // again.
    if (!rules_.pending_holds_block(row))
        rows_.first[row] = 1;
    // Cleared so another delete needs arming again.
    block_edit_active = 0;
    notices_.row_changed(row);
    notices_.selection_changed();
}

void Clipboard::delete_function()
{
    qCDebug(lcTimeline) << "frameselection_mode_status:" << selection_.mode;
    history_.begin_gesture();
    // In multi-selection mode the whole selection goes. Otherwise only the current block goes: it
    // is committed and made the row's sole selected block.
    if (selection_.mode) {
        block_edit_active = 1;
        delete_block();
    } else if (rules_.block_exists(cursor_.row, cursor_.block)) {
        const int i = cursor_.block;
        rules_.commit(cursor_.row);
        for (int k = 0; k < kBlockSlots; ++k)
            selection_.selected[cursor_.row][k] = 0;
        selection_.selected[cursor_.row][i] = 1;
        block_edit_active = 1;
        delete_block();
    }
    // Multi-selection ends after any delete, even when nothing was deleted.
    selection_.mode = 0;
}

std::vector<int> Clipboard::blocks_to_move(int row) const
{
    if (selection_.mode)
        return selected_blocks(row);
    // The current block moves only if it is committed, which means its index is below block_count.
    if (rules_.block_exists(row, cursor_.block) && cursor_.block < tables().block_count[row])
        return {cursor_.block};
    return {};
}

bool Clipboard::move_extent(int *left, int *right) const
{
    const int row = cursor_.row;
    if (row < 0 || row >= kMaxRows)
        return false;
    const std::vector<int> moving = blocks_to_move(row);
    if (moving.empty())
        return false;
    *left = tables().block_x1[row][moving.front()];
    *right = tables().block_x2[row][moving.back()];
    return true;
}

Clipboard::MoveResult Clipboard::move_selection_to(int x)
{
    const int row = cursor_.row;
    if (row < 0 || row >= kMaxRows)
        return MoveResult::NothingSelected;
    // A block still being painted is placed for good before anything moves.
    if (rules_.pending_holds_block(row))
        rules_.commit_pending_rows();
    BlockTables &t = tables();
    const int count = std::min(t.block_count[row], kBlockSlots);
    std::vector<int> moving = blocks_to_move(row);
    moving.erase(std::remove_if(moving.begin(), moving.end(), [count](int i) { return i >= count; }), moving.end());
    if (moving.empty())
        return MoveResult::NothingSelected;

    // The row as it will be, planned before anything changes: the blocks
    // that stay, with the moved run put in among them.
    struct Placed {
        int from, x1, x2;
    };
    std::vector<Placed> rest, run;
    rest.reserve(std::size_t(count));
    // One pass splits slots 1..count-1 into the moved run and the staying rest, both in index
    // order; k walks the sorted moving list.
    for (int i = 1, k = 0; i < count; ++i) {
        const Placed b{i, t.block_x1[row][i], t.block_x2[row][i]};
        if (k < int(moving.size()) && moving[std::size_t(k)] == i) {
            run.push_back(b);
            ++k;
        } else {
            rest.push_back(b);
        }
    }
    const int end = timeline_end(paint_.zoom);
    // The drop point is snapped to the frame grid and is never left of kOrigin.
    int start = std::max(snap_to_frame(x, paint_.zoom), kOrigin);
    // Dropped inside a block, the run goes behind it.
    for (const Placed &b : rest)
        if (b.x1 < start && start < b.x2) {
            start = b.x2;
            break;
        }
    // Every run block moves by the same shift, which keeps their spacing: a run of 100..150 and
    // 170..200 dropped at 300 gets shift 200 and run_end 400.
    const int shift = start - run.front().x1;
    const int run_end = run.back().x2 + shift;
    if (run_end > end)
        return MoveResult::NoRoom;
    // after is the first staying block at or right of start; rest is in index order.
    const auto after = std::find_if(rest.begin(), rest.end(), [start](const Placed &b) { return b.x1 >= start; });
    // Blocks in the run's way move on together, all of them, as after a paste.
    const int push = after != rest.end() && after->x1 < run_end ? run_end - after->x1 : 0;
    if (push > 0 && rest.back().x2 + push > end)
        return MoveResult::NoRoom;

    // The new slot order is the staying blocks before start, then the run, then the pushed blocks.
    std::vector<Placed> layout(rest.begin(), after);
    for (const Placed &b : run)
        layout.push_back({b.from, b.x1 + shift, b.x2 + shift});
    for (auto it = after; it != rest.end(); ++it)
        layout.push_back({it->from, it->x1 + push, it->x2 + push});
    bool same = true;
    // Unchanged means every slot keeps its own block at its own left edge.
    for (std::size_t k = 0; k < layout.size() && same; ++k)
        same = layout[k].from == int(k) + 1 && layout[k].x1 == t.block_x1[row][k + 1];
    if (same)
        return MoveResult::Unchanged;

    fill_auto_clipboard();  // what moved is what a later Ctrl+V without Ctrl+C pastes
    history_.begin_gesture();
    history_.will_change();  // the whole move is one undo step
    const RowRecord rec = model().rows[row];
    // The moved flags are indexed by old slot.
    std::vector<std::uint8_t> moved(std::size_t(count), 0);
    for (int i : moving)
        moved[std::size_t(i)] = 1;
    // Per slot that gets another block: its colors, Motion flag and marker.
    struct Carried {
        std::uint8_t motion, marker, selected;
        ProjectModel::TakenColors colors;
    };
    std::vector<Carried> carried(layout.size());
    int new_cursor = -1, first_moved = -1;
    {
        WriteLock lock(project_.guard());
        // Everything is read in a first pass before any slot is written, because a slot can be
        // both a source and a destination; colors are taken only for blocks that change slot.
        for (std::size_t k = 0; k < layout.size(); ++k) {
            const int from = layout[k].from;
            Carried &c = carried[k];
            c.motion = t.block_motion[row][from];
            c.marker = rows_.marker_width[row][from];
            c.selected = moved[std::size_t(from)];
            if (from != int(k) + 1)
                c.colors = model().take_colors(rec.box, rec.port, from);
            if (from == cursor_.block)
                new_cursor = int(k) + 1;
            if (c.selected && first_moved < 0)
                first_moved = int(k) + 1;
        }
        // layout holds count-1 entries, so slots 1..count-1 are rewritten and block_count stays as
        // it was.
        for (std::size_t k = 0; k < layout.size(); ++k) {
            const int j = int(k) + 1;
            Carried &c = carried[k];
            t.block_x1[row][j] = layout[k].x1;
            t.block_x2[row][j] = layout[k].x2;
            t.block_motion[row][j] = c.motion;
            if (layout[k].from != j)
                model().put_colors(rec.box, rec.port, j, std::move(c.colors));
        }
    }
    for (std::size_t k = 0; k < layout.size(); ++k) {
        const int j = int(k) + 1;
        selection_.selected[row][j] = carried[k].selected;
        rows_.marker_width[row][j] = carried[k].marker;
    }
    // The moved blocks stay taken up, so they can be moved or recolored again.
    cursor_.block = moved[std::size_t(std::clamp(cursor_.block, 0, count - 1))] ? new_cursor : first_moved;
    cursor_.last_block = cursor_.block;
    cursor_.last_row = row;
    block_edit_active = 1;
    notices_.row_changed(row);
    notices_.selection_changed();
    return MoveResult::Moved;
}

}  // namespace hd
