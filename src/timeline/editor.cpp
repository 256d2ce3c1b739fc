#include "timeline/editor.h"

#include <QDebug>
#include <algorithm>
#include <cstring>
#include <mutex>

namespace hd {

std::uint8_t block_edit_active = 0;

TimelineEditor::TimelineEditor(QObject *parent) : QObject(parent)
{
    std::memset(row_first, 1, sizeof row_first);
    std::memset(row_pending, 1, sizeof row_pending);
    std::memset(block_selected, 0, sizeof block_selected);
    for (auto &r : row_device)
        r[0] = r[1] = r[2] = -1;
}

void TimelineEditor::reset()
{
    {
        WriteLock lock(timeline_guard);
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
    block_edit_active = 0;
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

bool TimelineEditor::create_block(int row, int index, int x1, int width, bool selected)
{
    if (!can_create_block(row) || index < 1 || index >= kBlockSlots)
        return false;
    BlockTables &t = tables();
    if (t.block_x1[row][index] != 0)
        return false;
    const int end = timeline_end(zoom);
    if (x1 < kOrigin || x1 >= end || width <= 0)
        return false;
    const int x2 = std::min(x1 + width, end);
    {
        WriteLock lock(timeline_guard);
        t.block_x1[row][index] = x1;
        t.block_x2[row][index] = x2;
    }
    block_selected[row][index] = selected ? 1 : 0;
    emit row_changed(row);
    return true;
}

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

int TimelineEditor::locate(int x)
{
    const BlockTables &t = tables();
    const int r = current_row;
    const int n = t.block_count[r];
    int result = 0;
    if (n >= 2) {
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
                move_playhead(x2);
                insert_index = i + 1;
                result = 1;
                break;
            }
        }
    }
    isnew = result;
    return result;
}

void TimelineEditor::commit(int row)
{
    if (row < 0 || row >= kMaxRows)
        return;
    row_first[row] = 1;
    emit send_id(current_block, current_row);

    BlockTables &t = tables();
    const int n = t.block_count[row];
    bool counted = false;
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
        emit save_edit_map(current_block, row);
        block_selected[row][current_block] = 0;
    }
    if (counted) {
        WriteLock lock(timeline_guard);
        ++t.block_count[row];
    }
    needs_shift = 1;
    isnew = 0;
    block_edit_active = 0;
    row_pending[current_row] = 0;
    emit row_changed(row);
}

void TimelineEditor::clear()
{
    BlockTables &t = tables();
    const int rows = t.device_row_count;
    for (int r = 0; r < rows; ++r) {
        commit(r);
        {
            WriteLock lock(timeline_guard);
            const int n = t.block_count[r];
            for (int i = 1; i < n && i < kTableSlots; ++i) {
                t.block_motion[r][i] = 0;
                t.block_x1[r][i] = 0;
                t.block_x2[r][i] = 0;
            }
            t.block_count[r] = 1;
        }
        for (int i = 0; i < kBlockSlots; ++i)
            block_selected[r][i] = 0;
        row_first[r] = 1;
        emit row_changed(r);
    }
    move_playhead(kOrigin);
}

void TimelineEditor::rebuild_row(int r)
{
    if (r < 0 || r >= kMaxRows)
        return;
    const BlockTables &t = tables();
    qDebug() << "openproject()" << t.block_count[r];
    const RowRecord &rec = model().rows[r];
    row_device[r][1] = rec.box;
    row_device[r][2] = rec.port;
    emit send_row_route(r, rec.box, rec.port, rec.kind);
    for (int i = 1; i < t.block_count[r] && i < kBlockSlots; ++i) {
        block_selected[r][i] = 0;
        if (t.block_motion[r][i])
            qDebug() << "color_mode()";
    }
    row_pending[r] = 0;
    emit row_changed(r);
    commit(current_row);
    has_content = 1;
    block_edit_active = 0;
}

void TimelineEditor::rescale(int direction, int new_zoom)
{
    if (new_zoom < 1)
        return;
    zoom = new_zoom;
    BlockTables &t = tables();
    {
        WriteLock lock(timeline_guard);
        for (int r = 0; r < t.device_row_count; ++r) {
            const int m = row_first[r] ? t.block_count[r] - 1 : t.block_count[r];
            for (int i = 1; i <= m && i < kTableSlots; ++i) {
                int &x1 = t.block_x1[r][i];
                int &x2 = t.block_x2[r][i];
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
        emit row_changed(r);
    const int x = direction == 1 ? 2 * playhead_x - kOrigin : (playhead_x - kOrigin) / 2 + kOrigin;
    move_playhead(x);
}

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
    const int last = t.block_count[row] - 1;
    return t.block_x2[row][last < 0 ? 0 : last];
}

void TimelineEditor::move_playhead(int x)
{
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
    if (last >= 1 && t.block_x1[r][last] < x && x < t.block_x2[r][last])
        playhead_anchor = t.block_x2[r][last];
    emit send_white_line_pos(x);
    emit playhead_moved(x);
}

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
