#include "timeline/timeline_raster.h"

#include <algorithm>

#include "timeline/block_look.h"
#include "timeline/timeline_editor.h"
#include "timeline/model.h"

namespace hd {

namespace {

// Horizontal run [x_from, x_to) of timeline line y, clipped to the target.
void fill_run(const RasterTarget &t, int y, int x_from, int x_to, std::uint32_t color)
{
    if (y < t.y0 || y >= t.y0 + t.h)
        return;
    x_from = std::max(x_from, t.x0);
    x_to = std::min(x_to, t.x0 + t.w);
    if (x_from >= x_to)
        return;
    std::uint32_t *line = t.pixels + std::ptrdiff_t(y - t.y0) * t.stride - t.x0;
    std::fill(line + x_from, line + x_to, color);
}

// a * b / 255 with the rounding the raster engines use for 8-bit blending.
inline std::uint32_t byte_mul(std::uint32_t x, std::uint32_t a)
{
    const std::uint32_t v = x * a + 0x80;
    return (v + (v >> 8)) >> 8;
}

inline std::uint32_t blend_white(std::uint32_t px)
{
    const std::uint32_t keep = 255 - kMarkerAlpha;
    const std::uint32_t r = kMarkerAlpha + byte_mul((px >> 16) & 0xff, keep);
    const std::uint32_t g = kMarkerAlpha + byte_mul((px >> 8) & 0xff, keep);
    const std::uint32_t b = kMarkerAlpha + byte_mul(px & 0xff, keep);
    return (px & 0xff000000u) | r << 16 | g << 8 | b;
}

}  // namespace

void raster_block(const RasterTarget &t, int left, int top, int width, int type, const BlockColors *colors,
                  bool selected)
{
    std::uint32_t column[kBlockHeight];
    if (!gradient_column(type, colors, column))
        return;
    // A one-pixel outline one pixel inside the block: columns left+1 ..
    // left+width-1, lines top+1 .. top+21; the gradient fills what is inside.
    const int ox1 = left + 1, ox2 = left + width;  // outline columns [ox1, ox2)
    if (ox2 <= ox1 || ox2 <= t.x0 || ox1 >= t.x0 + t.w || top + kBlockHeight <= t.y0 || top >= t.y0 + t.h)
        return;
    const std::uint32_t edge = selected ? kSelectedOutline : kBlockOutline;
    fill_run(t, top + 1, ox1, ox2, edge);
    fill_run(t, top + kBlockHeight - 1, ox1, ox2, edge);
    for (int y = 2; y < kBlockHeight - 1; ++y) {
        const int ty = top + y;
        if (ty < t.y0 || ty >= t.y0 + t.h)
            continue;
        fill_run(t, ty, ox1, ox1 + 1, edge);
        fill_run(t, ty, ox1 + 1, ox2 - 1, column[y]);
        if (ox2 - 1 > ox1)
            fill_run(t, ty, ox2 - 1, ox2, edge);
    }
}

void raster_marker(const RasterTarget &t, int left, int top, int width, int height, bool opaque_only)
{
    const int x_from = std::max(left, t.x0), x_to = std::min(left + width, t.x0 + t.w);
    const int y_from = std::max(top, t.y0), y_to = std::min(top + height, t.y0 + t.h);
    for (int y = y_from; y < y_to; ++y) {
        std::uint32_t *line = t.pixels + std::ptrdiff_t(y - t.y0) * t.stride - t.x0;
        for (int x = x_from; x < x_to; ++x)
            if (!opaque_only || (line[x] >> 24) == 0xff)
                line[x] = blend_white(line[x]);
    }
}

void raster_timeline(const RasterTarget &t, const TimelineEditor &editor, int line_width,
                     const FloatingBlock *floating, int floating_count)
{
    if (t.w <= 0 || t.h <= 0)
        return;
    for (int y = 0; y < t.h; ++y)
        std::fill_n(t.pixels + std::ptrdiff_t(y) * t.stride, t.w, kTimelineBackground);
    // Row k's lower line is two pixels high, on lines 25k-1 and 25k.
    for (int k = 1; k <= kMaxRows; ++k) {
        fill_run(t, kRowHeight * k - 1, 0, line_width + 1, kRowLineColor);
        fill_run(t, kRowHeight * k, 0, line_width + 1, kRowLineColor);
    }
    const BlockTables &tab = editor.project().tables();
    const int row_from = std::max(0, t.y0 / kRowHeight);
    const int row_to = std::min(kMaxRows - 1, (t.y0 + t.h) / kRowHeight);
    auto is_floating = [&](int row, int index) {
        for (int f = 0; f < floating_count; ++f)
            if (floating[f].row == row && floating[f].index == index)
                return true;
        return false;
    };
    for (int row = row_from; row <= row_to; ++row) {
        const int last = std::min(tab.block_count[row], kMaxBlocksPerRow);
        const int type = editor.row_device(row, 0);
        const RowRecord &rec = editor.project().model().rows[row];
        const int top = kRowHeight * row + 1;
        // Blocks sit in slot order from left to right: skip those left of
        // the area (a marker reaches at most 5 pixels past a block's left
        // edge), stop at the first one right of it.
        int first = 1;
        for (int lo = 1, hi = last; lo <= hi;) {
            const int mid = (lo + hi) / 2;
            if (tab.block_x1[row][mid] != 0 && tab.block_x2[row][mid] + 8 < t.x0) {
                first = mid + 1;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        int end = first;  // first block right of the area
        while (end <= last && tab.block_x1[row][end] < t.x0 + t.w)
            ++end;
        auto drawn_here = [&](int i) {
            return tab.block_x1[row][i] != 0 && !(floating_count && is_floating(row, i));
        };
        if (type >= 0)
            for (int i = first; i < end; ++i)
                if (drawn_here(i)) {
                    const int x1 = tab.block_x1[row][i];
                    raster_block(t, x1, top, tab.block_x2[row][i] - x1, type,
                                 editor.project().model().block_colors(rec.box, rec.port, i), editor.block_selected(row, i));
                }
        // Markers lie over the blocks, a wide one over its neighbour too.
        for (int i = first; i < end; ++i)
            if (drawn_here(i) && tab.block_motion[row][i])
                raster_marker(t, tab.block_x1[row][i], kRowHeight * row, editor.marker_width(row, i), kRowHeight);
    }
    // A floating block's marker follows its widget, wherever it slid to.
    for (int f = 0; f < floating_count; ++f) {
        const FloatingBlock &fb = floating[f];
        if (fb.row < 0 || fb.row >= kMaxRows || fb.index < 1 || fb.index >= kBlockSlots)
            continue;
        if (tab.block_x1[fb.row][fb.index] != 0 && tab.block_motion[fb.row][fb.index])
            raster_marker(t, fb.x, kRowHeight * fb.row, editor.marker_width(fb.row, fb.index), kRowHeight);
    }
}

}  // namespace hd
