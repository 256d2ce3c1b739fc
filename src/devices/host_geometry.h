// Sizes and placement rules of the EditFan host, without widgets.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace hd {

constexpr int kDeviceViewSize = 80;  // the small views in the device panel

// Host size and the view's box inside it.
struct HostLayout {
    QSize host;
    QRect view;
};

// Small host for the device view size v, and the enlarged editing host,
// by device type code.
HostLayout host_small_layout(int type, int v = kDeviceViewSize);
HostLayout host_enlarged_layout(int type);

// Ring types are masked by an ellipse filling the host, the others by a rectangle.
bool host_has_round_mask(int type);

// Box of the transparent "modeview" label by type.
QRect mode_label_box(int type);

// Where the main window puts an enlarged host; the keyboard stays (returns
// `current`).
QPoint enlarged_host_position(int type, QPoint current);

// A host dropped at `r` stays inside a panel of that size when
// x >= -50 and x + w <= panel width, y likewise; an enlarged host always stays.
bool host_drop_allowed(const QRect &r, const QSize &panel, bool enlarged);

// Ring drawing side for a view box of width w: the widget is side + 10.
inline int ring_side_for_view(int view_width) { return view_width - 10; }

}  // namespace hd
