/*
 * Runs playback and playhead navigation over shared TransportState, PaintState and the block
 * tables. Start and stop flip the playing and stopped flags; each timer tick advances the playhead
 * by 2 * zoom and wraps it to kOrigin at the end of the content. Keyboard steps and edge jumps
 * commit a changed block before the playhead leaves it. Ruler and timeline drags share the
 * dragging flag and playhead_anchor: a press grabs the playhead, a move places it at anchor plus
 * offset, clamped and snapped, and a release publishes the line position.
 */
#include "timeline/transport.h"

#include <algorithm>
#include <cstdlib>

namespace hd {

Transport::Transport(Project &project, BlockRules &rules, const Cursor &cursor, PaintState &paint, TransportState &state,
                     Playhead &playhead, EditorNotices &notices)
    : ProjectPart(project), rules_(rules), cursor_(cursor), paint_(paint), state_(state), playhead_(playhead), notices_(notices)
{
}

bool Transport::pushstart()
{
    // Cleared first, so that a later pushstop sees a running transport and reports true.
    state_.stopped = 0;
    pushsave();
    rules_.commit_pending_rows();  // every block on screen plays
    // Playback starts only with something painted; a second start while playing returns false, so
    // the caller does not start a second timer.
    if (paint_.has_content && !state_.playing) {
        state_.playing = 1;
        return true;
    }
    return false;
}

int Transport::frame_timer()
{
    // One frame is 2 * zoom pixels: at zoom 3 the playhead moves 6 px per tick.
    const int x = state_.playhead_x + 2 * paint_.zoom;
    state_.next_x = x;
    playhead_.move(x);
    framemove(x);
    return state_.next_x;
}

void Transport::framemove(int x)
{
    state_.next_x = x;
    // The end row is searched again only after a stop marks it dirty, so the search runs at most
    // once per playback rather than on every tick.
    if (state_.end_dirty) {
        state_.end_row = rules_.find_end_row();
        state_.end_dirty = 0;
    }
    if (x < rules_.content_end(state_.end_row))
        return;
    // At or past the content end, the playhead and anchor go back to kOrigin and both notices are
    // sent, so the next tick starts from the beginning.
    state_.playhead_x = kOrigin;
    state_.playhead_anchor = kOrigin;
    notices_.playhead_moved(kOrigin);
    notices_.send_white_line_pos(kOrigin);
    state_.next_x = kOrigin;
}

bool Transport::pushstop()
{
    // next_x is reset even when already stopped, so a late tick does not resume from the old
    // position.
    state_.next_x = kOrigin;
    if (state_.stopped)
        return false;
    state_.playing = 0;
    state_.stopped = 1;
    // Blocks may be edited while stopped, so the cached end row is recomputed on the next frame.
    state_.end_dirty = 1;
    return true;
}

void Transport::pushsave()
{
    paint_.unsaved_block = 0;
    rules_.commit(cursor_.row);
}

// A block changed since its commit is committed before the playhead leaves it.
void Transport::commit_unsaved()
{
    if (paint_.unsaved_block)
        rules_.commit(cursor_.row);
}

int Transport::step_right()
{
    commit_unsaved();
    // At the timeline end a step right leaves the playhead where it is; stepping left is bounded
    // by kOrigin instead.
    if (state_.playhead_x < timeline_end(paint_.zoom))
        playhead_.move(state_.playhead_x + 2 * paint_.zoom);
    return state_.playhead_x;
}

int Transport::step_left()
{
    commit_unsaved();
    if (state_.playhead_x > kOrigin)
        playhead_.move(state_.playhead_x - 2 * paint_.zoom);
    return state_.playhead_x;
}

int Transport::jump_to(int x)
{
    playhead_.move(x);
    return state_.playhead_x;
}

int Transport::next_edge()
{
    commit_unsaved();
    const BlockTables &t = tables();
    const int r = cursor_.row, x = state_.playhead_x;
    // Slot 0 is skipped; blocks are scanned left to right. With blocks [10,20) and [30,40): x=15
    // jumps to 20, and x=20 jumps to 30.
    for (int i = 1; i < t.block_count[r] && i < kTableSlots; ++i) {
        const int x1 = t.block_x1[r][i], x2 = t.block_x2[r][i];
        if (x1 <= x && x < x2)
            return jump_to(x2);
        if (x1 > x)
            return jump_to(x1);
    }
    return state_.playhead_x;
}

int Transport::previous_edge()
{
    commit_unsaved();
    const BlockTables &t = tables();
    const int r = cursor_.row, x = state_.playhead_x;
    // Scans from the last block back. With [10,20) and [30,40): x=35 jumps to 30, and x=30 jumps
    // to 20, the end of the block to its left.
    for (int i = t.block_count[r] - 1; i >= 1; --i) {
        const int x1 = t.block_x1[r][i], x2 = t.block_x2[r][i];
        if (x1 < x && x <= x2)
            return jump_to(x1);
        if (x2 < x)
            return jump_to(x2);
    }
    return state_.playhead_x;
}

void Transport::ruler_press(int x)
{
    pushsave();
    // Past the end of the timeline a press lands on the end, as a drag does;
    // the drag test then uses that point, so the press still grabs the playhead.
    x = std::min(x, timeline_end(paint_.zoom));
    // A press during a drag leaves the playhead where it is; otherwise it moves to the snapped
    // point, unless that point falls before kOrigin.
    if (!state_.dragging) {
        const int snapped = snap_to_frame(x, paint_.zoom);
        if (snapped >= kOrigin)
            playhead_.move(snapped);
    }
    state_.playhead_anchor = state_.playhead_x;
    // A press within 10 px of the playhead starts a drag, which ruler_move then follows.
    if (std::abs(x - state_.playhead_x) <= 10)
        state_.dragging = 1;
}

int Transport::ruler_move(int dx)
{
    if (!state_.dragging)
        return -1;
    // dx is measured from the anchor set at press time, not from the last move. Example: anchor
    // 100, dx 25 gives 125, which is clamped to [kOrigin, end] and then snapped to a frame.
    const int x = snap_to_frame(std::clamp(state_.playhead_anchor + dx, kOrigin, timeline_end(paint_.zoom)), paint_.zoom);
    state_.playhead_x = x;
    notices_.playhead_moved(x);
    return x;
}

int Transport::ruler_release()
{
    state_.dragging = 0;
    notices_.send_linepos(state_.playhead_anchor);
    return state_.playhead_anchor;
}

bool Transport::timeline_press_drag(int x)
{
    // Only a press within 5 px of the anchored playhead grabs it; the pointer position is kept so
    // that moves apply as offsets.
    if (std::abs(x - state_.playhead_anchor) > 5)
        return false;
    state_.dragging = 1;
    drag_press_x_ = x;
    return true;
}

int Transport::timeline_drag_move(int pointer_x)
{
    if (!state_.dragging)
        return -1;
    // The playhead moves by the pointer's travel since the press, so it keeps its distance from
    // the pointer rather than jumping under it.
    const int x = snap_to_frame(std::clamp(state_.playhead_anchor + pointer_x - drag_press_x_, kOrigin, timeline_end(paint_.zoom)), paint_.zoom);
    state_.playhead_x = x;
    notices_.playhead_moved(x);
    return x;
}

int Transport::timeline_drag_release()
{
    if (!state_.dragging)
        return -1;
    state_.dragging = 0;
    // The anchor takes the final position, so the next drag or press measures from here.
    state_.playhead_anchor = state_.playhead_x;
    notices_.send_linepos(state_.playhead_x);
    return state_.playhead_x;
}

}  // namespace hd
