// The undo history on the largest project: 80 rows x 999 blocks x 54 LEDs,
// every LED colored. One snapshot's time, one undo's time, and what ten
// steps hold in memory.
#include <benchmark/benchmark.h>

#include <memory>

#include "timeline/timeline_editor.h"
#include "largest_project.h"
#include "resident_memory.h"
#include "timeline/model.h"
#include "timeline/project.h"

using namespace hd;

namespace {

constexpr int kLeds = bench::kLargestLeds;

using bench::fill_largest_project;

// One row's colors change, as one edit would.
void touch_row(int r, int v)
{
    WriteLock lock(bench::bench_project().guard());
    const RowRecord &rec = bench::bench_project().model().rows[r];
    bench::bench_project().model().set_led(rec.box, rec.port, 1, 0, v & 255, 0, 0);
}

// The first snapshot of a history: every row is copied, into fresh memory
// as after opening a file.
void BM_UndoFirstSnapshot(benchmark::State &state)
{
    fill_largest_project();
    for (auto _ : state) {
        state.PauseTiming();
        auto undo = std::make_unique<UndoList>(bench::bench_project());
        bench::forget_freed_memory();
        state.ResumeTiming();
        undo->take(1);
        benchmark::DoNotOptimize(undo->depth());
        state.PauseTiming();
        state.counters["MB"] = double(undo->memory()) / 1e6;
        undo.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UndoFirstSnapshot)->Unit(benchmark::kMillisecond);

// A snapshot after an edit of one row: unchanged rows are shared.
void BM_UndoSnapshotAfterOneRowEdit(benchmark::State &state)
{
    fill_largest_project();
    UndoList undo(bench::bench_project());
    undo.take(1);
    int v = 0;
    for (auto _ : state) {
        state.PauseTiming();
        touch_row(v % kMaxRows, v);
        ++v;
        state.ResumeTiming();
        undo.take(1);
    }
}
BENCHMARK(BM_UndoSnapshotAfterOneRowEdit)->Unit(benchmark::kMillisecond);

// Ten steps of one-row edits, then the memory they hold.
void BM_UndoTenStepsMemory(benchmark::State &state)
{
    fill_largest_project();
    for (auto _ : state) {
        UndoList undo(bench::bench_project());
        for (int n = 0; n < UndoList::kDepth; ++n) {
            touch_row(n * 7 % kMaxRows, n);
            undo.take(1);
        }
        state.counters["MB"] = double(undo.memory()) / 1e6;
    }
}
BENCHMARK(BM_UndoTenStepsMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

// Ctrl+Z: the present state goes to redo and the newest snapshot is written back.
void BM_UndoRestore(benchmark::State &state)
{
    fill_largest_project();
    static TimelineEditor *ed = new TimelineEditor(bench::bench_project());
    ed->clear_history();
    for (auto _ : state) {
        state.PauseTiming();
        ed->take_snapshot();
        touch_row(3, 99);
        state.ResumeTiming();
        benchmark::DoNotOptimize(ed->restore_snapshot());
    }
}
BENCHMARK(BM_UndoRestore)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
