#include "timeline/clipboard.h"
#include "app/logging.h"

#include <QDebug>
#include <algorithm>
#include <mutex>

namespace hd {

Clipboard::Clipboard(HandEdit &hand, BlockRules &rules, History &history, Cursor &cursor, Selection &selection,
                     RowState &rows, Replay &replay, PaintState &paint, Playhead &playhead, EditorNotices &notices)
    : hand_(hand),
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
    ReadLock lock(timeline_guard);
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
    copy_used_ = false;
}

void Clipboard::copy_selection()
{
    block_edit_active = 1;
    auto_.clear();
    fill_entries(cursor_.row, explicit_);
    copy_used_ = true;
}

void Clipboard::fill_auto_clipboard()
{
    fill_entries(cursor_.row, auto_);
}

void Clipboard::paste_from(const std::vector<Entry> &source)
{
    const int row = cursor_.row;
    const int n = int(source.size());
    if (n == 0)
        return;
    const RowRecord rec = model().rows[row];
    const int type = rows_.device[row][0] >= 0 ? rows_.device[row][0] : rec.type;
    const int leds = std::clamp(rec.led_count, 1, 113);
    const int p0 = playhead_.x();
    const int saved_length = paint_.block_length;
    const bool was_pasting = replay_.pasting;
    replay_.pasting = true;
    for (int k = 0; k < n; ++k) {
        const Entry &e = source[std::size_t(k)];
        // New blocks are made at the entry's own width, so the push makes room for it.
        const int width = std::max(1, e.width_z1 * paint_.zoom);
        paint_.block_length = std::max(1, width / (2 * paint_.zoom));
        bool made = true;
        for (int l = 0; l < leds && made; ++l) {
            made = hand_.newblock(e.colors[l].r, e.colors[l].g, e.colors[l].b, l, type);
            if (made)
                hand_.save_color(e.colors[l].r, e.colors[l].g, e.colors[l].b, l, cursor_.block, rec.box, rec.port, row, rec.kind);
        }
        if (!made)
            break;
        const int i = cursor_.block;
        {
            WriteLock lock(timeline_guard);
            BlockTables &t = tables();
            int x2 = t.block_x1[row][i] + width;
            const int next_x1 = i + 1 < kTableSlots ? t.block_x1[row][i + 1] : 0;
            if (next_x1 != 0)
                x2 = std::min(x2, next_x1);
            x2 = std::min(x2, timeline_end(paint_.zoom));
            if (x2 > t.block_x1[row][i])
                t.block_x2[row][i] = x2;
            t.block_motion[row][i] = e.motion;
        }
        rows_.marker_width[row][i] = 5;
        notices_.row_changed(row);
        const BlockTables &t = tables();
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
    for (int k = 0; k < kMaxLeds; ++k) {
        const Rgb c = model().led(now.box, now.port, cursor_.block, k);
        notices_.send_rgb(c.r, c.g, c.b, k, row);
    }
    playhead_.move(p0);
    replay_.pasting = was_pasting;
}

void Clipboard::paste()
{
    history_.begin_gesture();
    const bool was = replay_.pasting;
    replay_.pasting = true;
    rules_.commit(cursor_.row);
    paste_from((!copy_used_ || replay_.restoring) ? auto_ : explicit_);
    replay_.pasting = was;
}

void Clipboard::delete_block()
{
    if (!block_edit_active)
        return;
    const int row = cursor_.row;
    const RowRecord rec = model().rows[row];
    BlockTables &t = tables();
    for (int i = std::min(t.block_count[row], kBlockSlots - 1); i >= 1; --i) {
        if (!selection_.selected[row][i] || !rules_.block_exists(row, i))
            continue;
        const int n = std::min(t.block_count[row], kBlockSlots - 1);
        history_.will_change();
        {
            WriteLock lock(timeline_guard);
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
        for (int j = i; j < n; ++j) {
            selection_.selected[row][j] = selection_.selected[row][j + 1];
            rows_.marker_width[row][j] = rows_.marker_width[row][j + 1];
        }
        selection_.selected[row][n] = 0;
        for (int k = 0; k < 113; ++k)
            notices_.send_rgb(0, 0, 0, k, row);
    }
    if (!rules_.pending_holds_block(row))
        rows_.first[row] = 1;
    block_edit_active = 0;
    notices_.row_changed(row);
    notices_.selection_changed();
}

void Clipboard::delete_function()
{
    qCDebug(lcTimeline) << "frameselection_mode_status:" << selection_.mode;
    history_.begin_gesture();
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
    selection_.mode = 0;
}

void Clipboard::move_selection_to(int x)
{
    history_.begin_gesture();  // the cut and the paste are one edit
    const bool was = replay_.selection_dragging;
    replay_.selection_dragging = true;
    const int remembered = playhead_.x();
    playhead_.move(std::max(x, kOrigin));
    block_edit_active = 1;
    fill_auto_clipboard();
    const int target = playhead_.x();
    delete_function();
    playhead_.move(target);
    paste_from(auto_);
    playhead_.move(remembered);
    replay_.selection_dragging = was;
}

}  // namespace hd
