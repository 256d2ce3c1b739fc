// The device writer: builds the HID reports of one controller box index and
// writes them through hid_backend(); writer 16 also drives the keyboard
// through usb_backend(). Twenty of them (box indices 0..19) live in threads
// of their own, owned by FrameComputer; the controller set-up owns a few more
// and calls open_box / light_port directly.
#pragma once

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "output/hid_port.h"
#include "output/reports.h"
#include "output/thread_loop.h"
#include "timeline/model.h"
#include "timeline/project.h"

namespace hd {

class LiveColors;
class PreviewRelay;

// Box tables shared with the controller set-up. The set-up writes them on the
// GUI thread while writers read them, hence atomics. box_present[kind][n] is
// 1 when box n of that controller kind was found; box_handle holds the
// handle the backend opened for that box (null when the open failed).
extern std::atomic<std::uint8_t> box_present[kControllerKinds][kBoxNumbers];
extern std::atomic<HidHandle *> box_handle[kControllerKinds][kBoxNumbers];

// Lets go of box n (0..15): it is no longer present and its kind-4 handle
// leaves the table, closed at once or, when a transfer on it is in progress,
// by the BoxUse that ends last. open_box(n) takes it again.
void close_box(int n);

// Box n (0..15) has an open handle and no write to it has failed since it
// was opened.
bool box_answering(int n);

// Marks a transfer on box n's handles in progress. Whoever reads box_handle
// to write or read holds one from before the read until the transfer ends,
// so that a handle open_box replaced is closed only when no transfer can
// still be using it: by the last BoxUse of its box to end. Two atomic
// operations, nothing allocated, unless a replaced handle is waiting: then
// the one that ends last closes it.
class BoxUse {
public:
    explicit BoxUse(int box);
    ~BoxUse();
    BoxUse(const BoxUse &) = delete;
    BoxUse &operator=(const BoxUse &) = delete;

private:
    int box_;
};

// One command of a frame for a writer: a controller slot call (kind 0, 1, 2,
// 4 with box, port, block, mode, fade) or a keyboard call (kind 10 with mode,
// block, box); or, between frames, kReopenBox with the box in a[0]; or
// kMark with a number in a[0], which mark() returns once the writer has run
// everything queued before it; or kLiveRow: the row's live colours (kind,
// box, port, row in a[0..3]) as they are in `live`, shown at once.
constexpr int kReopenBox = 20;
constexpr int kMark = 21;
constexpr int kLiveRow = 22;
struct WriterCommand {
    int kind = -1;
    int a[5] = {};
};

class BoxWriter : public QThread {
    Q_OBJECT
public:
    // Reads the colors and edges of `project`, which must outlive it.
    explicit BoxWriter(Project &project, QObject *parent = nullptr);
    ~BoxWriter() override;

    // The box this writer serves; -1 until the creator sets it.
    int box_index = -1;
    // Row of the device on each (box, port) and (box, port) of each row; -1
    // when unknown. Guarded by the project guard like the model's row records.
    int port_row[kBoxes][kPorts];
    int row_box_port[kMaxRows][2];
    // Fade state, touched only by the controller slots (the writer's thread):
    // [component r,g,b][port][LED].
    int led_level[3][kPorts][kReport4Leds];
    int led_step[3][kPorts][kMaxLeds];
    int step_block[3][kPorts][kMaxLeds][2];  // block of this call, of the call before

    // Where the sent levels go for the device pictures; null = nowhere. Set
    // before the writer's thread starts.
    PreviewRelay *preview = nullptr;
    // Where kLiveRow commands take their colours; null = they are ignored.
    // Set before the writer's thread starts.
    const LiveColors *live = nullptr;

    // Opens box n (0..15), stores the handle in the kind-4 box table and
    // greets it. False when it cannot be opened or the greeting read fails.
    // The handle it replaces stays open while any transfer on box n is in
    // progress (BoxUse) and is closed as the last of them ends; with none,
    // before open_box returns. Opening also re-arms box_lost for box n.
    bool open_box(int n);
    // Lights every LED of a kind-4 port red (on == 1) or clears it. Leaves
    // the fade state alone and emits nothing.
    void light_port(int box, int port, int on);
    // Identification fill (on) or clear of a port of kind 0, 1 or 2.
    void test_fill(int kind, int box, int port, bool on);

    // Starts the writer's own thread: from then on each wake() is one
    // semaphore post and the thread runs the inbox. Without it, wake()
    // queues run_inbox to the thread this object lives in. `cpu`: the CPU
    // the thread keeps to, -1 for any (thread_loop.h).
    void start_loop(int cpu = -1);
    // Ends that thread after the command being written (commands still
    // waiting stay in the inbox) and waits for it.
    void stop_loop();

    // Frame commands routed to this writer: any thread may post; the writer
    // runs them in order on its own thread, woken once per batch. When the writer falls behind (a hanging box, frames faster than
    // USB) the oldest waiting command is dropped, so the newest state always
    // gets through; post then returns false.
    bool post(const WriterCommand &cmd);
    // post() in two steps, for a frame's worth of commands: queue() adds one
    // without waking the writer, wake() then starts one run for all queued.
    // A writer woken at the first of a frame's commands would run while the
    // rest still arrive and wake again for them.
    bool queue(const WriterCommand &cmd);
    void wake();
    void run_inbox();
    // Forgets every command still waiting and ends the run in progress after
    // the command being written: whoever stops or hands over the boxes
    // waits for one transfer, not for a slow box's whole backlog.
    void drop_waiting();
    // The number of the last kMark command run (0 before any).
    int mark() const { return mark_.load(std::memory_order_acquire); }
    // Waits until mark() reaches `number` (numbers compared as a sequence
    // that may wrap), at most `timeout_ms` (-1: no limit). Only for a writer
    // whose commands run on another thread than the caller's.
    bool wait_mark(int number, int timeout_ms);
    static constexpr int kInboxCapacity = 256;
    int dropped_commands() const { return dropped_.load(std::memory_order_relaxed); }

signals:
    void send_rgb(int r, int g, int b, int led, int row);
    // A frame's write to box n failed although the box was present: emitted
    // once per box until the box is opened again, from the writer's thread.
    // Box 16 is the keyboard: writer 16 tells it once when it gives the
    // keyboard up, until keyboard_start() opens it again.
    void box_lost(int box);
    // The writer ran a batch of `commands` frame commands from its inbox:
    // their reports are written (or were refused) and their answers read.
    // Emitted from the writer's thread; this box's share of a frame is done.
    void reports_written(int commands);

public slots:
    // (box, port, block, mode, fade) of controller kinds 0, 1, 2 and 4. A
    // writer whose box_index differs from box ignores the call.
    void send_Command(int box, int port, int block, int mode, int fade);
    void send_Command_36(int box, int port, int block, int mode, int fade);
    void send_Command_temp(int box, int port, int block, int mode, int fade);
    void send_Command_180(int box, int port, int block, int mode, int fade);
    // Keyboard output (mode, block, box): the 113 keys of block `block` of
    // (16, port 0), or all dark with mode 0, in eight reports to the keyboard
    // (keyboard_usb.h), and to the preview like a box row. Only writer 16
    // acts, and only on calls for box 16: the keyboard's report buffer is
    // that one thread's.
    void send_Command_k20GT(int mode, int block, int box);

protected:
    void run() override;

private:
    void drive_port(int kind, int box, int port, int block, int mode, int fade);
    void drive_live(int kind, int box, int port, int row);
    // The levels in sent_ to the pictures and the box.
    void send_levels(int kind, int box, int port, int row, int leds);
    void write_reports(int kind, int box, int port);
    void tell_lost(int box);
    bool per_led_listened() const;

    Project &project_;
    PortLevels sent_{};  // scratch of the slot being run (writer thread only)

    std::mutex inbox_mutex_;
    WriterCommand inbox_[kInboxCapacity];  // ring
    int inbox_head_ = 0;
    int inbox_count_ = 0;
    bool overflow_traced_ = false;
    std::atomic<int> dropped_{0};
    WriterCommand batch_[kInboxCapacity];  // run outside the inbox lock
    std::atomic<bool> wake_pending_{false};
    std::atomic<bool> run_dropped_{false};  // the batch being run was dropped
    std::atomic<int> mark_{0};
    std::mutex mark_mutex_;
    std::condition_variable mark_changed_;
    ThreadLoop loop_;
};

}  // namespace hd
