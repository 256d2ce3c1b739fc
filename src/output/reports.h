// Controller box HID reports and the fade rule, as plain functions: no Qt,
// no globals, no I/O. The device writer (BoxWriter) builds every report
// through these, and tests check them byte for byte.
#pragma once

#include <cstdint>

namespace hd {

constexpr unsigned short kBoxVendorId = 0x264A;
constexpr unsigned short kBoxProductBase = 0x2260;  // + box number 0..15
constexpr int kBoxNumbers = 16;
constexpr int kControllerKinds = 5;  // kinds 0..4; 3 has no report family

constexpr int kReport4Size = 193;    // report id 0 + 192 bytes
constexpr int kReport4Leds = 54;
constexpr int kReport65Size = 65;    // kinds 0, 1, 2
constexpr int kReport0Leds = 12;
constexpr int kHalfReportLeds = 19;  // kinds 1 and 2 send 2 x 19 LEDs
constexpr int kReport12Leds = 2 * kHalfReportLeds;
constexpr int kAnswerSize = 65;      // the input report read after each write
constexpr int kAnswerWaitMs = 1;

// Per-LED levels of one port as they go out (0..255 each). 54 covers every
// report family.
struct PortLevels {
    int r[kReport4Leds];
    int g[kReport4Leds];
    int b[kReport4Leds];
};

// LEDs one command of a controller kind drives; 0 for kinds without reports.
int leds_of_kind(int kind);

// Kind 4: 00 32 52 port+1 24, LED i at 5+3i as green, red, blue; bytes
// 167..192 stay 0. `out` must hold kReport4Size bytes.
void pack_kind4(std::uint8_t *out, int port, const PortLevels &lv);

// Kind 0: 00 32 52 port+1 18, LEDs 0..11 at 5+3i. kReport65Size bytes.
void pack_kind0(std::uint8_t *out, int port, const PortLevels &lv);

// Kinds 1 and 2, report `part` 0 or 1: 00 32 52 port+1 (24 | 0C) 03
// (01 | 02) 00, LEDs part*19 .. part*19+18 at 8+3i. kReport65Size bytes.
void pack_kind12(std::uint8_t *out, int kind, int part, int port, const PortLevels &lv);

// Port identification on a kind-4 box: every LED red (on) or all 0.
void pack_light_port(std::uint8_t *out, int port, bool on);

// Identification fill (on) or clear of kinds 0, 1, 2, report `part` 0 or 1.
// Headers after 00 32 52 port+1: 18 03 01 00 then 18 03 02 00 for kinds 0
// and 1, 18 03 01 00 then 0A 03 02 00 for kind 2; 19 LEDs red at 8+3i.
void pack_test_fill(std::uint8_t *out, int kind, int part, int port, bool on);

// Greeting sent when a box is opened: 00 FE 33, the rest 0. kReport4Size bytes.
void pack_greeting(std::uint8_t *out);

// Fade divisor of a block with edges x1, x2 at zoom z: (x2/z - x1/z) / 4,
// each division truncating, and 1 when that is 0 (or less).
// Inline: the effect library simulates the fade with it, without the output.
inline int fade_divisor(int x1, int x2, int zoom)
{
    if (zoom < 1)
        zoom = 1;
    const int d = (x2 / zoom - x1 / zoom) / 4;
    return d < 1 ? 1 : d;  // only inverted edges could go below 0
}

// One fade step of one LED component toward `target` while `block` is shown.
// `recorded` holds the block of this call and of the call before; the step
// is computed only when the block changes, then the level moves by it each
// call and stops at the target (and within 0..255). Inline: it runs for every
// LED component of every fading report.
inline void fade_step(int &level, int &step, int (&recorded)[2], int target, int block, int d)
{
    if (d == 0)
        d = 1;
    if (level <= target) {
        recorded[1] = recorded[0];
        recorded[0] = block;
        if (recorded[0] != recorded[1])
            step = (target - level) / d;
        level += step;
        if (level > 255)
            level = 255;
        else if (level > target)
            level = target;
    }
    // Tested after the rise on purpose: a rise never ends above its target,
    // so at most one of the two runs per call.
    if (target < level) {
        recorded[1] = recorded[0];
        recorded[0] = block;
        if (recorded[0] != recorded[1])
            step = (level - target) / d;
        level -= step;
        if (level < 0)
            level = 0;
        else if (level < target)
            level = target;
    }
}

}  // namespace hd
