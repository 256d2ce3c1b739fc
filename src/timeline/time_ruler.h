// The time ruler above the timeline: seconds and frame ticks, the wheel zoom
// and the mouse that places and drags the playhead.
#pragma once

#include <QLabel>
#include <QPoint>
#include <QWidget>

#include "timeline/ruler_zoom.h"

namespace hd {

// The small marker under the playhead.
class PlayheadMarker : public QWidget {
    Q_OBJECT
public:
    explicit PlayheadMarker(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};

class TimeRuler : public QWidget {
    Q_OBJECT
public:
    explicit TimeRuler(QWidget *parent = nullptr);

    const RulerZoom &zoom_state() const { return zoom_; }
    QLabel *second_label(int k) const { return labels_[k]; }
    PlayheadMarker *handle() const { return handle_; }
    int playhead_x() const { return playhead_x_; }

public slots:
    void receive_pos(int x);
    void timeBarmove(int x);
    void set_white_line_pos(int x);
    // Back to zoom 1 (a project was started or opened).
    void reset();

signals:
    void send_mouse_press(QPoint p);
    void send_mouse_move(QPoint p);
    void sendrelease(QPoint p);
    void send_change_size(int direction, int zoom);

protected:
    void paintEvent(QPaintEvent *) override;
    void wheelEvent(QWheelEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void layout_labels();
    void apply(const RulerZoom::Change &c);

    QPoint press_;
    QPoint move_;
    RulerZoom zoom_;
    int playhead_x_ = 5;
    QLabel *labels_[41] = {};
    PlayheadMarker *handle_ = nullptr;
};

}  // namespace hd
