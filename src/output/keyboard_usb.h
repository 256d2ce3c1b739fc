// The Kestra20 GT keyboard: finding and opening it, its start-up report, and
// the LED reports that device writer 16 streams to it each frame. Transfers
// go through usb_backend() (usb_port.h): libusb, or the virtual keyboard.
//
// On the wire every report is 64 bytes, sent by interrupt transfer to OUT
// endpoint 0x04 and followed by a 2 ms pause:
//   start:  41 03 00 ... 00
//   LEDs:   00 00 n 00, then entries s = 1..n at 4s: LED code, red, green, blue
// A frame is 113 keys in 8 reports: seven of 15 entries and one of 8.
//
// Transfers are limited to kKeyboardTimeoutMs. After kKeyboardFailureLimit
// failed transfers in a row the keyboard is given up: nothing more is sent to
// it until the next keyboard_start(). Only writer 16's thread is affected;
// the box writers never wait for the keyboard.
#pragma once

#include <QString>
#include <cstdint>

#include "app/globals.h"
#include "devices/catalogue.h"
#include "devices/keyboard_codes.h"

namespace hd {

constexpr const char *kKeyboardSettingsFile = "Keyboard.ini";

constexpr std::uint8_t kKeyboardEndpoint = 0x04;  // interrupt OUT
constexpr int kKeyboardReportSize = 64;
constexpr int kKeyboardSlots = 15;      // entries per report, slots 1..15
constexpr int kKeyboardBoxIndex = 16;   // model box and writer of the keyboard (port 0)
constexpr int kKeyboardPauseMs = 2;     // after every report
// A few frame periods: long enough for a busy keyboard, short enough that a
// hung one costs writer 16 little before it is given up.
constexpr unsigned kKeyboardTimeoutMs = 100;
constexpr int kKeyboardFailureLimit = 3;

struct KeyboardIds {
    unsigned short vendor_id = kKeyboardVendorId;
    unsigned short product_id = kKeyboardProductId;
    bool operator==(const KeyboardIds &o) const { return vendor_id == o.vendor_id && product_id == o.product_id; }
};
// The ids from `settings_dir`/Keyboard.ini; a missing file, key or unreadable
// value keeps the built-in id.
KeyboardIds keyboard_ids(const QString &settings_dir);


// --- For the set-up (GUI thread) -------------------------------------------
// `settings_dir` is where Keyboard.ini is looked for: the settings folder of
// the editor or the player.

// Whether a keyboard with the ids is on the bus (of the current backend).
// Opens nothing.
bool keyboard_connected(const QString &settings_dir);
// Opens the keyboard (closing any handle held before), detaches the kernel
// driver from its interface, claims it, sends the start report and pauses
// 2 ms. True when the keyboard took the start report: from then on the frame
// output reaches it. False leaves no handle open, and the frames send nothing.
// Also the way back after the keyboard was given up.
bool keyboard_start(const QString &settings_dir);
// Gives the interface back and closes the handle; the frames send nothing.
// Waits for a transfer in progress (at most kKeyboardTimeoutMs).
void keyboard_close();
// Started and not given up.
bool keyboard_present();

// --- The report stream (writer 16's thread only) ----------------------------

// The LED report being assembled; all zero between reports.
extern std::uint8_t keyboard_report[kKeyboardReportSize];
// Entry `slot` (1..15) := LED code of `led`, r, g, b; byte 2 := slot.
void keyboard_put(int slot, int led, int r, int g, int b);
// Sends keyboard_report and pauses 2 ms. Does nothing (and does not pause)
// while the keyboard is not present. True when the keyboard took it.
bool keyboard_flush();
void keyboard_clear();

// The start report: 41 03, then zeros. `out` holds kKeyboardReportSize bytes.
void pack_keyboard_start(std::uint8_t *out);

// True once after each time the keyboard is given up (for a notice).
bool keyboard_take_loss();

}  // namespace hd
