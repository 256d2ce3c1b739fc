// The editing state that more than one part of the timeline editor reads or
// changes: where the user is (Cursor), what is selected (Selection), where the
// playhead is and whether it runs (TransportState), the records kept per row
// beside the tables (RowState), the zoom and what a new block looks like
// (PaintState), where the block being painted goes (Insertion), and which
// replaying operation is running (Replay).
//
// TimelineEditor owns one of each; its parts get references to the ones they
// need. They are plain values: the rules that change them live in the parts.
#pragma once

#include <cstdint>
#include <cstring>

#include "timeline/model.h"

namespace hd {

// Set while the user edits the colors of an existing or pending block
// (GUI thread only).
extern std::uint8_t block_edit_active;

struct Cursor {
    int row = 0;
    int block = 1;
    // The block and row pressed before the last edit_block().
    int last_block = -1;
    int last_row = -1;
};

struct Selection {
    std::uint8_t selected[kMaxRows][kBlockSlots];
    std::uint8_t mode = 0;   // multi-selection (band, Ctrl) is on
    bool ctrl_held = false;  // Ctrl is held (multi-selection gestures)

    Selection() { clear(); }
    void clear() { std::memset(selected, 0, sizeof selected); }
};

struct TransportState {
    int playing = 0;
    std::uint8_t stopped = 1;
    int playhead_x = 5;
    int playhead_anchor = 300;
    int next_x = 5;
    std::uint8_t dragging = 0;  // the playhead is being dragged
    // While blocks are dragged the white line stands in for the playhead.
    bool blocks_dragging = false;
    int white_line_x = 5;
    // The row whose content ends last, found again after the content changed.
    std::uint8_t end_dirty = 1;
    int end_row = 0;
};

struct RowState {
    std::uint8_t first[kMaxRows];    // the row's next block opens its pending slot
    std::uint8_t pending[kMaxRows];  // the row has a block being painted
    // Device type code, box, port of each row (all -1 at start).
    int device[kMaxRows][3];
    // Whether the frame computation knows the row's route yet.
    std::uint8_t route_known[kMaxRows];
    // Width of each Motion marker (2 or 5 pixels).
    std::uint8_t marker_width[kMaxRows][kBlockSlots];

    RowState()
    {
        reset_flags();
        std::memset(route_known, 0, sizeof route_known);
        for (auto &r : device)
            r[0] = r[1] = r[2] = -1;
    }
    // What a fresh timeline starts with; the rows' devices stay.
    void reset_flags()
    {
        std::memset(first, 1, sizeof first);
        std::memset(pending, 1, sizeof pending);
        std::memset(marker_width, 5, sizeof marker_width);
    }
};

// What a new block looks like and whether the timeline holds anything.
struct PaintState {
    int zoom = 1;            // scale of the tables' pixels: 2 * zoom per frame
    int block_length = 25;   // frames of a new block
    std::uint8_t has_content = 0;
    std::uint8_t unsaved_block = 0;  // the current block changed since its commit
    Rgb palette_color{255, 0, 0};  // the generators use it
};

// locate()'s answer for the current row, read by commit and painting.
struct Insertion {
    int isnew = 0;  // result of the last locate()
    int index = 0;
    std::uint8_t needs_shift = 1;
};

// Operations that replay blocks: they are one edit and take no undo step of
// their own per block.
struct Replay {
    bool pasting = false;
    bool restoring = false;
    bool selection_dragging = false;
    bool generating = false;
    bool any() const { return pasting || restoring || selection_dragging || generating; }
};

}  // namespace hd
