// Locate and the end-of-content scan on a full timeline: 80 rows x 999 blocks.
#include <benchmark/benchmark.h>

#include "timeline/timeline_editor.h"
#include "timeline/model.h"

using namespace hd;

namespace {

TimelineEditor &full_timeline()
{
    static TimelineEditor *ed = [] {
        // Its project lives as long as the editor: the whole run.
        auto *e = new TimelineEditor(*new Project);
        e->project().tables().reset();
        e->project().tables().device_row_count = kMaxRows;
        for (int r = 0; r < kMaxRows; ++r) {
            for (int i = 1; i <= kMaxBlocksPerRow; ++i) {
                e->project().tables().block_x1[r][i] = 5 + 2 * (i - 1);
                e->project().tables().block_x2[r][i] = 5 + 2 * i;
            }
            e->project().tables().block_count[r] = kMaxBlocksPerRow + 1;
        }
        return e;
    }();
    return *ed;
}

void BM_LocateAtEnd(benchmark::State &state)
{
    TimelineEditor &ed = full_timeline();
    ed.set_current_row(kMaxRows - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(ed.locate(2004));  // after the last block: full scan
}
BENCHMARK(BM_LocateAtEnd);

void BM_LocateMiddle(benchmark::State &state)
{
    TimelineEditor &ed = full_timeline();
    ed.set_current_row(40);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ed.locate(1005));
    }
}
BENCHMARK(BM_LocateMiddle);

void BM_EndOfContent(benchmark::State &state)
{
    TimelineEditor &ed = full_timeline();
    for (auto _ : state) {
        const int row = ed.find_end_row();
        benchmark::DoNotOptimize(ed.content_end(row));
    }
}
BENCHMARK(BM_EndOfContent);

}  // namespace

BENCHMARK_MAIN();
