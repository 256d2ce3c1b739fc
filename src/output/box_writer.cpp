#include "output/box_writer.h"
#include "app/logging.h"

#include <QDebug>
#include <QMetaMethod>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "output/hid_handle.h"
#include "output/live_colors.h"
#include "output/keyboard_usb.h"
#include "output/preview_relay.h"

namespace hd {

std::atomic<std::uint8_t> box_present[kControllerKinds][kBoxNumbers];
std::atomic<HidHandle *> box_handle[kControllerKinds][kBoxNumbers];

namespace {

bool valid_box(int n) { return n >= 0 && n < kBoxNumbers; }

// Transfers in progress per box, counted by BoxUse.
std::atomic<int> box_users[kBoxNumbers];
// Set by the first failed frame write since the box was opened.
std::atomic<bool> box_gone[kBoxNumbers];

// Handles open_box replaced, waiting until no transfer can still be using
// them; closed as soon as their box has no transfer in progress, which is
// normally between two of its writer's transfers. Only open_box adds to a
// list (and may allocate, on the set-up's thread); closing empties it
// without freeing, so a writer that closes never allocates or frees here.
std::mutex retired_mutex;
std::atomic<bool> retired_pending[kBoxNumbers];

std::vector<HidHandle *> &retired(int n)
{
    // Never destroyed: a writer thread may still end a transfer while
    // statics are torn down at exit.
    static auto *lists = new std::vector<HidHandle *>[kBoxNumbers];
    return lists[n];
}

// Takes the handle `old` that open_box replaced in box n's table; the last
// BoxUse of box n to end closes it.
void retire(int n, HidHandle *old)
{
    if (!old)
        return;
    std::lock_guard<std::mutex> lock(retired_mutex);
    retired(n).push_back(old);
    retired_pending[n].store(true);
}

// Every user takes its BoxUse before reading box_handle, so one that read a
// retired handle was counted before that handle left the table. Retiring
// happens under the lock, before this reads the count; a count of zero then
// means all such users have finished, and no later one can see these
// handles.
void close_retired(int n)
{
    std::lock_guard<std::mutex> lock(retired_mutex);
    if (box_users[n].load() != 0)
        return;  // a newer user closes them when it ends
    for (HidHandle *h : retired(n))
        close_hid_handle(h);
    retired(n).clear();
    retired_pending[n].store(false);
}

}  // namespace

BoxUse::BoxUse(int box) : box_(valid_box(box) ? box : -1)
{
    if (box_ >= 0)
        box_users[box_].fetch_add(1);
}

BoxUse::~BoxUse()
{
    // Nothing but the two atomics unless a rescan replaced a handle of this
    // box: then the last user to end closes it, once.
    if (box_ >= 0 && box_users[box_].fetch_sub(1) == 1 && retired_pending[box_].load())
        close_retired(box_);
}

void close_box(int n)
{
    if (!valid_box(n))
        return;
    box_present[4][n] = 0;
    retire(n, box_handle[4][n].exchange(nullptr));
    close_retired(n);
}

bool box_answering(int n)
{
    return valid_box(n) && box_handle[4][n].load() != nullptr && !box_gone[n].load();
}

BoxWriter::BoxWriter(Project &project, QObject *parent) : QThread(parent), project_(project)
{
    for (auto &b : port_row)
        for (int &r : b)
            r = -1;
    for (auto &bp : row_box_port)
        bp[0] = bp[1] = -1;
    std::memset(led_level, 0, sizeof led_level);
    std::memset(led_step, 0, sizeof led_step);
    std::memset(step_block, 0, sizeof step_block);
}

BoxWriter::~BoxWriter()
{
    stop_loop();
}

bool BoxWriter::open_box(int n)
{
    if (!valid_box(n))
        return false;
    HidBackend &hid = hid_backend();
    BoxUse use(n);  // the greeting below; ending, it closes the replaced handle if nobody else uses it
    HidHandle *h = hid.open(kBoxVendorId, kBoxProductBase + n);
    if (h)
        box_gone[n].store(false);
    retire(n, box_handle[4][n].exchange(h));
    if (!h)
        return false;
    std::uint8_t buf[kReport4Size];
    pack_greeting(buf);
    hid.write(h, buf, kReport4Size);
    // A box that stays silent within the wait still counts as present; only
    // a read error means it is gone.
    return hid.read_timeout(h, buf, kAnswerSize, kAnswerWaitMs) >= 0;
}

void BoxWriter::light_port(int box, int port, int on)
{
    if (!valid_box(box) || port < 0 || port >= kPorts)
        return;
    BoxUse use(box);
    HidHandle *h = box_handle[4][box];
    if (!h)
        return;
    std::uint8_t buf[kReport4Size];
    pack_light_port(buf, port, on == 1);
    HidBackend &hid = hid_backend();
    if (hid.write(h, buf, kReport4Size) >= 0)
        hid.read_timeout(h, buf, kAnswerSize, kAnswerWaitMs);
}

void BoxWriter::test_fill(int kind, int box, int port, bool on)
{
    if (kind < 0 || kind > 2 || !valid_box(box) || port < 0 || port >= kPorts)
        return;
    std::uint8_t buf[2][kReport65Size];
    pack_test_fill(buf[0], kind, 0, port, on);
    pack_test_fill(buf[1], kind, 1, port, on);
    BoxUse use(box);
    HidHandle *h = box_handle[kind][box];
    if (!box_present[kind][box] || !h)
        return;
    HidBackend &hid = hid_backend();
    if (hid.write(h, buf[0], kReport65Size) < 0 || hid.write(h, buf[1], kReport65Size) < 0)
        return;
    // Called on the GUI thread: wait for the answer no longer than a probe does.
    hid.read_timeout(h, buf[0], kAnswerSize, kAnswerWaitMs);
}

void BoxWriter::send_Command(int box, int port, int block, int mode, int fade)
{
    drive_port(0, box, port, block, mode, fade);
}

void BoxWriter::send_Command_36(int box, int port, int block, int mode, int fade)
{
    drive_port(1, box, port, block, mode, fade);
}

void BoxWriter::send_Command_temp(int box, int port, int block, int mode, int fade)
{
    drive_port(2, box, port, block, mode, fade);
}

void BoxWriter::send_Command_180(int box, int port, int block, int mode, int fade)
{
    drive_port(4, box, port, block, mode, fade);
}

void BoxWriter::send_Command_k20GT(int mode, int block, int box)
{
    if (box != box_index || box != kKeyboardBoxIndex)
        return;
    const bool show = mode == 1;

    // As for the boxes: copy the block's colors under the guard, and let go
    // of it before any signal or transfer.
    std::uint8_t target[3][kKeyboardKeys] = {};
    int row = -1;
    {
        ReadLock lock(project_.guard());
        row = port_row[box][0];
        if (row < 0)
            row = project_.model().port_row[box][0];
        if (show) {
            if (const BlockColors *c = project_.model().block_colors(box, 0, block))
                for (int ch = 0; ch < 3; ++ch)
                    c->copy_channel(ch, target[ch], kKeyboardKeys);
        }
    }

    int r[kKeyboardKeys], g[kKeyboardKeys], b[kKeyboardKeys];
    const bool per_led = per_led_listened();
    for (int i = 0; i < kKeyboardKeys; ++i) {
        r[i] = target[0][i];
        g[i] = target[1][i];
        b[i] = target[2][i];
        if (per_led)
            emit send_rgb(r[i], g[i], b[i], i, row);
    }
    // The picture goes first: the eight reports take at least 16 ms, longer
    // with a keyboard that stalls.
    if (preview && row >= 0)
        preview->publish(row, r, g, b, kKeyboardKeys);

    keyboard_clear();
    int slot = 1;
    for (int i = 0; i < kKeyboardKeys; ++i) {
        keyboard_put(slot, i, r[i], g[i], b[i]);
        if (slot == kKeyboardSlots) {
            keyboard_flush();
            keyboard_clear();
            slot = 1;
        } else {
            ++slot;
        }
    }
    keyboard_flush();
    keyboard_clear();
    if (keyboard_take_loss())
        emit box_lost(box);
}

void BoxWriter::drive_port(int kind, int box, int port, int block, int mode, int fade)
{
    if (box != box_index || box < 0 || box >= kBoxes || port < 0 || port >= kPorts)
        return;
    const int leds = leds_of_kind(kind);
    const bool show = mode == 1;
    const bool fading = show && fade != 0;

    // Copy what this report needs under the guard, then let go of it before
    // any signal or USB transfer.
    std::uint8_t target[3][kReport4Leds] = {};
    int row = -1, x1 = 0, x2 = 0, zoom = 1;
    {
        ReadLock lock(project_.guard());
        row = port_row[box][port];
        if (row < 0)
            row = project_.model().port_row[box][port];
        if (show) {
            if (const BlockColors *c = project_.model().block_colors(box, port, block))
                for (int ch = 0; ch < 3; ++ch)
                    c->copy_channel(ch, target[ch], leds);
            if (fading && row >= 0 && row < kMaxRows && block >= 0 && block < kTableSlots) {
                x1 = project_.tables().block_x1[row][block];
                x2 = project_.tables().block_x2[row][block];
            }
            zoom = project_.model().zoom;
        }
    }

    int *out[3] = {sent_.r, sent_.g, sent_.b};
    const int d = fading ? fade_divisor(x1, x2, zoom) : 1;
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < leds; ++i) {
            int &level = led_level[c][port][i];
            if (!show)
                level = 0;
            else if (!fading)
                level = target[c][i];
            else
                fade_step(level, led_step[c][port][i], step_block[c][port][i], target[c][i], block, d);
            out[c][i] = level;
        }
    }

    send_levels(kind, box, port, row, leds);
}

void BoxWriter::drive_live(int kind, int box, int port, int row)
{
    if (!live || box != box_index || box < 0 || box >= kBoxes || port < 0 || port >= kPorts)
        return;
    const int leds = leds_of_kind(kind);
    std::uint8_t target[3][kReport4Leds];
    live->copy(row, target, leds);
    // Straight to the colours, no fade; a timeline played afterwards fades
    // on from them.
    int *out[3] = {sent_.r, sent_.g, sent_.b};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < leds; ++i)
            out[c][i] = led_level[c][port][i] = target[c][i];
    send_levels(kind, box, port, row, leds);
}

void BoxWriter::send_levels(int kind, int box, int port, int row, int leds)
{
    if (per_led_listened()) {
        for (int i = 0; i < leds; ++i)
            emit send_rgb(sent_.r[i], sent_.g[i], sent_.b[i], i, row);
    }
    if (preview && row >= 0)
        preview->publish(row, sent_.r, sent_.g, sent_.b, leds);

    write_reports(kind, box, port);
}

void BoxWriter::write_reports(int kind, int box, int port)
{
    if (kind == 4) {
        std::uint8_t buf[kReport4Size];
        pack_kind4(buf, port, sent_);
        if (box >= kBoxNumbers || !box_present[4][box])
            return;
        BoxUse use(box);
        if (HidHandle *h = box_handle[4][box]) {
            HidBackend &hid = hid_backend();
            if (hid.write(h, buf, kReport4Size) < 0) {
                tell_lost(box);
                return;  // no answer to wait for
            }
            hid.read_timeout(h, buf, kAnswerSize, kAnswerWaitMs);  // answer unused
        }
        return;
    }
    std::uint8_t buf[2][kReport65Size];
    int reports = 1;
    if (kind == 0) {
        pack_kind0(buf[0], port, sent_);
    } else {
        pack_kind12(buf[0], kind, 0, port, sent_);
        pack_kind12(buf[1], kind, 1, port, sent_);
        reports = 2;
    }
    if (box >= kBoxNumbers || !box_present[kind][box])
        return;
    BoxUse use(box);
    if (HidHandle *h = box_handle[kind][box]) {
        HidBackend &hid = hid_backend();
        for (int k = 0; k < reports; ++k) {
            if (hid.write(h, buf[k], kReport65Size) < 0) {
                // Waiting without limit for an answer to a report the box
                // never took would stop this writer for good.
                tell_lost(box);
                return;
            }
        }
        hid.read_timeout(h, buf[0], kAnswerSize, -1);
    }
}

void BoxWriter::tell_lost(int box)
{
    // Only the first failure of a loss is told: the frames keep coming, and
    // a signal per frame would allocate a queued call each time.
    if (!box_gone[box].exchange(true))
        emit box_lost(box);
}

bool BoxWriter::per_led_listened() const
{
    // Up to 80 rows x 54 emissions a frame would otherwise be spent on
    // nobody: the editor's pictures take the preview relay.
    static const QMetaMethod per_led_signal = QMetaMethod::fromSignal(&BoxWriter::send_rgb);
    return isSignalConnected(per_led_signal);
}

bool BoxWriter::post(const WriterCommand &cmd)
{
    const bool kept = queue(cmd);
    wake();
    return kept;
}

bool BoxWriter::queue(const WriterCommand &cmd)
{
    bool dropped = false;
    {
        std::lock_guard<std::mutex> lock(inbox_mutex_);
        if (inbox_count_ == kInboxCapacity) {
            inbox_head_ = (inbox_head_ + 1) % kInboxCapacity;
            --inbox_count_;
            dropped = true;
            dropped_.fetch_add(1, std::memory_order_relaxed);
            if (!overflow_traced_) {
                overflow_traced_ = true;
                qCDebug(lcOutput) << "sendcmdthread behind, dropping old commands" << box_index;
            }
        }
        inbox_[(inbox_head_ + inbox_count_++) % kInboxCapacity] = cmd;
    }
    return !dropped;
}

void BoxWriter::wake()
{
    if (loop_.ring())
        return;
    // Without a thread of its own (tests, benchmarks) the writer runs its
    // inbox when the thread it lives in processes events.
    if (!wake_pending_.exchange(true))
        QMetaObject::invokeMethod(this, &BoxWriter::run_inbox, Qt::QueuedConnection);
}

void BoxWriter::start_loop(int cpu)
{
    loop_.start(this, [this] { run_inbox(); }, cpu);
}

void BoxWriter::stop_loop()
{
    loop_.stop();
}

void BoxWriter::run()
{
    loop_.run();
}

bool BoxWriter::wait_mark(int number, int timeout_ms)
{
    const auto reached = [&] { return mark_.load(std::memory_order_acquire) - number >= 0; };
    std::unique_lock<std::mutex> lock(mark_mutex_);
    if (timeout_ms < 0) {
        mark_changed_.wait(lock, reached);
        return true;
    }
    return mark_changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), reached);
}

void BoxWriter::drop_waiting()
{
    std::lock_guard<std::mutex> lock(inbox_mutex_);
    inbox_head_ = 0;
    inbox_count_ = 0;
    run_dropped_.store(true, std::memory_order_relaxed);
}

void BoxWriter::run_inbox()
{
    wake_pending_.store(false);
    int n = 0;
    {
        std::lock_guard<std::mutex> lock(inbox_mutex_);
        n = inbox_count_;
        for (int k = 0; k < n; ++k)
            batch_[k] = inbox_[(inbox_head_ + k) % kInboxCapacity];
        inbox_head_ = 0;
        inbox_count_ = 0;
        overflow_traced_ = false;
        // Queued after any drop: this batch is wanted.
        run_dropped_.store(false, std::memory_order_relaxed);
    }
    for (int k = 0; k < n; ++k) {
        if (run_dropped_.load(std::memory_order_relaxed)) {
            n = k;
            break;
        }
        const WriterCommand &c = batch_[k];
        switch (c.kind) {
        case 0: send_Command(c.a[0], c.a[1], c.a[2], c.a[3], c.a[4]); break;
        case 1: send_Command_36(c.a[0], c.a[1], c.a[2], c.a[3], c.a[4]); break;
        case 2: send_Command_temp(c.a[0], c.a[1], c.a[2], c.a[3], c.a[4]); break;
        case 4: send_Command_180(c.a[0], c.a[1], c.a[2], c.a[3], c.a[4]); break;
        case 10: send_Command_k20GT(c.a[0], c.a[1], c.a[2]); break;
        case kLiveRow: drive_live(c.a[0], c.a[1], c.a[2], c.a[3]); break;
        case kReopenBox:
            // In line with the frames: the greeting goes out before any
            // frame reaches the new handle.
            open_box(c.a[0]);
            break;
        case kMark: {
            // Stored under the lock the waiters test it under, so none
            // misses the change between its test and its wait.
            std::lock_guard<std::mutex> lock(mark_mutex_);
            mark_.store(c.a[0], std::memory_order_release);
            mark_changed_.notify_all();
            break;
        }
        default: break;
        }
    }
    if (n > 0)
        emit reports_written(n);
}

}  // namespace hd
