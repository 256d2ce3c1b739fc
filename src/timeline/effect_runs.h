// The effect runs: Wave, Pulse, Tempo, Motion and Heap-up write their
// generated blocks at the playhead into the current row as one edit, and the
// ring rotations and color cycles recolor the current block (or write the
// result as a new block after it).
//
// It owns the generators' running state, whether rotations add a block, and
// the draw for random colors. The blocks are painted through hand editing.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "timeline/block_rules.h"
#include "timeline/clipboard.h"
#include "timeline/edit_state.h"
#include "timeline/editor_notices.h"
#include "timeline/generators.h"
#include "timeline/hand_edit.h"
#include "timeline/history.h"
#include "timeline/playhead.h"
#include "timeline/transport.h"

namespace hd {

class EffectRuns {
public:
    enum class Effect { Wave, Pulse, Tempo1, Tempo2, Motion, HeapUp };

    EffectRuns(HandEdit &hand, Clipboard &clipboard, Transport &transport, BlockRules &rules, History &history,
               Cursor &cursor, RowState &rows, Replay &replay, PaintState &paint, Playhead &playhead,
               EditorNotices &notices);

    const GeneratorState &generator_state() const { return generator_state_; }
    void set_generator_state(const GeneratorState &s) { generator_state_ = s; }
    std::uint8_t add_object() const { return add_object_; }
    void set_add_object(std::uint8_t on) { add_object_ = on; }
    void set_random_draw(std::function<int()> draw) { random_draw_ = std::move(draw); }

    bool run_effect(Effect effect);
    void rotate_color(int dir);
    void cycle_color(int dir);

private:
    // Writes one block with the given LED colors at the playhead.
    bool write_block(const std::vector<Rgb> &leds, int type);
    void rotate_current(int dir, bool whole);

    HandEdit &hand_;
    Clipboard &clipboard_;
    Transport &transport_;
    BlockRules &rules_;
    History &history_;
    Cursor &cursor_;
    RowState &rows_;
    Replay &replay_;
    PaintState &paint_;
    Playhead &playhead_;
    EditorNotices &notices_;
    GeneratorState generator_state_;
    std::uint8_t add_object_ = 1;
    // Seeded from the time of day on first use unless a test sets it.
    std::function<int()> random_draw_;
};

}  // namespace hd
