/*
 * Packs the controller boxes' output reports into buffers the caller supplies. Every packer first
 * zeroes its whole buffer and then writes the common five-byte header through put_header. Each LED
 * then takes three bytes through put_led, which clamps every level to 0..255. Kinds 1 and 2 spread
 * their 38 LEDs over two 65-byte reports chosen by part, with three more header bytes, so their
 * LEDs start at byte 8 instead of 5.
 */
#include "output/reports.h"

#include <cstring>

namespace hd {

namespace {

// Clamps rather than wraps: a level of 300 goes out as 255 and -4 as 0, where a plain cast would
// give 44 and 252.
std::uint8_t byte_of(int v) { return std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

void put_header(std::uint8_t *out, int port, std::uint8_t length_code)
{
    out[0] = 0x00;
    out[1] = 0x32;
    out[2] = 0x52;
    // Ports are counted from 0 here and from 1 in the report: port 0 writes 1.
    out[3] = std::uint8_t(port + 1);
    out[4] = length_code;
}

// Green first: that is the order the boxes' LEDs expect.
void put_led(std::uint8_t *at, int r, int g, int b)
{
    at[0] = byte_of(g);
    at[1] = byte_of(r);
    at[2] = byte_of(b);
}

}  // namespace

// Kind 3 and any unknown kind get 0, so a caller looping over the LEDs does nothing for them.
int leds_of_kind(int kind)
{
    switch (kind) {
    case 0: return kReport0Leds;
    case 1:
    case 2: return kReport12Leds;
    case 4: return kReport4Leds;
    default: return 0;
    }
}

void pack_kind4(std::uint8_t *out, int port, const PortLevels &lv)
{
    // The zeroing covers the tail the loop never reaches: 54 LEDs end at byte 5 + 3*54 - 1 = 166,
    // so 167..192 stay 0.
    std::memset(out, 0, kReport4Size);
    put_header(out, port, 0x24);
    for (int i = 0; i < kReport4Leds; ++i)
        put_led(out + 5 + 3 * i, lv.r[i], lv.g[i], lv.b[i]);
}

void pack_kind0(std::uint8_t *out, int port, const PortLevels &lv)
{
    std::memset(out, 0, kReport65Size);
    put_header(out, port, 0x18);
    for (int i = 0; i < kReport0Leds; ++i)
        put_led(out + 5 + 3 * i, lv.r[i], lv.g[i], lv.b[i]);
}

void pack_kind12(std::uint8_t *out, int kind, int part, int port, const PortLevels &lv)
{
    std::memset(out, 0, kReport65Size);
    put_header(out, port, kind == 2 ? 0x0C : 0x24);
    out[5] = 0x03;
    out[6] = std::uint8_t(part + 1);
    out[7] = 0x00;
    // Part 0 sends levels 0..18 and part 1 sends 19..37, both within the 54 entries of PortLevels;
    // part must be 0 or 1.
    const int first = part * kHalfReportLeds;
    for (int i = 0; i < kHalfReportLeds; ++i)
        put_led(out + 8 + 3 * i, lv.r[first + i], lv.g[first + i], lv.b[first + i]);
}

void pack_light_port(std::uint8_t *out, int port, bool on)
{
    std::memset(out, 0, kReport4Size);
    put_header(out, port, 0x24);
    if (on)
        for (int i = 0; i < kReport4Leds; ++i)
            put_led(out + 5 + 3 * i, 255, 0, 0);
}

void pack_test_fill(std::uint8_t *out, int kind, int part, int port, bool on)
{
    std::memset(out, 0, kReport65Size);
    // Only the second report of kind 2 takes 0x0A; every other case, kind 0 included, uses 0x18.
    const std::uint8_t code = (kind == 2 && part == 1) ? 0x0A : 0x18;
    put_header(out, port, code);
    out[5] = 0x03;
    out[6] = std::uint8_t(part + 1);
    out[7] = 0x00;
    if (on)
        for (int i = 0; i < kHalfReportLeds; ++i)
            put_led(out + 8 + 3 * i, 255, 0, 0);
}

// Unlike the other packers it writes no port header, only bytes 1 and 2.
void pack_greeting(std::uint8_t *out)
{
    std::memset(out, 0, kReport4Size);
    out[1] = 0xFE;
    out[2] = 0x33;
}

}  // namespace hd
