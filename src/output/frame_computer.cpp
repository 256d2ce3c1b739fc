#include "output/frame_computer.h"
#include "app/logging.h"

#include <QDebug>
#include <QMetaMethod>
#include <algorithm>
#include <cstring>
#include <sched.h>

#include "devices/catalogue.h"

namespace hd {

namespace {
bool has_report_family(int kind) { return kind == 0 || kind == 1 || kind == 2 || kind == 4; }
}  // namespace

FrameComputer::FrameComputer(Project &project, QObject *parent, WriterThreads mode)
    : QThread(parent),
      project_(project),
      relay_(std::make_unique<PreviewRelay>()),
      // Any CPU will do, as long as the frame thread and the writers share it.
      output_cpu_(mode == WriterThreads::Started ? sched_getcpu() : -1)
{
    // The relay drains on its own (GUI) thread; the per-LED signal is
    // re-emitted there too, not queued to the frame thread, and only while
    // someone listens to it: 4320 direct calls per frame would otherwise be
    // spent on nobody.
    connect(
        relay_.get(), &PreviewRelay::row_colors, relay_.get(),
        [this](int row, const std::uint8_t *r, const std::uint8_t *g, const std::uint8_t *b, int count) {
            static const QMetaMethod per_led_signal = QMetaMethod::fromSignal(&FrameComputer::send_rgb);
            if (!isSignalConnected(per_led_signal))
                return;
            for (int i = 0; i < count; ++i)
                emit send_rgb(r[i], g[i], b[i], i, row);
        },
        Qt::DirectConnection);
    for (int i = 0; i < kBoxes; ++i) {
        writers[i] = new BoxWriter(project_);
        writers[i]->box_index = i;
        writers[i]->preview = relay_.get();
        writers[i]->live = &live_;
        // Queued to the relay's thread, so the news of a lost box reaches
        // the GUI thread however the writers are threaded.
        connect(writers[i], &BoxWriter::box_lost, relay_.get(), [this](int box) { emit send_box_lost(box); },
                Qt::QueuedConnection);
        if (mode == WriterThreads::Started)
            writers[i]->start_loop(output_cpu_);
    }
    std::memset(was_lit, 0, sizeof was_lit);
    std::memset(row_gate, 1, sizeof row_gate);
    std::memset(gate_counter, 0, sizeof gate_counter);
}

FrameComputer::~FrameComputer()
{
    // The frame thread first: it posts to the writers.
    loop_.stop();
    for (BoxWriter *w : writers) {
        w->stop_loop();
        delete w;
    }
}

void FrameComputer::start_own_thread()
{
    loop_.start(this, [this] { run_frames(); }, output_cpu_);
}

void FrameComputer::run()
{
    loop_.run();
}

void FrameComputer::post_frame(int x)
{
    {
        std::lock_guard<std::mutex> lock(frames_mutex_);
        if (frames_count_ == kFrameQueue) {
            frames_head_ = (frames_head_ + 1) % kFrameQueue;
            --frames_count_;
        }
        frames_[(frames_head_ + frames_count_++) % kFrameQueue] = x;
    }
    if (loop_.ring())
        return;
    run_frames();
}

void FrameComputer::run_frames()
{
    for (;;) {
        int x = 0;
        {
            std::lock_guard<std::mutex> lock(frames_mutex_);
            if (frames_count_ == 0)
                return;
            x = frames_[frames_head_];
            frames_head_ = (frames_head_ + 1) % kFrameQueue;
            --frames_count_;
        }
        receive_frame(x);
    }
}

void FrameComputer::set_row_route(int row, int box, int port, int kind)
{
    if (row < 0 || row >= kMaxRows)
        return;
    WriteLock lock(project_.guard());
    row_route[row] = Route{box, port, kind};
    // The writer learns the row too, so that a loaded project shows on the
    // device pictures before any color is edited.
    if (box >= 0 && box < kBoxes && port >= 0 && port < kPorts) {
        writers[box]->port_row[box][port] = row;
        writers[box]->row_box_port[row][0] = box;
        writers[box]->row_box_port[row][1] = port;
    }
}

void FrameComputer::set_led_color(int r, int g, int b, int led, int block, int box, int port, int row, int kind)
{
    if (box < 0 || box >= kBoxes || port < 0 || port >= kPorts || row < 0 || row >= kMaxRows)
        return;
    WriteLock lock(project_.guard());
    ProjectModel &m = project_.model();
    m.set_led(box, port, block, led, r, g, b);
    BoxWriter *w = writers[box];
    w->port_row[box][port] = row;
    w->row_box_port[row][0] = box;
    w->row_box_port[row][1] = port;
    m.rows[row].box = box;
    m.rows[row].port = port;
    if (row_route[row].port == -1) {
        row_route[row] = Route{box, port, kind};
        m.rows[row].kind = kind;
        m.port_row[box][port] = row;
    }
}

void FrameComputer::shift_blocks_up(int a, int b, int box, int port)
{
    WriteLock lock(project_.guard());
    project_.model().shift_up(box, port, a, b);
}

void FrameComputer::shift_blocks_down(int a, int b, int box, int port)
{
    WriteLock lock(project_.guard());
    project_.model().shift_down(box, port, a, b);
}

void FrameComputer::test_port(int tag, int box, int port, int kind, int on)
{
    qCDebug(lcOutput) << "test_port" << tag << box << port << kind << on;
    if (box < 0 || box >= kBoxNumbers)
        return;
    BoxWriter *w = writers[box];
    if (on) {
        if (kind == 4)
            w->light_port(box, port, 1);
        else if (kind >= 0 && kind <= 2)
            w->test_fill(kind, box, port, true);
    } else if (kind >= 0 && kind <= 2) {
        w->test_fill(kind, box, port, false);
    }
}

void FrameComputer::add_command(int kind, int a0, int a1, int a2, int a3, int a4)
{
    if (command_count_ == kCommandCapacity) {
        ++dropped_commands_;
        return;
    }
    Command &c = commands_[command_count_++];
    c.kind = kind;
    c.a[0] = a0;
    c.a[1] = a1;
    c.a[2] = a2;
    c.a[3] = a3;
    c.a[4] = a4;
}

// Each row's gate is what the boxes are last told: while it is shut a row
// sends nothing but counts block visits, and after kGateReopenVisits visits
// it opens so that an off-command is repeated. The scan below gives exactly
// the commands and gate states of visiting every block 1 .. last in order,
// without the visits that change nothing but the count: a row costs a binary
// search and its commands, not its blocks.
int FrameComputer::scan(int x)
{
    command_count_ = 0;
    ReadLock lock(project_.guard());
    const BlockTables &t = project_.tables();
    const int rows = std::clamp(t.device_row_count, 0, kMaxRows);
    for (int r = 0; r < rows; ++r) {
        if (t.block_count[r] <= 1)
            continue;
        const int last = std::min(t.block_count[r] - 1, kBlockSlots - 1);
        const int *x1 = t.block_x1[r];
        const int *x2 = t.block_x2[r];
        const Route &route = row_route[r];
        bool gate = row_gate[r] != 0;
        int counter = gate_counter[r];
        const auto off = [&](int block, int visited) {
            if (has_report_family(route.kind))
                add_command(route.kind, route.box, route.port, block, 0, 0);
            else if (route.kind == kKeyboardKind)
                add_command(kKeyboardKind, 0, visited, kKeyboardBox, 0, 0);
        };
        // n visits that only count.
        const auto count = [&](int n) {
            if (gate || n <= 0)
                return;
            if (counter + n >= kGateReopenVisits) {
                gate = true;
                counter = 0;
            } else {
                counter += n;
            }
        };
        // Visits of blocks from .. to, each sending `off(block(b), b)` when
        // the gate is open at it (and shutting it).
        const auto sending = [&](int from, int to, auto block) {
            int b = from;
            while (b <= to) {
                if (!gate) {
                    const int opens = b + std::max(1, kGateReopenVisits - counter) - 1;
                    if (opens > to) {
                        counter += to - b + 1;
                        return;
                    }
                    b = opens;
                    gate = true;
                    counter = 0;
                }
                off(block(b), b);
                gate = false;
                ++b;
            }
        };
        if (x < x1[1]) {
            // Before the first block every visit tells its own block off.
            sending(1, last, [](int b) { return b; });
        } else if (x > x2[last]) {
            // Past the end the boxes are told the last block, the keyboard
            // the block being visited; the last block itself also when the
            // row never lit but a pending block follows it.
            if (was_lit[r])
                sending(1, last - 1, [last](int) { return last; });
            else
                count(last - 1);
            count(1);
            if (gate && (was_lit[r] || x < x1[last + 1])) {
                off(last, last);
                gate = false;
            }
        } else {
            // The block starting at or before x: blocks are ordered, so
            // nothing before it and nothing after it does more than count.
            const int at = int(std::upper_bound(x1 + 1, x1 + last + 1, x) - x1) - 1;
            count(at);
            if (x < x2[at]) {
                was_lit[r] = 1;
                gate = true;
                if (has_report_family(route.kind))
                    add_command(route.kind, route.box, route.port, at, 1, t.block_motion[r][at]);
                else if (route.kind == kKeyboardKind)
                    add_command(kKeyboardKind, 1, at, kKeyboardBox, 0, 0);
            } else if (gate && x < x1[at + 1]) {
                off(at, at);  // in the gap after it
                gate = false;
            }
            count(last - at);
        }
        row_gate[r] = gate ? 1 : 0;
        gate_counter[r] = counter;
    }
    return command_count_;
}

void FrameComputer::dispatch(int count)
{
    // Each writer is woken once, after the whole frame is queued.
    bool touched[kBoxes] = {};
    for (int k = 0; k < count; ++k) {
        const Command &c = commands_[k];
        const int *a = c.a;
        WriterCommand wc;
        wc.kind = c.kind;
        std::copy_n(a, 5, wc.a);
        int box = a[0];
        switch (c.kind) {
        case 0: emit send_cmd(a[0], a[1], a[2], a[3], a[4]); break;
        case 1: emit send_cmd36(a[0], a[1], a[2], a[3], a[4]); break;
        case 2: emit send_cmdtemp(a[0], a[1], a[2], a[3], a[4]); break;
        case 4: emit send_cmd180(a[0], a[1], a[2], a[3], a[4]); break;
        case kKeyboardKind:
            emit send_k20GT(a[0], a[1], a[2]);
            box = a[2];
            break;
        default: continue;
        }
        if (box >= 0 && box < kBoxes) {
            writers[box]->queue(wc);
            touched[box] = true;
        }
    }
    for (int box = 0; box < kBoxes; ++box) {
        if (touched[box])
            writers[box]->wake();
    }
}

void FrameComputer::receive_frame(int x)
{
    // Scan under the shared guard, emit and post only after it is released.
    dispatch(scan(x));
}

void FrameComputer::change_color_mode() {}

}  // namespace hd
