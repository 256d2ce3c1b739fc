// What the editor's GUI benchmarks share: CPU clocks, the events run for a
// while, and the main window on 16 virtual boxes whose 80 ports all hold a
// 54-LED fan, in a home of its own; and their main().
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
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
#include "timeline/model.h"
#include "ui/main_window.h"

namespace hd::bench {

inline double thread_cpu_seconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

inline double process_cpu_seconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The measured window's length: HD_BENCH_PLAY_SECONDS, default 10.
inline int play_seconds()
{
    return qEnvironmentVariableIsSet("HD_BENCH_PLAY_SECONDS") ? qEnvironmentVariableIntValue("HD_BENCH_PLAY_SECONDS")
                                                              : 10;
}

// The CPU the GUI thread and the whole process took over a stretch of
// wall time, from its making until end().
class CpuStretch {
public:
    CpuStretch() : gui0_(thread_cpu_seconds()), all0_(process_cpu_seconds()) { wall_.start(); }
    void end()
    {
        const double gui = thread_cpu_seconds() - gui0_, all = process_cpu_seconds() - all0_;
        seconds = double(wall_.nsecsElapsed()) * 1e-9;
        gui_pct = 100.0 * gui / seconds;
        process_pct = 100.0 * all / seconds;
    }
    double seconds = 0.0, gui_pct = 0.0, process_pct = 0.0;

private:
    QElapsedTimer wall_;
    double gui0_, all0_;
};

inline void run_events_for(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The main window on 16 virtual boxes whose 80 ports all hold a 54-LED fan
// ("Orbix Quad", type 17); `window` is null when the set-up did not build
// the 80 rows. `keep_no_transfers`: the virtual boxes remember none, for
// long runs.
struct FullWindow {
    QTemporaryDir home;
    AppPaths paths;
    std::unique_ptr<MainWindow> window;
    bool kept_none = false;
    explicit FullWindow(bool keep_no_transfers = false) : kept_none(keep_no_transfers)
    {
        qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
        qputenv("HOME", home.path().toLocal8Bit());
        const QString folder = home.path() + QStringLiteral("/Vk/HaloDraft");
        QDir().mkpath(folder);
        {
            QSettings s(folder + QStringLiteral("/BoxInformatin.ini"), QSettings::IniFormat);
            for (int box = 0; box < 16; ++box)
                for (int port = 0; port < kPorts; ++port) {
                    s.setValue(QStringLiteral("/%1/device%2").arg(box).arg(port), 17);
                    s.setValue(QStringLiteral("/%1/name%2").arg(box).arg(port), QStringLiteral("Orbix Quad"));
                }
            s.setValue(QStringLiteral("/Controllerbox/status"), 1);
        }
        dpi_factor = 1.0;
        if (kept_none)
            qputenv("HALODRAFT_VIRTUAL_MEMORY", "0");
        vbox::configure("0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", "", nullptr);
        use_virtual_boxes();
        // Each repetition's own settings folder, handed to the window: Qt's
        // idea of the user's folders is settled once per process.
        paths.settings_folder = folder;
        paths.controller_settings_path = folder + QStringLiteral("/BoxInformatin.ini");
        window = std::make_unique<MainWindow>(paths);
        if (window->row_count() != kMaxRows)
            window.reset();
    }
    ~FullWindow()
    {
        if (kept_none)
            qunsetenv("HALODRAFT_VIRTUAL_MEMORY");
    }
};

// The GUI benchmarks' main(): offscreen unless told otherwise, with the
// pictures of the build tree (bench/.. holds Images/).
inline int run_gui_benchmarks(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    resource_base = find_resource_base(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace hd::bench
