// Live mode measured: how long a sound takes to reach the boxes, and what
// following the sound costs in CPU, with and without the editor's window.
//
// BM_LiveLatency: a capture of the bench's own (ClickSource) hands over
// 48 kHz samples in 10 ms fragments as they fall due on the steady clock,
// as the sound server does; silence, with a drum-like click (40 ms of
// decaying noise) every ~700 ms, each at another phase of the 40 ms
// analysis frame. LiveRunner runs beat_pulse (white, full brightness, fading
// over 4 frames) on row 0 (argument 1) or on 80 rows of 16 virtual boxes
// (argument 80). For each click: the time from the instant its first sample
// sounded to the steady-clock instant (vbox::Transfer::at) of the first
// report to box 0, port 0 whose LED 0 is at full brightness; with 80 rows,
// the same for the last row (box 15, port 4) in last_*. A click with no such
// report within 350 ms is a miss. The time is split in three:
//   onset_ms       click to the end of the hop in which aubio's onset fires
//                  (the same detector and settings as the analyser, run
//                  over the same samples beside the live loop),
//   fragment_wait_ms  from there to the end of the 10 ms fragment that
//                  carries that hop: the beat goes out as soon as the
//                  fragment is handed over, not at the end of its 40 ms
//                  analysis frame (frame_wait_ms says how long that would
//                  have added, from the analyser itself run over the same
//                  samples),
//   deliver_ms     from that fragment being handed over to the report at
//                  the box: the live loop waking for it, the render, the
//                  writer's wake and the USB write.
//
// BM_LiveRunnerCpu: the same road without widgets, FrameComputer and
// LiveRunner with 80 rows on 16 virtual boxes following a music-like file
// (WavSource), spectrum_bars (0) or rig_spectrum (1): the process's CPU in
// percent of one core over HD_BENCH_PLAY_SECONDS (default 10) after a
// second of warm-up.
//
// BM_LiveEditorCpu: the editor's main window with 80 rows of 54-LED fans on
// 16 virtual boxes, live with the same file (set_audio_file) on all rows:
// the process's CPU (all threads) and the GUI thread's (the pictures
// repainting), in percent of one core, over the same window.
#include <aubio/aubio.h>
#include <benchmark/benchmark.h>

#include <QDir>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <memory>
#include <numeric>
#include <random>
#include <thread>

#include "audio/audio_analyser.h"
#include "audio/audio_source.h"
#include "audio/wav_source.h"
#include "effects/effect.h"
#include "effects/led_layout.h"
#include "effects/rig_canvas.h"
#include "full_window.h"
#include "live/live_runner.h"
#include "live_sound.h"
#include "output/box_writer.h"
#include "output/frame_computer.h"
#include "output/hid_handle.h"
#include "output/hid_port.h"
#include "output/preview_relay.h"
#include "output/reports.h"
#include "platform/virtual_box/virtual_box.h"
#include "timeline/time_bar.h"
#include "ui/main_window.h"

using namespace hd;
using namespace hd::bench;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char *kSixteenBoxes = "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15";
constexpr int kFanType = 17;  // "Orbix Quad", 54 LEDs

double ms_between(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// ---------------------------------------------------------------------------
// The clicks

constexpr int kRate = 48000;                                        // the desktop capture's rate
constexpr int kFragment = kRate / 100;                              // 10 ms, as it asks the server
constexpr int kFrame = kRate / audio::AudioAnalyser::kFramesPerSecond;  // 40 ms
constexpr int kClicks = 20;
constexpr double kFirstClickS = 1.0;
constexpr double kClickGapS = 0.7;
constexpr double kWindowMs = 350.0;  // a flash later than this is a miss

// Click k's first sample: on a frame boundary near 1 s + 0.7 s k, plus an
// offset that puts the twenty clicks at twenty phases of the frame, in a
// shuffled order.
std::vector<std::int64_t> click_samples()
{
    std::vector<int> phase(kClicks);
    std::iota(phase.begin(), phase.end(), 0);
    std::shuffle(phase.begin(), phase.end(), std::mt19937(7));
    std::vector<std::int64_t> at;
    for (int k = 0; k < kClicks; ++k) {
        const std::int64_t frame = std::llround((kFirstClickS + kClickGapS * k) * kRate / kFrame);
        at.push_back(frame * kFrame + std::int64_t(phase[std::size_t(k)]) * kFrame / kClicks);
    }
    return at;
}

// Silence with the clicks, and half a second after the last.
std::vector<float> click_sound(const std::vector<std::int64_t> &clicks)
{
    std::vector<float> s(std::size_t(clicks.back() + kRate / 2), 0.0f);
    const int burst = kRate / 25;
    std::uint32_t noise = 12345u;
    for (std::int64_t at : clicks)
        for (int i = 0; i < burst; ++i) {
            noise = noise * 1664525u + 1013904223u;
            const float white = float(noise >> 8) / float(1u << 24) * 2.0f - 1.0f;
            s[std::size_t(at + i)] = 0.8f * white * float(std::exp(-double(i) / (kRate / 100.0)));
        }
    return s;
}

// A capture standing in for the sound server: the samples of each 10 ms
// fragment become available when the fragment has been played, by the
// steady clock from start(). Nothing after the end.
class ClickSource : public audio::AudioSource {
public:
    explicit ClickSource(const std::vector<float> &samples) : samples_(samples) {}

    bool start() override
    {
        started_ = Clock::now();
        delivered_ = 0;
        return true;
    }
    void stop() override {}
    int sample_rate() const override { return kRate; }
    int take(float *out, int max) override
    {
        const std::int64_t fragments = (Clock::now() - started_) / std::chrono::milliseconds(10);
        const std::int64_t due = std::min<std::int64_t>(fragments * kFragment, std::int64_t(samples_.size()));
        const int n = int(std::min<std::int64_t>(max, due - delivered_));
        if (n <= 0)
            return 0;
        std::copy_n(samples_.data() + delivered_, n, out);
        delivered_ += n;
        return n;
    }
    std::string why() const override { return {}; }
    // As the sound server wakes its client: when the next fragment is due.
    void wait_for_sound(Clock::time_point until) override
    {
        const std::int64_t next = (delivered_ + kFragment) / kFragment;
        std::this_thread::sleep_until(std::min(until, started_ + std::chrono::milliseconds(10 * next)));
    }

    // When `sample` sounded: read after start(), on the thread that started.
    Clock::time_point instant_of(std::int64_t sample) const
    {
        return started_ + std::chrono::nanoseconds(sample * 1000000000LL / kRate);
    }

private:
    const std::vector<float> &samples_;
    Clock::time_point started_{};
    std::int64_t delivered_ = 0;
};

// Where each click's beat shows in the sound itself, with no clock involved.
struct ClickTrace {
    std::int64_t onset_end = -1;  // end of the hop in which aubio's onset fired
    std::int64_t frame_end = -1;  // end of the analyser's frame with the beat
};

// The analyser's beat frames over the whole sound, fed in fragments.
std::vector<std::int64_t> beat_frame_ends(const std::vector<float> &sound)
{
    audio::AudioAnalyser analyser(kRate);
    std::vector<std::int64_t> ends;
    std::int64_t frames = 0;
    audio::AudioFrame f;
    for (std::size_t at = 0; at < sound.size(); at += kFragment) {
        analyser.feed(sound.data() + at, int(std::min<std::size_t>(kFragment, sound.size() - at)));
        while (analyser.next(f)) {
            ++frames;
            if (f.beat)
                ends.push_back(frames * kFrame);
        }
    }
    return ends;
}

// The hops in which aubio's onset detector fires, with the analyser's
// settings (audio_analyser.cpp: "default" method, 1024-sample window,
// 256-sample hop, -60 dB silence, 50 ms between onsets).
std::vector<std::int64_t> onset_hop_ends(const std::vector<float> &sound)
{
    constexpr int kHop = 256;
    aubio_onset_t *onset = new_aubio_onset("default", 1024, kHop, kRate);
    fvec_t *in = new_fvec(kHop);
    fvec_t *out = new_fvec(1);
    std::vector<std::int64_t> ends;
    if (onset && in && out) {
        aubio_onset_set_silence(onset, -60.0f);
        aubio_onset_set_minioi_ms(onset, 50.0f);
        for (std::size_t at = 0; at + kHop <= sound.size(); at += kHop) {
            std::copy_n(sound.data() + at, kHop, in->data);
            aubio_onset_do(onset, in, out);
            if (out->data[0] != 0.0f)
                ends.push_back(std::int64_t(at + kHop));
        }
    }
    if (onset)
        del_aubio_onset(onset);
    if (in)
        del_fvec(in);
    if (out)
        del_fvec(out);
    return ends;
}

std::int64_t first_after(const std::vector<std::int64_t> &sorted, std::int64_t sample, std::int64_t limit)
{
    const auto it = std::upper_bound(sorted.begin(), sorted.end(), sample);
    return it != sorted.end() && *it < limit ? *it : -1;
}

// ---------------------------------------------------------------------------
// The output without the editor

// A project with `rows` rows of 54-LED fans, five to a box, the boxes open
// as the controller scan leaves them, and the frame computer's writers on
// their threads, as in the editor and the player.
struct OutputRig {
    std::unique_ptr<Project> project = std::make_unique<Project>();
    std::unique_ptr<FrameComputer> compute;
    std::vector<LiveRunner::Row> rows;
    bool ready = true;

    OutputRig(int row_count, bool keep_transfers)
    {
        qputenv("HALODRAFT_VIRTUAL_MEMORY", keep_transfers ? QByteArray::number(int(vbox::kMemoryCapture)) : "0");
        vbox::configure(kSixteenBoxes, nullptr, nullptr);
        use_virtual_boxes();
        {
            WriteLock lock(project->guard());
            project->tables().reset();
            project->model().clear_colors();
            project->model().reset_rows();
            project->tables().device_row_count = row_count;
        }
        compute = std::make_unique<FrameComputer>(*project);
        for (int r = 0; r < row_count; ++r) {
            compute->set_row_route(r, r / kPorts, r % kPorts, 4);
            rows.push_back({r, fx::led_layout(kFanType)});
        }
        for (int b = 0; b < 16; ++b) {
            BoxWriter probe(*project);
            box_present[4][b] = probe.open_box(b) ? 1 : 0;
            ready = ready && box_present[4][b];
        }
    }
    // The devices side by side in row order, as the player places them for
    // an effect over the rig.
    void place_on_rig()
    {
        std::vector<fx::PlacedDevice> placed;
        for (const LiveRunner::Row &r : rows)
            placed.push_back({r.row, kFanType, float(r.row) * 120.f, 0.f, 100.f, 100.f, 0});
        fx::RigCanvas canvas;
        canvas.place(placed);
        for (LiveRunner::Row &r : rows)
            r.layout = canvas.row_layout(r.row);
    }
    ~OutputRig()
    {
        compute.reset();
        for (int b = 0; b < kBoxNumbers; ++b) {
            box_present[4][b] = 0;
            close_hid_handle(box_handle[4][b].exchange(nullptr));
        }
        qunsetenv("HALODRAFT_VIRTUAL_MEMORY");
    }
};

fx::ParamValues white_pulse(const fx::EffectDecl &e)
{
    fx::ParamValues v = fx::default_values(e);
    for (std::size_t i = 0; i < e.params.size(); ++i) {
        if (e.params[i].id == "decay")
            v.numbers[i] = 4;
        if (e.params[i].id == "brightness")
            v.numbers[i] = 100;
        if (e.params[i].kind == fx::ParamKind::ColorList)
            v.colors[i] = {{255, 255, 255}};
    }
    return v;
}

// The first report to `device`'s `port` (0-based) at or after `from` and
// before `until` whose LED 0 is at full brightness.
bool first_full(const std::vector<vbox::Transfer> &seen, const std::string &device, int port, Clock::time_point from,
                Clock::time_point until, Clock::time_point *when)
{
    for (const vbox::Transfer &t : seen) {
        if (!t.out || t.device != device || t.bytes.size() != std::size_t(kReport4Size) || t.bytes[4] != 0x24 ||
            t.bytes[3] != port + 1 || t.at < from || t.at >= until)
            continue;
        if (std::max({t.bytes[5], t.bytes[6], t.bytes[7]}) == 255) {
            *when = t.at;
            return true;
        }
    }
    return false;
}

double mean_of(const std::vector<double> &v)
{
    return v.empty() ? 0.0 : std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
}

double max_of(const std::vector<double> &v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }

double p95_of(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t k = std::size_t(std::ceil(0.95 * double(v.size()))) - 1;
    return v[std::min(k, v.size() - 1)];
}

void BM_LiveLatency(benchmark::State &state)
{
    const int row_count = int(state.range(0));
    const std::vector<std::int64_t> clicks = click_samples();
    const std::vector<float> sound = click_sound(clicks);
    const std::vector<std::int64_t> beats = beat_frame_ends(sound);
    const std::vector<std::int64_t> onsets = onset_hop_ends(sound);
    const fx::EffectDecl &pulse = *fx::find_effect("beat_pulse");
    state.SetLabel(row_count == 1 ? "row 0" : std::to_string(row_count) + " rows on 16 boxes");

    for (auto _ : state) {
        OutputRig rig(row_count, true);
        if (!rig.ready) {
            state.SkipWithError("the virtual boxes did not open");
            return;
        }
        auto source = std::make_unique<ClickSource>(sound);
        ClickSource &clock = *source;
        LiveRunner live(*rig.compute);
        std::string why;
        if (!live.start(std::move(source), pulse, white_pulse(pulse), rig.rows, &why)) {
            state.SkipWithError(why.c_str());
            return;
        }
        std::vector<double> latency, last_latency, onset_ms, fragment_ms, wait_ms, deliver_ms;
        int misses = 0, last_misses = 0, untraced = 0;
        const auto window = std::chrono::microseconds(std::llround(kWindowMs * 1000.0));
        for (std::int64_t c : clicks) {
            const Clock::time_point sounded = clock.instant_of(c);
            // The memory ring holds about a second at 80 rows: read it well
            // before the next click, once this one has had its time.
            std::this_thread::sleep_until(sounded + window);
            const std::vector<vbox::Transfer> seen = vbox::transfers();
            Clock::time_point shown;
            if (first_full(seen, "box0", 0, sounded, sounded + window, &shown)) {
                latency.push_back(ms_between(sounded, shown));
                const std::int64_t hop = first_after(onsets, c, c + kRate / 2);
                const std::int64_t frame = first_after(beats, c, c + kRate / 2);
                if (hop >= 0 && frame >= hop) {
                    const std::int64_t fragment = (hop + kFragment - 1) / kFragment * kFragment;
                    onset_ms.push_back(1000.0 * double(hop - c) / kRate);
                    fragment_ms.push_back(1000.0 * double(fragment - hop) / kRate);
                    wait_ms.push_back(1000.0 * double(frame - hop) / kRate);
                    deliver_ms.push_back(ms_between(clock.instant_of(fragment), shown));
                } else {
                    ++untraced;
                }
            } else {
                ++misses;
            }
            if (row_count > 1) {
                const int last = row_count - 1;
                if (first_full(seen, "box" + std::to_string(last / kPorts), last % kPorts, sounded, sounded + window,
                               &shown))
                    last_latency.push_back(ms_between(sounded, shown));
                else
                    ++last_misses;
            }
        }
        live.stop();
        state.SetIterationTime(ms_between(clock.instant_of(0), Clock::now()) / 1000.0);
        state.counters["mean_ms"] = mean_of(latency);
        state.counters["p95_ms"] = p95_of(latency);
        state.counters["max_ms"] = max_of(latency);
        state.counters["min_ms"] = latency.empty() ? 0.0 : *std::min_element(latency.begin(), latency.end());
        state.counters["misses"] = misses;
        state.counters["onset_ms"] = mean_of(onset_ms);
        state.counters["onset_max_ms"] = max_of(onset_ms);
        state.counters["fragment_wait_ms"] = mean_of(fragment_ms);
        state.counters["frame_wait_ms"] = mean_of(wait_ms);
        state.counters["deliver_ms"] = mean_of(deliver_ms);
        state.counters["deliver_max_ms"] = max_of(deliver_ms);
        state.counters["untraced"] = untraced;
        if (row_count > 1) {
            state.counters["last_mean_ms"] = mean_of(last_latency);
            state.counters["last_max_ms"] = max_of(last_latency);
            state.counters["last_misses"] = last_misses;
        }
    }
}
BENCHMARK(BM_LiveLatency)->Arg(1)->Arg(80)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// CPU while following music

// Ten seconds of the music-like sound, written once per process.
const std::string &music_file()
{
    static QTemporaryDir dir;
    static const std::string path = [] {
        const std::string p = dir.filePath(QStringLiteral("music.wav")).toStdString();
        return bench::write_wav(p, bench::music_like(44100, 10.0), 44100) ? p : std::string();
    }();
    return path;
}

const char *live_effect_id(std::int64_t arg) { return arg ? "rig_spectrum" : "spectrum_bars"; }

void BM_LiveRunnerCpu(benchmark::State &state)
{
    const fx::EffectDecl &effect = *fx::find_effect(live_effect_id(state.range(0)));
    state.SetLabel(effect.id + ", 80 rows on 16 boxes");
    if (music_file().empty()) {
        state.SkipWithError("cannot write the sound file");
        return;
    }
    const int seconds = play_seconds();
    for (auto _ : state) {
        OutputRig rig(kMaxRows, false);
        if (!rig.ready) {
            state.SkipWithError("the virtual boxes did not open");
            return;
        }
        if (effect.spatial)
            rig.place_on_rig();
        LiveRunner live(*rig.compute);
        std::string why;
        if (!live.start(std::make_unique<audio::WavSource>(music_file(), true), effect, fx::default_values(effect),
                        rig.rows, &why)) {
            state.SkipWithError(why.c_str());
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));  // warm-up
        const int frames0 = live.frames();
        CpuStretch cpu;
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        cpu.end();
        const int frames = live.frames() - frames0;
        live.stop();
        state.SetIterationTime(cpu.seconds);
        state.counters["process_cpu_pct"] = cpu.process_pct;
        state.counters["frames_per_s"] = double(frames) / cpu.seconds;
        state.counters["beats"] = double(live.last_sound().beats);
    }
}
BENCHMARK(BM_LiveRunnerCpu)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// The editor

// Counts the paint events of the device panel, which paints the small
// pictures, to tell how often the GUI thread repaints them. Installed on
// the panel alone: a filter on the whole application would itself cost the
// GUI thread a call for every event.
class PaintCount : public QObject {
public:
    long long paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        paints += e->type() == QEvent::Paint;
        return false;
    }
};

void BM_LiveEditorCpu(benchmark::State &state)
{
    const fx::EffectDecl &effect = *fx::find_effect(live_effect_id(state.range(0)));
    state.SetLabel(effect.id + ", 80 rows");
    if (music_file().empty()) {
        state.SkipWithError("cannot write the sound file");
        return;
    }
    // A long run: the virtual boxes keep no transfers, as the player's measurement.
    FullWindow full(true);
    if (!full.window) {
        state.SkipWithError("the set-up did not build 80 rows");
        return;
    }
    MainWindow &w = *full.window;
    const int seconds = play_seconds();
    w.set_audio_file(QString::fromStdString(music_file()));
    w.show();
    run_events_for(200);
    for (auto _ : state) {
        if (!w.go_live(effect, fx::default_values(effect), {})) {
            state.SkipWithError("live did not start");
            return;
        }
        run_events_for(1000);  // warm-up: caches, first pictures
        // Box 0's five ports each take one report a frame.
        const int reports0 = vbox::stats(0).accepted;
        const int drains0 = w.timebar()->compute()->preview_relay()->drains_posted();
        PaintCount paints;
        w.device_panel()->installEventFilter(&paints);
        CpuStretch cpu;
        run_events_for(seconds * 1000);
        cpu.end();
        const double elapsed = cpu.seconds;
        const int reports = vbox::stats(0).accepted - reports0;
        w.device_panel()->removeEventFilter(&paints);
        const int drains = w.timebar()->compute()->preview_relay()->drains_posted() - drains0;
        const bool was_live = w.live();
        w.stop_live();
        if (!was_live) {
            state.SkipWithError("live stopped by itself");
            return;
        }
        state.SetIterationTime(elapsed);
        state.counters["process_cpu_pct"] = cpu.process_pct;
        state.counters["gui_cpu_pct"] = cpu.gui_pct;
        state.counters["frames_per_s"] = double(reports) / kPorts / elapsed;
        state.counters["drains_per_s"] = double(drains) / elapsed;
        state.counters["panel_paints_per_s"] = double(paints.paints) / elapsed;
    }
    run_events_for(100);
}
BENCHMARK(BM_LiveEditorCpu)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) { return hd::bench::run_gui_benchmarks(argc, argv); }
