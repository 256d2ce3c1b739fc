// Writing an effect of the library into rows: at the playhead, into every
// row asked for, as one undo step, all or nothing.
//
// Each row gets the effect rendered for its own device's LEDs and made into
// few blocks (effects/effect_blocks.h), starting at the playhead (or after
// the block the playhead is in); the row's later blocks move right as far
// as the effect needs, as they do after a paste. Rows with the same device
// share the blocks' colours. An effect that would not fit before the end of
// the timeline in some row, or a row without a free block slot, refuses the
// whole apply before anything changes.
#pragma once

#include <QString>
#include <vector>

#include "effects/effect.h"
#include "effects/rig_canvas.h"
#include "timeline/block_rules.h"
#include "timeline/edit_state.h"
#include "timeline/editor_notices.h"
#include "timeline/history.h"
#include "timeline/playhead.h"
#include "timeline/project_part.h"

namespace hd {

class EffectApply : private ProjectPart {
public:
    struct Outcome {
        enum class Status {
            Done,
            Busy,     // a block is being painted
            NoRows,   // no row with a device was asked for
            NoRoom,   // `row` has not `needed_frames` free before the end
            RowFull,  // `row` has no free block slot
            Live,     // the effect follows the sound: it plays live, never into blocks
        };
        Status status = Status::Done;
        int row = -1;
        int needed_frames = 0;
        int free_frames = 0;
        int blocks = 0;  // blocks written, all rows
        int hold = 1;    // the coarsest step a row needed to fit its room
        explicit operator bool() const { return status == Status::Done; }
    };
    // The status line's words; empty when it was done.
    static QString describe(const QString &effect_name, const Outcome &outcome);

    EffectApply(Project &project, BlockRules &rules, History &history, Cursor &cursor, Selection &selection, RowState &rows,
                PaintState &paint, TransportState &transport, Playhead &playhead, EditorNotices &notices);

    // `length` in frames. A spatial effect renders each row at its place on
    // `canvas` (a row the canvas does not hold, or null, renders alone).
    Outcome apply(const fx::EffectDecl &effect, const fx::ParamValues &values, int length, const std::vector<int> &rows,
                  const fx::RigCanvas *canvas = nullptr);

    // Where an effect would start in `row` and how many frames it can take
    // there before the end of the timeline (later blocks moving along).
    struct Room {
        int start_x = 0;
        int free_frames = 0;
        int free_blocks = 0;
    };
    Room room(int row) const;

private:
    BlockRules &rules_;
    History &history_;
    Cursor &cursor_;
    Selection &selection_;
    RowState &rows_;
    PaintState &paint_;
    TransportState &transport_;
    Playhead &playhead_;
    EditorNotices &notices_;
};

}  // namespace hd
