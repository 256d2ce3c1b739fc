/*
 * Draws one block as a framed rectangle filled with a vertical gradient built from the block's LED
 * colors read from the model, with a white frame when selected and a grey one otherwise.
 */
#include "timeline/colorblock.h"

#include <QLinearGradient>
#include <QPainter>

#include "timeline/block_look.h"
#include "timeline/model.h"

namespace hd {

ColorBlock::ColorBlock(QWidget *parent, int row, int index, int type, int zoom)
    : QWidget(parent), row_(row), index_(index), type_(type), zoom_(zoom)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void ColorBlock::set_type(int type)
{
    if (type_ != type) {
        type_ = type;
        update();
    }
}

void ColorBlock::set_selected(bool on)
{
    if (selected_ != on) {
        selected_ = on;
        update();
    }
}

void ColorBlock::paintEvent(QPaintEvent *)
{
    if (type_ == 100)
        return;
    QLinearGradient grad(0, 0, 0, 20);
    const GradientSpec spec = gradient_spec(type_);
    {
        ReadLock lock(timeline_guard);
        const RowRecord &rec = model().rows[row_];
        const BlockColors *c = model().block_colors(rec.box, rec.port, index_);
        for (int k = 0; k < spec.leds; ++k) {
            // Each LED sets a stop at (k + 1) * step, and the loop stops at the first stop past
            // 1.0; when no colors are found every stop is black.
            const double at = (k + 1) * spec.step;
            if (at > 1.0)
                break;
            grad.setColorAt(at, c ? QColor(c->r[k], c->g[k], c->b[k]) : QColor(0, 0, 0));
        }
    }
    QPainter p(this);
    p.setPen(QPen(selected_ ? QColor(255, 255, 255) : QColor(80, 80, 80), 1));
    p.setBrush(grad);
    // The 20 pixel height matches the gradient's span set above.
    p.drawRect(1, 1, width() - 2, 20);
}

}  // namespace hd
