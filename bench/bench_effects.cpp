// The effect library at full size: 40 s of each effect rendered and written
// into 80 empty rows of 54-LED fans, as Apply does it (one undo step, later
// blocks none). The figure is the apply's wall time; the counters say how
// many blocks a row got and at what step. Effects over the rig render each
// row at its own place: the 80 fans stand in a grid of 10 x 8 pictures.
#include <benchmark/benchmark.h>

#include "effects/effect.h"
#include "effects/rig_canvas.h"
#include "largest_project.h"
#include "timeline/model.h"
#include "timeline/project.h"
#include "timeline/timeline_editor.h"

using namespace hd;

namespace {

constexpr int kLength = kTimelineFrames;  // 40 s

// The largest project's 80 rows of 54-LED fans, without a block.
void empty_rows(Project &p, TimelineEditor &ed)
{
    bench::fill_project(p, 0);
    {
        WriteLock lock(p.guard());
        p.model().clear_colors();
    }
    ed.reset();
    ed.clear_history();
    for (int r = 0; r < kMaxRows; ++r)
        ed.set_row_device(r, 0, p.model().rows[r].type);
    ed.move_playhead(kOrigin);
}

// 80 fan pictures of 80 px, 100 px apart, ten to a line.
const fx::RigCanvas &grid_canvas()
{
    static const fx::RigCanvas canvas = [] {
        fx::RigCanvas c;
        std::vector<fx::PlacedDevice> placed;
        for (int r = 0; r < kMaxRows; ++r) {
            fx::PlacedDevice d;
            d.row = r;
            d.type = 17;
            d.left = float(100 * (r % 10));
            d.top = float(100 * (r / 10));
            d.width = d.height = 80.f;
            placed.push_back(d);
        }
        c.place(placed);
        return c;
    }();
    return canvas;
}

void BM_ApplyEffect40sTo80Rows(benchmark::State &state, const fx::EffectDecl *effect)
{
    static Project project;
    static TimelineEditor ed(project);
    std::vector<int> rows;
    for (int r = 0; r < kMaxRows; ++r)
        rows.push_back(r);
    const fx::ParamValues values = fx::default_values(*effect);
    int blocks = 0, hold = 0;
    for (auto _ : state) {
        state.PauseTiming();
        empty_rows(project, ed);
        state.ResumeTiming();
        const auto outcome = ed.apply_effect(*effect, values, kLength, rows, &grid_canvas());
        if (!outcome) {
            state.SkipWithError("the apply was refused");
            break;
        }
        blocks = outcome.blocks / kMaxRows;
        hold = outcome.hold;
    }
    state.counters["blocks_per_row"] = blocks;
    state.counters["frames_per_step"] = hold;
}

}  // namespace

int main(int argc, char **argv)
{
    for (const fx::EffectDecl &e : fx::effect_library())
        benchmark::RegisterBenchmark(("BM_ApplyEffect40sTo80Rows/" + e.id + (e.spatial ? "/rig" : "")).c_str(),
                                     BM_ApplyEffect40sTo80Rows, &e)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
