/*
 * Puts the keyboard's USB access behind UsbBackend, with RealUsbBackend on libusb-1.0 and
 * usb_backend choosing anew on each call between it and the virtual keyboard. The choice follows a
 * pin set by tests or, when unpinned, using_virtual_boxes(). To open a device, the backend takes
 * the first device with matching ids whose interface holds the interrupt endpoint, opens it and
 * gets the kernel driver off that interface. It then claims the interface and wraps it in a
 * RealUsbHandle stamped with this backend as owner. interrupt_out and close refuse handles stamped
 * by another backend.
 */
#include "output/usb_port.h"
#include "app/logging.h"

#include <libusb.h>

#include <QDebug>
#include <atomic>
#include <mutex>

#include "output/hid_port.h"
#include "platform/virtual_box/virtual_keyboard.h"

namespace hd {

namespace {

// The libusb state of one opened keyboard; only RealUsbBackend creates it in open and deletes it
// in close.
struct RealUsbHandle : UsbHandle {
    libusb_device_handle *device = nullptr;
    int interface_number = -1;
    // Set when this code detached the kernel driver itself (libusb without
    // auto-detach); close gives the interface back to it.
    bool reattach = false;
};

bool matches(libusb_device *dev, unsigned short vendor_id, unsigned short product_id)
{
    libusb_device_descriptor d{};
    // A device whose descriptor cannot be read counts as no match.
    return libusb_get_device_descriptor(dev, &d) == 0 && d.idVendor == vendor_id && d.idProduct == product_id;
}

// The interface whose current settings hold `endpoint` as an interrupt
// endpoint, or -1.
int interface_with_endpoint(libusb_device *dev, std::uint8_t endpoint)
{
    libusb_config_descriptor *config = nullptr;
    // Without an active configuration the device has no usable interface, and open moves on to the
    // next device.
    if (libusb_get_active_config_descriptor(dev, &config) != 0 || !config)
        return -1;
    int found = -1;
    // The found < 0 tests end the two outer loops at the first hit; the break alone only leaves
    // the endpoint loop. Every alternate setting of the active configuration is searched.
    for (int i = 0; i < config->bNumInterfaces && found < 0; ++i) {
        const libusb_interface &itf = config->interface[i];
        for (int a = 0; a < itf.num_altsetting && found < 0; ++a) {
            const libusb_interface_descriptor &alt = itf.altsetting[a];
            for (int e = 0; e < alt.bNumEndpoints; ++e) {
                const libusb_endpoint_descriptor &ep = alt.endpoint[e];
                // The address includes the direction bit, so an IN endpoint with the same number
                // does not match.
                if (ep.bEndpointAddress == endpoint &&
                    (ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) == LIBUSB_TRANSFER_TYPE_INTERRUPT) {
                    found = alt.bInterfaceNumber;
                    break;
                }
            }
        }
    }
    libusb_free_config_descriptor(config);
    return found;
}

// libusb-1.0 over usbfs. The context is made on first use and kept for the
// whole run; without one (no usbfs, no permission to it) there simply is no
// keyboard.
class RealUsbBackend final : public UsbBackend {
public:
    bool present(unsigned short vendor_id, unsigned short product_id) override
    {
        libusb_context *ctx = context();
        if (!ctx)
            return false;
        libusb_device **list = nullptr;
        // A negative count from libusb skips the loop, and the list is freed only when libusb
        // filled it.
        const ssize_t n = libusb_get_device_list(ctx, &list);
        bool found = false;
        for (ssize_t i = 0; i < n && !found; ++i)
            found = matches(list[i], vendor_id, product_id);
        if (list)
            libusb_free_device_list(list, 1);
        return found;
    }

    UsbHandle *open(unsigned short vendor_id, unsigned short product_id, std::uint8_t endpoint) override
    {
        libusb_context *ctx = context();
        if (!ctx)
            return nullptr;
        libusb_device **list = nullptr;
        const ssize_t n = libusb_get_device_list(ctx, &list);
        libusb_device_handle *device = nullptr;
        int itf = -1;
        // Stops at the first matching device that opens; a match without the endpoint, or one
        // libusb_open refuses, is logged and the search continues.
        for (ssize_t i = 0; i < n && !device; ++i) {
            if (!matches(list[i], vendor_id, product_id))
                continue;
            itf = interface_with_endpoint(list[i], endpoint);
            if (itf < 0) {
                qCDebug(lcOutput) << "keyboard: no interface with endpoint" << Qt::hex << int(endpoint);
                continue;
            }
            const int rc = libusb_open(list[i], &device);
            if (rc != 0) {
                qCDebug(lcOutput) << "keyboard: libusb_open" << libusb_error_name(rc);
                device = nullptr;
            }
        }
        if (list)
            libusb_free_device_list(list, 1);
        if (!device)
            return nullptr;

        bool reattach = false;
        // Auto-detach is tried first. Where it is unsupported, a driver still bound to the
        // interface is detached here, and reattach records that it must be given back. Other
        // errors are only logged, and the claim below decides.
        int rc = libusb_set_auto_detach_kernel_driver(device, 1);
        if (rc == LIBUSB_ERROR_NOT_SUPPORTED && libusb_kernel_driver_active(device, itf) == 1) {
            rc = libusb_detach_kernel_driver(device, itf);
            reattach = rc == 0;
        }
        if (rc != 0 && rc != LIBUSB_ERROR_NOT_SUPPORTED)
            qCDebug(lcOutput) << "keyboard: detaching the kernel driver" << libusb_error_name(rc);
        rc = libusb_claim_interface(device, itf);
        if (rc != 0) {
            qCDebug(lcOutput) << "keyboard: libusb_claim_interface" << itf << libusb_error_name(rc);
            // Undone in reverse order, so a failed claim leaves no handle open and the kernel
            // driver bound again.
            if (reattach)
                libusb_attach_kernel_driver(device, itf);
            libusb_close(device);
            return nullptr;
        }
        auto *h = new RealUsbHandle;
        h->owner = this;
        h->device = device;
        h->interface_number = itf;
        h->reattach = reattach;
        return h;
    }

    UsbStatus interrupt_out(UsbHandle *handle, std::uint8_t endpoint, const std::uint8_t *data, std::size_t length,
                            unsigned timeout_ms) override
    {
        RealUsbHandle *h = mine(handle);
        if (!h || !data)
            return UsbStatus::Failed;
        int transferred = 0;
        // libusb takes a non-const buffer for both directions; an OUT
        // transfer only reads it.
        const int rc = libusb_interrupt_transfer(h->device, endpoint, const_cast<std::uint8_t *>(data), int(length),
                                                 &transferred, timeout_ms);
        switch (rc) {
        // A transfer that completes short is Failed, since Ok means every byte of length was
        // taken.
        case 0: return std::size_t(transferred) == length ? UsbStatus::Ok : UsbStatus::Failed;
        case LIBUSB_ERROR_TIMEOUT: return UsbStatus::TimedOut;
        case LIBUSB_ERROR_NO_DEVICE: return UsbStatus::NoDevice;
        default: return UsbStatus::Failed;
        }
    }

    void close(UsbHandle *handle) override
    {
        RealUsbHandle *h = mine(handle);
        if (!h)
            return;
        // Released before reattaching, as the kernel driver can take the interface back only once
        // this handle lets go.
        libusb_release_interface(h->device, h->interface_number);
        if (h->reattach)
            libusb_attach_kernel_driver(h->device, h->interface_number);
        libusb_close(h->device);
        delete h;
    }

    bool is_virtual() const override { return false; }

private:
    // A foreign or null handle becomes null here, which every caller treats as a failure or a
    // no-op.
    RealUsbHandle *mine(UsbHandle *h) { return h && h->owner == this ? static_cast<RealUsbHandle *>(h) : nullptr; }

    libusb_context *context()
    {
        // The lock lets only the first caller run libusb_init even under concurrent calls; a
        // failed init is not retried, so every later call returns null at once.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!tried_) {
            tried_ = true;
            const int rc = libusb_init(&ctx_);
            if (rc != 0) {
                qCDebug(lcOutput) << "keyboard: libusb_init" << libusb_error_name(rc);
                ctx_ = nullptr;
            }
        }
        return ctx_;
    }

    std::mutex mutex_;
    libusb_context *ctx_ = nullptr;
    bool tried_ = false;
};

UsbBackend &real_usb_backend()
{
    // Never destroyed: writer 16 may still hold the handle while statics are
    // torn down at exit.
    static RealUsbBackend *backend = new RealUsbBackend;
    return *backend;
}

enum Pin { FollowBoxes, Virtual, Real };
// Atomic so a test can pin a backend on one thread while writers call usb_backend on others.
std::atomic<int> pinned{FollowBoxes};

}  // namespace

UsbBackend &usb_backend()
{
    switch (pinned.load(std::memory_order_acquire)) {
    case Virtual: return vbox::keyboard_backend();
    case Real: return real_usb_backend();
    // Unpinned, the answer can change between calls when the boxes switch, which is why each
    // handle carries its owner.
    default: return using_virtual_boxes() ? vbox::keyboard_backend() : real_usb_backend();
    }
}

void use_virtual_keyboard() { pinned.store(Virtual, std::memory_order_release); }
void use_real_keyboard() { pinned.store(Real, std::memory_order_release); }
void keyboard_follows_boxes() { pinned.store(FollowBoxes, std::memory_order_release); }

const char *usb_status_name(UsbStatus s)
{
    switch (s) {
    case UsbStatus::Ok: return "ok";
    case UsbStatus::TimedOut: return "timed out";
    case UsbStatus::NoDevice: return "no device";
    case UsbStatus::Failed: return "failed";
    }
    // Reached only for a value outside the four enumerators.
    return "?";
}

}  // namespace hd
