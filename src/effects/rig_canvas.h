// The rig canvas: every LED of every row on one plane, where the user has
// put the device pictures in the device area (the case as it is built).
// An LED's place is its picture's drawing rectangle in the device area plus
// the LED's place inside the picture (its LedLayout, from the geometry the
// views draw with), turned with the picture in steps of 90 degrees.
//
// Spatial effects render each row with its canvas layout: the canvas is
// scaled so its longer side runs 0..1, as a device's own layout is.
#pragma once

#include <vector>

#include "effects/led_layout.h"

namespace hd::fx {

struct PlacedDevice {
    int row = -1;
    int type = 0;
    // Where the picture draws the device, in device-area pixels: the
    // device's layout is fitted into it, centred, aspect kept.
    float left = 0.f, top = 0.f, width = 1.f, height = 1.f;
    int rotation = 0;  // 0, 90, 180 or 270 degrees clockwise
};

class RigCanvas {
public:
    RigCanvas();
    // Places the devices (rows outside 0..79 and types without LEDs are
    // left out) and works out every LED's place.
    void place(const std::vector<PlacedDevice> &devices);
    bool empty() const { return placed_ == 0; }
    // The row's LEDs at their canvas places, LED k of the row's colours as
    // entry k; empty when the row was not placed.
    const LedLayout &row_layout(int row) const;
    // The canvas in device-area pixels: its top-left corner and the length
    // its longer side is scaled from.
    float left() const { return left_; }
    float top() const { return top_; }
    float extent() const { return extent_; }
    // A device-area point as a Position parameter pair: % of the canvas's
    // width and height, clamped to 0..100.
    void to_percent(float x, float y, int *px, int *py) const;

private:
    std::vector<LedLayout> rows_;
    int placed_ = 0;
    float left_ = 0.f, top_ = 0.f, extent_ = 1.f;
    float width_ = 0.f, height_ = 0.f;  // the canvas, in its own units
};

// A layout turned clockwise by `rotation` degrees (0, 90, 180, 270) within
// its own box: width and height swap for 90 and 270; ring angles turn too.
LedLayout rotated(const LedLayout &layout, int rotation);

}  // namespace hd::fx
