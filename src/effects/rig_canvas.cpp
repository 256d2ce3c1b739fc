/*
 * Builds the rig canvas: place() turns each device's own LED layout by its rotation, fits it
 * centred into its picture rectangle in device-area pixels, and then rescales every placed row so
 * the longer side of the extent of all LEDs runs 0..1. row_layout() and to_percent() read what the
 * last place() set.
 */
#include "effects/rig_canvas.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hd::fx {

namespace {
constexpr int kRows = 80;  // the timeline's rows
}

LedLayout rotated(const LedLayout &layout, int rotation)
{
    LedLayout out = layout;
    // Negative and oversized angles fold into 0..359 before dividing, so -90 gives turn 3; angles
    // between the quarters round down (100 gives 1).
    const int turn = ((rotation % 360) + 360) % 360 / 90;
    if (turn == 0)
        return out;
    const float w = layout.width, h = layout.height;
    if (turn % 2) {
        out.width = h;
        out.height = w;
    }
    for (LedPoint &p : out.leds) {
        const float x = p.x, y = p.y;
        switch (turn) {
        case 1: p.x = h - y; p.y = x; break;      // a quarter turn clockwise, y down
        case 2: p.x = w - x; p.y = h - y; break;
        case 3: p.x = y; p.y = w - x; break;
        }
        p.angle = std::fmod(p.angle + 90.f * float(turn), 360.f);
    }
    return out;
}

RigCanvas::RigCanvas() : rows_(kRows) {}

void RigCanvas::place(const std::vector<PlacedDevice> &devices)
{
    // Every row is cleared first, so a row missing from `devices` is left empty.
    for (LedLayout &l : rows_)
        l = LedLayout{};
    placed_ = 0;
    // Every LED in device-area pixels first; the canvas is their extent.
    float x0 = std::numeric_limits<float>::max(), y0 = x0;
    float x1 = std::numeric_limits<float>::lowest(), y1 = x1;
    for (const PlacedDevice &d : devices) {
        if (d.row < 0 || d.row >= kRows)
            continue;
        const LedLayout own = rotated(led_layout(d.type), d.rotation);
        if (own.count() == 0 || own.width <= 0.f || own.height <= 0.f)
            continue;
        // Example: a 1 x 1 layout in a 200 x 100 px picture gets scale 100, and ox = left + 50
        // centres it horizontally.
        const float scale = std::min(d.width / own.width, d.height / own.height);
        const float ox = d.left + (d.width - own.width * scale) / 2.f;
        const float oy = d.top + (d.height - own.height * scale) / 2.f;
        LedLayout &l = rows_[std::size_t(d.row)];
        l = own;
        for (LedPoint &p : l.leds) {
            p.x = ox + p.x * scale;
            p.y = oy + p.y * scale;
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
        ++placed_;
    }
    if (placed_ == 0)
        return;
    left_ = x0;
    top_ = y0;
    // The 1-pixel floor keeps a lone LED, whose extent is zero, from dividing by zero below.
    extent_ = std::max({x1 - x0, y1 - y0, 1.f});
    width_ = (x1 - x0) / extent_;
    height_ = (y1 - y0) / extent_;
    for (LedLayout &l : rows_) {
        if (l.count() == 0)
            continue;
        l.width = width_;
        l.height = height_;
        for (LedPoint &p : l.leds) {
            p.x = (p.x - left_) / extent_;
            p.y = (p.y - top_) / extent_;
        }
    }
}

const LedLayout &RigCanvas::row_layout(int row) const
{
    static const LedLayout none;
    return row >= 0 && row < kRows ? rows_[std::size_t(row)] : none;
}

void RigCanvas::to_percent(float x, float y, int *px, int *py) const
{
    // A canvas without width (devices in one column) has its middle everywhere.
    const auto percent = [](float at, float span) {
        // The same canvas units are used on both axes, so a point's share of width_ or height_
        // becomes its percentage, rounded and clamped.
        return span > 1e-6f ? std::clamp(int(std::lround(at / span * 100.f)), 0, 100) : 50;
    };
    *px = percent((x - left_) / extent_, width_);
    *py = percent((y - top_) / extent_, height_);
}

}  // namespace hd::fx
