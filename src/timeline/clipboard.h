// The clipboard and the commands that cut and paste: Ctrl+C copies the
// selected blocks of the current row, Ctrl+V rebuilds them at the playhead,
// Delete removes the selection or the current block, and a dragged
// selection moves as a whole, in one edit, or not at all.
//
// It owns the explicit clipboard (Ctrl+C) and the automatic one (filled
// before a deletion, a move or after an effect), and whether Ctrl+C was used.
// Pasted blocks are painted through hand editing, as the user would.
#pragma once

#include <cstdint>
#include <vector>

#include "timeline/block_rules.h"
#include "timeline/edit_state.h"
#include "timeline/editor_notices.h"
#include "timeline/hand_edit.h"
#include "timeline/history.h"
#include "timeline/playhead.h"
#include "timeline/project_part.h"

namespace hd {

class Clipboard : private ProjectPart {
public:
    struct Entry {
        std::uint8_t motion = 0;
        Rgb colors[113];
        int width_z1 = 0;  // width at zoom 1
        int x1 = 0, x2 = 0;
        int gap = 0;       // to the next copied block, at zoom 1
    };

    Clipboard(Project &project, HandEdit &hand, BlockRules &rules, History &history, Cursor &cursor, Selection &selection,
              RowState &rows, Replay &replay, PaintState &paint, Playhead &playhead, EditorNotices &notices);

    void clear();
    int copied_count() const { return int(explicit_.size()); }
    void copy_selection();
    void fill_auto_clipboard();
    // Rebuilds the entries' blocks at the playhead (no snapshot, no commit).
    void paste_from(const std::vector<Entry> &source);
    void paste();
    void delete_block();
    void delete_function();

    // What a move of the selection did.
    enum class MoveResult {
        Moved,
        Unchanged,        // the blocks are where they were asked to go
        NothingSelected,  // no block to move
        NoRoom,           // a block would have to be cut at the end: refused, nothing changed
    };
    // Moves the selected blocks of the current row (the current block alone
    // outside multi-selection) so that the first lands at x on the frame
    // grid, keeping their spacing, as one undo step. Landing inside a block
    // puts them behind it; blocks in their way move on together, as after a
    // paste. All or nothing: a move that would cut a block is refused.
    MoveResult move_selection_to(int x);
    // Left edge of the first and right edge of the last block a move takes;
    // false when there is none.
    bool move_extent(int *left, int *right) const;

private:
    // Selected blocks of a row in index order, the pending block included.
    std::vector<int> selected_blocks(int row) const;
    // The blocks a move takes: the selection in multi-selection mode, else the current block.
    std::vector<int> blocks_to_move(int row) const;
    void fill_entries(int row, std::vector<Entry> &out) const;

    HandEdit &hand_;
    BlockRules &rules_;
    History &history_;
    Cursor &cursor_;
    Selection &selection_;
    RowState &rows_;
    Replay &replay_;
    PaintState &paint_;
    Playhead &playhead_;
    EditorNotices &notices_;
    std::vector<Entry> explicit_;
    std::vector<Entry> auto_;
    bool copy_used_ = false;
};

}  // namespace hd
