// The palette's rules without widgets: the color grid, the preset table,
// where things stand, and the bookkeeping of the custom color slots.
#pragma once

#include <QPoint>
#include <QRect>

#include "timeline/model.h"

namespace hd {

// --- color grid ---------------------------------------------------------
constexpr int kGridHues = 19;
constexpr int kGridShades = 10;
constexpr int kGridColors = kGridHues * kGridShades;

// Name of grid color i ("#RRGGBB"): hue i / 10, shade i % 10, light to dark.
const char *grid_color_name(int index);
// Components of grid color i (black when out of range).
Rgb grid_color(int index);
// Components of a "#RRGGBB" name; false when it is not one.
bool parse_color_name(const char *name, Rgb &out);

// Color index under a press at (x, y) of a grid w x h, or -1. Only points
// strictly inside the widget select; column = hue, row = shade.
int grid_cell_at(int x, int y, int width, int height);

// --- presets and layout ---------------------------------------------------
constexpr int kPresetCount = 12;
Rgb preset_color(int index);
QRect preset_button_rect(int index);

constexpr int kCustomSlots = 20;
// Swatch of custom slot k inside the custom area's content widget.
QRect custom_swatch_rect(int slot);
// A dragged swatch whose top-left corner is here lies over the delete target.
bool over_delete_target(QPoint top_left);
// The current color swatch takes presses strictly inside it.
bool inside_current_swatch(QPoint p);

// --- custom slots ------------------------------------------------------
// Slots 0..19. The high-water count is how many slots were ever filled in
// this run; the stored count is how many custom colors are alive; freed
// slots are reused, lowest first, before a new slot is opened.
class CustomSlots {
public:
    // The stored colors 0..count-1 fill the first slots.
    void open(int count);
    // Slot for a new color, or -1 when the list is full.
    int insert();
    // Frees a slot that is in use.
    bool remove(int slot);

    bool in_use(int slot) const { return slot >= 0 && slot < kCustomSlots && used_[slot]; }
    int stored_count() const { return stored_; }
    int high_water() const { return high_water_; }
    int freed_waiting() const { return freed_; }

private:
    bool used_[kCustomSlots] = {};
    int high_water_ = 0;
    int stored_ = 0;
    int freed_ = 0;
};

}  // namespace hd
