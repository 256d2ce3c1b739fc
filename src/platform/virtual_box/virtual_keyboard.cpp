/*
 * Simulates the keyboard behind the UsbBackend interface. One process-wide Keyboard holds the
 * configuration, the fault triggers, the counters and every handle handed out, all guarded by its
 * mutex. Each entry point takes that mutex and, apart from close, calls ready(), which configures
 * from the environment on first use. configure_keyboard configures again at any time: it forgets
 * the counts, bumps the generation and wakes stalled transfers. interrupt_out checks the handle,
 * then presence, then the report's shape, then the faults in a fixed order, and only then records
 * the report and counts it as accepted.
 */
#include "platform/virtual_box/virtual_keyboard.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "output/keyboard_usb.h"
#include "output/usb_port.h"
#include "platform/virtual_box/virtual_box.h"

namespace hd::vbox {

namespace {

// A handle is marked closed, never freed, so a later transfer through it can still be recognised
// and counted.
struct Handle : UsbHandle {
    bool closed = false;
};

struct Keyboard {
    std::mutex mutex;
    std::condition_variable changed;  // closed, vanished or reconfigured: stalled transfers end
    unsigned generation = 0;
    bool configured = false;
    bool listed = true;
    bool vanished = false;
    // Counts of transfers taken before the fault starts; -1 = never.
    int fail_after = -1;
    int stall_after = -1;
    int vanish_after = -1;
    std::set<int> fail_once;  // counts of transfers taken at which one transfer fails
    KeyboardStats stats;
    // A deque keeps element addresses stable across emplace_back, and handles are never erased, so
    // every pointer in ours stays valid.
    std::deque<Handle> handles;                  // stable addresses
    std::unordered_set<const UsbHandle *> ours;  // to refuse anyone else's pointers
};

Keyboard &kb()
{
    static Keyboard *k = new Keyboard;  // outlives writer 16's thread
    return *k;
}

bool alive(const Keyboard &k) { return k.listed && !k.vanished; }

// Caller holds the mutex.
void configure_locked(Keyboard &k, const char *boxes, const char *faults)
{
    k.configured = true;
    // A stall in progress remembers the generation it started in, and a changed generation ends
    // its wait.
    ++k.generation;
    k.listed = true;
    k.vanished = false;
    k.fail_after = k.stall_after = k.vanish_after = -1;
    k.fail_once.clear();
    k.stats = KeyboardStats{};
    for (const std::string &item : config_items(boxes ? boxes : ""))
        if (item == "nokeyboard")
            k.listed = false;
    for (const FaultItem &f : fault_items(faults ? faults : "")) {
        if (f.device != "keyboard")
            continue;  // a box's fault
        if (f.what == "fail-write")
            k.fail_after = f.count >= 0 ? f.count : 0;
        else if (f.what == "stall")
            k.stall_after = f.count >= 0 ? f.count : 0;
        else if (f.what == "vanish" && f.count >= 0)
            k.vanish_after = f.count;
        else if (f.what == "fail-once" && f.count >= 0)
            k.fail_once.insert(f.count);
    }
    k.stats.present = alive(k);
    k.changed.notify_all();
}

// First use: the environment decides, as for the boxes.
Keyboard &ready()
{
    Keyboard &k = kb();
    if (!k.configured)
        configure_locked(k, std::getenv("HALODRAFT_VIRTUAL_BOXES"), std::getenv("HALODRAFT_VIRTUAL_FAULTS"));
    return k;
}

bool our_ids(unsigned short vendor_id, unsigned short product_id)
{
    return vendor_id == kKeyboardVendorId && product_id == kKeyboardProductId;
}

class VirtualKeyboard final : public UsbBackend {
public:
    bool present(unsigned short vendor_id, unsigned short product_id) override
    {
        Keyboard &k = kb();
        std::lock_guard<std::mutex> lock(k.mutex);
        // ready() does not lock, so it runs under the lock taken above. This matches
        // configure_locked's precondition.
        ready();
        return our_ids(vendor_id, product_id) && alive(k);
    }

    UsbHandle *open(unsigned short vendor_id, unsigned short product_id, std::uint8_t endpoint) override
    {
        Keyboard &k = kb();
        std::lock_guard<std::mutex> lock(k.mutex);
        ready();
        if (!our_ids(vendor_id, product_id) || !alive(k) || endpoint != kKeyboardEndpoint)
            return nullptr;
        ++k.stats.opens;
        Handle &h = k.handles.emplace_back();
        h.owner = this;
        k.ours.insert(&h);
        return &h;
    }

    UsbStatus interrupt_out(UsbHandle *handle, std::uint8_t endpoint, const std::uint8_t *data, std::size_t length,
                            unsigned timeout_ms) override
    {
        Keyboard &k = kb();
        std::unique_lock<std::mutex> lock(k.mutex);
        ready();
        // Pointers not handed out by open are refused as Failed before the cast, and no counter
        // changes.
        Handle *h = handle && k.ours.count(handle) ? static_cast<Handle *>(handle) : nullptr;
        if (!h)
            return UsbStatus::Failed;
        if (h->closed) {
            ++k.stats.closed_use;
            return UsbStatus::NoDevice;
        }
        if (!alive(k)) {
            ++k.stats.failed;
            return UsbStatus::NoDevice;
        }
        if (!data || endpoint != kKeyboardEndpoint || length != std::size_t(kKeyboardReportSize)) {
            ++k.stats.refused;
            return UsbStatus::Failed;
        }
        // The fault triggers all compare against accepted, which a failing transfer does not
        // raise. For example, with fail-once@2, two reports are taken, the third fails and its
        // entry is erased, and the next attempt still sees accepted == 2 but is taken.
        if (k.fail_once.erase(k.stats.accepted) > 0) {
            ++k.stats.failed;
            return UsbStatus::Failed;
        }
        if (k.fail_after >= 0 && k.stats.accepted >= k.fail_after) {
            ++k.stats.failed;
            return UsbStatus::Failed;
        }
        if (k.stall_after >= 0 && k.stats.accepted >= k.stall_after) {
            const unsigned generation = k.generation;
            // The wait ends early on close, on reconfiguration or on the keyboard vanishing. A
            // reconfiguration with the handle open and the keyboard present still reports
            // TimedOut.
            const auto over = [&] { return h->closed || k.generation != generation || !alive(k); };
            if (timeout_ms == 0)
                k.changed.wait(lock, over);
            else
                k.changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), over);
            if (h->closed || !alive(k))
                return UsbStatus::NoDevice;
            ++k.stats.timed_out;
            return UsbStatus::TimedOut;
        }
        // Recorded under this lock so the capture keeps the order of the
        // counts. The simulator's lock is only ever taken inside this one,
        // never the other way round (configure() lets go of its own first).
        record("keyboard", true, data, length);
        ++k.stats.accepted;
        // The transfer that reaches the count still returns Ok. For example, with vanish@3 the
        // third report is taken, and every later one returns NoDevice.
        if (k.vanish_after >= 0 && k.stats.accepted >= k.vanish_after) {
            k.vanished = true;
            k.stats.present = false;
            k.changed.notify_all();
        }
        return UsbStatus::Ok;
    }

    void close(UsbHandle *handle) override
    {
        Keyboard &k = kb();
        std::lock_guard<std::mutex> lock(k.mutex);
        Handle *h = handle && k.ours.count(handle) ? static_cast<Handle *>(handle) : nullptr;
        // A second close of the same handle is ignored and not counted again.
        if (!h || h->closed)
            return;
        h->closed = true;
        ++k.stats.closes;
        k.changed.notify_all();  // a stalled transfer on it ends
    }

    bool is_virtual() const override { return true; }
};

}  // namespace

UsbBackend &keyboard_backend()
{
    // Never deleted, like the Keyboard state, so the backend stays valid until the process ends.
    static VirtualKeyboard *b = new VirtualKeyboard;  // outlives writer 16's thread, like the simulator
    return *b;
}

KeyboardStats keyboard_stats()
{
    Keyboard &k = kb();
    std::lock_guard<std::mutex> lock(k.mutex);
    // Stats are returned as a copy taken under the lock. Asking first also configures from the
    // environment.
    ready();
    return k.stats;
}

void configure_keyboard(const char *boxes, const char *faults)
{
    Keyboard &k = kb();
    std::lock_guard<std::mutex> lock(k.mutex);
    configure_locked(k, boxes, faults);
}

}  // namespace hd::vbox
