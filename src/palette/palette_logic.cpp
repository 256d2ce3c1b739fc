/*
 * Palette data and geometry without widgets: the fixed grid table and twelve presets with
 * range-checked lookups, hex color parsing, and mapping a pixel to a grid cell. It also gives
 * fixed rectangles for preset buttons and custom swatches, and hit tests for the delete target and
 * current swatch. CustomSlots hands out custom-color slot numbers. It keeps a used flag per slot,
 * a high-water mark of slots ever handed out, and a count of freed slots below that mark. insert
 * therefore reuses the lowest freed slot before raising the mark.
 */
#include "palette/palette_logic.h"

#include <algorithm>
#include <cstring>

namespace hd {

namespace {

// The 2014 Material Design palette: red, pink, purple, deep purple, indigo,
// blue, light blue, cyan, teal, green, light green, lime, yellow, amber,
// orange, deep orange, brown, grey, blue grey; shades 50, 100 .. 900.
const char *const kGrid[kGridColors] = {
    "#FFEBEE", "#FFCDD2", "#EF9A9A", "#E57373", "#EF5350", "#F44336", "#E53935", "#D32F2F", "#C62828", "#B71C1C",
    "#FCE4EC", "#F8BBD0", "#F48FB1", "#F06292", "#EC407A", "#E91E63", "#D81B60", "#C2185B", "#AD1457", "#880E4F",
    "#F3E5F5", "#E1BEE7", "#CE93D8", "#BA68C8", "#AB47BC", "#9C27B0", "#8E24AA", "#7B1FA2", "#6A1B9A", "#4A148C",
    "#EDE7F6", "#D1C4E9", "#B39DDB", "#9575CD", "#7E57C2", "#673AB7", "#5E35B1", "#512DA8", "#4527A0", "#311B92",
    "#E8EAF6", "#C5CAE9", "#9FA8DA", "#7986CB", "#5C6BC0", "#3F51B5", "#3949AB", "#303F9F", "#283593", "#1A237E",
    "#E3F2FD", "#BBDEFB", "#90CAF9", "#64B5F6", "#42A5F5", "#2196F3", "#1E88E5", "#1976D2", "#1565C0", "#0D47A1",
    "#E1F5FE", "#B3E5FC", "#81D4FA", "#4FC3F7", "#29B6F6", "#03A9F4", "#039BE5", "#0288D1", "#0277BD", "#01579B",
    "#E0F7FA", "#B2EBF2", "#80DEEA", "#4DD0E1", "#26C6DA", "#00BCD4", "#00ACC1", "#0097A7", "#00838F", "#006064",
    "#E0F2F1", "#B2DFDB", "#80CBC4", "#4DB6AC", "#26A69A", "#009688", "#00897B", "#00796B", "#00695C", "#004D40",
    "#E8F5E9", "#C8E6C9", "#A5D6A7", "#81C784", "#66BB6A", "#4CAF50", "#43A047", "#388E3C", "#2E7D32", "#1B5E20",
    "#F1F8E9", "#DCEDC8", "#C5E1A5", "#AED581", "#9CCC65", "#8BC34A", "#7CB342", "#689F38", "#558B2F", "#33691E",
    "#F9FBE7", "#F0F4C3", "#E6EE9C", "#DCE775", "#D4E157", "#CDDC39", "#C0CA33", "#AFB42B", "#9E9D24", "#827717",
    "#FFFDE7", "#FFF9C4", "#FFF59D", "#FFF176", "#FFEE58", "#FFEB3B", "#FDD835", "#FBC02D", "#F9A825", "#F57F17",
    "#FFF8E1", "#FFECB3", "#FFE082", "#FFD54F", "#FFCA28", "#FFC107", "#FFB300", "#FFA000", "#FF8F00", "#FF6F00",
    "#FFF3E0", "#FFE0B2", "#FFCC80", "#FFB74D", "#FFA726", "#FF9800", "#FB8C00", "#F57C00", "#EF6C00", "#E65100",
    "#FBE9E7", "#FFCCBC", "#FFAB91", "#FF8A65", "#FF7043", "#FF5722", "#F4511E", "#E64A19", "#D84315", "#BF360C",
    "#EFEBE9", "#D7CCC8", "#BCAAA4", "#A1887F", "#8D6E63", "#795548", "#6D4C41", "#5D4037", "#4E342E", "#3E2723",
    "#FAFAFA", "#F5F5F5", "#EEEEEE", "#E0E0E0", "#BDBDBD", "#9E9E9E", "#757575", "#616161", "#424242", "#212121",
    "#ECEFF1", "#CFD8DC", "#B0BEC5", "#90A4AE", "#78909C", "#607D8B", "#546E7A", "#455A64", "#37474F", "#263238",
};

const Rgb kPresets[kPresetCount] = {
    {255, 0, 0}, {255, 127, 0}, {255, 255, 0}, {0, 255, 0},   {0, 255, 255}, {0, 0, 0},
    {0, 127, 255}, {0, 0, 255}, {127, 0, 255}, {255, 0, 255}, {255, 0, 127}, {255, 255, 255},
};

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

// An index out of range gives an empty string, which parse_color_name rejects by its length.
const char *grid_color_name(int index) { return index >= 0 && index < kGridColors ? kGrid[index] : ""; }

bool parse_color_name(const char *name, Rgb &out)
{
    // Takes exactly a '#' and six hex digits in either case, so "#1A0bFF" gives 26, 11, 255; on
    // any failure out is left untouched.
    if (!name || std::strlen(name) != 7 || name[0] != '#')
        return false;
    int v[6];
    for (int i = 0; i < 6; ++i)
        if ((v[i] = hex_digit(name[i + 1])) < 0)
            return false;
    out = {v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]};
    return true;
}

Rgb grid_color(int index)
{
    Rgb c;
    parse_color_name(grid_color_name(index), c);
    return c;
}

int grid_cell_at(int x, int y, int width, int height)
{
    // Points on the left or top border count as outside, as do points at or past width or height.
    if (x <= 0 || y <= 0 || x >= width || y >= height)
        return -1;
    const double cell_w = width / double(kGridHues);
    const double cell_h = height / double(kGridShades);
    // Clamped in case the floating-point division puts a point just inside the right or bottom
    // border one column or row past the last.
    const int column = std::min(int(x / cell_w), kGridHues - 1);
    const int row = std::min(int(y / cell_h), kGridShades - 1);
    return column * kGridShades + row;
}

Rgb preset_color(int index) { return index >= 0 && index < kPresetCount ? kPresets[index] : Rgb{}; }

// Six buttons per row, 38 px apart, and rows 35 px apart starting at y 265: preset 7 sits at (43,
// 300).
QRect preset_button_rect(int index) { return QRect((index % 6) * 38 + 5, (index / 6) * 35 + 265, 20, 20); }

// Five swatches per row starting at x 35, rows 37 px apart: slot 6 sits at (70, 37).
QRect custom_swatch_rect(int slot) { return QRect((slot % 5 + 1) * 35, (slot / 5) * 37, 30, 30); }

// Bounds are inclusive and in the swatch parent's coordinates, the same ones ColorSwatch passes
// from pos().
bool over_delete_target(QPoint p) { return p.x() >= -19 && p.x() <= 19 && p.y() >= 26 && p.y() <= 69; }

bool inside_current_swatch(QPoint p) { return p.x() > 175 && p.x() < 215 && p.y() > 170 && p.y() < 210; }

void CustomSlots::open(int count)
{
    // Slots 0..count-1 start used and nothing is freed; a count above kCustomSlots is cut down to
    // it.
    count = std::clamp(count, 0, kCustomSlots);
    for (int k = 0; k < kCustomSlots; ++k)
        used_[k] = k < count;
    high_water_ = count;
    stored_ = count;
    freed_ = 0;
}

int CustomSlots::insert()
{
    int slot = -1;
    // freed_ skips the scan when nothing was removed; the scan takes the lowest unused slot below
    // the mark. After open(3) and remove(1), insert returns 1, and the next insert returns 3.
    if (freed_ > 0) {
        for (int k = 0; k < high_water_; ++k)
            if (!used_[k]) {
                slot = k;
                break;
            }
        if (slot >= 0)
            --freed_;
    }
    // With nothing freed and the mark at kCustomSlots, every slot is taken and -1 comes back.
    if (slot < 0 && high_water_ < kCustomSlots)
        slot = high_water_++;
    if (slot < 0)
        return -1;
    used_[slot] = true;
    ++stored_;
    return slot;
}

bool CustomSlots::remove(int slot)
{
    // A slot that in_use rejects changes nothing and gives false.
    if (!in_use(slot))
        return false;
    used_[slot] = false;
    stored_ = std::max(0, stored_ - 1);
    // The mark is not lowered, so the next insert fills this gap before handing out a new slot.
    ++freed_;
    return true;
}

}  // namespace hd
