// The timeline on screen with the largest project (80 rows x 999 blocks x 54
// LEDs): opening it until the part in view is painted, a zoom change, a page
// of scrolling and Ctrl+Z, each with the painting it causes. Opening is set
// against bare sqlite3 reading the same file. Offscreen Qt.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "largest_project.h"
#include "resident_memory.h"
#include "sqlite_reference.h"
#include "storage/project_db.h"
#include "timeline/time_bar.h"

using namespace hd;

namespace {

using bench::resident_mb;

// The timeline's part of the main window.
const QSize kView(1018, 180);

QTemporaryDir &temp_dir()
{
    static QTemporaryDir dir;
    return dir;
}

// The largest project saved once.
const QString &saved_project()
{
    static QString path;
    if (path.isEmpty()) {
        bench::fill_largest_project();
        const QString p = temp_dir().filePath(QStringLiteral("largest.db"));
        if (save_project(bench::bench_project(), p))
            path = p;
    }
    return path;
}

TimeBar &timeline()
{
    static TimeBar *bar = [] {
        auto *b = new TimeBar(bench::bench_project());
        b->resize(64800, kRowHeight * kMaxRows + 10);
        for (int r = 0; r < kMaxRows; ++r)
            b->editor().set_row_device(r, 0, 17);
        return b;
    }();
    return *bar;
}

// What the user sees with the view scrolled to x.
void paint_view(int x)
{
    static QImage img(kView, QImage::Format_RGB32);
    timeline().render(&img, QPoint(), QRegion(QRect(QPoint(x, 0), kView)));
    benchmark::DoNotOptimize(img.constBits());
}

bool open_largest(benchmark::State &state)
{
    ProjectData data;
    QString error;
    if (!read_project(saved_project(), data, &error)) {
        state.SkipWithError(error.toStdString().c_str());
        return false;
    }
    QStringList problems;
    if (apply_project(bench::bench_project(), data, &problems).size() != std::size_t(kMaxRows) || !problems.isEmpty()) {
        state.SkipWithError("the project did not load whole");
        return false;
    }
    for (int r = 0; r < kMaxRows; ++r)
        timeline().openproject(r);
    return true;
}

void BM_OpenUntilPainted(benchmark::State &state)
{
    if (saved_project().isEmpty()) {
        state.SkipWithError("the project could not be saved");
        return;
    }
    for (auto _ : state) {
        if (!open_largest(state))
            break;
        paint_view(0);
    }
    state.counters["resident_MB"] = resident_mb();
    state.counters["block_widgets"] = timeline().live_block_count();
}
BENCHMARK(BM_OpenUntilPainted)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenReferenceSqlite3(benchmark::State &state)
{
    if (saved_project().isEmpty()) {
        state.SkipWithError("the project could not be saved");
        return;
    }
    const std::string path = QFile::encodeName(saved_project()).toStdString();
    for (auto _ : state)
        if (bench::reference_read(path) < 0) {
            state.SkipWithError("sqlite3 read failed");
            break;
        }
}
BENCHMARK(BM_OpenReferenceSqlite3)->Unit(benchmark::kMillisecond)->Iterations(5);

// The part of opening that runs on the GUI thread, its only writer of the
// tables: filling them from what the storage thread read.
void BM_FillTablesFromRead(benchmark::State &state)
{
    if (saved_project().isEmpty()) {
        state.SkipWithError("the project could not be saved");
        return;
    }
    ProjectData read;
    QString error;
    if (!read_project(saved_project(), read, &error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        ProjectData data = read;
        state.ResumeTiming();
        benchmark::DoNotOptimize(apply_project(bench::bench_project(), data, nullptr).size());
    }
}
BENCHMARK(BM_FillTablesFromRead)->Unit(benchmark::kMillisecond)->Iterations(5);

// Back and forth between zoom 1 and 2: every block moves, the view repaints.
void BM_ZoomChange(benchmark::State &state)
{
    if (!open_largest(state))
        return;
    for (auto _ : state) {
        const int zoom = timeline().editor().zoom() == 1 ? 2 : 1;
        timeline().change_block_size(zoom == 2 ? 1 : 0, zoom);
        paint_view(0);
    }
    timeline().change_block_size(0, 1);
}
BENCHMARK(BM_ZoomChange)->Unit(benchmark::kMillisecond);

// A page to the right and back, at zoom 1 (2-pixel blocks, the most in view)
// and zoom 8.
void BM_ScrollPage(benchmark::State &state)
{
    if (!open_largest(state))
        return;
    const int zoom = int(state.range(0));
    timeline().change_block_size(1, zoom);
    int page = 0;
    for (auto _ : state) {
        page ^= 1;
        paint_view(page * kView.width());
    }
    timeline().change_block_size(0, 1);
}
BENCHMARK(BM_ScrollPage)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

// The first edit after opening: take a block and press Delete, until the
// view is painted again. The history is empty, as after opening a file, so
// this edit takes the history's first step.
void BM_FirstEditAfterOpening(benchmark::State &state)
{
    TimelineEditor &ed = timeline().editor();
    for (auto _ : state) {
        state.PauseTiming();
        if (!open_largest(state))
            break;
        ed.clear_history();
        paint_view(0);
        bench::forget_freed_memory();
        state.ResumeTiming();
        ed.edit_block(2, 3);
        ed.delete_function();
        paint_view(0);
        state.PauseTiming();
        if (ed.undo().depth() != 1) {
            state.SkipWithError("the Delete took no step");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstEditAfterOpening)->Unit(benchmark::kMillisecond)->Iterations(5);

// Ctrl+Z after a one-row edit, until the view is painted again.
void BM_UndoRestore(benchmark::State &state)
{
    if (!open_largest(state))
        return;
    TimelineEditor &ed = timeline().editor();
    ed.clear_history();
    int v = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ed.take_snapshot();
        {
            WriteLock lock(bench::bench_project().guard());
            const RowRecord &rec = bench::bench_project().model().rows[3];
            bench::bench_project().model().set_led(rec.box, rec.port, 1, 0, ++v & 255, 0, 0);
        }
        state.ResumeTiming();
        if (!ed.restore_snapshot()) {
            state.SkipWithError("nothing to undo");
            break;
        }
        paint_view(0);
    }
}
BENCHMARK(BM_UndoRestore)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
