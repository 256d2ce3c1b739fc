// The device catalogue: every product the editor knows, by type code, and the
// device lists the set-up offers per controller kind.
#pragma once

#include <QString>
#include <vector>

namespace hd {

enum class ViewKind { None, SingleRingView, Ring18View, Ring30View, TriadRingView, QuadRingView, PanelView, Vane360, AquaMem, Keyboard };

struct DeviceType {
    int code = 0;
    const char *name = "No device";
    int leds = 0;
    ViewKind view = ViewKind::None;
    double ring_scale = 0.0;  // ring views only
    int host_w = 0, host_h = 0;
};

constexpr int kKeyboardType = 20;
constexpr int kKeyboardLeds = 113;
constexpr int kKeyboardKeys = kKeyboardLeds;  // one LED under each key
// Where the keyboard row is addressed: its colors live at (box 16, port 0)
// of the model, writer 16 serves it, and the frame computation drives it as
// controller kind 10. Box 16 is no controller box, so the keyboard row never
// shares an address with the device on port 0 of box 0.
constexpr int kKeyboardBox = 16;
constexpr int kKeyboardPort = 0;
constexpr int kKeyboardKind = 10;

// Entry for a code; code 0 and unknown codes give the "No device" entry.
const DeviceType &device_type(int code);
bool is_row_type(int code);  // 1..17 and 20
int led_count(int code);
QString device_name(int code);
// Name-to-code table: unknown names, "NULL" and "" give 0.
int code_for_name(const QString &name);

// Device list of a controller kind, index 1 first. Kind 3 and unknown kinds
// have an empty list.
const std::vector<int> &device_list(int kind);
// Entry `index` (1-based) of the kind's list, 0 when out of range.
int list_entry_code(int kind, int index);
QString list_picture(int kind, int index);  // "Images/list4/3.png"
// Indexes of the entries the set-up shows (kind 4 shows only entry 17).
std::vector<int> shown_list_entries(int kind);

}  // namespace hd
