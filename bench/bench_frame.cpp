// One frame at full load: 16 boxes x 5 ports = 80 rows of 54 LEDs, four
// blocks per row (one of them fading). Measures the frame scan, the reports
// of all 80 rows, the preview path to the GUI side, and the whole frame run
// on one thread so that its CPU cost adds up in one figure. The naive paths
// (a queued call per LED, every command broadcast to twenty writers) are
// measured too, for comparison.
//
// The "Threads" cases run a frame as the editor does: the position is
// queued to the frame thread, which routes the commands to the writers'
// threads, which write each row's report to its virtual box and read the
// answer. They time the frame from the position being handed over until the
// writers said (reports_written) that all 80 rows' reports were written:
// wall time, the threads' hand-offs included. The "Largest" cases scan rows
// full of blocks: 999 per row in all 80 rows.
//
// The "Keyboard" cases add the keyboard row on writer 16, playing to the
// virtual keyboard: eight 64-byte reports per frame, each followed by the
// keyboard's 2 ms pause, so such a frame takes at least 16 ms of wall time
// while costing little CPU; cpu_us_per_frame is the figure to read.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSemaphore>
#include <atomic>
#include <ctime>
#include <memory>

#include "largest_project.h"
#include "output/frame_computer.h"
#include "output/hid_handle.h"
#include "output/hid_port.h"
#include "output/keyboard_usb.h"
#include "platform/virtual_box/virtual_box.h"
#include "platform/virtual_box/virtual_keyboard.h"

using namespace hd;

namespace {

constexpr int kRows = kMaxRows;

// Counts what reaches the GUI side, like a device view would take it.
class Sink : public QObject {
    Q_OBJECT
public:
    long long leds = 0;
public slots:
    void receive_rgb(int r, int g, int b, int led, int row)
    {
        leds += 1 + ((r + g + b + led + row) & 0);
    }
    void receive_cmd(int, int, int, int, int) { ++leds; }
    // What the editor's device pictures take: a row's colors at once.
    void receive_row(int row, const std::uint8_t *r, const std::uint8_t *g, const std::uint8_t *b, int count)
    {
        leds += count + ((row + r[0] + g[0] + b[0]) & 0);
    }
};

class NaiveSender : public QObject {
    Q_OBJECT
signals:
    void send_rgb(int r, int g, int b, int led, int row);
    void send_cmd180(int box, int port, int block, int mode, int fade);
};

// Stands in for the timeline, whose playback timer queues positions.
class FrameSource : public QObject {
    Q_OBJECT
signals:
    void send_frame(int x);
};

constexpr const char *kSixteenBoxes = "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15";

void fill_project()
{
    WriteLock lock(bench::bench_project().guard());
    bench::bench_project().tables().reset();
    bench::bench_project().tables().device_row_count = kRows;
    bench::bench_project().model().clear_colors();
    bench::bench_project().model().reset_rows();
    bench::bench_project().model().zoom = 1;
    for (int r = 0; r < kRows; ++r) {
        const int box = r / 5, port = r % 5;
        for (int b = 1; b <= 4; ++b) {
            bench::bench_project().tables().block_x1[r][b] = 5 + 40 * (b - 1);
            bench::bench_project().tables().block_x2[r][b] = 5 + 40 * b;
            bench::bench_project().tables().block_motion[r][b] = b == 2;
            for (int i = 0; i < 54; ++i)
                bench::bench_project().model().set_led(box, port, b, i, (r * 3 + i) & 255, (b * 50 + i) & 255, (255 - i) & 255);
        }
        bench::bench_project().tables().block_count[r] = 5;
        bench::bench_project().model().port_row[box][port] = r;
    }
}

enum class Project { FourBlocks, Largest };

// Block 2 of the keyboard (box 16, port 0): every key colored.
void paint_keyboard()
{
    WriteLock lock(bench::bench_project().guard());
    for (int i = 0; i < kKeyboardKeys; ++i)
        bench::bench_project().model().set_led(kKeyboardBoxIndex, 0, 2, i, i, 255 - i, (7 * i) & 255);
}

// The largest project's tables are filled once per process (largest_project.h)
// and the four-block project resets them, so the cases that need the largest
// one are registered, and therefore run, first.
bool largest_project_in_tables()
{
    ReadLock lock(bench::bench_project().guard());
    for (int r = 0; r < kRows; ++r)
        if (bench::bench_project().tables().block_count[r] != kMaxBlocksPerRow + 1)
            return false;
    return bench::bench_project().tables().device_row_count == kRows;
}

struct Fixture {
    std::unique_ptr<FrameComputer> cc;
    Sink sink;
    bool ready = true;

    explicit Fixture(const char *boxes, FrameComputer::WriterThreads threads = FrameComputer::WriterThreads::None,
                     Project project = Project::FourBlocks)
    {
        vbox::configure(boxes, nullptr, nullptr);
        use_virtual_boxes();
        if (project == Project::Largest) {
            hd::bench::fill_largest_project();
            ready = largest_project_in_tables();
        } else {
            fill_project();
        }
        cc = std::make_unique<FrameComputer>(bench::bench_project(), nullptr, threads);
        for (int r = 0; r < kRows; ++r)
            cc->set_row_route(r, r / 5, r % 5, 4);
        // With the writers on their threads the GUI side is left out: it runs
        // on another thread than the frame's road. The rows are taken as the
        // editor takes them (row_colors; nothing listens per LED).
        if (threads == FrameComputer::WriterThreads::None)
            QObject::connect(cc->preview_relay(), &PreviewRelay::row_colors, &sink, &Sink::receive_row);
        for (int b = 0; b < kBoxNumbers; ++b) {
            BoxWriter probe(bench::bench_project());
            box_present[4][b] = probe.open_box(b) ? 1 : 0;
        }
    }
    // Starts the virtual keyboard and colors its block 2.
    bool add_keyboard()
    {
        paint_keyboard();
        return keyboard_start(QString());
    }
    ~Fixture()
    {
        keyboard_close();
        for (int b = 0; b < kBoxNumbers; ++b) {
            box_present[4][b] = 0;
            close_hid_handle(box_handle[4][b].exchange(nullptr));
        }
    }
};

// x = 55: inside the fading block 2 of every row (block 26 of the largest
// project): one command per row.
constexpr int kX = 55;

double process_cpu_seconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The keyboard's command of a frame, as the frame computation routes a
// keyboard row showing block 2.
WriterCommand keyboard_command()
{
    WriterCommand c;
    c.kind = 10;
    c.a[0] = 1;   // mode
    c.a[1] = 2;   // block
    c.a[2] = kKeyboardBoxIndex;
    return c;
}

// How the keyboard row reaches writer 16 in a case.
enum class KeyboardRow {
    None,
    // Beside all 80 box rows: the tables hold 80 rows, so its command is
    // posted to writer 16 as the frame computation would post it.
    Posted,
    // As row 79, in place of box 15's port 4: scanned, routed and shown on
    // the preview like any row.
    Scanned,
};

// Frames as the editor plays them, one at a time: handed to the frame
// thread, timed until the writers have written all rows' reports.
void run_threaded_frames(benchmark::State &state, Fixture &f, KeyboardRow keyboard = KeyboardRow::None)
{
    if (!f.ready) {
        state.SkipWithError("the tables do not hold the largest project; run these cases first");
        return;
    }
    if (keyboard != KeyboardRow::None && !f.add_keyboard()) {
        state.SkipWithError("the virtual keyboard did not start");
        return;
    }
    if (keyboard == KeyboardRow::Scanned)
        f.cc->set_row_route(kRows - 1, kKeyboardBoxIndex, 0, 10);
    const int per_frame = kRows + (keyboard == KeyboardRow::Posted ? 1 : 0);
    FrameSource source;
    QObject::connect(&source, &FrameSource::send_frame, f.cc.get(), &FrameComputer::post_frame);
    // Shared with the writers' threads, which may outlive a failed run here.
    // The writer that completes the frame wakes this thread, once: a wake
    // per writer would be this harness's cost, not the editor's, which
    // listens to none of them.
    struct Written {
        std::atomic<int> commands{0};
        QSemaphore frame_done;
    };
    const auto written = std::make_shared<Written>();
    for (BoxWriter *w : f.cc->writers)
        QObject::connect(w, &BoxWriter::reports_written, w,
                         [written, per_frame](int commands) {
                             if (written->commands.fetch_add(commands) + commands == per_frame)
                                 written->frame_done.release();
                         },
                         Qt::DirectConnection);
    f.cc->start_own_thread();
    long long frames = 0;
    double cpu = 0;  // all threads, while frames run
    const auto frame = [&] {
        const double cpu0 = process_cpu_seconds();
        emit source.send_frame(kX);
        if (keyboard == KeyboardRow::Posted)
            f.cc->writers[kKeyboardBoxIndex]->post(keyboard_command());
        ++frames;
        const bool done = written->frame_done.tryAcquire(1, 10000);  // a lost report would hang the run
        written->commands.store(0);
        cpu += process_cpu_seconds() - cpu0;
        return done;
    };
    if (!frame()) {
        state.SkipWithError("the writers did not write every row's reports");
        return;
    }
    for (auto _ : state) {
        if (!frame()) {
            state.SkipWithError("the writers did not write every row's reports");
            break;
        }
        state.PauseTiming();
        // The preview drains here, as it would on the GUI thread; the
        // simulator's answers and transfers are let go of.
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    // Reports the boxes took per frame (the greetings aside).
    long long accepted = 0;
    for (int b = 0; b < 16; ++b)
        accepted += vbox::stats(b).accepted - 1;
    state.counters["reports_per_frame"] = double(accepted) / double(frames);
    state.counters["cpu_us_per_frame"] = 1e6 * cpu / double(frames);
    if (keyboard != KeyboardRow::None)  // the start report aside
        state.counters["keyboard_reports_per_frame"] = double(vbox::keyboard_stats().accepted - 1) / double(frames);
}

void BM_FrameScanLargest(benchmark::State &state)
{
    Fixture f("", FrameComputer::WriterThreads::None, Project::Largest);
    if (!f.ready) {
        state.SkipWithError("the tables do not hold the largest project; run these cases first");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(f.cc->scan(kX));
    state.counters["commands"] = f.cc->scan(kX);
    state.counters["blocks"] = double(kRows) * kMaxBlocksPerRow;
}
BENCHMARK(BM_FrameScanLargest)->Unit(benchmark::kMicrosecond);

// The whole frame of the largest project: scan of 80 x 999 blocks, 80
// reports to 16 virtual boxes, the writers on their own threads.
void BM_WholeFrameThreadsLargest(benchmark::State &state)
{
    Fixture f(kSixteenBoxes, FrameComputer::WriterThreads::Started, Project::Largest);
    run_threaded_frames(state, f);
}
BENCHMARK(BM_WholeFrameThreadsLargest)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The whole frame with 16 virtual boxes present and every writer on its own
// thread, four blocks per row.
void BM_WholeFrameThreadsVirtualBoxes(benchmark::State &state)
{
    Fixture f(kSixteenBoxes, FrameComputer::WriterThreads::Started);
    run_threaded_frames(state, f);
}
BENCHMARK(BM_WholeFrameThreadsVirtualBoxes)->UseRealTime()->Unit(benchmark::kMicrosecond);

// 80 box rows plus the keyboard on writer 16, every writer on its thread.
void BM_WholeFrameThreadsKeyboard(benchmark::State &state)
{
    Fixture f(kSixteenBoxes, FrameComputer::WriterThreads::Started);
    run_threaded_frames(state, f, KeyboardRow::Posted);
}
BENCHMARK(BM_WholeFrameThreadsKeyboard)->UseRealTime()->Unit(benchmark::kMillisecond);

// 79 box rows and the keyboard as row 79, all through the frame scan.
void BM_WholeFrameThreadsKeyboardScanned(benchmark::State &state)
{
    Fixture f(kSixteenBoxes, FrameComputer::WriterThreads::Started);
    run_threaded_frames(state, f, KeyboardRow::Scanned);
}
BENCHMARK(BM_WholeFrameThreadsKeyboardScanned)->UseRealTime()->Unit(benchmark::kMillisecond);

// Writer 16's share alone: the keyboard's eight reports of a frame to the
// virtual keyboard, pauses included, on this thread.
void BM_KeyboardFrame(benchmark::State &state)
{
    Fixture f("");
    if (!f.add_keyboard()) {
        state.SkipWithError("the virtual keyboard did not start");
        return;
    }
    BoxWriter *w = f.cc->writers[kKeyboardBoxIndex];
    double cpu = 0;
    long long reports = 0;
    for (auto _ : state) {
        const double cpu0 = process_cpu_seconds();
        w->send_Command_k20GT(1, 2, kKeyboardBoxIndex);
        cpu += process_cpu_seconds() - cpu0;
        state.PauseTiming();
        reports += vbox::keyboard_stats().accepted;
        vbox::configure("", nullptr, nullptr);  // keeps memory flat; the handle stays valid
        state.ResumeTiming();
    }
    state.counters["cpu_us_per_frame"] = 1e6 * cpu / double(state.iterations());
    // The start report was counted before the first reset.
    state.counters["reports_per_frame"] = double(reports - 1) / double(state.iterations());
    QCoreApplication::processEvents();
}
BENCHMARK(BM_KeyboardFrame)->Unit(benchmark::kMillisecond);

void BM_FrameScan(benchmark::State &state)
{
    Fixture f("");
    for (auto _ : state)
        benchmark::DoNotOptimize(f.cc->scan(kX));
    state.counters["commands"] = f.cc->scan(kX);
}
BENCHMARK(BM_FrameScan);

// The writers' share: 80 kind-4 reports, fade on, no box present (no USB).
void BM_ReportsAllRows(benchmark::State &state)
{
    Fixture f("");
    for (auto _ : state) {
        for (int r = 0; r < kRows; ++r)
            f.cc->writers[r / 5]->send_Command_180(r / 5, r % 5, 2, 1, 1);
    }
    QCoreApplication::processEvents();
}
BENCHMARK(BM_ReportsAllRows);

// The same through the virtual boxes: a write and a read per report.
void BM_ReportsAllRowsVirtualBoxes(benchmark::State &state)
{
    Fixture f("0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15");
    for (auto _ : state) {
        for (int r = 0; r < kRows; ++r)
            f.cc->writers[r / 5]->send_Command_180(r / 5, r % 5, 2, 1, 1);
        state.PauseTiming();
        // Keeps memory flat; the open handles stay valid across it.
        vbox::configure("0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", nullptr, nullptr);
        state.ResumeTiming();
    }
    QCoreApplication::processEvents();
}
BENCHMARK(BM_ReportsAllRowsVirtualBoxes);

// Preview: 80 rows published, one drain emitting 4320 send_rgb to a receiver.
void BM_PreviewPath(benchmark::State &state)
{
    Fixture f("");
    int r[54], g[54], b[54];
    for (int i = 0; i < 54; ++i)
        r[i] = g[i] = b[i] = i;
    for (auto _ : state) {
        for (int row = 0; row < kRows; ++row)
            f.cc->preview_relay()->publish(row, r, g, b, 54);
        QCoreApplication::processEvents();
    }
    state.counters["leds"] = double(f.sink.leds) / double(state.iterations());
}
BENCHMARK(BM_PreviewPath);

// For comparison: one queued call per LED, 4320 per frame.
void BM_PreviewNaiveQueued(benchmark::State &state)
{
    Sink sink;
    NaiveSender sender;
    QObject::connect(&sender, &NaiveSender::send_rgb, &sink, &Sink::receive_rgb, Qt::QueuedConnection);
    for (auto _ : state) {
        for (int row = 0; row < kRows; ++row)
            for (int i = 0; i < 54; ++i)
                emit sender.send_rgb(i, i, i, i, row);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_PreviewNaiveQueued);

// For comparison: 80 commands each queued to twenty writers.
void BM_CommandsBroadcast(benchmark::State &state)
{
    NaiveSender sender;
    Sink receivers[kBoxes];
    for (Sink &s : receivers)
        QObject::connect(&sender, &NaiveSender::send_cmd180, &s, &Sink::receive_cmd, Qt::QueuedConnection);
    for (auto _ : state) {
        for (int r = 0; r < kRows; ++r)
            emit sender.send_cmd180(r / 5, r % 5, 2, 1, 1);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_CommandsBroadcast);

// The whole frame on one thread: scan, routing to the writers' inboxes, 80
// reports written to 16 virtual boxes, the rows' colors to the receiver as
// the editor's pictures take them.
void BM_WholeFrame(benchmark::State &state)
{
    Fixture f(kSixteenBoxes);
    for (auto _ : state) {
        f.cc->receive_frame(kX);
        QCoreApplication::processEvents();  // writers run their inboxes, publish
        QCoreApplication::processEvents();  // the relay drains
    }
    state.counters["leds"] = double(f.sink.leds) / double(state.iterations());
}
BENCHMARK(BM_WholeFrame);

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include "bench_frame.moc"
