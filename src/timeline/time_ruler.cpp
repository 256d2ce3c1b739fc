/*
 * Draws the ruler strip and a red marker, and turns wheel and mouse input into signals for the
 * timeline. Wheel steps go through the RulerZoom member. apply() then re-lays the second labels
 * and parks the marker, and it emits send_change_size only when the zoom change says it was
 * emitted. Presses, moves and releases are sent on as points. receive_pos, timeBarmove and
 * set_white_line_pos let the timeline record the playhead and move the marker.
 */
#include "timeline/time_ruler.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace hd {

PlayheadMarker::PlayheadMarker(QWidget *parent) : QWidget(parent)
{
    // The widget is 30 by 30 but paints only a 10 by 7 triangle in its corner. Mouse events pass
    // through it to the ruler underneath.
    resize(30, 30);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PlayheadMarker::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 0, 0));
    // The triangle points down with its tip at x = 5, which is why the callers place the widget
    // about 5 pixels left of the target x.
    const QPoint tri[3] = {{0, 0}, {10, 0}, {5, 7}};
    p.drawPolygon(tri, 3);
}

TimeRuler::TimeRuler(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    QFont f(QStringLiteral("Arial"), 8);
    // There are 41 labels, for seconds 0 to 40, filling labels_[41].
    for (int k = 0; k <= 40; ++k) {
        auto *l = new QLabel(QString::number(k), this);
        l->setObjectName(QStringLiteral("lblvalue"));
        l->setStyleSheet(QStringLiteral("QLabel#lblvalue {background-color:rgba(30,30,30,255)} QLabel{color:white}"));
        l->setFont(f);
        l->setAlignment(Qt::AlignCenter);
        l->resize(28, 15);
        labels_[k] = l;
    }
    layout_labels();
    handle_ = new PlayheadMarker(this);
    handle_->move(0, 23);
    handle_->hide();
}

void TimeRuler::layout_labels()
{
    // Each label is shifted 8 pixels left. For example, with a spacing of 50, label 2 lands at x =
    // 92.
    for (int k = 0; k <= 40; ++k)
        labels_[k]->move(-8 + k * zoom_.second_spacing, 0);
}

void TimeRuler::apply(const RulerZoom::Change &c)
{
    layout_labels();
    // The marker is parked one second in after every wheel step, even when no change is emitted.
    handle_->move(zoom_.second_spacing + 1, 23);
    if (c.emitted)
        emit send_change_size(c.direction, c.zoom);
    update();
}

void TimeRuler::wheelEvent(QWheelEvent *e)
{
    apply(zoom_.wheel(e->angleDelta().y()));
}

void TimeRuler::reset()
{
    // Unlike apply(), reset always emits, so the timeline rescales even when the zoom was already
    // 1.
    const RulerZoom::Change c = zoom_.reset();
    layout_labels();
    emit send_change_size(c.direction, c.zoom);
    update();
}

void TimeRuler::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(0, 0, 160000, 800, QColor(30, 30, 30));
    p.setPen(Qt::white);
    p.drawLine(5, 30, 32500, 30);
    // Each second gets a tall tick (y 14 to 30) and, except after the 40th, 24 short ones, so a
    // second spans 25 steps. With 2 pixels per frame, second k sits at 5 + 50k.
    const int step = zoom_.pixels_per_frame;
    int x = 5;
    for (int k = 0; k <= 40; ++k) {
        p.drawLine(x, 30, x, 14);
        x += step;
        if (k < 40)
            for (int t = 0; t < 24; ++t) {
                p.drawLine(x, 30, x, 22);
                x += step;
            }
    }
}

void TimeRuler::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    press_ = e->pos();
    handle_->move(press_.x() - 6, handle_->y());
    emit send_mouse_press(press_);
}

void TimeRuler::mouseMoveEvent(QMouseEvent *e)
{
    // Moves are reported with or without a button; the timeline only acts
    // on them while the playhead is dragged.
    move_ = pos() + (e->pos() - press_);
    // The value sent is the ruler's own position moved by the pointer's travel since the last
    // press, not the pointer position.
    emit send_mouse_move(move_);
}

void TimeRuler::mouseReleaseEvent(QMouseEvent *)
{
    // The release sends the press point, not the point where the button went up.
    emit sendrelease(press_);
}

void TimeRuler::receive_pos(int x) { playhead_x_ = x; }

void TimeRuler::timeBarmove(int x)
{
    playhead_x_ = x;
    handle_->move(x - 5, handle_->y());
}

void TimeRuler::set_white_line_pos(int x)
{
    handle_->move(x - 4, handle_->y());
}

}  // namespace hd
