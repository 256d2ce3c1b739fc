// The rules over the block tables (model.h): where a block created at x goes
// (locate), creating, committing and clearing blocks, re-reading a loaded
// row, rescaling every edge to a new zoom, where the content ends, and the
// structural self-check the tests run after each step.
//
// It owns no state of its own: it changes the tables and the shared cursor,
// selection, row and insertion records, and tells the edit journal (the
// history) before it changes anything, so every change can be undone.
#pragma once

#include <QString>

#include "timeline/edit_state.h"
#include "timeline/editor_notices.h"
#include "timeline/playhead.h"
#include "timeline/project_part.h"

namespace hd {

// Told by the rules before they change the tables; history.cpp keeps it.
class EditJournal {
public:
    // Every change to the tables or the colors calls this first.
    virtual void will_change() = 0;
    // A new edit begins: its first change takes one undo step.
    virtual void begin_gesture() = 0;

protected:
    ~EditJournal() = default;
};

// Where a run of new blocks asked for at x goes in a row, and how far it may
// reach: it starts at x, or after the block x lies inside; the blocks after
// its start move right together, keeping their gaps, so the room is what
// they leave before the end of the timeline.
struct RunRoom {
    int start_x = 0;
    int free_px = 0;
};
RunRoom run_room(const BlockTables &t, int row, int x, int zoom);

class BlockRules : private ProjectPart {
public:
    BlockRules(Project &project, Cursor &cursor, Selection &selection, RowState &rows, Insertion &insertion, const Replay &replay,
               PaintState &paint, Playhead &playhead, EditJournal &journal, EditorNotices &notices);

    // Where a block created at x would go in the current row. May move the
    // playhead (x inside a block jumps to its right edge).
    int locate(int x);
    void commit(int row);
    // Commits the block being painted in every row but `keep_row`.
    void commit_pending_rows(int keep_row = -1);
    void clear();
    void rebuild_row(int r);
    void rescale(int new_zoom);
    void rescale_step(int direction);
    int find_end_row() const;
    int content_end(int row) const;
    // Refused (false, nothing changed) when the row is full, the slot is
    // taken, or no width is left; a block past the end is shortened.
    bool create_block(int row, int index, int x1, int width, bool selected);
    bool can_create_block(int row) const;
    bool pending_holds_block(int row) const;
    bool block_exists(int row, int index) const;
    QString check_consistency() const;

private:
    Cursor &cursor_;
    Selection &selection_;
    RowState &rows_;
    Insertion &insertion_;
    const Replay &replay_;
    PaintState &paint_;
    Playhead &playhead_;
    EditJournal &journal_;
    EditorNotices &notices_;
};

}  // namespace hd
