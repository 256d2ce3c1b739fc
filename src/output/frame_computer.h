// Frame computation: turns a playhead position into one command per device
// row and routes it to the writer of the row's box. It owns the twenty
// writers (box indices 0..19, the keyboard row goes to 16) and the preview
// relay that carries the sent colors back to the device pictures.
//
// Routing: the command signals are still emitted, in frame order, for anyone
// who listens, but they are not connected to the writers. Broadcasting each
// command to twenty writers so that nineteen can drop it costs twenty queued
// calls per row and frame (1600 per frame at full load); instead each command
// goes straight into its own writer's inbox, and each writer with work is
// woken once per frame.
//
// Threads: with its own thread started, positions reach it through
// post_frame, and it and the writers wait on semaphores (thread_loop.h), not
// in Qt event loops: a frame costs one wake of the frame thread and one per
// writer with work, and no queued event; and they all keep to one CPU, so
// that these wakes are not interrupts to other CPUs.
#pragma once

#include <QThread>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "output/live_colors.h"
#include "output/preview_relay.h"
#include "output/box_writer.h"
#include "output/thread_loop.h"
#include "timeline/model.h"
#include "timeline/project.h"

namespace hd {

class FrameComputer : public QThread {
    Q_OBJECT
public:
    // Started: every writer gets a thread of its own, as in the editor.
    // None: the writers stay on the creating thread and run their queued
    // work when it processes events (deterministic tests, benchmarks).
    enum class WriterThreads { Started, None };
    // Computes the frames of `project`, which must outlive this object.
    explicit FrameComputer(Project &project, QObject *parent = nullptr, WriterThreads mode = WriterThreads::Started);

    Project &project() const { return project_; }
    ~FrameComputer() override;

    struct Route {
        int box = -1;
        int port = -1;
        int kind = -1;
    };
    // Guarded by the project guard: written under the exclusive lock by the
    // setters below, read under the shared lock by receive_frame.
    Route row_route[kMaxRows];
    BoxWriter *writers[kBoxes] = {};
    // Frame thread only.
    std::uint8_t was_lit[kMaxRows];
    std::uint8_t row_gate[kMaxRows];
    int gate_counter[kMaxRows];

    // Starts this object's own thread; the editor's way of setting it up.
    // Frames then arrive through post_frame. The object itself stays with
    // the thread that created it.
    void start_own_thread();
    // Any thread: computes the frame at x on the frame thread, in the order
    // posted; without that thread, at once on the caller's. When the frame
    // thread falls behind by kFrameQueue positions (ten seconds of play),
    // the oldest is dropped, as a writer drops its oldest commands.
    void post_frame(int x);
    static constexpr int kFrameQueue = BoxWriter::kInboxCapacity;

    // The GUI-side end of the preview path: connect its row_colors to the
    // device pictures. Lives on the thread that created this object.
    PreviewRelay *preview_relay() const { return relay_.get(); }
    // What a live effect wants shown on each row; kLiveRow commands posted
    // to the writers send it.
    LiveColors &live_colors() { return live_; }

    // --- GUI thread operations -------------------------------------------
    // Each takes the project guard exclusively itself: the caller must NOT
    // hold it.

    // Route of a row (box, port, controller kind), as the timeline copies it
    // from the row record when it rebuilds the row.
    void set_row_route(int row, int box, int port, int kind);
    // Stores one LED color of one block and records the row's (box, port);
    // fills the route of a row that has none yet.
    void set_led_color(int r, int g, int b, int led, int block, int box, int port, int row, int kind);
    // Block colors of (box, port): a+1 .. b take a .. b-1 (a is copied to a+1).
    void shift_blocks_up(int a, int b, int box, int port);
    // Block colors of (box, port): a .. b-1 take a+1 .. b (a is dropped).
    void shift_blocks_down(int a, int b, int box, int port);
    // Port identification light; `tag` only goes to the debug log.
    void test_port(int tag, int box, int port, int kind, int on);

    // One frame's scan under the shared guard: fills the command list and
    // returns its length. receive_frame = scan + dispatch.
    int scan(int x);
    struct Command {
        int kind;  // route kind: 0, 1, 2, 4 or 10
        int a[5];  // controller: box, port, block, mode, motion; kind 10: mode, block, 16
    };
    const Command *commands() const { return commands_; }
    // A shut row gate opens again after this many block visits, so that an
    // off-command is repeated.
    static constexpr int kGateReopenVisits = 50;
    // Room for the worst consistent frame: an on-command per row plus an
    // off-command each time a gate re-opens within a row's 999 blocks.
    static constexpr int kCommandCapacity = kMaxRows * (2 + kBlockSlots / kGateReopenVisits);
    int dropped_commands() const { return dropped_commands_; }

signals:
    void send_cmd(int box, int port, int block, int mode, int fade);
    void send_cmd36(int box, int port, int block, int mode, int fade);
    void send_cmdtemp(int box, int port, int block, int mode, int fade);
    void send_cmd180(int box, int port, int block, int mode, int fade);
    // Emitted on the preview relay's thread (the GUI thread) for every LED
    // the writers sent, while anything is connected to it; kept for
    // receivers that listen here rather than on preview_relay().
    void send_rgb(int r, int g, int b, int led, int row);
    void send_k20GT(int mode, int block, int box);
    // A controller box that was playing stopped taking reports (its writes
    // fail). Emitted once per loss, on the thread that created this object
    // (the GUI thread), like send_rgb; the other boxes keep playing.
    void send_box_lost(int box);

public slots:
    void receive_frame(int x);
    void change_color_mode();

private:
    void run() override;
    void run_frames();
    void add_command(int kind, int a0, int a1, int a2, int a3, int a4);
    void dispatch(int count);

    std::mutex frames_mutex_;
    int frames_[kFrameQueue];  // ring of positions
    int frames_head_ = 0;
    int frames_count_ = 0;
    ThreadLoop loop_;

    Project &project_;
    std::unique_ptr<PreviewRelay> relay_;
    LiveColors live_;
    // The CPU the frame thread and the started writers keep to; -1: any.
    int output_cpu_ = -1;
    Command commands_[kCommandCapacity];
    int command_count_ = 0;
    int dropped_commands_ = 0;
};

}  // namespace hd
