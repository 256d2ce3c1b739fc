// The keyboard as a device: the USB ids it is looked for under and the code
// of the key under each of its LEDs. The reports that carry the codes are
// built by the output (output/keyboard_usb.h).
#pragma once

#include "devices/catalogue.h"

namespace hd {

// The ids the keyboard is looked for under. The maker's ids are not known
// here: these stand in for them (and the virtual keyboard answers to them)
// until "Keyboard.ini" in the settings folder names the real ones:
//   [Keyboard]
//   vid=0x1234      (hex with 0x, or decimal)
//   pid=4660
constexpr unsigned short kKeyboardVendorId = 0x264A;
constexpr unsigned short kKeyboardProductId = 0x2280;

// The keyboard's own code of LED `led` (0..112, the keyboard view's order);
// -1 outside that range.
int keyboard_led_code(int led);

}  // namespace hd
