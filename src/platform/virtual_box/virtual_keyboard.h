// The virtual keyboard: the Kestra20 GT as the editor's virtual devices play
// it, behind the UsbBackend interface (src/output/usb_port.h). It is there
// whenever the virtual boxes are in use, unless their list says "nokeyboard";
// it is configured together with them (vbox::configure / vbox::reset, see
// virtual_box.h for the list, the keyboard faults and the capture file).
//
// What it does: it answers open() for the keyboard's built-in ids
// (kKeyboardVendorId, kKeyboardProductId) with OUT endpoint 0x04, and takes
// interrupt transfers to endpoint 0x04 of exactly 64 bytes, each recorded as
// "<ms> keyboard out <hex>". Anything else (another endpoint, another length)
// is refused and counted. It never answers: the keyboard has no input here.
//
// Faults (N counts the transfers taken, the start report included):
//   fail-write:keyboard   every transfer fails at once; with @N, every one
//                         after the first N
//   stall:keyboard        transfers are not taken: each one waits out the
//                         caller's time limit and times out (a limit of 0
//                         waits until the handle is closed or the simulator
//                         is configured again); with @N, after the first N
//   fail-once:keyboard@N  the transfer after the first N fails, once; the
//                         next one is taken. Several may be listed.
//   vanish:keyboard@N     the keyboard is unplugged after taking N transfers:
//                         later transfers fail as "no device" and it is no
//                         longer found or opened
// e.g. HALODRAFT_VIRTUAL_FAULTS="stall:keyboard@1": the start report gets
// through, every frame after it stalls.
//
// Thread-safe. Every open hands out a handle of its own; a closed handle
// stays known, and transfers through it fail and are counted.
#pragma once

namespace hd {
class UsbBackend;
}

namespace hd::vbox {

struct KeyboardStats {
    bool present = false;  // there and not vanished
    int opens = 0;         // successful opens
    int accepted = 0;      // reports taken
    int failed = 0;        // refused by a fault or because it vanished
    int timed_out = 0;     // stalled transfers
    int refused = 0;       // wrong endpoint or length
    int closes = 0;        // handles closed
    int closed_use = 0;    // transfers tried through a closed handle
};

UsbBackend &keyboard_backend();
KeyboardStats keyboard_stats();

// Configures the keyboard from the boxes' list ("nokeyboard" takes it away;
// null: it is there) and their fault list; forgets every count. configure()
// and reset() of the virtual boxes call it.
void configure_keyboard(const char *boxes, const char *faults);

}  // namespace hd::vbox
