// What the parts of the timeline editor tell the outside: a row's blocks
// changed, the playhead moved, a color is to be shown, ... The parts hold no
// Qt signals; TimelineEditor implements this and emits the signal of the same
// name, so the widgets and the main window stay wired to the editor alone.
#pragma once

namespace hd {

class EditorNotices {
public:
    virtual void send_id(int block, int row) = 0;
    virtual void chnage_bar(int row) = 0;
    virtual void send_white_line_pos(int x) = 0;
    virtual void save_edit_map(int block, int row) = 0;
    virtual void send_save_undo_list() = 0;
    virtual void send_fannum(int row) = 0;
    virtual void send_rgb(int r, int g, int b, int led, int row) = 0;
    virtual void send_block_width(int width) = 0;
    virtual void send_undo_row(int row) = 0;
    virtual void block_repaint(int row, int index) = 0;
    virtual void send_linepos(int x) = 0;
    virtual void send_row_route(int row, int box, int port, int kind) = 0;
    virtual void row_changed(int row) = 0;
    virtual void playhead_moved(int x) = 0;
    virtual void white_line_moved(int x) = 0;
    virtual void selection_changed() = 0;

protected:
    ~EditorNotices() = default;
};

}  // namespace hd
