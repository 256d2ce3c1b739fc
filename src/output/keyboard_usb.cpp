/*
 * Keeps the single keyboard's state, its handle, failure count and flags, behind one mutex so that
 * transfers never overlap opening or closing. keyboard_start reads the ids from Keyboard.ini,
 * opens the device through usb_backend(), sends the start report and only then marks the keyboard
 * usable. Writer 16 fills keyboard_report with keyboard_put, sends it with keyboard_flush and
 * zeroes it with keyboard_clear. Each transfer's result goes to note_result. After
 * kKeyboardFailureLimit failures in a row it clears `usable` and raises a loss flag, which
 * keyboard_take_loss reports once.
 */
#include "output/keyboard_usb.h"
#include "app/logging.h"

#include <QDebug>
#include <QSettings>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "output/usb_port.h"
#include "storage/settings_files.h"

namespace hd {

namespace {

// The one keyboard. The mutex serialises transfers (writer 16, the set-up's
// start report) with opening and closing, so a handle is never closed under
// a transfer. `usable` lets the frame path skip an absent keyboard without
// taking the lock.
struct Keyboard {
    std::mutex mutex;
    UsbHandle *handle = nullptr;  // guarded by mutex
    int failures = 0;             // transfers failed in a row; guarded by mutex
    std::atomic<bool> usable{false};
    std::atomic<bool> loss_news{false};
};

Keyboard &keyboard()
{
    static Keyboard *k = new Keyboard;  // outlives writer 16's thread at exit
    return *k;
}

void pause_after_report() { std::this_thread::sleep_for(std::chrono::milliseconds(kKeyboardPauseMs)); }

// Accepts decimal or 0x-prefixed hex with surrounding spaces, e.g. " 0x1A2C " gives 6700. Empty,
// unparsable or over-range text (e.g. "70000") returns false and leaves `id` untouched, so the
// caller's built-in default stays.
bool parse_id(const QVariant &v, unsigned short &id)
{
    const QString s = v.toString().trimmed();
    if (s.isEmpty())
        return false;
    bool ok = false;
    const bool hex = s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    const uint value = hex ? s.mid(2).toUInt(&ok, 16) : s.toUInt(&ok, 10);
    if (!ok || value > 0xFFFF)
        return false;
    id = static_cast<unsigned short>(value);
    return true;
}

// Caller holds the mutex. Counts a transfer's outcome; gives the keyboard
// up after too many failures in a row.
void note_result(Keyboard &k, UsbStatus status)
{
    if (status == UsbStatus::Ok) {
        k.failures = 0;
        return;
    }
    // Post-increment compares the old count, so only the first failure of a run is logged, not
    // every one.
    if (k.failures++ == 0)
        qCDebug(lcOutput) << "keyboard transfer" << usb_status_name(status);
    // With a limit of 3, the third failure in a row gives up. The exchange makes only the call
    // that actually flips `usable` raise loss_news, so one give-up yields one notice.
    if (k.failures >= kKeyboardFailureLimit && k.usable.exchange(false)) {
        qCDebug(lcOutput) << "keyboard: given up after" << k.failures << "failed transfers";
        k.loss_news.store(true);
    }
}

// Caller holds the mutex.
void close_locked(Keyboard &k)
{
    // Cleared first so keyboard_flush's lock-free check stops seeing the keyboard before the
    // handle goes away.
    k.usable.store(false);
    close_usb_handle(k.handle);
    k.handle = nullptr;
    k.failures = 0;
}

}  // namespace

std::uint8_t keyboard_report[kKeyboardReportSize];

// An empty folder or an unusable file yields the defaults. Each key is parsed on its own, so a bad
// pid still lets a good vid through.
KeyboardIds keyboard_ids(const QString &settings_dir)
{
    KeyboardIds ids;
    if (settings_dir.isEmpty())
        return ids;
    const QString path = settings_dir + QLatin1Char('/') + QLatin1String(kKeyboardSettingsFile);
    if (!settings_file_usable(path))
        return ids;
    QSettings s(path, QSettings::IniFormat);
    parse_id(s.value(QStringLiteral("Keyboard/vid")), ids.vendor_id);
    parse_id(s.value(QStringLiteral("Keyboard/pid")), ids.product_id);
    return ids;
}

bool keyboard_connected(const QString &settings_dir)
{
    const KeyboardIds ids = keyboard_ids(settings_dir);
    return usb_backend().present(ids.vendor_id, ids.product_id);
}

bool keyboard_start(const QString &settings_dir)
{
    const KeyboardIds ids = keyboard_ids(settings_dir);
    UsbBackend &usb = usb_backend();
    Keyboard &k = keyboard();
    {
        std::lock_guard<std::mutex> lock(k.mutex);
        // Any earlier handle is dropped first, so every return below leaves either the new handle
        // or none.
        close_locked(k);
        UsbHandle *h = usb.open(ids.vendor_id, ids.product_id, kKeyboardEndpoint);
        if (!h) {
            qCDebug(lcOutput) << "keyboard not found" << Qt::hex << ids.vendor_id << ids.product_id;
            return false;
        }
        std::uint8_t start[kKeyboardReportSize];
        pack_keyboard_start(start);
        const UsbStatus status = usb.interrupt_out(h, kKeyboardEndpoint, start, kKeyboardReportSize,
                                                   kKeyboardTimeoutMs);
        if (status != UsbStatus::Ok) {
            qCDebug(lcOutput) << "keyboard start report" << usb_status_name(status);
            // The start report was refused, so this handle is closed here. k.handle is still null
            // from close_locked, and `usable` stays false.
            close_usb_handle(h);
            return false;
        }
        k.handle = h;
        // Clears a give-up notice from before this start so it is not reported afterwards.
        k.loss_news.store(false);
        k.usable.store(true);
    }
    // Paused after the lock is released, so keyboard_close is not held up by the 2 ms wait.
    pause_after_report();
    return true;
}

void keyboard_close()
{
    Keyboard &k = keyboard();
    std::lock_guard<std::mutex> lock(k.mutex);
    close_locked(k);
}

bool keyboard_present() { return keyboard().usable.load(); }

// Entries sit at offset 4*slot, e.g. slot 3 fills bytes 12..15. Byte 2 takes the last slot
// written, so filling slots in ascending order leaves the entry count there. A bad slot or an LED
// without a code leaves the report unchanged.
void keyboard_put(int slot, int led, int r, int g, int b)
{
    const int code = keyboard_led_code(led);
    if (slot < 1 || slot > kKeyboardSlots || code < 0)
        return;
    keyboard_report[2] = std::uint8_t(slot);
    std::uint8_t *entry = keyboard_report + 4 * slot;
    entry[0] = std::uint8_t(code);
    entry[1] = std::uint8_t(r);
    entry[2] = std::uint8_t(g);
    entry[3] = std::uint8_t(b);
}

bool keyboard_flush()
{
    Keyboard &k = keyboard();
    // A cheap check without the lock. It is repeated under the lock because keyboard_close may run
    // in between.
    if (!k.usable.load())
        return false;
    UsbStatus status;
    {
        std::lock_guard<std::mutex> lock(k.mutex);
        if (!k.handle || !k.usable.load())
            return false;
        // Through the backend that opened the handle, whichever is current.
        status = k.handle->owner->interrupt_out(k.handle, kKeyboardEndpoint, keyboard_report, kKeyboardReportSize,
                                                kKeyboardTimeoutMs);
        note_result(k, status);
    }
    // The pause follows every attempted transfer, failed ones too. Only the early returns above
    // skip it.
    pause_after_report();
    return status == UsbStatus::Ok;
}

void keyboard_clear() { std::memset(keyboard_report, 0, sizeof keyboard_report); }

void pack_keyboard_start(std::uint8_t *out)
{
    std::memset(out, 0, kKeyboardReportSize);
    out[0] = 0x41;
    out[1] = 0x03;
}

// The exchange resets the flag, so each give-up is reported to one caller once.
bool keyboard_take_loss() { return keyboard().loss_news.exchange(false); }

}  // namespace hd
