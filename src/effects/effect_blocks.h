// An effect rendered for the timeline: frames turned into few blocks.
//
// Consecutive equal frames become one block. A run of frames that the
// devices' own fade reproduces exactly, frame by frame, becomes one Motion
// block whose colours are the run's last frame (the fade is simulated with
// the very step the writers use). The first block is never a Motion block:
// what a device shows before the effect is not known here. A result that
// would take more blocks than the row can hold is rendered in coarser steps
// (each step holding its first frame's colours for `hold` frames) until it
// fits, so the result always stays within the row's free slots.
#pragma once

#include <vector>

#include "effects/effect.h"
#include "timeline/model.h"

namespace hd::fx {

struct EffectRun {
    struct Block {
        int frames = 1;
        bool motion = false;
        ColorsRef colors;  // `leds` LEDs; shared by every row it is put into
    };
    std::vector<Block> blocks;
    int leds = 0;
    int hold = 1;  // frames per rendered step: 1 unless the row's room asked for more
    int frames() const;
};

struct RunOptions {
    int length = 25;       // frames, >= 1
    int max_blocks = 999;  // the row's free block slots, >= 1
    bool fades = true;     // the device fades (controller boxes); the keyboard does not
};

// Renders the effect on `layout` and makes its blocks. False when
// max_blocks < 1 or the layout has no LEDs (then `out` is empty).
bool make_effect_run(const EffectDecl &effect, const ParamValues &values, const LedLayout &layout,
                     const RunOptions &options, EffectRun &out);

// The blocks of frames already rendered (`frames` x `leds` colours, frame
// after frame), each frame held `hold` frames, the last one `last_hold`:
// exposed for tests that build frames the fade must recognise.
EffectRun blocks_of_frames(const std::vector<Rgb8> &frames, int leds, int hold, int last_hold, bool fades);

// What the device shows at each frame while the blocks play from the start,
// assuming it showed the first block's colours before: the fade simulated
// per frame. For tests: it must give back the rendered frames.
std::vector<Rgb8> play_blocks(const EffectRun &run);

}  // namespace hd::fx
