/*
 * Draws the tile of one controller box: a rounded rectangle, dark red when selected and grey
 * otherwise, holding the logo and, once set, the box number in its corner. A box that is not
 * connected has its logo dimmed and a caption under it. set_selected and set_connected repaint
 * only when the value changes. A mouse release on a tile that is not selected asks the view to
 * select it.
 */
#include "setup/controller_box.h"

#include <QMouseEvent>
#include <QPainter>

#include "app/globals.h"
#include "setup/layout.h"

namespace hd {

ControllerBox::ControllerBox(int slot, QWidget *parent) : QWidget(parent), slot_(slot)
{
    resize(70, 60);
}

void ControllerBox::set_selected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

void ControllerBox::set_connected(bool connected)
{
    if (connected_ == connected)
        return;
    connected_ = connected;
    // Whichever of this and set_box_number runs last decides the tooltip.
    setToolTip(connected ? QString() : tr("Not connected"));
    update();
}

void ControllerBox::set_box_number(int box)
{
    box_ = box;
    setToolTip(tr("Controller box %1").arg(box));
    update();
}

void ControllerBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(selected_ ? QColor(110, 0, 0) : QColor(100, 100, 100));
    p.drawRoundedRect(rect(), 25, 25, Qt::RelativeSize);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!connected_)
        p.setOpacity(0.35);
    p.drawPixmap(QRect(15, 12, 40, 40), QPixmap(image_path(QStringLiteral("Images/logo.png"))));
    // The number stays at -1 until set_box_number is called, so no number is drawn. Opacity is
    // reset first so the number is not dimmed with the logo.
    if (box_ >= 0) {
        p.setOpacity(1.0);
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(rect().adjusted(0, 2, -6, 0), Qt::AlignRight | Qt::AlignTop, QString::number(box_));
    }
    if (!connected_) {
        p.setOpacity(1.0);
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(10);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(rect().adjusted(0, 0, 0, -3), Qt::AlignHCenter | Qt::AlignBottom, tr("not connected"));
    }
}

void ControllerBox::mouseReleaseEvent(QMouseEvent *e)
{
    // Any button's release counts. The selected tile emits nothing, and a slot outside
    // 0..kMaxBoxes-1 never emits.
    if (!selected_ && slot_ >= 0 && slot_ < kMaxBoxes)
        emit box_true(slot_);
    QWidget::mouseReleaseEvent(e);
}

}  // namespace hd
