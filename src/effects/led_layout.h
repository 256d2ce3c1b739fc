// Where a device's LEDs sit, for effects: one point per LED, in the order
// the device's colours are stored, taken from the geometry its picture is
// drawn with (ring sectors for fans, cells for panels, strips and memory
// modules, key rectangles for the keyboard). No widgets.
#pragma once

#include <vector>

namespace hd::fx {

struct LedPoint {
    // Centre of the LED in the device's drawing, scaled so the drawing's
    // longer side runs 0..1 (aspect kept), y downwards.
    float x = 0.f, y = 0.f;
    // Degrees clockwise from 12 o'clock around the centre of the LED's ring,
    // [0, 360); for LEDs that are not on a ring, around the drawing's centre.
    float angle = 0.f;
    // The ring (fans, 0 = outermost), the row of cells (panel, strips) or the
    // key row (keyboard) the LED belongs to ...
    int group = 0;
    // ... its place along that group, 0-based, in the group's running order
    // (clockwise for rings, left to right for rows) ...
    int index = 0;
    // ... and how many LEDs the group has.
    int group_size = 1;
};

struct LedLayout {
    enum class Shape { Ring, Grid, Line, Keys };
    int type = 0;  // device type code
    Shape shape = Shape::Line;
    int groups = 1;  // rings, cell rows or key rows
    std::vector<LedPoint> leds;  // LED k of the device's colours
    // The drawing's size in the same units as x and y (the longer side is 1).
    float width = 1.f, height = 1.f;

    int count() const { return int(leds.size()); }
};

inline bool operator==(const LedPoint &a, const LedPoint &b)
{
    return a.x == b.x && a.y == b.y && a.angle == b.angle && a.group == b.group && a.index == b.index &&
           a.group_size == b.group_size;
}
// Same LEDs in the same places: an effect renders the same colours for both.
inline bool operator==(const LedLayout &a, const LedLayout &b)
{
    return a.type == b.type && a.shape == b.shape && a.groups == b.groups && a.width == b.width &&
           a.height == b.height && a.leds == b.leds;
}

// The layout of a device type (1..17, 20); an unknown code gives an empty
// layout. Built once per type and kept.
const LedLayout &led_layout(int type);

// A plain line of n LEDs, for tests and for devices without a picture.
LedLayout line_layout(int n);

}  // namespace hd::fx
