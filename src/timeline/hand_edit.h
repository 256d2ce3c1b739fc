// Editing by hand: painting a block's LEDs at the playhead (creating,
// inserting and pushing blocks as needed), storing LED colors, taking up a
// block to edit, the selection (click, Ctrl, rubber band), sliding and
// resizing a block, Motion markers, and moving between rows.
//
// It changes the shared cursor, selection and row records and owns where LED
// colors are stored when the frame computation is attached.
#pragma once

#include <QRect>
#include <functional>

#include "timeline/block_rules.h"
#include "timeline/edit_state.h"
#include "timeline/editor_notices.h"
#include "timeline/history.h"
#include "timeline/playhead.h"
#include "timeline/project_part.h"

namespace hd {

class HandEdit : private ProjectPart {
public:
    using StoreLed = std::function<void(int, int, int, int, int, int, int, int, int)>;

    HandEdit(Project &project, BlockRules &rules, History &history, Cursor &cursor, Selection &selection, RowState &rows,
             Insertion &insertion, const Replay &replay, PaintState &paint, Playhead &playhead,
             EditorNotices &notices);

    void set_store_led(StoreLed store) { store_led_ = std::move(store); }
    // Paints one LED of the block at the playhead (creating the block when
    // needed). Returns false when nothing could be created.
    bool newblock(int r, int g, int b, int led, int type);
    void save_color(int r, int g, int b, int led, int block, int box, int port, int row, int kind);
    void edit_block(int index, int row);
    bool band_press_allowed(int x, int y) const;
    QRect clamp_band(int x0, int y0, int x1, int y1) const;
    int select_band(int x0, int y0, int x1, int y1);
    int slide_target(int row, int index, int proposed_x1) const;
    void release_block(int row, int index, int x1, int width, bool after_resize);
    int resize_step(int row, int index, int pointer_x);
    void new_motion_mode();
    void receive_fan_Num(int row);
    void row_up();
    void row_down();
    void ctrl_pressed();
    void ctrl_released();

private:
    BlockRules &rules_;
    History &history_;
    Cursor &cursor_;
    Selection &selection_;
    RowState &rows_;
    Insertion &insertion_;
    const Replay &replay_;
    PaintState &paint_;
    Playhead &playhead_;
    EditorNotices &notices_;
    // Where LED colors go when the frame computation is attached; without it
    // the project model is written directly.
    StoreLed store_led_;
};

}  // namespace hd
