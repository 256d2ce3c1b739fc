// The GUI thread's share of real playback at full load: the editor's main
// window with 16 virtual controller boxes, 80 rows of 54-LED fans, every
// block fading so that every LED changes every frame. Playback runs for a
// few seconds (HD_BENCH_PLAY_SECONDS, default 10) after one second of
// warm-up; the figure is the GUI thread's CPU time over the wall time, in
// percent of one core.
//
// The same for the effect panel's preview: the panel open on the same
// window, its effect playing on the current row's picture (argument 0) or
// on all 80 rows' pictures (argument 1), thumbnails included; the third
// argument picks a rig effect, drawn across the pictures where they stand,
// instead of one drawn inside each device.
#include <benchmark/benchmark.h>

#include <QPushButton>

#include "full_window.h"
#include "timeline/time_bar.h"
#include "ui/effect_panel.h"
#include "ui/main_window.h"

using namespace hd;
using namespace hd::bench;

namespace {

constexpr int kBlocksPerRow = 20;
constexpr int kBlockWidth = 40;  // 20 frames at zoom 1

// Blocks side by side from the origin, all fading, neighbours in different
// colors: the writers send new levels for every LED in every frame.
void fill_fading_project(MainWindow &w)
{
    {
        WriteLock lock(w.project().guard());
        BlockTables &t = w.project().tables();
        for (int r = 0; r < w.row_count(); ++r) {
            const RowRecord &rec = w.project().model().rows[r];
            for (int b = 1; b <= kBlocksPerRow; ++b) {
                t.block_x1[r][b] = kOrigin + kBlockWidth * (b - 1);
                t.block_x2[r][b] = kOrigin + kBlockWidth * b;
                t.block_motion[r][b] = 1;
                for (int i = 0; i < 54; ++i)
                    w.project().model().set_led(rec.box, rec.port, b, i, (b * 97 + i * 5 + r) & 255, (b * 31 + i * 11) & 255,
                                    b & 1 ? 255 - i : i);
            }
            t.block_count[r] = kBlocksPerRow + 1;
        }
    }
    for (int r = 0; r < w.row_count(); ++r)
        w.openproject(r);
}

void BM_PlaybackGuiThreadCpu(benchmark::State &state)
{
    FullWindow full;
    if (!full.window) {
        state.SkipWithError("the set-up did not build 80 rows");
        return;
    }
    MainWindow &w = *full.window;
    const int seconds = play_seconds();
    fill_fading_project(w);
    w.show();
    run_events_for(200);

    long long frames = 0;
    QObject::connect(w.timebar(), &TimeBar::send_frame, [&frames](int) { ++frames; });
    for (auto _ : state) {
        w.timebar()->pushstart();
        run_events_for(1000);  // warm-up: caches, first pictures
        const long long frames_before = frames;
        CpuStretch cpu;
        run_events_for(seconds * 1000);
        cpu.end();
        w.timebar()->pushstop();
        state.SetIterationTime(cpu.seconds);
        state.counters["gui_cpu_pct"] = cpu.gui_pct;
        state.counters["process_cpu_pct"] = cpu.process_pct;
        state.counters["frames_per_s"] = double(frames - frames_before) / cpu.seconds;
    }
    run_events_for(100);
}
BENCHMARK(BM_PlaybackGuiThreadCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_EffectPreviewGuiThreadCpu(benchmark::State &state)
{
    FullWindow full;
    if (!full.window) {
        state.SkipWithError("the set-up did not build 80 rows");
        return;
    }
    MainWindow &w = *full.window;
    const int seconds = play_seconds();
    w.show();
    w.show_effect_panel();
    EffectPanel *panel = w.effect_panel();
    panel->choose(state.range(2) ? QStringLiteral("linear_sweep") : QStringLiteral("rainbow_wave"));
    if (state.range(0) == 1)
        if (auto *all = panel->findChild<QPushButton *>(QStringLiteral("effectallrows")))
            all->click();
    state.SetLabel(std::string(state.range(0) == 1 ? "80 rows" : "the current row") +
                   (state.range(2) ? ", rig sweep" : ""));
    // The preview renders each frame of its 10 s loop once and then replays
    // it: with the second argument set it measures after a whole loop, the
    // others from the first second on, rendering as they go.
    const int warm_ms = state.range(1) ? 11000 : 1000;
    for (auto _ : state) {
        run_events_for(warm_ms);  // warm-up: caches, first pictures
        const int frames_before = panel->preview_frames();
        CpuStretch cpu;
        run_events_for(seconds * 1000);
        cpu.end();
        state.SetIterationTime(cpu.seconds);
        state.counters["gui_cpu_pct"] = cpu.gui_pct;
        state.counters["frames_per_s"] = double(panel->preview_frames() - frames_before) / cpu.seconds;
        state.counters["rows"] = double(panel->checked_rows().size());
    }
    panel->hide();
    run_events_for(100);
}
BENCHMARK(BM_EffectPreviewGuiThreadCpu)
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({1, 1, 0})
    ->Args({1, 0, 1})
    ->Args({1, 1, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) { return hd::bench::run_gui_benchmarks(argc, argv); }
