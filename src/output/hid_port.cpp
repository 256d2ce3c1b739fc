#include "output/hid_port.h"
#include "app/logging.h"

#include <hidapi/hidapi.h>
#include <unistd.h>

#include <QDebug>
#include <atomic>

#include "output/hid_handle.h"
#include "output/reports.h"
#include "platform/virtual_box/virtual_box.h"

namespace hd {

namespace {

struct RealHandle : HidHandle {
    hid_device *device = nullptr;
};

// hidapi's hidraw backend. Every call goes straight through; the only work
// of its own is telling its handles from anyone else's.
class RealBackend final : public HidBackend {
public:
    // hidapi wants its set-up done once before handles may be used from
    // several threads.
    RealBackend() { hid_init(); }

    HidHandle *open(unsigned short vendor_id, unsigned short product_id) override
    {
        hid_device *device = hid_open(vendor_id, product_id, nullptr);
        if (!device)
            return nullptr;
        auto *h = new RealHandle;
        h->owner = this;
        h->device = device;
        return h;
    }

    int write(HidHandle *h, const std::uint8_t *data, std::size_t length) override
    {
        RealHandle *r = mine(h);
        return r ? hid_write(r->device, data, length) : -1;
    }

    int read_timeout(HidHandle *h, std::uint8_t *data, std::size_t length, int milliseconds) override
    {
        RealHandle *r = mine(h);
        return r ? hid_read_timeout(r->device, data, length, milliseconds < 0 ? -1 : milliseconds) : -1;
    }

    void close(HidHandle *h) override
    {
        if (RealHandle *r = mine(h)) {
            hid_close(r->device);
            delete r;
        }
    }

    bool is_virtual() const override { return false; }

private:
    RealHandle *mine(HidHandle *h) { return h && h->owner == this ? static_cast<RealHandle *>(h) : nullptr; }
};

HidBackend &real_backend()
{
    // Never destroyed: writer threads may still hold handles while statics
    // are torn down at exit.
    static RealBackend *backend = new RealBackend;
    return *backend;
}

std::atomic<HidBackend *> current_backend{nullptr};

bool is_box_product(unsigned short product_id)
{
    return product_id >= kBoxProductBase && product_id < kBoxProductBase + kBoxNumbers;
}

std::vector<HidDeviceEntry> enumerate_real_boxes()
{
    std::vector<HidDeviceEntry> found;
    hid_device_info *all = hid_enumerate(kBoxVendorId, 0);
    for (const hid_device_info *d = all; d; d = d->next)
        if (is_box_product(d->product_id))
            found.push_back(HidDeviceEntry{d->product_id, QString::fromLocal8Bit(d->path)});
    if (!all) {
        if (const wchar_t *why = hid_error(nullptr))
            qCDebug(lcOutput) << "hid_enumerate:" << QString::fromWCharArray(why);
    }
    hid_free_enumeration(all);
    return found;
}

// The virtual boxes as the set-up would see them on a bus: every box that is
// listed and has not vanished, always openable.
std::vector<HidDeviceEntry> enumerate_virtual_boxes()
{
    std::vector<HidDeviceEntry> found;
    for (int n = 0; n < kBoxNumbers; ++n)
        if (vbox::stats(n).present)
            found.push_back(HidDeviceEntry{static_cast<unsigned short>(kBoxProductBase + n),
                                           QStringLiteral("virtual:box%1").arg(n)});
    return found;
}

bool may_open_node(const QString &path)
{
    // Root passes this whatever the mode; the tests use the seam for that.
    return ::access(path.toLocal8Bit().constData(), R_OK | W_OK) == 0;
}

// Null when the variable is unset, so that the simulator keeps its defaults.
struct EnvValue {
    QByteArray value;
    bool set = false;
    const char *get() const { return set ? value.constData() : nullptr; }
};

EnvValue env(const char *name)
{
    EnvValue v;
    v.set = qEnvironmentVariableIsSet(name);
    if (v.set)
        v.value = qgetenv(name);
    return v;
}

// Configures the virtual boxes from a list, or from the environment when the
// list is empty, and makes them the backend.
void switch_to_configured_virtual(const QString &boxes)
{
    const EnvValue env_boxes = env("HALODRAFT_VIRTUAL_BOXES");
    const EnvValue faults = env("HALODRAFT_VIRTUAL_FAULTS");
    const EnvValue capture = env("HALODRAFT_CAPTURE");
    const QByteArray list = !boxes.isEmpty() ? boxes.toLocal8Bit() : env_boxes.set ? env_boxes.value : QByteArray("0,1");
    vbox::configure(list.constData(), faults.get(), capture.get());
    current_backend.store(&vbox::backend(), std::memory_order_release);
}

}  // namespace

HidBackend &hid_backend()
{
    if (HidBackend *b = current_backend.load(std::memory_order_acquire))
        return *b;
    return real_backend();
}

void init_hid_backend(const QString *virtual_boxes)
{
    if (virtual_boxes)
        switch_to_configured_virtual(*virtual_boxes);
    else if (qEnvironmentVariableIsSet("HALODRAFT_VIRTUAL_BOXES"))
        switch_to_configured_virtual(QString());
    else
        current_backend.store(&real_backend(), std::memory_order_release);
}

void use_virtual_boxes(const QString &boxes)
{
    if (!boxes.isEmpty()) {
        switch_to_configured_virtual(boxes);
        return;
    }
    // Whatever configured the virtual boxes before (a test, an earlier
    // switch) stands; untouched, they read the environment on first use.
    current_backend.store(&vbox::backend(), std::memory_order_release);
}

bool using_virtual_boxes() { return hid_backend().is_virtual(); }

AccessReport diagnose_box_access(const std::function<std::vector<HidDeviceEntry>()> &enumerate,
                                 const std::function<bool(const QString &path)> &may_open)
{
    // The virtual boxes stand in for the bus only when no seam does.
    const bool virtual_bus = !enumerate && using_virtual_boxes();
    const std::vector<HidDeviceEntry> entries =
        enumerate ? enumerate() : virtual_bus ? enumerate_virtual_boxes() : enumerate_real_boxes();
    AccessReport report;  // NotConnected until a box shows up
    for (const HidDeviceEntry &e : entries) {
        if (!is_box_product(e.product_id))
            continue;
        const bool ok = may_open ? may_open(e.path) : virtual_bus || may_open_node(e.path);
        if (ok)
            return AccessReport{BoxAccess::Available, QString()};
        // Name the first node refused: with several, fixing one is enough.
        if (report.access == BoxAccess::NotConnected)
            report = AccessReport{BoxAccess::NoPermission, e.path};
    }
    return report;
}

}  // namespace hd
