/*
 * A round swatch that reports its slot on press and can then be dragged inside its parent. All
 * positions are kept in parent coordinates, so the drag offset stays correct while the widget
 * itself moves. On release over the delete target it signals a drop; anywhere else it springs back
 * to where the drag began.
 */
#include "palette/color_swatch.h"

#include <QMouseEvent>
#include <QPainter>

#include "palette/palette_logic.h"

namespace hd {

ColorSwatch::ColorSwatch(int slot, int r, int g, int b, QWidget *parent)
    : QWidget(parent), slot_(slot), r_(r), g_(g), b_(b)
{
    resize(30, 30);
}

QColor ColorSwatch::color() const { return QColor(r_, g_, b_); }

void ColorSwatch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color());
    p.drawEllipse(5, 5, 20, 20);
}

void ColorSwatch::mousePressEvent(QMouseEvent *e)
{
    press_point_ = mapToParent(e->pos());
    start_pos_ = pos();
    current_pos_ = start_pos_;
    raise();
    emit send_keynum(slot_);
    dragging_ = true;
}

void ColorSwatch::mouseMoveEvent(QMouseEvent *e)
{
    if (!dragging_)
        return;
    // Measured in the parent, because the widget moves under the cursor during the drag.
    current_pos_ = start_pos_ + (mapToParent(e->pos()) - press_point_);
    move(current_pos_);
    // Sent on every move so the parent can track hovering; dropped stays false until the release.
    emit send_delete(over_delete_target(current_pos_), false);
}

void ColorSwatch::mouseReleaseEvent(QMouseEvent *)
{
    if (!dragging_)
        return;
    dragging_ = false;
    if (over_delete_target(pos()))
        emit send_delete(false, true);
    else
        move(start_pos_);
}

}  // namespace hd
