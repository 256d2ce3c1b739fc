/*
 * Builds the LED cell layouts of the straight-line views and answers hit and rubber-band questions
 * on them. cell_initial_layout and cell_layout choose fixed cell sizes, origins and spacing by
 * kind, device type and mode, and hand them to one of three builders that place each cell's
 * top-left corner. cell_hit, cells_in_band and the band functions only read the resulting
 * CellLayout. No state is kept between calls, so a layout can be rebuilt whenever the mode or type
 * changes.
 */
#include "devices/cell_geometry.h"

#include <algorithm>

namespace hd {

namespace {

// Steps are truncated products, as the pictures were drawn for.
int step(int length, double factor) { return int(length * factor); }

// Twelve cells in one row at y0, each advanced by step(w, f): with w 8 and f 1.3 the step is
// int(10.4) = 10, so cells start at x0, x0 + 10, x0 + 20 and so on.
CellLayout line(int w, int h, int x0, int y0, QSize picture, double f)
{
    CellLayout l{{w, h}, {}, picture, f};
    int x = x0;
    for (int k = 0; k < 12; ++k) {
        l.cells.emplace_back(x, y0);
        x += step(w, f);
    }
    return l;
}

// Four columns of nine, snaking: down, up, down, up.
CellLayout panel(int w, int h, int x0, int y0, QSize picture, double fx)
{
    CellLayout l{{w, h}, {}, picture, fx};
    const int dx = step(w, fx);
    const int dy = step(h, 1.2);
    for (int c = 0; c < 4; ++c)
        for (int j = 0; j < 9; ++j) {
            // Odd columns count their slots backwards, so LED 9 (column 1, j 0) sits in slot 8 at
            // the bottom, next to LED 8, and the chain of LEDs runs on without a jump.
            const int slot = c % 2 == 0 ? j : 8 - j;
            l.cells.emplace_back(x0 + c * dx, y0 + slot * dy);
        }
    return l;
}

// Two columns of six: the first down from (x0, y0), the second up from the
// height of LED 5 at x0 * g + w.
CellLayout memory(int w, int h, int x0, int y0, QSize picture, int g)
{
    // g is stored as the factor and also scales x0 for the second column. With w 8, h 8, x0 10, y0
    // 10 and g 3, dy is int(9.6) = 9: LEDs 0..5 lie at x 10, y 10 to 55, and LEDs 6..11 at x 38,
    // from y 55 back up to 10.
    CellLayout l{{w, h}, {}, picture, double(g)};
    const int dy = step(h, 1.2);
    for (int j = 0; j < 6; ++j)
        l.cells.emplace_back(x0, y0 + j * dy);
    for (int j = 0; j < 6; ++j)
        l.cells.emplace_back(x0 * g + w, y0 + (5 - j) * dy);
    return l;
}

// How far past the picture and the outer cells a band may start and reach.
constexpr int kBandMargin = 10;

}  // namespace

// Only the panel has 36 cells (four columns of nine); the line and memory builders place 12.
int cell_led_count(CellKind kind) { return kind == CellKind::PanelView ? 36 : 12; }

const char *cell_picture(CellKind kind, int type)
{
    switch (kind) {
    case CellKind::PanelView: return "Images/Tessel.png";
    case CellKind::AquaMem: return "Images/AquaMem.png";
    case CellKind::Vane360:
        if (type == 10)
            return "Images/GFX Plus.png";
        if (type == 11)
            return "Images/Glint Plus.png";
        return "Images/Vane360 Plus.png";
    }
    return "";
}

CellLayout cell_initial_layout(CellKind kind)
{
    switch (kind) {
    case CellKind::Vane360: return line(8, 8, 10, 10, {200, 100}, 1.3);
    case CellKind::PanelView: return panel(15, 15, 10, 10, {200, 295}, 1.4);
    case CellKind::AquaMem: return memory(8, 8, 10, 10, {100, 80}, 3);
    }
    return {};
}

QSize cell_initial_widget(CellKind kind)
{
    switch (kind) {
    case CellKind::PanelView: return {200, 250};
    // The others start as large as their first picture.
    case CellKind::Vane360: return {200, 100};
    case CellKind::AquaMem: return {100, 80};
    }
    return {};
}

CellLayout cell_layout(CellKind kind, int type, int mode)
{
    // Any mode other than kCellEnlarged gives the small layout.
    const bool big = mode == kCellEnlarged;
    switch (kind) {
    case CellKind::Vane360:
        // Vane360 types 10 and 11 have their own cell sizes and offsets; every other type uses the
        // default strip layout.
        if (type == 10)
            return big ? line(37, 20, 4, 240, {485, 265}, 1.1) : line(9, 7, 1, 58, {122, 65}, 1.2);
        if (type == 11)
            return big ? line(37, 20, 4, 15, {485, 50}, 1.1) : line(8, 7, 2, 4, {122, 15}, 1.3);
        return big ? line(27, 78, 10, 28, {485, 115}, 1.3) : line(7, 18, 5, 7, {122, 27}, 1.3);
    case CellKind::PanelView:
        return big ? panel(20, 34, 15, 22, {150, 400}, 1.65) : panel(5, 8, 2, 4, {30, 88}, 1.4);
    case CellKind::AquaMem:
        return big ? memory(15, 51, 5, 20, {150, 400}, 23) : memory(4, 12, 2, 2, {30, 88}, 10);
    }
    return {};
}

int cell_hit(const CellLayout &layout, QPoint p)
{
    const int w = layout.cell.width();
    const int h = layout.cell.height();
    // Scans in index order and stops at the first match, so a point on an edge shared by two cells
    // goes to the lower LED index.
    for (std::size_t k = 0; k < layout.cells.size(); ++k) {
        const QPoint c = layout.cells[k];
        if (c.x() <= p.x() && p.x() <= c.x() + w && c.y() <= p.y() && p.y() <= c.y() + h)
            return int(k);
    }
    return -1;
}

std::vector<int> cells_in_band(const CellLayout &layout, QPoint a, QPoint b)
{
    const int left = std::min(a.x(), b.x()), right = std::max(a.x(), b.x());
    const int top = std::min(a.y(), b.y()), bottom = std::max(a.y(), b.y());
    std::vector<int> out;
    // Only corners are tested, so a band that covers most of a cell but misses its top-left corner
    // leaves that cell out.
    for (std::size_t k = 0; k < layout.cells.size(); ++k) {
        const QPoint c = layout.cells[k];
        if (left <= c.x() && c.x() <= right && top <= c.y() && c.y() <= bottom)
            out.push_back(int(k));
    }
    return out;
}

QRect band_area(const CellLayout &layout)
{
    // The union starts from the picture at the origin, so the area is never smaller than the
    // picture, even where all cells lie inside it.
    QRect area(QPoint(0, 0), layout.picture);
    for (const QPoint &c : layout.cells)
        area |= QRect(c, layout.cell);
    area.adjust(-kBandMargin, -kBandMargin, kBandMargin, kBandMargin);
    // Nothing lies left of or above the view.
    area.setTopLeft(QPoint(std::max(0, area.left()), std::max(0, area.top())));
    return area;
}

bool band_press_accepted(const CellLayout &layout, QPoint press) { return band_area(layout).contains(press); }

QPoint clamp_band_end(const CellLayout &layout, QPoint p)
{
    const QRect box = band_area(layout);
    // right() and bottom() are the last pixels inside the area, so a clamped end point never lands
    // one pixel past the margin.
    return {std::clamp(p.x(), box.left(), box.right()), std::clamp(p.y(), box.top(), box.bottom())};
}

}  // namespace hd
