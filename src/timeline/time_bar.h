// The timeline widget: one row per device, the blocks, the red playhead. It
// is a thin view over TimelineEditor, which holds the rules.
//
// It paints the blocks straight from the tables; a full timeline has 80 x
// 999 of them. Only the few blocks the pointer is on (or a caller asks for)
// get a ColorBlock widget, which takes the mouse gestures.
#pragma once

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "timeline/timeline_editor.h"
#include "timeline/frame_clock.h"
#include "timeline/rubber_band.h"
#include "timeline/timeline_raster.h"

namespace hd {

class ColorBlock;
class FrameComputer;

class TimeBar : public QWidget {
    Q_OBJECT
public:
    // Edits and plays `project`, which must outlive the widget.
    explicit TimeBar(Project &project, QWidget *parent = nullptr);
    ~TimeBar() override;

    TimelineEditor &editor() { return editor_; }
    // The frame computation this timeline drives (owned, in its own thread).
    FrameComputer *compute() const { return compute_; }
    const TimelineEditor &editor() const { return editor_; }

    // The widget standing for block `index` of `row`, made on demand; null
    // when the row has no such block. Only a few are kept at a time.
    ColorBlock *block_widget(int row, int index);
    // Blocks that have a widget right now.
    int live_block_count() const { return int(live_.size()); }
    // Where the block's Motion marker is drawn; null when it has none.
    QRect motion_marker(int row, int index) const;
    QLabel *playhead() const { return playhead_; }
    QLabel *white_line() const { return white_line_; }
    QLabel *duration_label() const { return duration_label_; }
    RubberBand *rubber_band() const { return rubber_band_; }
    int timeline_width() const { return line_width_; }

public slots:
    // Zoom change from the ruler: direction 1 = in, 0 = out.
    void change_block_size(int direction, int zoom);
    // Re-creates row r's blocks after a project was loaded into the tables.
    void openproject(int row);
    void pushsave();

    // Hand editing.
    void newblock(int r, int g, int b, int led, int type);
    void save_color(int r, int g, int b, int led, int block, int box, int port, int row, int kind);
    void edit_block(int index, int row);
    void line_move_fun(int x);
    void change_motion_size(int width);
    void receive_block_time(int row, int index);
    void show_time_view();
    void receive_RGB(int r, int g, int b);
    void receive_fan_Num(int row);
    void new_motion_mode();
    void save_undo();

    // Effect generators and color rotations.
    void set_wave_block() { editor_.run_effect(TimelineEditor::Effect::Wave); }
    void set_pulse_block() { editor_.run_effect(TimelineEditor::Effect::Pulse); }
    void set_tempo_block() { editor_.run_effect(TimelineEditor::Effect::Tempo1); }
    void set_tempo2_block() { editor_.run_effect(TimelineEditor::Effect::Tempo2); }
    void set_motion_block() { editor_.run_effect(TimelineEditor::Effect::Motion); }
    void set_heapup_block() { editor_.run_effect(TimelineEditor::Effect::HeapUp); }
    void rotate_color(int dir) { editor_.rotate_color(dir); }
    void cycle_color(int dir) { editor_.cycle_color(dir); }
    void uncycle_color(int dir) { editor_.uncycle_color(dir); }

    // Clipboard, deletion and moves.
    void delete_block();
    void move_selection_function(QPoint p, int index);
    void move_function(QPoint p, int drop);

    // Transport.
    void pushstart();
    void pushstop();
    void frame_timer();
    void framemove(int x);
    void receive_time_value(QPoint p);
    void receive_move(QPoint p);
    void receive_release(QPoint p);
    // Sends the frame under the playhead again, so the devices and their
    // pictures show the timeline (after a preview showed something else).
    void resend_frame() { emit send_move_frame(editor_.playhead_x()); }
    void step_right();
    void step_left();
    void next_edge();
    void previous_edge();

signals:
    void send_id(int block, int row);
    void chnage_bar(int row);
    void send_white_line_pos(int x);
    void save_edit_map(int block, int row);
    void send_rgb(int r, int g, int b, int led, int row);
    void block_true(int index, int row);
    void send_deleteblock();
    void send_fannum(int row);
    void send_save_undo_list();
    void send_frame(int x);
    void send_move_frame(int x);
    void send_linepos(int x);
    void send_start_view();
    void send_stop_view();
    void send_timebar_wheel(int delta);
    void change_colormode();
    void send_k20GT(int r, int g, int b, int led, int row);
    void frameselectionmove(int x);
    // Each row's host clears the colors its view keeps for the row.
    void save_rgb_map();
    // Shows block `block` of `row` on the row's picture.
    void send_wave_color(int row, int block);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;

private:
    struct LiveBlock {
        ColorBlock *widget = nullptr;
        int row = -1, index = -1;
        quint64 used = 0;  // for dropping the least recently used one
    };
    static constexpr int kLiveBlocks = 16;

    void sync_row(int row);
    void place_playhead(int x);
    ColorBlock *live_widget(int row, int index) const;
    void place_live(const LiveBlock &b);
    void drop_live(std::size_t at);
    // Block under a timeline point, from the tables; false when none.
    bool block_at(QPoint pos, int *row, int *index) const;
    bool block_present(int row, int index) const;
    void update_row(int row);
    // Hands a mouse event that reached the timeline itself to a block's widget.
    void forward(ColorBlock *w, QMouseEvent *e);
    // Where the first dragged block lands for a pointer at x: it keeps its
    // distance to the pointer, on the frame grid.
    int drag_target(int pointer_x) const;

    TimelineEditor editor_;
    std::vector<LiveBlock> live_;
    quint64 use_clock_ = 0;
    QPointer<ColorBlock> forward_;  // block whose gesture began on the timeline itself
    QImage canvas_;                 // reused buffer of the area being painted
    std::vector<FloatingBlock> floating_;
    QLabel *playhead_ = nullptr;
    QLabel *white_line_ = nullptr;
    QLabel *duration_label_ = nullptr;
    QWidget *overlay_ = nullptr;
    RubberBand *rubber_band_ = nullptr;
    int line_width_ = 64800;
    QPoint band_start_;
    bool band_active_ = false;
    int sliding_row_ = -1, sliding_index_ = -1;  // block whose marker follows a slide
    QTimer *playback_timer_ = nullptr;
    FrameComputer *compute_ = nullptr;
    FrameClock play_clock_;
    QLabel *ghost_ = nullptr;  // half-transparent picture of dragged blocks
    bool drag_moved_ = false;
    int drag_index_ = 0;
    int drag_press_x_ = 0;  // where the drag was taken
    int drag_left_ = 0;     // left edge of the first dragged block when it was taken
    // The block the duration label tells of; it goes when that block moves or goes.
    int label_row_ = -1, label_index_ = -1, label_x1_ = 0;

public:
    QTimer *playback_timer() const { return playback_timer_; }
    QLabel *drag_ghost() const { return ghost_; }
};

}  // namespace hd
