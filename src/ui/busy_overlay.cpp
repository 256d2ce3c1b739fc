/*
 * Dark overlay that swallows clicks and, while busy, spins a gradient ring. isStartLoading shows
 * and raises the widget and runs a 40 ms timer; each timeout of that timer calls rotate, which
 * turns the ring 20 degrees and repaints only ring_rect. set_value accumulates a progress value
 * clamped to 0..100.
 */
#include "ui/busy_overlay.h"
#include "app/logging.h"

#include <QConicalGradient>
#include <QDebug>
#include <QMouseEvent>
#include <QPainter>

namespace hd {

BusyOverlay::BusyOverlay(QWidget *parent) : QWidget(parent)
{
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &BusyOverlay::rotate);
}

void BusyOverlay::isStartLoading(bool start)
{
    qCDebug(lcUi) << "isStartLoading" << start;
    if (start) {
        busy_ = true;
        show();
        raise();
        if (!timer_->isActive())
            timer_->start(40);
    } else {
        busy_ = false;
        hide();
        if (timer_->isActive())
            timer_->stop();
    }
}

QRect BusyOverlay::ring_rect() const
{
    // The arc (radius 40, pen 10) around its centre, with a pixel for the
    // antialiasing.
    const QPoint centre(width() / 2 + 53, height() / 2);
    return QRect(centre - QPoint(46, 46), QSize(92, 92));
}

void BusyOverlay::rotate()
{
    angle_ = (angle_ + 20) % 360;
    update(ring_rect());
}

void BusyOverlay::set_value(float v)
{
    // The sum is truncated to an int and clamped: 98 + 5.5 gives 103, which becomes 100.
    progress_ = std::clamp(int(progress_ + v), 0, 100);
}

void BusyOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor shade(0, 0, 0, 200);
    p.setPen(shade);
    p.setBrush(shade);
    p.drawRect(rect());
    // The shade is drawn even when not busy; only the ring depends on busy_.
    if (!busy_)
        return;
    QConicalGradient g(0, 0, 0);
    g.setColorAt(0.0, QColor(128, 128, 128, 255));
    g.setColorAt(0.3, QColor(30, 30, 30, 150));
    g.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.setPen(QPen(QBrush(g), 10));
    p.setBrush(Qt::NoBrush);
    // QRect::center of a 92 px rect is 45 px from its corner; the added pixel moves the origin to
    // 46, the true middle.
    p.translate(ring_rect().center() + QPoint(1, 1));
    p.rotate(angle_);
    p.drawArc(-40, -40, 80, 80, 0, 360 * 16);
}

void BusyOverlay::mousePressEvent(QMouseEvent *e)
{
    e->accept();  // the editor underneath stays untouched while busy
}

}  // namespace hd
