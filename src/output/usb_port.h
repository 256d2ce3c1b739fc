// The boundary between the editor and the keyboard, the one device that is
// not a HID report device: raw interrupt transfers through libusb-1.0, or
// the virtual keyboard that lives beside the virtual boxes
// (src/platform/virtual_box/virtual_keyboard.h). The keyboard code
// (keyboard_usb.h) reaches the device only through usb_backend().
//
// Which one stands behind it: unless a test pins one, the keyboard follows
// the boxes. With the virtual boxes in use (--virtual, the environment, or
// the set-up's switch when no box was found) the keyboard is virtual too;
// otherwise it is libusb.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hd {

class UsbBackend;

// A keyboard opened by a backend; only that backend knows what is inside.
struct UsbHandle {
    // The backend that opened it. A backend refuses handles of another one,
    // so a handle that outlives a backend switch fails instead of being
    // misread, and closing reaches the backend that can free it.
    UsbBackend *owner = nullptr;
};

enum class UsbStatus {
    Ok,        // every byte taken
    TimedOut,  // not taken within the time limit
    NoDevice,  // unplugged, or the handle is closed
    Failed,    // anything else (pipe error, refused, bad arguments)
};

class UsbBackend {
public:
    virtual ~UsbBackend() = default;
    // Whether a device with these ids is on the bus; opens nothing.
    virtual bool present(unsigned short vendor_id, unsigned short product_id) = 0;
    // Opens the device, detaches a kernel driver bound to the interface that
    // holds OUT endpoint `endpoint` and claims that interface. Null when any
    // step fails; nothing stays open then.
    virtual UsbHandle *open(unsigned short vendor_id, unsigned short product_id, std::uint8_t endpoint) = 0;
    // Synchronous interrupt OUT transfer. timeout_ms 0 waits without limit.
    virtual UsbStatus interrupt_out(UsbHandle *h, std::uint8_t endpoint, const std::uint8_t *data,
                                    std::size_t length, unsigned timeout_ms) = 0;
    // Releases the interface (the kernel driver comes back) and closes.
    virtual void close(UsbHandle *h) = 0;
    virtual bool is_virtual() const = 0;
};

// The backend in use now (see above).
UsbBackend &usb_backend();

// Pins the keyboard backend regardless of the boxes (tests, benchmarks), or
// lets it follow the boxes again.
void use_virtual_keyboard();
void use_real_keyboard();
void keyboard_follows_boxes();

// Closes `h` through the backend that opened it; null is ignored.
inline void close_usb_handle(UsbHandle *h)
{
    if (h && h->owner)
        h->owner->close(h);
}

const char *usb_status_name(UsbStatus s);

}  // namespace hd
