/*
 * Translates an LED index in the keyboard view's order into the keyboard's own key code, using a
 * fixed table with one entry per LED.
 */
#include "devices/keyboard_codes.h"

#include <cstdint>

namespace hd {

namespace {

// LED index (the keyboard view's order) to the keyboard's code, which reads
// column * 8 + matrix row.
constexpr std::uint8_t kLedCodes[kKeyboardKeys] = {
    0,   8,   16,  24,  32,  40,  48,  56,  64,  72,  80,  88,  96,  1,   9,   17,   // 0-15
    25,  33,  41,  49,  57,  65,  73,  81,  89,  97,  113, 2,   10,  18,  26,  34,   // 16-31
    42,  50,  58,  66,  74,  82,  90,  98,  106, 3,   11,  19,  27,  35,  43,  51,   // 32-47
    59,  67,  75,  83,  91,  107, 4,   20,  28,  36,  44,  52,  60,  68,  76,  84,   // 48-63
    92,  108, 5,   13,  21,  45,  77,  85,  93,  101, 104, 112, 120, 121, 114, 122,  // 64-79
    115, 123, 124, 116, 109, 117, 125, 6,   14,  22,  30,  7,   15,  23,  31,  38,   // 80-95
    46,  54,  39,  47,  55,  71,  62,  63,  95,  103, 111, 127, 102, 94,  86,  78,   // 96-111
    70,                                                                             // 112
};

}  // namespace

// Indexes outside 0..kKeyboardKeys - 1 return -1 instead of reading past the table.
int keyboard_led_code(int led) { return led >= 0 && led < kKeyboardKeys ? kLedCodes[led] : -1; }

}  // namespace hd
