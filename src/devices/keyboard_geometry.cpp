#include "devices/keyboard_geometry.h"

#include <algorithm>

namespace hd {

namespace {

// The factors are floats and the pen arithmetic stays in float: the key
// positions the picture was drawn for come from exactly these truncations
// (2.05 * 20 must give 41, 1.65 * 20 must give 33).

// The key-112 and indicator row is lifted this many units above the pen start.
constexpr float kLift = 1.55f;

enum class Origin { Keep, Fixed, Fraction, HalfUnitBack };

// One group of keys laid side by side in a pass; the pen x jumps to the
// group's origin when its first key comes up.
struct Group {
    int pass;
    int first, last;
    Origin origin;
    float fraction;  // of 41 units, for Origin::Fraction
    bool lifted;     // pen y is set to 88 - 1.55 u
};

constexpr Group kGroups[] = {
    {0, 0, 12, Origin::Keep, 0.f, false},        // Esc and the function keys
    {0, 74, 76, Origin::Fraction, 0.53f, false},  // print, scroll, pause
    {0, 108, 111, Origin::Fraction, 0.634f, false},  // media keys over the pad
    {1, 13, 26, Origin::Fixed, 0.f, false},
    {1, 77, 79, Origin::Fraction, 0.53f, false},
    {1, 87, 90, Origin::Fraction, 0.634f, false},
    {2, 27, 40, Origin::Fixed, 0.f, false},
    {2, 80, 82, Origin::Fraction, 0.53f, false},
    {2, 91, 94, Origin::Fraction, 0.634f, false},
    {3, 41, 53, Origin::Fixed, 0.f, false},
    {3, 95, 97, Origin::Fraction, 0.634f, false},
    {4, 54, 65, Origin::Fixed, 0.f, false},
    {4, 83, 83, Origin::Fraction, 0.562f, false},  // arrow up
    {4, 98, 101, Origin::Fraction, 0.634f, false},
    {5, 66, 73, Origin::Fixed, 0.f, false},
    {5, 84, 86, Origin::Fraction, 0.53f, false},
    {5, 102, 103, Origin::Fraction, 0.634f, false},
    {6, 104, 105, Origin::HalfUnitBack, 0.f, true},  // indicator lights
    {6, 106, 107, Origin::HalfUnitBack, 0.f, true},
    {6, 112, 112, Origin::Fraction, 0.725f, true},  // logo light
};

const Group *group_of(int key)
{
    for (const Group &g : kGroups)
        if (key >= g.first && key <= g.last)
            return &g;
    return nullptr;
}

int origin_x(const Group &g, int unit)
{
    switch (g.origin) {
    case Origin::Keep: break;
    case Origin::Fixed: return kKeyboardPenX;
    case Origin::Fraction: return int(g.fraction * float(kKeyboardPenX) * float(unit));
    case Origin::HalfUnitBack: return kKeyboardPenX - unit / 2;
    }
    return -1;
}

}  // namespace

float keyboard_width_factor(int key)
{
    switch (key) {
    case 26: return 2.4f;
    case 27: case 40: return 1.65f;
    case 41: return 2.0f;
    case 53: case 54: return 2.7f;
    case 65: return 3.2f;
    case 66: case 67: case 68: case 70: case 71: case 72: case 73: return 1.3f;
    case 69: return 7.7f;
    case 102: return 2.25f;
    default: return 1.0f;
    }
}

float keyboard_height_factor(int key)
{
    if (key == 94 || key == 101)
        return 2.25f;
    if (key >= 108 && key <= 111)
        return 0.5f;
    return 1.0f;
}

float keyboard_spacing_factor(int key)
{
    switch (key) {
    case 0: case 111: case 112: return 0.f;
    case 1: return 2.5f;
    case 5: case 9: return 1.95f;
    case 27: case 66: case 67: case 68: case 70: case 71: case 72: case 73: return 1.2f;
    case 41: case 54: return 1.1f;
    case 69: return 1.04f;
    case 102: return 1.13f;
    case 104: case 106: case 107: return 1.0f;
    default: return 1.25f;
    }
}

float keyboard_row_advance(int pass)
{
    static constexpr float kAdvance[kKeyboardPasses] = {2.05f, 1.25f, 1.25f, 1.25f, 1.25f, 1.25f, 1.55f};
    return pass >= 0 && pass < kKeyboardPasses ? kAdvance[pass] : 0.f;
}

int keyboard_key_pass(int key)
{
    const Group *g = group_of(key);
    return g ? g->pass : -1;
}

KeyboardLayout keyboard_layout(KeyboardSize size)
{
    KeyboardLayout l;
    l.size = size;
    const bool large = size == KeyboardSize::Large;
    l.unit = large ? 35 : 20;
    l.view = large ? QSize(1073, 400) : QSize(640, 280);
    l.drag_limit = large ? 1090 : 649;
    l.band_bottom = int(0.438f * float(l.drag_limit));
    const int u = l.unit;
    const float uf = float(u);

    int pen_x = kKeyboardPenX;
    float pen_y = float(kKeyboardPenY);
    for (int pass = 0; pass < kKeyboardPasses; ++pass) {
        for (int k = 0; k < kKeyboardKeys; ++k) {
            const Group *g = group_of(k);
            const float step = keyboard_spacing_factor(k) * keyboard_width_factor(k) * uf;
            if (g && g->pass == pass) {
                if (k == g->first && g->origin != Origin::Keep) {
                    pen_x = origin_x(*g, u);
                    if (g->lifted)
                        pen_y = float(kKeyboardPenY) - kLift * uf;
                }
                // The top row's gaps (after Esc, between the F-key blocks)
                // lie before each key rather than after it.
                const int x = g->origin == Origin::Keep ? int(float(pen_x) + step) : pen_x;
                const int y = int(pen_y);
                l.keys[std::size_t(k)] =
                    QRect(x, y, int(uf * keyboard_width_factor(k)), int(uf * keyboard_height_factor(k)));
                l.key_pass[std::size_t(k)] = pass;
                l.row_y[std::size_t(pass)] = y;
            }
            // Every key moves the pen, placed in this pass or not.
            pen_x = int(float(pen_x) + step);
        }
        pen_y += keyboard_row_advance(pass) * uf;
    }
    return l;
}

namespace {

bool hit_tested(int key) { return key != kKeyboardEcho1 && key != kKeyboardEcho2 && key != 112; }

}  // namespace

int keyboard_key_at(const KeyboardLayout &layout, QPoint p)
{
    for (int k = 0; k < kKeyboardKeys; ++k) {
        if (!hit_tested(k))
            continue;
        const QRect &key = layout.keys[std::size_t(k)];
        const int top = layout.row_y[std::size_t(layout.key_pass[std::size_t(k)])];
        // Only one unit of height counts, also for the tall and the half keys.
        if (p.y() < top || p.y() > top + layout.unit)
            continue;
        if (p.x() >= key.x() && p.x() <= key.x() + key.width())
            return k;
    }
    return -1;
}

std::vector<int> keyboard_keys_in_band(const KeyboardLayout &layout, QPoint a, QPoint b)
{
    const int left = std::min(a.x(), b.x()), right = std::max(a.x(), b.x());
    const int top = std::min(a.y(), b.y()), bottom = std::max(a.y(), b.y());
    std::vector<int> out;
    for (int k = 0; k < kKeyboardKeys; ++k) {
        if (k == kKeyboardEcho1 || k == kKeyboardEcho2)
            continue;
        const QRect &key = layout.keys[std::size_t(k)];
        const int x = key.x(), y = layout.row_y[std::size_t(layout.key_pass[std::size_t(k)])];
        if (left <= x && x <= right && top <= y && y <= bottom)
            out.push_back(k);
    }
    return out;
}

bool keyboard_band_press_accepted(const KeyboardLayout &layout, QPoint press)
{
    return press.x() > 5 && press.x() < layout.drag_limit && press.y() > 5 &&
           float(press.y()) < 0.438f * float(layout.drag_limit);
}

QPoint keyboard_clamp_band_end(const KeyboardLayout &layout, QPoint p)
{
    return {std::clamp(p.x(), 1, layout.drag_limit), std::clamp(p.y(), 1, layout.band_bottom)};
}

}  // namespace hd
