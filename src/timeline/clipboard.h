// The clipboard and the commands that cut and paste: Ctrl+C copies the
// selected blocks of the current row, Ctrl+V rebuilds them at the playhead,
// Delete removes the selection or the current block, and a dragged
// selection moves by a cut and a paste that are one edit.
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

namespace hd {

class Clipboard {
public:
    struct Entry {
        std::uint8_t motion = 0;
        Rgb colors[113];
        int width_z1 = 0;  // width at zoom 1
        int x1 = 0, x2 = 0;
        int gap = 0;       // to the next copied block, at zoom 1
    };

    Clipboard(HandEdit &hand, BlockRules &rules, History &history, Cursor &cursor, Selection &selection,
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
    void move_selection_to(int x);

private:
    // Selected blocks of a row in index order, the pending block included.
    std::vector<int> selected_blocks(int row) const;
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
