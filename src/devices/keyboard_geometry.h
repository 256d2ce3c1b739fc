// Layout of the Kestra20 GT keyboard picture, without widgets: where each of
// the 113 keys lies at the normal and the large size, which key a click
// hits, which keys a rubber band selects and how far a band may be dragged.
// Key k is LED k of the keyboard's color maps.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>
#include <vector>

#include "devices/catalogue.h"

namespace hd {

constexpr int kKeyboardPasses = 7;  // one layout pass per row of keys

// The pen starts here; the group origins are fractions of 41 units.
constexpr int kKeyboardPenX = 41;
constexpr int kKeyboardPenY = 88;

// Keys 106 and 107 light the same way as key 0 (Esc) whenever keys are
// painted, and are never hit by a click themselves; neither is key 112.
constexpr int kKeyboardEcho1 = 106;
constexpr int kKeyboardEcho2 = 107;

enum class KeyboardSize { Normal, Large };

struct KeyboardLayout {
    KeyboardSize size = KeyboardSize::Normal;
    int unit = 20;         // pixels per key unit
    QSize view;            // the keyboard's drawing size
    int drag_limit = 649;  // a band's end stays within [1, limit] x [1, band_bottom]
    int band_bottom = 284;
    std::array<QRect, kKeyboardKeys> keys{};     // placed rectangle of key k
    std::array<int, kKeyboardKeys> key_pass{};   // layout pass (row) of key k
    std::array<int, kKeyboardPasses> row_y{};    // y of each pass, for hit tests
};

// Per-key factors: width and height in units, and how far the pen moves on
// after the key relative to its width.
float keyboard_width_factor(int key);
float keyboard_height_factor(int key);
float keyboard_spacing_factor(int key);
// How far y moves down after pass r, in units.
float keyboard_row_advance(int pass);
// Pass a key is placed in (0..6), -1 for an index out of range.
int keyboard_key_pass(int key);

// Normal: u = 20, 640 x 280, drag limit 649. Large: u = 35, 1073 x 400,
// drag limit 1090.
KeyboardLayout keyboard_layout(KeyboardSize size);

// Key under p: p.y within [row y, row y + u] of the key's row and p.x within
// [key x, key x + key width], edges included; the lowest key index wins.
// Keys 106, 107 and 112 are not hit. -1 when no key is there.
int keyboard_key_at(const KeyboardLayout &layout, QPoint p);

// Keys whose top-left corner lies in the rectangle spanned by a and b, in
// either direction, edges included, in index order. Keys 106 and 107 are
// left out: they take key 0's color after a band.
std::vector<int> keyboard_keys_in_band(const KeyboardLayout &layout, QPoint a, QPoint b);

// A band starts only from a press with 5 < x < limit and 5 < y < band bottom;
// its end point follows the pointer clamped to [1, limit] x [1, band bottom].
bool keyboard_band_press_accepted(const KeyboardLayout &layout, QPoint press);
QPoint keyboard_clamp_band_end(const KeyboardLayout &layout, QPoint p);

}  // namespace hd
