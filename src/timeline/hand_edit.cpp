/*
 * Hand editing of the timeline's blocks. newblock appends, inserts or recolours a block for one
 * LED of paint; save_color stores that LED's colour and the row's route; edit_block takes up a
 * block after committing what was pending. Band selection, slide, release and resize work out
 * block edges in pixels, at 2 * zoom pixels per frame. Table and model writes happen under the
 * project's write lock after history_.will_change(), with notices sent outside the lock. cursor_,
 * selection_, insertion_, block_edit_active and paint_.unsaved_block are read and changed across
 * these methods.
 */
#include "timeline/hand_edit.h"
#include "app/logging.h"

#include <QDebug>
#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace hd {

namespace {
void set_edges(Project &project, int row, int index, int x1, int x2)
{
    // Both edges change under one lock, so a reader never sees only one edge moved.
    WriteLock lock(project.guard());
    project.tables().block_x1[row][index] = x1;
    project.tables().block_x2[row][index] = x2;
}
}  // namespace

HandEdit::HandEdit(Project &project, BlockRules &rules, History &history, Cursor &cursor, Selection &selection, RowState &rows,
                   Insertion &insertion, const Replay &replay, PaintState &paint, Playhead &playhead,
                   EditorNotices &notices)
    : ProjectPart(project), rules_(rules),
      history_(history),
      cursor_(cursor),
      selection_(selection),
      rows_(rows),
      insertion_(insertion),
      replay_(replay),
      paint_(paint),
      playhead_(playhead),
      notices_(notices)
{
}

bool HandEdit::newblock(int r, int g, int b, int led, int type)
{
    // type is not used; selection mode refuses every LED.
    Q_UNUSED(type)
    if (selection_.mode)
        return false;
    const int row = cursor_.row;
    BlockTables &t = tables();
    // locate gets the playhead before the pending slot and the insertion fields are read.
    rules_.locate(playhead_.x());
    const int n = t.block_count[row];
    const bool pending_empty = !rules_.pending_holds_block(row);
    const bool inserting = insertion_.isnew == 1 || insertion_.isnew == 2;
    // A block is being made when the pending slot is empty, or when an insert goes into a slot
    // whose left edge is 0.
    const bool creating = pending_empty || (inserting && t.block_x1[row][insertion_.index] == 0);
    // A new block is an edit of its own; inside a paste, an effect or a
    // move it belongs to that edit.
    if (!block_edit_active && !replay_.pasting && !replay_.restoring && !replay_.selection_dragging && !replay_.generating && creating)
        history_.begin_gesture();

    paint_.has_content = 1;
    if (!block_edit_active)
        cursor_.block = n;
    notices_.send_id(cursor_.block, cursor_.row);

    // Worked: block_length 5 at zoom 1 gives 10 px.
    const int width = paint_.block_length * 2 * paint_.zoom;
    bool done = false;
    if (!inserting && !block_edit_active) {
        // Append at the pending slot; later LEDs only recolor it.
        if (pending_empty) {
            // The new block starts at the playhead with the full width. A refusal returns false
            // before the row's first flag is cleared.
            if (!rules_.create_block(row, n, playhead_.x(), width, true))
                return false;
            rows_.first[row] = 0;
        }
        notices_.block_repaint(row, n);
        done = true;
    } else if (block_edit_active) {
        // In block editing, a held pending block is only repainted. With the pending slot empty,
        // the LED goes to each selected block of the row. Inserting with a held pending block
        // falls through to the insert below.
        if (!pending_empty && !inserting) {
            notices_.block_repaint(row, n);
            done = true;
        } else if (pending_empty) {
            // Recolor every selected block of the row, in the model too, so
            // what is shown is what plays and what is saved.
            const RowRecord &rec = model().rows[row];
            history_.will_change();
            {
                WriteLock lock(project_.guard());
                // Slots 1 to n-1 are recoloured; slot 0 is skipped.
                for (int i = 1; i < n && i < kBlockSlots; ++i)
                    if (selection_.selected[row][i])
                        model().set_led(rec.box, rec.port, i, led, r, g, b);
            }
            for (int i = 1; i < n && i < kBlockSlots; ++i)
                if (selection_.selected[row][i])
                    notices_.block_repaint(row, i);
            done = true;
        }
    }

    if (!done) {
        // Insert at insert_index.
        const int ti = insertion_.index;
        // Opening a slot needs a free block slot and the playhead before the timeline end;
        // otherwise the LED is refused.
        if (insertion_.needs_shift) {
            // Opening a slot moves the last block into the pending slot.
            if (!rules_.can_create_block(row) || playhead_.x() >= timeline_end(paint_.zoom))
                return false;
        }
        const bool slot_empty_after = insertion_.needs_shift || t.block_x1[row][ti] == 0;
        int w = width;
        int push = 0;
        if (slot_empty_after && !replay_.restoring) {
            // The block that follows the new one, and the end of the row.
            const int next_x1 = insertion_.needs_shift ? t.block_x1[row][ti] : t.block_x1[row][ti + 1];
            int last_x2 = 0;
            for (int i = ti; i <= n && i < kTableSlots; ++i)
                last_x2 = std::max(last_x2, t.block_x2[row][i]);
            // Worked: playhead 100, w 10 and a next block at 105 give a push of 5. If the last
            // block ends at 598 and the timeline at 600, overflow is 3, so the new block is 7 px
            // and the push is 2.
            if (next_x1 != 0 && playhead_.x() + w > next_x1) {
                push = playhead_.x() + w - next_x1;
                const int overflow = last_x2 + push - timeline_end(paint_.zoom);
                if (overflow > 0) {
                    // Pushed blocks must stay on the timeline: the new block gives way.
                    w -= overflow;
                    push -= overflow;
                }
            }
            // Restoring skips this fitting and keeps the full width.
            if (w < 1 || playhead_.x() + w > timeline_end(paint_.zoom))
                return false;
        }
        if (insertion_.needs_shift) {
            const RowRecord &rec = model().rows[row];
            history_.will_change();
            {
                WriteLock lock(project_.guard());
                // Slots from n down to ti+1 each take their left neighbour, walking down so none
                // is overwritten before it is copied. The model's LEDs shift the same way.
                for (int i = n; i > ti; --i) {
                    t.block_x1[row][i] = t.block_x1[row][i - 1];
                    t.block_x2[row][i] = t.block_x2[row][i - 1];
                    t.block_motion[row][i] = t.block_motion[row][i - 1];
                }
                t.block_x1[row][ti] = t.block_x2[row][ti] = 0;
                t.block_motion[row][ti] = 0;
                model().shift_up(rec.box, rec.port, ti, n);
            }
            // Selection and marker widths shift too, starting no higher than kBlockSlots - 1.
            for (int i = std::min(n, kBlockSlots - 1); i > ti; --i) {
                selection_.selected[row][i] = selection_.selected[row][i - 1];
                rows_.marker_width[row][i] = rows_.marker_width[row][i - 1];
            }
            selection_.selected[row][ti] = 0;
            // Clearing needs_shift keeps the block's later LEDs from shifting the row again.
            insertion_.needs_shift = 0;
        }
        // When the slot at ti already has a left edge, nothing is created and the block is only
        // repainted.
        if (t.block_x1[row][ti] == 0) {
            if (push > 0) {
                history_.will_change();
                WriteLock lock(project_.guard());
                // Each filled slot after ti moves right by push; empty slots keep left edge 0.
                for (int i = n; i > ti; --i) {
                    if (t.block_x1[row][i] == 0)
                        continue;
                    t.block_x1[row][i] += push;
                    t.block_x2[row][i] += push;
                }
            }
            if (!rules_.create_block(row, ti, playhead_.x(), w, true))
                return false;
            rows_.first[row] = 0;
        }
        notices_.block_repaint(row, ti);
        cursor_.block = ti;
        notices_.send_id(ti, cursor_.row);
    }
    // Table changes above all end in create_block(), which re-syncs the row;
    // a plain recolor only repaints its block, so painting 54 LEDs stays cheap.
    paint_.unsaved_block = 1;
    return true;
}

void HandEdit::save_color(int r, int g, int b, int led, int block, int box, int port, int row, int kind)
{
    // An out-of-range row, box or port is dropped before any change is recorded.
    if (row < 0 || row >= kMaxRows || box < 0 || box >= kBoxes || port < 0 || port >= kPorts)
        return;
    history_.will_change();
    // When a store_led_ hook is set, it takes the colour instead of the model; only the row's
    // device route is noted and the block repainted.
    if (store_led_) {
        store_led_(r, g, b, led, block, box, port, row, kind);
        rows_.device[row][1] = box;
        rows_.device[row][2] = port;
        notices_.block_repaint(row, block);
        return;
    }
    bool new_route = false;
    {
        WriteLock lock(project_.guard());
        model().set_led(box, port, block, led, r, g, b);
        RowRecord &rec = model().rows[row];
        rec.box = box;
        rec.port = port;
        // The first save on a row without a known route fixes its kind and maps the port back to
        // the row. The route notice goes out after the lock is released.
        if (!rows_.route_known[row]) {
            rec.kind = kind;
            model().port_row[box][port] = row;
            new_route = true;
        }
    }
    rows_.device[row][1] = box;
    rows_.device[row][2] = port;
    if (new_route) {
        rows_.route_known[row] = 1;
        notices_.send_row_route(row, box, port, kind);
    }
    notices_.block_repaint(row, block);
}

void HandEdit::edit_block(int index, int row)
{
    // The history row is set before the range check, so it moves even for an out-of-range index.
    history_.set_current_row(row);
    if (row < 0 || row >= kMaxRows || index < 1 || index >= kBlockSlots)
        return;
    const int prev_block = cursor_.last_block;
    const int prev_row = cursor_.last_row;
    // Whatever is still being painted, in this row or another, is committed
    // before another block is taken up, so it plays and saves.
    rules_.commit_pending_rows();
    history_.begin_gesture();
    // Outside selection mode, the previous block's row is cleared and committed. With Ctrl held,
    // this block's selection toggles. Otherwise the previous row is cleared and selection mode
    // ends.
    if (!selection_.mode) {
        if (rules_.block_exists(prev_row, prev_block)) {
            for (int i = 0; i < kBlockSlots; ++i)
                selection_.selected[prev_row][i] = 0;
            rules_.commit(prev_row);
        }
    } else if (selection_.ctrl_held) {
        selection_.selected[row][index] ^= 1;
    } else {
        if (prev_row >= 0) {
            for (int i = 0; i < kBlockSlots; ++i)
                selection_.selected[prev_row][i] = 0;
            rules_.commit(prev_row);
        }
        selection_.mode = 0;
    }
    cursor_.row = row;
    notices_.send_undo_row(row);
    cursor_.block = index;
    block_edit_active = 1;
    paint_.unsaved_block = 1;
    // Only outside selection mode, and with no block pending in the row, is this block selected
    // and all 113 LED colours sent. The colours are read under the lock and sent after it.
    if (!rules_.pending_holds_block(row) && !selection_.mode) {
        selection_.selected[row][index] = 1;
        const RowRecord &rec = model().rows[row];
        Rgb colors[113];
        {
            ReadLock lock(project_.guard());
            for (int k = 0; k < 113; ++k)
                colors[k] = model().led(rec.box, rec.port, index, k);
        }
        for (int k = 0; k < 113; ++k)
            notices_.send_rgb(colors[k].r, colors[k].g, colors[k].b, k, row);
    }
    // The last block and row are what the next call clears and commits.
    cursor_.last_block = index;
    cursor_.last_row = row;
    notices_.selection_changed();
    notices_.chnage_bar(row);
    notices_.row_changed(row);
}

bool HandEdit::band_press_allowed(int x, int y) const
{
    // x must lie strictly between kOrigin and 2000 * zoom, and y strictly between 0 and 480.
    return x > kOrigin && x < 2000 * paint_.zoom && y > 0 && y < 480;
}

QRect HandEdit::clamp_band(int x0, int y0, int x1, int y1) const
{
    auto cx = [this](int x) { return std::clamp(x, kOrigin, 2000 * paint_.zoom); };
    auto cy = [](int y) { return std::clamp(y, 0, 2000); };
    // normalized() orders the corners, so dragging up or left gives the same rectangle.
    return QRect(QPoint(cx(x0), cy(y0)), QPoint(cx(x1), cy(y1))).normalized();
}

int HandEdit::select_band(int x0, int y0, int x1, int y1)
{
    Q_UNUSED(y1)
    const int row = cursor_.row;
    const BlockTables &t = tables();
    // The pending slot counts only when it holds a block.
    const int last = rules_.pending_holds_block(row) ? t.block_count[row] : t.block_count[row] - 1;
    int selected = 0;
    for (int i = 1; i < kBlockSlots; ++i)
        selection_.selected[row][i] = 0;
    // Only the cursor's row is searched, and only when the band starts above the row's top plus 26
    // px.
    const bool below = kRowHeight * row + 1 + 25 > y0;
    for (int i = 1; i <= last && i < kBlockSlots && below; ++i) {
        const int bx1 = t.block_x1[row][i], bx2 = t.block_x2[row][i];
        // Dragging right selects blocks whose left edge lies strictly inside the band; dragging
        // left selects blocks whose right edge does. With x0 200 and x1 100, a block ending at 150
        // is selected.
        const bool hit = x1 < x0 ? (x1 < bx2 && bx2 < x0) : (x0 < bx1 && bx1 < x1);
        if (hit) {
            selection_.selected[row][i] = 1;
            ++selected;
        }
    }
    // Any hit enters selection mode and block editing; no hit leaves both as they were.
    if (selected) {
        selection_.mode = 1;
        block_edit_active = 1;
    }
    notices_.selection_changed();
    return selected;
}

int HandEdit::slide_target(int row, int index, int proposed_x1) const
{
    const BlockTables &t = tables();
    const int w = t.block_x2[row][index] - t.block_x1[row][index];
    // The limits apply in order: origin, timeline end, next block, previous block, so the
    // neighbours win over the ends. The result snaps to a frame and never falls below kOrigin.
    int x = std::max(proposed_x1, kOrigin);
    x = std::min(x, timeline_end(paint_.zoom) - w);
    if (index + 1 < kTableSlots && t.block_x1[row][index + 1] != 0)
        x = std::min(x, t.block_x1[row][index + 1] - w);
    if (index > 1)
        x = std::max(x, t.block_x2[row][index - 1]);
    const int snapped = snap_to_frame(x, paint_.zoom);
    return snapped < kOrigin ? kOrigin : snapped;
}

void HandEdit::release_block(int row, int index, int x1, int width, bool after_resize)
{
    if (!rules_.block_exists(row, index))
        return;
    const BlockTables &t = tables();
    const int z2 = 2 * paint_.zoom;
    int right = x1 + width;
    const int next_x1 = index + 1 < kTableSlots ? t.block_x1[row][index + 1] : 0;
    // The right edge stops at the next block or the timeline end. Otherwise, after a resize, it
    // rounds up to the frame grid: at zoom 2 (4 px frames), an edge 10 px past kOrigin gains 2 px.
    if (next_x1 != 0 && right > next_x1) {
        right = next_x1;
        width = right - x1;
    } else if (right > timeline_end(paint_.zoom)) {
        right = timeline_end(paint_.zoom);
        width = right - x1;
    } else if (after_resize && (right - kOrigin) % z2 != 0) {
        width += z2 - (right - kOrigin) % z2;
    }
    // An empty block would vanish from every lookup: it keeps one frame.
    if (width <= 0)
        width = z2;
    // Unchanged edges return before will_change, so nothing is recorded.
    if (t.block_x1[row][index] == x1 && t.block_x2[row][index] == x1 + width)
        return;
    history_.will_change();
    set_edges(project_, row, index, x1, x1 + width);
    notices_.row_changed(row);
}

int HandEdit::resize_step(int row, int index, int pointer_x)
{
    if (!rules_.block_exists(row, index))
        return 0;
    const BlockTables &t = tables();
    const int left = t.block_x1[row][index];
    const int w = t.block_x2[row][index] - left;
    const int next_x1 = index + 1 < kTableSlots ? t.block_x1[row][index + 1] : 0;
    // pointer_x is a width measured from the block's left edge. A width landing within 10 px of a
    // playhead that is right of the left edge snaps to it: left 100, playhead 150 and pointer 45
    // give width 50.
    auto attracted = [&](int px) {
        const int x = left + px;
        if (std::abs(x - playhead_.x()) <= 10 && playhead_.x() > left)
            return playhead_.x() - left;
        return px;
    };
    int nw = w;
    // Shrinking ignores the last 2 px and stops at one frame. Growing stops when the block already
    // touches the next one or is wider than 500 px.
    if (pointer_x < w) {
        if (pointer_x > w - 3 || w <= 2 * paint_.zoom)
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
    history_.will_change();
    set_edges(project_, row, index, left, left + nw);
    notices_.send_block_width(nw);
    notices_.row_changed(row);
    return nw;
}

void HandEdit::new_motion_mode()
{
    const int row = cursor_.row;
    BlockTables &t = tables();
    // The gesture opens even when nothing is toggled.
    history_.begin_gesture();
    auto toggle = [&](int i, int marker) {
        history_.will_change();
        {
            WriteLock lock(project_.guard());
            t.block_motion[row][i] ^= 1;
        }
        rows_.marker_width[row][i] = std::uint8_t(marker);
    };
    if (!selection_.mode) {
        if (!block_edit_active || !rules_.block_exists(row, cursor_.block))
            return;
        const int w = t.block_x2[row][cursor_.block] - t.block_x1[row][cursor_.block];
        // Toggling flips the motion bit under the lock. The single block gets marker width 2 when
        // narrower than 5 px, otherwise 5; each selected block gets 5.
        toggle(cursor_.block, w < 5 ? 2 : 5);
    } else {
        const int last = rules_.pending_holds_block(row) ? t.block_count[row] : t.block_count[row] - 1;
        for (int i = 1; i <= last && i < kBlockSlots; ++i)
            if (selection_.selected[row][i] && rules_.block_exists(row, i))
                toggle(i, 5);
    }
    notices_.row_changed(row);
}

void HandEdit::receive_fan_Num(int row)
{
    if (row < 0 || row >= kMaxRows)
        return;
    // Pending rows are committed only when the row actually changes.
    if (row != cursor_.row)
        rules_.commit_pending_rows(row);
    cursor_.row = row;
    history_.set_current_row(row);
    notices_.send_undo_row(row);
    qCDebug(lcTimeline) << "FanNumber:" << row;
    notices_.chnage_bar(row);
}

void HandEdit::row_up()
{
    if (cursor_.row <= 0)
        return;
    // The current row's unsaved block is committed before the pending rows, and only then does the
    // cursor move.
    if (paint_.unsaved_block)
        rules_.commit(cursor_.row);
    rules_.commit_pending_rows();
    --cursor_.row;
    notices_.chnage_bar(cursor_.row);
    notices_.send_fannum(cursor_.row);
}

void HandEdit::row_down()
{
    // The cursor stops at the last device row.
    if (cursor_.row >= tables().device_row_count - 1)
        return;
    if (paint_.unsaved_block)
        rules_.commit(cursor_.row);
    rules_.commit_pending_rows();
    ++cursor_.row;
    notices_.chnage_bar(cursor_.row);
    notices_.send_fannum(cursor_.row);
}

void HandEdit::ctrl_pressed()
{
    // Ctrl enters selection mode. Releasing it clears only ctrl_held, so the mode stays until
    // edit_block ends it.
    selection_.mode = 1;
    selection_.ctrl_held = true;
}

void HandEdit::ctrl_released()
{
    selection_.ctrl_held = false;
}

}  // namespace hd
