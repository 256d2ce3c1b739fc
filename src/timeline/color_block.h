// One block of the timeline on screen, given a widget while the pointer is on
// it (the timeline paints all others itself). It draws the block's LED colors
// as a vertical gradient, reading them from the project model, and turns
// mouse gestures into selection, sliding and resizing through the editor.
#pragma once

#include <QPoint>
#include <QWidget>

namespace hd {

class TimelineEditor;

class ColorBlock : public QWidget {
    Q_OBJECT
public:
    ColorBlock(QWidget *parent, TimelineEditor *editor, int row, int index, int type, int zoom);

    int row() const { return row_; }
    int index() const { return index_; }
    int type() const { return type_; }
    int zoom() const { return zoom_; }
    bool selected() const { return selected_; }
    // A button went down on it and has not come up yet.
    bool busy() const { return grip_hit_ || body_hit_; }

    void set_index(int index) { index_ = index; }
    void set_type(int type);
    void set_zoom(int zoom) { zoom_ = zoom; }
    void set_selected(bool on);

    // Body or resize grip: the grip is the band within 5 pixels of the right edge.
    static bool on_body(int x, int width) { return x > 0 && x < width - 5; }

signals:
    void send_change_width();
    void line_move(int x);
    void block_true(int index, int row);
    void send_deleteblock();
    void send_selection_move(QPoint pos, int index);
    void send_framseletctionpos(QPoint pos, int drop);
    void send_block_width(int width);
    void send_block_time(int row, int index);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    TimelineEditor *editor_;
    int row_;
    int index_;
    int type_;  // 100 until the row's type is known: draws nothing
    int zoom_;
    bool selected_ = true;

    // Gesture state.
    QPoint press_pos_;        // in parent coordinates
    QPoint widget_at_press_;
    bool grip_hit_ = false;
    bool body_hit_ = false;
    bool sliding_ = false;
    bool selection_drag_ = false;
    bool resize_started_ = false;
    bool resized_ = false;
    int slide_x_ = 0;
};

}  // namespace hd
