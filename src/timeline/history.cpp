/*
 * Keeps the undo history of the timeline and writes a snapshot back into the block tables and
 * colors. An edit calls will_change before it writes, and only the first call of a gesture takes a
 * snapshot, recorded with the zoom of that moment; begin_gesture arms the next one. Undo and redo
 * first commit pending rows, then ask the undo list for a snapshot and a per-row changed flag.
 * apply_snapshot rewrites the changed rows under the project's write lock, then clears selection
 * and edit state and keeps the user's row and playhead.
 */
#include "timeline/history.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace hd {

History::History(Project &project, BlockRules &rules, Cursor &cursor, Selection &selection, RowState &rows, Insertion &insertion,
                 Replay &replay, PaintState &paint, TransportState &transport, Playhead &playhead,
                 EditorNotices &notices)
    : ProjectPart(project), rules_(rules),
      cursor_(cursor),
      selection_(selection),
      rows_(rows),
      insertion_(insertion),
      replay_(replay),
      paint_(paint),
      transport_(transport),
      playhead_(playhead),
      notices_(notices)
{
}

void History::take_snapshot()
{
    undo_.take(paint_.zoom);
    // Later will_change calls in the same gesture see this and add no further step.
    gesture_snapshot_ = true;
    notices_.send_save_undo_list();
}

void History::will_change()
{
    // Writes made while a snapshot is being applied are never recorded as new steps.
    if (replay_.restoring || gesture_snapshot_)
        return;
    take_snapshot();
}

bool History::restore_snapshot()
{
    return step_history(false);
}

bool History::redo_snapshot()
{
    return step_history(true);
}

bool History::step_history(bool forward)
{
    rules_.commit_pending_rows();  // what is on screen is what the other direction keeps
    UndoList::Snapshot s;
    std::vector<bool> changed;
    // On false neither the tables nor the colors are touched.
    if (!(forward ? undo_.redo(s, changed, paint_.zoom) : undo_.undo(s, changed, paint_.zoom)))
        return false;
    apply_snapshot(s, changed);
    return true;
}

void History::apply_snapshot(const UndoList::Snapshot &s, const std::vector<bool> &changed)
{
    // A row past the end of `changed` counts as changed, so it is always rewritten.
    auto differs = [&](int r) { return std::size_t(r) >= changed.size() || changed[std::size_t(r)]; };
    // While restoring, will_change does nothing; the earlier value is put back at the end, so a
    // call made inside another restore keeps it set.
    const bool was = replay_.restoring;
    replay_.restoring = true;
    BlockTables &t = tables();
    const int rows = std::clamp(t.device_row_count, 0, kMaxRows);
    // Edges are kept at the zoom they were taken at; scaling them to this
    // zoom is exact for every zoom at or above it.
    auto scale = [&](int x) { return int((std::int64_t(x) - kOrigin) * paint_.zoom / s.zoom + kOrigin); };
    {
        WriteLock lock(project_.guard());
        for (int r = 0; r < rows; ++r) {
            if (!differs(r))
                continue;  // the same in both states: nothing to write
            const RowRecord &rec = model().rows[r];
            const int leds = std::clamp(rec.led_count, 1, kMaxLeds);
            // Slot 0 is never a block, so clearing starts at 1 and stops at the last slot the row
            // used.
            const int old_last = std::min(t.block_count[r], kTableSlots - 1);
            for (int i = 1; i <= old_last; ++i) {
                t.block_x1[r][i] = t.block_x2[r][i] = 0;
                t.block_motion[r][i] = 0;
            }
            model().drop_colors(rec.box, rec.port, 1, kBlockSlots - 1);
            int i = 1;
            if (std::size_t(r) < s.rows.size()) {
                const UndoList::Row &row = *s.rows[std::size_t(r)];
                // Only the LEDs that both the device and the snapshot have are copied.
                const int kept = std::min(leds, row.leds);
                for (int n = 0; n < row.blocks(); ++n) {
                    const int x1 = scale(row.x1[std::size_t(n)]);
                    const int x2 = std::min(scale(row.x2[std::size_t(n)]), timeline_end(paint_.zoom));
                    // A block that clips to nothing ends the row: it and every block after it are
                    // dropped.
                    if (i >= kBlockSlots || x1 >= x2)
                        break;
                    t.block_x1[r][i] = x1;
                    t.block_x2[r][i] = x2;
                    t.block_motion[r][i] = row.motion[std::size_t(n)];
                    const ColorsRef &c = row.colors[std::size_t(n)];
                    // put_colors gets a copy of the handle, so the snapshot keeps its hold and
                    // later paint writes go into a copy.
                    if (row.leds == leds || !c) {
                        model().put_colors(rec.box, rec.port, i, c);
                    } else {
                        // The device changed since: its own count of LEDs.
                        std::uint8_t rgb[3][kMaxLeds];
                        // copy_channel pads with zeros when the stored block has fewer than `kept`
                        // LEDs.
                        for (int ch = 0; ch < 3; ++ch)
                            c.get()->copy_channel(ch, rgb[ch], kept);
                        model().set_block(rec.box, rec.port, i, rgb[0], rgb[1], rgb[2], kept);
                    }
                    ++i;
                }
            }
            // block_count is one past the last slot in use; a row with no blocks gets 1.
            t.block_count[r] = i;
        }
    }
    for (int r = 0; r < rows; ++r) {
        rows_.first[r] = 1;
        rows_.pending[r] = 0;
        // A row that stayed is repainted only when its selection goes.
        bool repaint = differs(r);
        for (int i = 0; i < kBlockSlots; ++i) {
            repaint = repaint || selection_.selected[r][i];
            selection_.selected[r][i] = 0;
        }
        if (!differs(r) && !repaint)
            continue;
        for (int i = 1; i < t.block_count[r] && i < kBlockSlots; ++i)
            rows_.marker_width[r][i] = (t.block_x2[r][i] - t.block_x1[r][i]) <= 5 ? 2 : 5;
        notices_.row_changed(r);
    }
    // The user stays where they were: same row (while it exists), same playhead.
    if (cursor_.row >= rows)
        cursor_.row = std::max(0, rows - 1);
    // An empty row still gets block 1.
    if (!rules_.block_exists(cursor_.row, cursor_.block))
        cursor_.block = std::max(1, t.block_count[cursor_.row] - 1);
    paint_.has_content = 1;
    block_edit_active = 0;
    selection_.mode = 0;
    insertion_.isnew = 0;
    insertion_.needs_shift = 1;
    paint_.unsaved_block = 0;
    replay_.selection_dragging = false;
    cursor_.last_block = cursor_.last_row = -1;
    replay_.restoring = was;
    // The next edit after an undo or redo takes a fresh snapshot.
    begin_gesture();
    transport_.end_dirty = 1;
    notices_.selection_changed();
    playhead_.move(playhead_.x());
}

}  // namespace hd
