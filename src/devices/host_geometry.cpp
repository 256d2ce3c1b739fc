#include "devices/host_geometry.h"

#include "devices/catalogue.h"

namespace hd {

HostLayout host_small_layout(int type, int v)
{
    switch (device_type(type).view) {
    case ViewKind::PanelView: return {{v - 22, v + 36}, {26, 26, v - 18, v + 8}};
    case ViewKind::Vane360:
        if (type == 10)
            return {{v + 70, v + 14}, {26, 11, v + 42, v + 150}};
        if (type == 11)
            return {{v + 70, v - 35}, {26, 26, v + 42, v - 53}};
        return {{v + 70, v}, {26, 26, v + 42, v - 53}};
    case ViewKind::AquaMem: return {{v - 22, v + 80}, {26, 26, v - 38, v + 10}};
    // The keyboard view sizes itself; the host only gets its panel box.
    case ViewKind::Keyboard: return {{710, 345}, {26, 26, 640, 280}};
    default: return {{v + 50, v + 50}, {26, 26, v, v}};
    }
}

namespace {

HostLayout enlarged_box(int type)
{
    switch (device_type(type).view) {
    case ViewKind::PanelView: return {{185, 435}, {30, 30, 220, 430}};
    case ViewKind::Vane360:
        if (type == 10)
            return {{520, 280}, {30, 12, 492, 300}};
        if (type == 11)
            return {{520, 85}, {30, 30, 492, 50}};
        return {{520, 150}, {30, 30, 492, 150}};
    case ViewKind::AquaMem: return {{180, 430}, {27, 27, 170, 400}};
    case ViewKind::Keyboard: return {{2473, 460}, {30, 30, 2433, 1100}};
    default: {
        // The pump head and the quad fan keep their small view's corner.
        const int at = (type == 8 || type == 17) ? 26 : 30;
        return {{440, 440}, {at, at, 400, 400}};
    }
    }
}

}  // namespace

HostLayout host_enlarged_layout(int type)
{
    // The host holds its whole view: where the host was smaller (the panel,
    // the memory module) a press on the view's clipped edge fell through to
    // the backdrop and closed the editor.
    HostLayout l = enlarged_box(type);
    if (device_type(type).view == ViewKind::Keyboard)
        return l;  // the keyboard sizes itself; its box is only a bound
    l.host = l.host.expandedTo(QSize(l.view.x() + l.view.width(), l.view.y() + l.view.height()));
    return l;
}

bool host_has_round_mask(int type)
{
    switch (type) {
    case 1: case 2: case 3: case 4: case 5: case 8: case 9:
    case 12: case 13: case 14: case 16: case 17: return true;
    default: return false;
    }
}

QRect mode_label_box(int type)
{
    switch (device_type(type).view) {
    case ViewKind::PanelView: return {25, 25, 90, 115};
    case ViewKind::Vane360: return {25, 25, 180, 50};
    case ViewKind::AquaMem: return {25, 25, 60, 95};
    case ViewKind::Keyboard: return {25, 25, 670, 310};
    default: return {25, 25, 110, 110};
    }
}

QPoint enlarged_host_position(int type, QPoint current)
{
    switch (type) {
    case 6: return {250, 50};
    case 7: return {40, 140};
    case 10: return {130, 100};
    case 11: return {130, 250};
    case 15: return {280, 50};
    default: return type >= 18 ? current : QPoint(180, 30);
    }
}

bool host_drop_allowed(const QRect &r, const QSize &panel, bool enlarged)
{
    if (enlarged)
        return true;
    const bool x_ok = r.x() >= -50 && r.x() + r.width() <= panel.width();
    const bool y_ok = r.y() >= -50 && r.y() + r.height() <= panel.height();
    return x_ok && y_ok;
}

}  // namespace hd
