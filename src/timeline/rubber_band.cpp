/*
 * Draws the selection band: set_rect stores the rectangle and schedules a repaint, and paintEvent
 * outlines it in white dash-dot over a translucent white fill.
 */
#include "timeline/rubber_band.h"

#include <QBitmap>
#include <QPainter>
#include <QPixmap>

#include "app/globals.h"

namespace hd {

RubberBand::RubberBand(QWidget *parent) : QWidget(parent)
{
    setGeometry(0, 0, 1500, 620);
    QPixmap shape(image_path(QStringLiteral("Images/other_back.png")));
    if (!shape.isNull()) {
        // An image without an alpha channel yields a null mask, which leaves the widget unmasked.
        const QBitmap m = shape.scaled(size()).mask();
        if (!m.isNull())
            setMask(m);
    }
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("background-color:rgba(0,0,0,0)"));
}

void RubberBand::set_rect(const QRect &r)
{
    band_ = r;
    update();
}

void RubberBand::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2, Qt::DashDotLine, Qt::RoundCap, Qt::BevelJoin));
    p.setBrush(QColor(255, 255, 255, 100));
    p.drawRect(band_);
}

}  // namespace hd
