/*
 * Draws the fixed colors as one tile with rounded outer corners and turns left clicks into a
 * color. The constructor fetches every grid color name once. build_cells, run again on each
 * resize, turns the names into one rectangle and brush per index. paintEvent and mousePressEvent
 * both read those vectors by the same index, so a click emits the color drawn under it.
 */
#include "palette/color_pick_view.h"

#include <QMouseEvent>
#include <QPainter>

#include "palette/palette_logic.h"

namespace hd {

ColorPickView::ColorPickView(QWidget *parent) : QWidget(parent)
{
    for (int i = 0; i < kGridColors; ++i)
        names_.push_back(QString::fromLatin1(grid_color_name(i)));
    build_cells();
}

void ColorPickView::build_cells()
{
    cells_.clear();
    brushes_.clear();
    const double w = width() / double(kGridHues);
    const double h = height() / double(kGridShades);
    for (int i = 0; i < kGridColors; ++i) {
        // Numbering runs down each column first: index i sits in column i / kGridShades and row i
        // % kGridShades, so index kGridShades + 2 is column 1, row 2.
        cells_.push_back(QRectF((i / kGridShades) * w, (i % kGridShades) * h, w, h));
        brushes_.push_back(QBrush(QColor(names_[i])));
    }
}

void ColorPickView::resizeEvent(QResizeEvent *) { build_cells(); }

void ColorPickView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // First index of the rightmost column; with the left-column and row tests it picks out the
    // tile's four corner cells.
    const int last_column = (kGridHues - 1) * kGridShades;
    for (int i = 0; i < kGridColors; ++i) {
        const QRectF &c = cells_[i];
        p.setBrush(brushes_[i]);
        const bool left = i < kGridShades, right = i >= last_column;
        const bool top = i % kGridShades == 0, bottom = i % kGridShades == kGridShades - 1;
        if (!((left || right) && (top || bottom))) {
            p.drawRect(c);
            continue;
        }
        // A corner of the whole tile: round the outer corner only, square
        // the other three quarters off again.
        p.drawRoundedRect(c, 12, 12);
        const QPointF mid = c.center();
        p.drawRect(left ? QRectF(mid.x(), c.top(), c.right() - mid.x(), c.height())
                        : QRectF(c.left(), c.top(), mid.x() - c.left(), c.height()));
        p.drawRect(top ? QRectF(c.left(), mid.y(), c.width(), c.bottom() - mid.y())
                       : QRectF(c.left(), c.top(), c.width(), mid.y() - c.top()));
    }
}

void ColorPickView::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // grid_cell_at numbers cells column-first like build_cells, so the index selects the brush
    // painted there.
    const int i = grid_cell_at(e->pos().x(), e->pos().y(), width(), height());
    if (i < 0)
        return;
    const QColor c = brushes_[i].color();
    emit onColorSelect(c.red(), c.green(), c.blue());
}

}  // namespace hd
