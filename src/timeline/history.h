// The undo history of the timeline: owns the snapshots (UndoList) and
// whether the edit under way has taken its one snapshot yet. Every part
// tells it before changing the tables (will_change) and when a new edit
// begins (begin_gesture). Ctrl+Z and Ctrl+Shift+Z / Ctrl+Y land here: a
// snapshot is written back into the tables and colors, and the user stays
// on the same row and playhead.
#pragma once

#include "timeline/block_rules.h"
#include "timeline/edit_state.h"
#include "timeline/editor_notices.h"
#include "timeline/playhead.h"
#include "timeline/undo_list.h"
#include "timeline/project_part.h"

namespace hd {

class History : public EditJournal, private ProjectPart {
public:
    History(Project &project, BlockRules &rules, Cursor &cursor, Selection &selection, RowState &rows, Insertion &insertion,
            Replay &replay, PaintState &paint, TransportState &transport, Playhead &playhead,
            EditorNotices &notices);

    // An undo step of its own, taken now.
    void take_snapshot();
    void will_change() override;
    void begin_gesture() override { gesture_snapshot_ = false; }
    // Ctrl+Z: back to the newest snapshot; false when there is none.
    bool restore_snapshot();
    // Ctrl+Shift+Z / Ctrl+Y: forward again; false when nothing was undone.
    bool redo_snapshot();
    // The row recorded with the next snapshot.
    void set_current_row(int row) { undo_.current_row = row; }
    const UndoList &list() const { return undo_; }
    void clear() { undo_.clear(); }

private:
    bool step_history(bool forward);
    // Writes a snapshot into the tables and colors; the current row and the
    // playhead stay where the user left them.
    // Writes back the rows of `s` marked in `changed` (the others are the
    // same in both states) and resets what an edit leaves behind.
    void apply_snapshot(const UndoList::Snapshot &s, const std::vector<bool> &changed);

    BlockRules &rules_;
    Cursor &cursor_;
    Selection &selection_;
    RowState &rows_;
    Insertion &insertion_;
    Replay &replay_;
    PaintState &paint_;
    TransportState &transport_;
    Playhead &playhead_;
    EditorNotices &notices_;
    UndoList undo_{project_};
    bool gesture_snapshot_ = false;
};

}  // namespace hd
