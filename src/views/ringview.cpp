/*
 * Implements the ring view base. Each of the kMaxRows rows keeps its own LED colors and current
 * palette color, sized by the ring geometry's storage count. Mouse presses and drags go through
 * stroke_at, which hit-tests the ring, paints or erases one LED and reports it; emit_leds then
 * re-reports every LED of the row through sendnewblock and send_comput_rgb. Playback and the slots
 * write the table for a given row, while paintEvent draws only the view's current row by following
 * the step plan from ring_plan. The constructors at the end fix each member's shape and LED count.
 */
#include "views/ringview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <cmath>

#include "app/globals.h"
#include "timeline/editor.h"

namespace hd {

namespace {

// Pictures are kept in Qt's pixmap cache; a missing file leaves its place blank.
QPixmap ring_picture(const char *name)
{
    // The resolved path is the cache key, so a picture is read from disk only when it is not
    // already cached; a failed load returns a null pixmap and caches nothing.
    const QString path = image_path(QString::fromLatin1(name));
    QPixmap pix;
    if (!QPixmapCache::find(path, &pix) && pix.load(path))
        QPixmapCache::insert(path, pix);
    return pix;
}

QColor to_qcolor(const Rgb &c) { return QColor(c.r, c.g, c.b); }

}  // namespace

RingView::RingView(const RingShape &shape, int side, QWidget *parent)
    : QWidget(parent), shape_(shape), side_(side)
{
    // Rows store ring_storage_leds entries, which may be more than shape_.leds; the editing loops
    // stop at shape_.leds, while led_color and painting accept any stored index.
    const int stored = ring_storage_leds(shape_);
    for (RowEntry &e : table_)
        e.leds.assign(std::size_t(stored), Rgb{});
    selected_.assign(std::size_t(stored), 0);
    // The constructor and set_side both size the widget through ring_widget_side, so the square
    // follows the drawing side the same way.
    resize(ring_widget_side(side_), ring_widget_side(side_));
}

RingView::~RingView() = default;

void RingView::set_route(int box, int port, int kind, int type)
{
    box_ = box;
    port_ = port;
    kind_ = kind;
    type_ = type;
    update();
}

void RingView::set_side(int side, int pen)
{
    side_ = side;
    pen_ = pen;
    resize(ring_widget_side(side_), ring_widget_side(side_));
    update();
}

RingView::RowEntry *RingView::entry(int row)
{
    // Rows outside 0..kMaxRows-1 give null rather than an out-of-range index.
    return row >= 0 && row < kMaxRows ? &table_[std::size_t(row)] : nullptr;
}

const RingView::RowEntry *RingView::entry(int row) const
{
    return row >= 0 && row < kMaxRows ? &table_[std::size_t(row)] : nullptr;
}

Rgb RingView::led_color(int row, int led) const
{
    const RowEntry *e = entry(row);
    if (!e || led < 0 || led >= int(e->leds.size()))
        return {};
    return e->leds[std::size_t(led)];
}

Rgb RingView::current_color() const
{
    const RowEntry *e = entry(row_);
    return e ? e->current : Rgb{};
}

bool RingView::selected(int led) const
{
    return led >= 0 && led < int(selected_.size()) && selected_[std::size_t(led)];
}

void RingView::set_play_color(int r, int g, int b, int led, int row)
{
    // The shape's playback rule gives how many LEDs a frame may write (limit) and which LED index
    // triggers the repaint; colors for rows other than the shown one are dropped, not stored.
    const PlaybackRule rule = playback_rule(shape_);
    RowEntry *e = entry(row);
    if (row != row_ || !e || led < 0 || led >= rule.limit)
        return;
    e->leds[std::size_t(led)] = {r, g, b};
    // A frame delivers every LED in turn; one repaint per frame is enough.
    if (led == rule.repaint_led)
        update();
}

void RingView::emit_leds(int echo_led)
{
    const RowEntry *e = entry(row_);
    for (int k = 0; k < shape_.leds; ++k) {
        const Rgb c = e->leds[std::size_t(k)];
        // With echo_led at 0 or more, sendnewblock repeats that one LED's color and index for
        // every k, while send_comput_rgb still carries each LED's own color; with -1 both carry
        // LED k. Example: a 12-LED ring with echo_led 4 sends sendnewblock for LED 4 twelve times.
        if (echo_led >= 0) {
            const Rgb h = e->leds[std::size_t(echo_led)];
            emit sendnewblock(h.r, h.g, h.b, echo_led, type_);
        } else {
            emit sendnewblock(c.r, c.g, c.b, k, type_);
        }
        emit send_comput_rgb(c.r, c.g, c.b, k, block_, box_, port_, row_, kind_);
    }
}

void RingView::fill_all()
{
    RowEntry *e = entry(row_);
    if (e) {
        for (int k = 0; k < shape_.leds; ++k)
            e->leds[std::size_t(k)] = e->current;
        emit_leds(-1);
    }
    // The global edit flag is set even when the row is out of range and nothing was filled.
    block_edit_active = 1;
    update();
}

void RingView::stroke_at(QPoint pos, Stroke stroke)
{
    // The position and row are reported even for a None stroke, so a middle press still reaches
    // send_mouse_press.
    last_pos_ = pos;
    emit send_mouse_press(pos, row_);
    RowEntry *e = entry(row_);
    if (stroke != Stroke::None && e) {
        const int led = ring_hit(shape_, side_, pos.x(), pos.y());
        if (led >= 0 && led < shape_.leds) {
            // Each hit toggles the LED's selection bit, so passing over the same LED again flips
            // it back, while its color is set, not toggled.
            selected_[std::size_t(led)] ^= 1;
            Rgb &c = e->leds[std::size_t(led)];
            c = stroke == Stroke::Paint ? e->current : Rgb{};
            emit sendnewblock(c.r, c.g, c.b, led, type_);
            // The single-ring fans report the hit LED for every k.
            emit_leds(shape_.member == RingMember::TaiChi ? led : -1);
        }
    }
    block_edit_active = 1;
    update();
}

void RingView::mousePressEvent(QMouseEvent *e)
{
    Stroke stroke = Stroke::None;
    if (e->button() == Qt::LeftButton) {
        left_held_ = true;
        stroke = Stroke::Paint;
    } else if (e->button() == Qt::RightButton) {
        right_pressed_ = true;
        stroke = Stroke::Erase;
    }
    stroke_at(e->pos(), stroke);
}

void RingView::mouseMoveEvent(QMouseEvent *e)
{
    // Moves with the left button held keep painting; otherwise a move erases after a right press,
    // and TaiChi views erase on any move event.
    if (left_held_)
        stroke_at(e->pos(), Stroke::Paint);
    else if (right_pressed_ || shape_.member == RingMember::TaiChi)
        stroke_at(e->pos(), Stroke::Erase);
}

void RingView::mouseReleaseEvent(QMouseEvent *) { left_held_ = false; }

void RingView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const RowEntry *e = entry(row_);

    // Steps are drawn in the order ring_plan returns them, so later steps lie on top; each step's
    // square box sits at (offset, offset).
    for (const RingStep &step : ring_plan(shape_, side_, pen_, type_)) {
        const QRect box(step.offset, step.offset, step.size, step.size);
        switch (step.kind) {
        case RingStep::Pies: {
            QPen outline(QColor(100, 100, 100), step.pen);
            outline.setCapStyle(Qt::FlatCap);
            p.setPen(outline);
            for (const LedSector &s : step.sectors) {
                const Rgb c = e && s.led < int(e->leds.size()) ? e->leds[std::size_t(s.led)] : Rgb{};
                // Sector angles run clockwise from 12 o'clock: a sector starting at 30 with span
                // 60 becomes start (90 - 30) * 16 = 960 and span -960, the negative span going
                // clockwise. A sector whose LED lies past the stored row is drawn black.
                p.setBrush(to_qcolor(c));
                // Qt counts 1/16 degrees counter-clockwise from 3 o'clock.
                p.drawPie(box, int(std::lround((90.0 - s.start) * 16)), int(std::lround(-s.span * 16)));
            }
            break;
        }
        case RingStep::Disc:
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(step.grey, step.grey, step.grey));
            p.drawEllipse(box);
            break;
        case RingStep::Picture: {
            const QPixmap pix = ring_picture(step.picture);
            if (!pix.isNull())
                p.drawPixmap(box, pix);
            break;
        }
        case RingStep::Outline:
            p.setPen(QPen(QColor(step.grey, step.grey, step.grey), step.pen));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(box);
            break;
        }
    }
}

void RingView::setRGB(int r, int g, int b)
{
    // Only the shown row's current color changes; every other row keeps its own.
    if (RowEntry *e = entry(row_))
        e->current = {r, g, b};
    update();
}

void RingView::set_rgb_map(int) { update(); }

// Darkens only the first shape_.leds of the row, leaving any extra stored entries, and repaints
// even when the row is out of range.
void RingView::blacken(int row)
{
    if (RowEntry *e = entry(row))
        for (int k = 0; k < shape_.leds; ++k)
            e->leds[std::size_t(k)] = Rgb{};
    update();
}

void RingView::save_map() { blacken(row_); }

void RingView::save_editmap(int, int row) { blacken(row); }

// The row argument is ignored: only block_ changes, and the repaint shows the same table.
void RingView::set_fan_color(int block, int)
{
    block_ = block;
    update();
}

void RingView::receive_id(int block, int) { block_ = block; }

void RingView::set_black_color(int row) { blacken(row); }

// No repaint here; the next paint shows the new row's table.
void RingView::receive_fan_Num(int row) { row_ = row; }

// TaiChi takes its shape, LED count included, from ring_shape; the other constructors ignore the
// leds argument and fix the count themselves, such as 36 for TaiChi_Triad20.
TaiChi::TaiChi(int leds, double scale, int side, QWidget *parent)
    : RingView(ring_shape(RingMember::TaiChi, leds, scale), side, parent)
{
}

TaiChi_18::TaiChi_18(int, double scale, int side, QWidget *parent)
    : RingView({RingMember::TaiChi_18, 18, scale}, side, parent)
{
}

TaiChi_30::TaiChi_30(int, double scale, int side, QWidget *parent)
    : RingView({RingMember::TaiChi_30, 30, scale}, side, parent)
{
}

TaiChi_Triad20::TaiChi_Triad20(int, double scale, int side, QWidget *parent)
    : RingView({RingMember::TaiChi_Triad20, 36, scale}, side, parent)
{
}

TaiChi_54::TaiChi_54(int, double scale, int side, QWidget *parent)
    : RingView({RingMember::TaiChi_54, 54, scale}, side, parent)
{
}

}  // namespace hd
