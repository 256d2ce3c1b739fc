// The effect runs: Wave, Pulse, Tempo, Motion and Heap-up write their
// generated blocks at the playhead into the current row as one edit, and the
// ring rotations and color cycles recolor the current block (or write the
// result as a new block after it).
//
// It owns the generators' running state, whether rotations add a block, and
// the draw for random colors. The blocks are painted through hand editing.
#pragma once

#include <QString>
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
#include "timeline/project_part.h"

namespace hd {

class EffectRuns : private ProjectPart {
public:
    enum class Effect { Wave, Pulse, Tempo1, Tempo2, Motion, HeapUp };

    // What a run did. A run writes all its steps or none: one that would
    // be cut off at the end of the timeline or at the row's last block
    // slot is refused before anything changes.
    struct Outcome {
        enum class Status {
            Done,       // every step was written
            Busy,       // a block is being edited
            NotForRow,  // the row's device takes no effects (the keyboard)
            NoRoom,     // the steps would run past the end of the timeline
            RowFull,    // the row has fewer free block slots than steps
            Cut,        // writing failed part way; `made` steps are in the row
        };
        Effect effect = Effect::Wave;
        Status status = Status::Done;
        int made = 0;    // steps written
        int wanted = 0;  // steps the effect makes
        // NoRoom: frames the steps need and frames free from where they start.
        int needed_frames = 0;
        int free_frames = 0;
        // RowFull: blocks the row can still take.
        int free_blocks = 0;
        explicit operator bool() const { return status == Status::Done; }
    };

    // The six effects write the LED patterns of fans and strips (device
    // types 1 to 17); the keyboard row takes none.
    static bool takes_effects(int type) { return type >= 1 && type <= 17; }
    static QString effect_name(Effect effect);
    // A length in frames as the status line says it, in seconds ("1.0", "0.04").
    static QString seconds_text(int frames);
    // The status line's words for an outcome; empty when every step was written.
    static QString describe(const Outcome &outcome);

    EffectRuns(Project &project, HandEdit &hand, Clipboard &clipboard, Transport &transport, BlockRules &rules, History &history,
               Cursor &cursor, RowState &rows, Replay &replay, PaintState &paint, Playhead &playhead,
               EditorNotices &notices);

    const GeneratorState &generator_state() const { return generator_state_; }
    void set_generator_state(const GeneratorState &s) { generator_state_ = s; }
    std::uint8_t add_object() const { return add_object_; }
    void set_add_object(std::uint8_t on) { add_object_ = on; }
    void set_random_draw(std::function<int()> draw) { random_draw_ = std::move(draw); }

    Outcome run_effect(Effect effect);
    void rotate_color(int dir);
    void cycle_color(int dir);

private:
    // Writes one block with the given LED colors at the playhead.
    bool write_block(const std::vector<Rgb> &leds, int type);
    // Refuses a run of `steps` blocks, `lengths` block lengths wide in all,
    // that would not fit from the playhead; Done when it fits.
    Outcome check_fit(Effect effect, int steps, int lengths) const;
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
