// Virtual controller boxes, living inside the editor: one of the two
// backends behind hid_backend() (src/output/hid_port.h). `halodraft
// --virtual[=0,3]` or the environment selects them at start, the set-up can
// switch to them when no box was found, and tests pick them with
// use_virtual_boxes(). backend() is their HidBackend.
//
// Configuration, read from the environment on first use and on reset(), or
// given to configure():
//
//   HALODRAFT_VIRTUAL_BOXES   box numbers present, e.g. "0,3". Unset: boxes
//                             0 and 1. Empty: no box at all. A box n answers
//                             open(0x264A, 0x2260 + n). The virtual keyboard
//                             (virtual_keyboard.h) comes with the boxes unless
//                             the list holds "nokeyboard", e.g. "0,nokeyboard".
//   HALODRAFT_VIRTUAL_FAULTS  comma-separated faults, each naming a box or the
//                             keyboard:
//                               fail-write:B   every write to box B fails (-1)
//                               silent:B       box B takes reports but never answers
//                               vanish:B@N     box B disappears after accepting N
//                                              output reports (the greeting counts):
//                                              later writes and reads fail and
//                                              open finds nothing
//                               return:B@MS    box B, once vanished, is found by
//                                              open again MS milliseconds later;
//                                              handles from before stay dead
//                               slow:B@MS      every output report to box B takes
//                                              MS milliseconds, as a slow USB
//                                              transfer would; other boxes go on
//                               fail-write:keyboard, stall:keyboard,
//                               fail-once:keyboard@N,
//                               vanish:keyboard@N   see virtual_keyboard.h
//                             e.g. "fail-write:3,vanish:1@20,stall:keyboard".
//                             Unknown entries are ignored.
//   HALODRAFT_CAPTURE         file to which one line per transfer is appended:
//                               <ms since start> <device> out|in <lowercase hex>
//                             e.g. "1520 box3 out 003252042400ff00...",
//                             "1562 keyboard out 4103000000...".
//   HALODRAFT_VIRTUAL_MEMORY  how many transfers transfers() keeps in memory
//                             (default kMemoryCapture; 0 keeps none), for
//                             long measurements that must not grow.
//
// What a box does: every accepted output report queues one 64-byte input
// report that the next read returns. The greeting (00 FE 33 ...) is answered
// with FE 33 <box> 01 05 (box number, firmware 1, five ports); any other
// report with its first two payload bytes, its port byte and a 00 status. At
// most 32 answers wait; older ones are dropped, as a full input queue would.
// A read without limit and with nothing to return waits until an answer
// arrives, the box vanishes, its handle is closed or the simulator is reset.
//
// Every open hands out a handle of its own. A closed handle stays known:
// transfers through it fail (-1) and are counted (BoxStats::closed_use), so
// tests see a write that raced a close.
//
// Thread-safe: any number of threads may write to any boxes at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hd {
class HidBackend;
}

namespace hd::vbox {

struct Transfer {
    long long ms = 0;     // since the simulator was (re)configured
    // The same instant on the steady clock, for measurements finer than a
    // millisecond (how long a sound takes to reach a box).
    std::chrono::steady_clock::time_point at{};
    std::string device;   // "box3", "keyboard"
    bool out = true;      // out: host to device
    std::vector<std::uint8_t> bytes;
};

struct BoxStats {
    bool present = false;  // listed and not vanished
    int opens = 0;         // successful opens
    int accepted = 0;      // output reports taken
    int failed = 0;        // writes refused (fault or vanished)
    int answered = 0;      // input reports handed out
    int closes = 0;        // handles closed
    int closed_use = 0;    // writes and reads tried through a closed handle
};

// The HidBackend of the virtual boxes.
HidBackend &backend();

// Forgets every answer, transfer and count, and reads the environment again
// (tests set it with qputenv first). Handles stay open and keep their box.
// The virtual keyboard is configured anew from the same values.
void reset();
// The same from explicit values; null means unset (boxes 0 and 1 and the
// keyboard, no faults, no capture file).
void configure(const char *boxes, const char *faults, const char *capture_path);

// The newest transfers since the last reset, in order: memory keeps a small
// ring of kMemoryCapture (about a second and a half of 80 rows on 16 boxes,
// well under a megabyte); the capture file keeps all.
constexpr std::size_t kMemoryCapture = 4096;
std::vector<Transfer> transfers();
// Output reports to one device, in order.
std::vector<std::vector<std::uint8_t>> reports_to(const std::string &device);
BoxStats stats(int box);

// The items of a comma list of the configuration, trimmed; empty ones dropped.
std::vector<std::string> config_items(const std::string &list);

// The faults of a HALODRAFT_VIRTUAL_FAULTS list: "what:device[@count]";
// count is -1 when absent or not a number 0 or more.
struct FaultItem {
    std::string what, device;
    int count = -1;
};
std::vector<FaultItem> fault_items(const std::string &list);

// The capture line of a transfer, without the newline.
std::string capture_line(const Transfer &t);

// Records a transfer of another simulated device (the keyboard) in the same
// capture.
void record(const char *device, bool out, const std::uint8_t *bytes, std::size_t length);

}  // namespace hd::vbox
