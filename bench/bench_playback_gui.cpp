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

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <ctime>
#include <memory>

#include "app/globals.h"
#include "app/resources.h"
#include "output/hid_port.h"
#include "platform/virtual_box/virtual_box.h"
#include "storage/app_paths.h"
#include "timeline/time_bar.h"
#include "ui/effect_panel.h"
#include "ui/main_window.h"

using namespace hd;

namespace {

constexpr int kBlocksPerRow = 20;
constexpr int kBlockWidth = 40;  // 20 frames at zoom 1

double thread_cpu_seconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double process_cpu_seconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Every port of boxes 0..15 holds a 54-LED fan ("Orbix Quad", type 17).
void store_full_layout(const QString &folder)
{
    QDir().mkpath(folder);
    QSettings s(folder + QStringLiteral("/BoxInformatin.ini"), QSettings::IniFormat);
    for (int box = 0; box < 16; ++box)
        for (int port = 0; port < kPorts; ++port) {
            s.setValue(QStringLiteral("/%1/device%2").arg(box).arg(port), 17);
            s.setValue(QStringLiteral("/%1/name%2").arg(box).arg(port), QStringLiteral("Orbix Quad"));
        }
    s.setValue(QStringLiteral("/Controllerbox/status"), 1);
}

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

void run_events_for(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int play_seconds()
{
    return qEnvironmentVariableIsSet("HD_BENCH_PLAY_SECONDS") ? qEnvironmentVariableIntValue("HD_BENCH_PLAY_SECONDS")
                                                              : 10;
}

// The main window on 16 virtual boxes whose 80 ports all hold a 54-LED fan,
// in a home of its own; `window` is null when the set-up did not build the
// 80 rows.
struct FullWindow {
    QTemporaryDir home;
    AppPaths paths;
    std::unique_ptr<MainWindow> window;
    FullWindow()
    {
        qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
        qputenv("HOME", home.path().toLocal8Bit());
        store_full_layout(home.path() + QStringLiteral("/Vk/HaloDraft"));
        dpi_factor = 1.0;
        vbox::configure("0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", "", nullptr);
        use_virtual_boxes();
        // Each repetition's own settings folder, handed to the window: Qt's
        // idea of the user's folders is settled once per process.
        paths.settings_folder = home.path() + QStringLiteral("/Vk/HaloDraft");
        paths.controller_settings_path = paths.settings_folder + QStringLiteral("/BoxInformatin.ini");
        window = std::make_unique<MainWindow>(paths);
        if (window->row_count() != kMaxRows)
            window.reset();
    }
};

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
        QElapsedTimer wall;
        wall.start();
        const double gui0 = thread_cpu_seconds(), all0 = process_cpu_seconds();
        run_events_for(seconds * 1000);
        const double gui = thread_cpu_seconds() - gui0, all = process_cpu_seconds() - all0;
        const double elapsed = double(wall.nsecsElapsed()) * 1e-9;
        w.timebar()->pushstop();
        state.SetIterationTime(elapsed);
        state.counters["gui_cpu_pct"] = 100.0 * gui / elapsed;
        state.counters["process_cpu_pct"] = 100.0 * all / elapsed;
        state.counters["frames_per_s"] = double(frames - frames_before) / elapsed;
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
        QElapsedTimer wall;
        wall.start();
        const double gui0 = thread_cpu_seconds();
        run_events_for(seconds * 1000);
        const double gui = thread_cpu_seconds() - gui0;
        const double elapsed = double(wall.nsecsElapsed()) * 1e-9;
        state.SetIterationTime(elapsed);
        state.counters["gui_cpu_pct"] = 100.0 * gui / elapsed;
        state.counters["frames_per_s"] = double(panel->preview_frames() - frames_before) / elapsed;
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

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The pictures of the build tree (bench/.. holds Images/).
    resource_base = find_resource_base(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
