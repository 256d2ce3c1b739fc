// Layouts of the views whose LEDs stand in straight lines (radiator, GPU
// block, strip, panel, memory module): where each LED cell lies, which cell a
// point hits and what a rubber band selects. No widgets, so tests call it
// directly.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

namespace hd {

enum class CellKind { Vane360, PanelView, AquaMem };

// Layout modes the host asks for.
constexpr int kCellSmall = 0;
constexpr int kCellEnlarged = 1;

struct CellLayout {
    QSize cell;                 // w x h, the same for every cell
    std::vector<QPoint> cells;  // top-left corner of the cell of LED k
    QSize picture;              // the device picture, drawn at (0, 0)
    // Spacing factor of this layout: f for Vane360, fx for PanelView, g for
    // AquaMem.
    double factor = 0.0;
};

int cell_led_count(CellKind kind);

// Picture file of the view ("Images/..."); Vane360 picks it by device type.
const char *cell_picture(CellKind kind, int type);

// Layout before the host sizes the view.
CellLayout cell_initial_layout(CellKind kind);
// Small (kCellSmall) or enlarged (kCellEnlarged) layout. Each small layout
// has the spacing its small picture was drawn for, whatever came before:
// taking over the enlarged spacing moved the cells off the picture.
CellLayout cell_layout(CellKind kind, int type, int mode);
// Widget size before the host sizes the view.
QSize cell_initial_widget(CellKind kind);

// First cell whose rectangle (edges included) holds p, or -1.
int cell_hit(const CellLayout &layout, QPoint p);

// Cells whose top-left corner lies in the rectangle spanned by a and b, in
// either direction, edges included.
std::vector<int> cells_in_band(const CellLayout &layout, QPoint a, QPoint b);

// The area a rubber band may take in a layout: the picture and every cell,
// with a small margin. It follows the layout in use, whose cells lie
// elsewhere for each type and mode.
QRect band_area(const CellLayout &layout);
// A band is only drawn when its press lay in the band area; its end point is
// clamped to that area.
bool band_press_accepted(const CellLayout &layout, QPoint press);
QPoint clamp_band_end(const CellLayout &layout, QPoint p);

}  // namespace hd
