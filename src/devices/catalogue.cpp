/*
 * Fixed descriptions of the device types, looked up by code: a name, an LED count, a ViewKind and
 * three numbers per type. Also the ordered code lists that each picker kind shows, with the
 * 1-based positions and picture paths used to address them. Codes outside the table give the
 * all-default kNone.
 */
#include "devices/catalogue.h"

#include <array>

namespace hd {

namespace {

// Value-initialised entry returned for every code that is neither 1..17 nor kKeyboardType.
const DeviceType kNone{};

// Each entry's position equals its code, so kTypes[code] needs no search. device_type never
// returns entry 0, because it only accepts codes 1..17.
const std::array<DeviceType, 18> kTypes = {{
    {0, "No device", 0, ViewKind::None, 0, 0, 0},
    {1, "Orbix Plus", 12, ViewKind::SingleRingView, 0.8, 100, 100},
    {2, "Glacio Orbix RGB", 6, ViewKind::SingleRingView, 0.8, 100, 100},
    {3, "Clara Plus", 9, ViewKind::SingleRingView, 0.8, 100, 100},
    {4, "Orbix Duo", 18, ViewKind::Ring18View, 0.8, 100, 100},
    {5, "Orbix Triad", 30, ViewKind::Ring30View, 0.85, 100, 100},
    {6, "Tessel", 36, ViewKind::PanelView, 0, 320, 430},
    {7, "Vane360 Plus", 12, ViewKind::Vane360, 0, 220, 50},
    {8, "KX40-D5 Plus", 12, ViewKind::SingleRingView, 0.8, 100, 100},
    {9, "Q4 Plus", 12, ViewKind::SingleRingView, 0.8, 100, 100},
    {10, "GFX Plus", 12, ViewKind::Vane360, 0, 220, 75},
    {11, "Glint Plus", 12, ViewKind::Vane360, 0, 220, 75},
    {12, "Q5 Plus", 12, ViewKind::SingleRingView, 0.8, 100, 100},
    {13, "Q6 Plus", 12, ViewKind::SingleRingView, 0.8, 100, 100},
    {14, "Glow Fitting", 6, ViewKind::SingleRingView, 0.8, 100, 100},
    {15, "AquaMem", 12, ViewKind::AquaMem, 0, 100, 100},
    {16, "Triad 20", 36, ViewKind::TriadRingView, 0.85, 100, 100},
    {17, "Orbix Quad", 54, ViewKind::QuadRingView, 0.85, 100, 100},
}};

// Kept apart from kTypes because its code is outside 1..17, so it is matched separately by
// device_type, is_row_type and nothing else.
const DeviceType kKeyboard{kKeyboardType, "Kestra20 GT", kKeyboardLeds, ViewKind::Keyboard, 0, 710, 345};

// Codes listed in picker order. A picker position p (1-based) maps to element p-1.
const std::vector<int> kList0 = {1, 2, 3, 7, 8, 9, 10, 11, 15};
const std::vector<int> kList1 = {1, 2, 3, 7, 8, 9, 10, 11, 15, 14, 4, 5, 6};
const std::vector<int> kList4 = {1, 2, 3, 7, 8, 9, 10, 11, 15, 14, 12, 13, 4, 5, 6, 16, 17};
const std::vector<int> kEmpty;

}  // namespace

const DeviceType &device_type(int code)
{
    if (code >= 1 && code <= 17)
        return kTypes[std::size_t(code)];
    if (code == kKeyboardType)
        return kKeyboard;
    return kNone;
}

bool is_row_type(int code) { return (code >= 1 && code <= 17) || code == kKeyboardType; }

int led_count(int code) { return device_type(code).leds; }

QString device_name(int code) { return QString::fromLatin1(device_type(code).name); }

int code_for_name(const QString &name)
{
    // Only codes 1..17 are searched. "No device", the keyboard's name and unknown names all give
    // 0.
    for (int c = 1; c <= 17; ++c)
        if (name == QLatin1String(kTypes[std::size_t(c)].name))
            return c;
    return 0;
}

const std::vector<int> &device_list(int kind)
{
    switch (kind) {
    case 0: return kList0;
    case 1:
    // Kinds 1 and 2 share one code list but take pictures from different folders. Kind 3 and any
    // other kind get an empty list.
    case 2: return kList1;
    case 4: return kList4;
    default: return kEmpty;
    }
}

int list_entry_code(int kind, int index)
{
    const std::vector<int> &l = device_list(kind);
    // Positions are 1-based. list_entry_code(1, 11) gives kList1[10], which is 4 (Orbix Duo), and
    // position 0 or past the end gives 0.
    if (index < 1 || index > int(l.size()))
        return 0;
    return l[std::size_t(index - 1)];
}

QString list_picture(int kind, int index)
{
    static const char *folders[] = {"Images/list/", "Images/list1/", "Images/list2/", "", "Images/list4/"};
    // Kind 3 has no folder. list_picture(2, 5) gives "Images/list2/5.png".
    if (kind < 0 || kind > 4 || kind == 3)
        return {};
    return QString::fromLatin1(folders[kind]) + QString::number(index) + QStringLiteral(".png");
}

std::vector<int> shown_list_entries(int kind)
{
    // Kind 4 shows only position 17, which is code 17 (Orbix Quad) in kList4. Every other kind
    // shows all of its positions, and none at all when its list is empty.
    if (kind == 4)
        return {17};
    std::vector<int> all;
    for (int i = 1; i <= int(device_list(kind).size()); ++i)
        all.push_back(i);
    return all;
}

}  // namespace hd
