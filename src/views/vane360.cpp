/*
 * Implements the LED cell widget and the cell view base. A CellView creates one LedCell per LED of
 * its kind, places them from a CellLayout (turned for the small picture) and paints the device
 * picture beneath them; the cells pass the mouse through to the view. A left press paints one cell
 * and, when dragged, draws a rubber band whose release fills every cell inside it and keeps those
 * colors per (row, block); a right press erases. Each edit reports every cell through sendnewblock
 * and send_comput_rgb, while playback and set_fan_color write cell colors directly and the view
 * repaints once per batch.
 */
#include "views/vane360.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <algorithm>

#include "app/globals.h"
#include "app/resources.h"
#include "timeline/timeline_editor.h"
#include "timeline/rubber_band.h"

namespace hd {

LedCell::LedCell(QWidget *parent) : QWidget(parent)
{
    // The owning view handles the mouse over its cells.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Starts at the default 20 by 20 until the view's layout gives it a size.
    resize(width_, height_);
}

void LedCell::set_color(int r, int g, int b)
{
    red_ = r;
    green_ = g;
    blue_ = b;
}

void LedCell::set_size(int width, int height)
{
    width_ = width;
    height_ = height;
    resize(width, height);
}

void LedCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(red_, green_, blue_));
    p.drawRect(0, 0, width_, height_);
}

CellView::CellView(const Project &project, CellKind kind, QWidget *parent)
    : QWidget(parent), project_(&project), kind_(kind)
{
    // Size, LED count and first layout all come from the kind, so the cells exist before apply
    // places them.
    resize(cell_initial_widget(kind));
    for (int k = 0; k < cell_led_count(kind); ++k)
        cells_.push_back(new LedCell(this));
    band_ = new RubberBand(this);
    // The band is a fixed 1500 square overlay; the rectangle it shows is given by set_rect, and it
    // lets the mouse through to the view.
    band_->resize(1500, 1500);
    band_->setAttribute(Qt::WA_TransparentForMouseEvents);
    band_->hide();
    apply(cell_initial_layout(kind));
}

CellView::~CellView() = default;

void CellView::apply(const CellLayout &layout)
{
    layout_ = layout;
    // Cells beyond the layout's positions keep their old size and place; extra positions are
    // ignored.
    for (std::size_t k = 0; k < cells_.size() && k < layout.cells.size(); ++k) {
        const QRect at = turned(QRect(layout.cells[k], layout.cell));
        cells_[k]->set_size(at.width(), at.height());
        cells_[k]->move(at.topLeft());
    }
    update();
}

QRect CellView::turned(const QRect &r) const
{
    const int w = layout_.picture.width(), h = layout_.picture.height();
    // Enlarged layouts are never turned. Example: picture 100 by 40, cell at (10, 5) sized 20 by
    // 10, turn 90: x = 40 - 5 - 10 = 25, y = 10, size 10 by 20, so the cell's left edge becomes
    // its top.
    switch (enlarged_ ? 0 : turn_) {
    case 90: return QRect(h - r.y() - r.height(), r.x(), r.height(), r.width());
    case 180: return QRect(w - r.x() - r.width(), h - r.y() - r.height(), r.width(), r.height());
    case 270: return QRect(r.y(), w - r.x() - r.width(), r.height(), r.width());
    default: return r;
    }
}

void CellView::set_turn(int degrees)
{
    // Normalizes to 0, 90, 180 or 270, rounding down: -90 gives 270, 100 gives 90, 450 gives 90.
    // An unchanged turn skips the relayout.
    degrees = ((degrees % 360) + 360) % 360 / 90 * 90;
    if (degrees == turn_)
        return;
    turn_ = degrees;
    apply(layout_);
}

void CellView::set_route(int box, int port, int kind, int type)
{
    box_ = box;
    port_ = port;
    ctrl_kind_ = kind;
    type_ = type;
    update();
}

void CellView::set_layout_mode(int mode)
{
    // Only kCellEnlarged counts as enlarged; the layout is looked up with the type from the last
    // set_route.
    enlarged_ = mode == kCellEnlarged;
    apply(cell_layout(kind_, type_, mode));
}

LedCell *CellView::cell(int led) const
{
    return led >= 0 && led < int(cells_.size()) ? cells_[std::size_t(led)] : nullptr;
}

Rgb CellView::cell_color(int led) const
{
    const LedCell *c = cell(led);
    return c ? c->color() : Rgb{};
}

Rgb CellView::current_color() const { return row_ >= 0 && row_ < kMaxRows ? current_[std::size_t(row_)] : Rgb{}; }

bool CellView::band_visible() const { return !band_->isHidden(); }

QRect CellView::band_rect() const { return band_->rect_value(); }

bool CellView::kept_color(int row, int block, int led, Rgb *out) const
{
    // A pair with no entry, or no value for the LED, returns false and leaves out untouched; a
    // null out only tests.
    const auto it = kept_.find({row, block});
    if (it == kept_.end() || !it->second.r.count(led))
        return false;
    if (out)
        *out = {it->second.r.at(led), it->second.g.at(led), it->second.b.at(led)};
    return true;
}

void CellView::keep_colors(int block)
{
    // operator[] creates the maps for a new (row, block) pair; LEDs already kept are overwritten.
    KeptMaps &m = kept_[{row_, block}];
    for (int k = 0; k < int(cells_.size()); ++k) {
        const Rgb c = cell_color(k);
        m.r[k] = c.r;
        m.g[k] = c.g;
        m.b[k] = c.b;
    }
}

void CellView::set_play_color(int r, int g, int b, int led, int row)
{
    const int n = led_count();
    // The repaint waits for the last LED, n - 1, so a frame that stops short of it shows only at a
    // later update.
    if (row != row_ || led < 0 || led >= n)
        return;
    cells_[std::size_t(led)]->set_color(r, g, b);
    // A frame delivers every LED in turn; one repaint per frame is enough.
    if (led == n - 1)
        update();
}

bool CellView::set_play_row(int row, const std::uint8_t *r, const std::uint8_t *g, const std::uint8_t *b, int count)
{
    if (row != row_)
        return false;
    // A count beyond the cell count is clipped; r, g and b must each hold at least that many
    // values.
    const int n = std::min(count, int(cells_.size()));
    bool changed = false;
    for (int i = 0; i < n; ++i) {
        LedCell *cell = cells_[std::size_t(i)];
        const Rgb c = cell->color();
        if (c.r != r[i] || c.g != g[i] || c.b != b[i]) {
            cell->set_color(r[i], g[i], b[i]);
            changed = true;
        }
    }
    // The cells lie inside the view: its repaint paints them too.
    if (changed)
        update();
    return changed;
}

void CellView::emit_cells()
{
    for (int k = 0; k < int(cells_.size()); ++k) {
        const Rgb c = cell_color(k);
        emit sendnewblock(c.r, c.g, c.b, k, type_);
        emit send_comput_rgb(c.r, c.g, c.b, k, block_, box_, port_, row_, ctrl_kind_);
    }
    block_edit_active = 1;
    update();
}

void CellView::fill_all()
{
    const Rgb c = current_color();
    for (LedCell *cell : cells_)
        cell->set_color(c);
    emit_cells();
}

void CellView::paint_at(QPoint pos, bool erase)
{
    // A press that hits no cell changes nothing but still reports every cell.
    const int led = cell_hit(layout_, pos);
    if (led >= 0 && led < int(cells_.size()))
        cells_[std::size_t(led)]->set_color(erase ? Rgb{} : current_color());
    // Even a press between cells reports the whole device.
    emit_cells();
}

void CellView::mousePressEvent(QMouseEvent *e)
{
    last_press_ = e->pos();
    if (e->button() == Qt::LeftButton) {
        left_pressed_ = true;
        band_start_ = band_end_ = e->pos();
        paint_at(e->pos(), false);
    } else if (e->button() == Qt::RightButton) {
        paint_at(e->pos(), true);
    }
}

void CellView::mouseMoveEvent(QMouseEvent *e)
{
    // The band starts only when band_press_accepted approves the press point for this layout, and
    // its far corner is kept inside by clamp_band_end.
    if (!left_pressed_ || !band_press_accepted(layout_, band_start_))
        return;
    moved_ = true;
    band_end_ = clamp_band_end(layout_, e->pos());
    band_->set_rect(QRect(band_start_, band_end_).normalized());
    band_->show();
    band_->raise();
}

void CellView::mouseReleaseEvent(QMouseEvent *)
{
    band_->hide();
    // A click without movement was already painted by the press; only a drag fills the band and
    // keeps the colors for the current row and block.
    if (left_pressed_ && moved_) {
        const Rgb c = current_color();
        for (int k : cells_in_band(layout_, band_start_, band_end_))
            cells_[std::size_t(k)]->set_color(c);
        emit_cells();
        keep_colors(block_);
    }
    left_pressed_ = false;
    moved_ = false;
    update();
}

void CellView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A turned small picture is drawn upright through the turn.
    const int turn = enlarged_ ? 0 : turn_;
    // For 90 degrees the origin moves right by the picture height before rotating: a 100 by 40
    // picture then covers 40 wide and 100 tall.
    const QSize pic = layout_.picture;
    if (turn == 90)
        p.translate(pic.height(), 0);
    else if (turn == 180)
        p.translate(pic.width(), pic.height());
    else if (turn == 270)
        p.translate(0, pic.width());
    p.rotate(turn);
    // The enlarged editor shows its whole working area; a small view shows
    // only its picture, with no dark band where its box outgrows it.
    p.fillRect(enlarged_ ? rect() : QRect(QPoint(0, 0), layout_.picture), QColor(40, 40, 40));
    // The picture is chosen by kind and type, so a set_route type change shows another picture.
    const QPixmap pix = cached_picture(cell_picture(kind_, type_));
    if (!pix.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(QRect(QPoint(0, 0), layout_.picture), pix);
    }
}

void CellView::setRGB(int r, int g, int b)
{
    // Only stores the row's palette color; cells change when a press, band or fill uses it.
    if (row_ >= 0 && row_ < kMaxRows)
        current_[std::size_t(row_)] = {r, g, b};
}

void CellView::set_fan_color(int block, int)
{
    block_ = block;
    {
        // The model is read under the shared guard, released before update; box_ and port_ come
        // from the last set_route.
        ReadLock lock(project_->guard());
        for (int k = 0; k < int(cells_.size()); ++k)
            cells_[std::size_t(k)]->set_color(project_->model().led(box_, port_, block, k));
    }
    update();
}

void CellView::receive_id(int block, int) { block_ = block; }

Vane360::Vane360(const Project &project, QWidget *parent) : CellView(project, CellKind::Vane360, parent)
{
    setObjectName(QStringLiteral("Vane360Plus"));
}

}  // namespace hd
