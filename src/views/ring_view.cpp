/*
 * Lets the user paint and erase a ring fan's LEDs row by row, and shows them either by painting
 * the plan each time or, once playback has fed the view, through a shared RingPicture. Each row's
 * colors live in table_, filled from blank_ the first time writable access is asked for; row_
 * picks the row shown and edited, block_ and the route say where edits are reported. Edits go
 * through stroke_at or fill_all and are reported with sendnewblock and send_comput_rgb. Each
 * change ends in repaint_picture, which repaints through the device panel when the host takes no
 * updates.
 */
#include "views/ring_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "timeline/timeline_editor.h"
#include "views/ring_picture.h"

namespace hd {

RingView::RingView(const RingShape &shape, int side, QWidget *parent)
    : QWidget(parent), shape_(shape), side_(side)
{
    // A view shows one row at a time: a row's LEDs are allocated when the
    // view first works on that row, not for all 80 rows up front.
    const int stored = ring_storage_leds(shape_);
    blank_.assign(std::size_t(stored), Rgb{});
    selected_.assign(std::size_t(stored), 0);
    // The widget is square, ring_widget_side on each side.
    resize(ring_widget_side(side_), ring_widget_side(side_));
}

RingView::~RingView() = default;

void RingView::set_route(int box, int port, int kind, int type)
{
    box_ = box;
    port_ = port;
    kind_ = kind;
    type_ = type;
    playback_seen_ = false;  // a new drawing: cached again once playback repaints it
    repaint_picture();
}

void RingView::set_side(int side, int pen)
{
    side_ = side;
    pen_ = pen;
    playback_seen_ = false;  // a new drawing: cached again once playback repaints it
    resize(ring_widget_side(side_), ring_widget_side(side_));
    repaint_picture();
}

// The writable lookup gives the row its LED storage on first use; the const one never does, so an
// untouched row has empty leds.
RingView::RowEntry *RingView::entry(int row)
{
    if (row < 0 || row >= kMaxRows)
        return nullptr;
    RowEntry &e = table_[std::size_t(row)];
    if (e.leds.empty())
        e.leds = blank_;
    return &e;
}

const RingView::RowEntry *RingView::entry(int row) const
{
    return row >= 0 && row < kMaxRows ? &table_[std::size_t(row)] : nullptr;
}

// An untouched row, or an LED outside its storage, reads as a default Rgb.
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

// Only the shown row and LEDs below the shape's playback limit are taken.
void RingView::set_play_color(int r, int g, int b, int led, int row)
{
    const PlaybackRule rule = playback_rule(shape_);
    RowEntry *e = entry(row);
    if (row != row_ || !e || led < 0 || led >= rule.limit)
        return;
    e->leds[std::size_t(led)] = {r, g, b};
    // From now on painting goes through the cached picture.
    playback_seen_ = true;
    // A frame delivers every LED in turn; one repaint per frame is enough.
    if (led == rule.repaint_led)
        repaint_picture();
}

// count is capped by the playback limit; only real changes mark playback and repaint.
bool RingView::set_play_row(int row, const std::uint8_t *r, const std::uint8_t *g, const std::uint8_t *b, int count)
{
    RowEntry *e = entry(row);
    if (row != row_ || !e)
        return false;
    const int n = std::min(count, playback_rule(shape_).limit);
    bool changed = false;
    for (int i = 0; i < n; ++i) {
        Rgb &c = e->leds[std::size_t(i)];
        if (c.r != r[i] || c.g != g[i] || c.b != b[i]) {
            c = {r[i], g[i], b[i]};
            changed = true;
        }
    }
    if (changed) {
        playback_seen_ = true;
        repaint_picture();
    }
    return changed;
}

// send_comput_rgb carries each LED's own color; sendnewblock carries that LED, or with echo_led >=
// 0 the echo LED's color and index every time, so echo 5 on a 12-LED ring sends LED 5 twelve
// times.
void RingView::emit_leds(int echo_led)
{
    const RowEntry *e = entry(row_);
    if (!e)
        return;
    for (int k = 0; k < shape_.leds; ++k) {
        const Rgb c = e->leds[std::size_t(k)];
        if (echo_led >= 0) {
            const Rgb h = e->leds[std::size_t(echo_led)];
            emit sendnewblock(h.r, h.g, h.b, echo_led, type_);
        } else {
            emit sendnewblock(c.r, c.g, c.b, k, type_);
        }
        emit send_comput_rgb(c.r, c.g, c.b, k, block_, box_, port_, row_, kind_);
    }
}

// All LEDs take the row's current color, set by setRGB; the flag and repaint happen even for a row
// out of range.
void RingView::fill_all()
{
    RowEntry *e = entry(row_);
    if (e) {
        for (int k = 0; k < shape_.leds; ++k)
            e->leds[std::size_t(k)] = e->current;
        emit_leds(-1);
    }
    block_edit_active = 1;
    repaint_picture();
}

// The position is reported on every call, even with Stroke::None or a miss.
void RingView::stroke_at(QPoint pos, Stroke stroke)
{
    last_pos_ = pos;
    emit send_mouse_press(pos, row_);
    RowEntry *e = entry(row_);
    if (stroke != Stroke::None && e) {
        const int led = ring_hit(shape_, side_, pos.x(), pos.y());
        if (led >= 0 && led < shape_.leds) {
            // The selection flag flips on every hit, so each move event over one LED flips it
            // again.
            selected_[std::size_t(led)] ^= 1;
            Rgb &c = e->leds[std::size_t(led)];
            c = stroke == Stroke::Paint ? e->current : Rgb{};
            emit sendnewblock(c.r, c.g, c.b, led, type_);
            // The single-ring fans report the hit LED for every k.
            emit_leds(shape_.member == RingMember::SingleRingView ? led : -1);
        }
    }
    block_edit_active = 1;
    repaint_picture();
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
    // A held left button keeps painting; otherwise a right press, or any movement over a
    // single-ring fan, erases.
    if (left_held_)
        stroke_at(e->pos(), Stroke::Paint);
    else if (right_pressed_ || shape_.member == RingMember::SingleRingView)
        stroke_at(e->pos(), Stroke::Erase);
}

// Release clears only the left hold.
void RingView::mouseReleaseEvent(QMouseEvent *) { left_held_ = false; }

void RingView::set_turn(int degrees)
{
    // Snaps to a quarter turn in 0..270: -100 becomes 260 and then 180; 359 becomes 270.
    degrees = ((degrees % 360) + 360) % 360 / 90 * 90;
    if (degrees == turn_)
        return;
    turn_ = degrees;
    repaint_picture();
}

void RingView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint_picture(p);
}

void RingView::paint_picture(QPainter &p)
{
    const RowEntry *e = entry(row_);
    // A row never worked on shows all dark.
    const std::vector<Rgb> &shown = e && !e->leds.empty() ? e->leds : blank_;
    // A row outside 0..kMaxRows-1 passes no colors, which draws every LED black.
    const Rgb *leds = e ? shown.data() : nullptr;
    const int count = e ? int(shown.size()) : 0;
    // Rotates about the widget's centre.
    if (turn_ != 0) {
        p.translate(width() / 2.0, height() / 2.0);
        p.rotate(turn_);
        p.translate(-width() / 2.0, -height() / 2.0);
    }
    // Playback repaints every frame: there the drawing is made once per size
    // and type, and a repaint only adds the LED colors to it
    // (views/ring_picture.h). Making it costs a score of paintings, which a
    // view that is only edited or looked at never earns back.
    if (!playback_seen_) {
        paint_ring_plan(p, shape_, side_, pen_, type_, leds, count);
    } else {
        const qreal ratio = devicePixelRatioF();
        // Fetched again when the size, pen, type or screen pixel ratio changed since the last
        // paint.
        if (!picture_ || !picture_->matches(shape_, side_, pen_, type_, ratio))
            picture_ = RingPicture::shared(shape_, side_, pen_, type_, ratio);
        p.drawImage(QPoint(0, 0), picture_->compose(leds, count));
    }
}

void RingView::repaint_picture()
{
    // A small picture on the device panel is painted by the panel, and its
    // host takes no updates (views/device_panel.h): the panel repaints the
    // view's place instead.
    QWidget *host = parentWidget();
    QWidget *panel = host ? host->parentWidget() : nullptr;
    // Only when the host has updates off and the panel has them on; otherwise the view repaints
    // itself.
    if (panel && !host->updatesEnabled() && panel->updatesEnabled())
        panel->update(QRect(host->mapToParent(pos()), size()));
    else
        update();
}

// Sets the row's paint color, used by strokes and fill_all.
void RingView::setRGB(int r, int g, int b)
{
    if (RowEntry *e = entry(row_))
        e->current = {r, g, b};
    repaint_picture();
}

// The argument is ignored; only repaints.
void RingView::set_rgb_map(int) { repaint_picture(); }

void RingView::blacken(int row)
{
    if (RowEntry *e = entry(row))
        for (int k = 0; k < shape_.leds; ++k)
            e->leds[std::size_t(k)] = Rgb{};
    repaint_picture();
}

// Keeping here clears the shown row to black.
void RingView::save_map() { blacken(row_); }

void RingView::save_editmap(int, int row) { blacken(row); }

// Only the block changes; colors stay as they are.
void RingView::set_fan_color(int block, int)
{
    block_ = block;
    repaint_picture();
}

void RingView::receive_id(int block, int) { block_ = block; }

void RingView::set_black_color(int row) { blacken(row); }

// Switches the row without a repaint.
void RingView::receive_fan_Num(int row) { row_ = row; }

// Takes its LED count from the argument through ring_shape; the classes below fix 18, 30, 36 and
// 54 LEDs and ignore their first argument.
SingleRingView::SingleRingView(int leds, double scale, int side, QWidget *parent)
    : RingView(ring_shape(RingMember::SingleRingView, leds, scale), side, parent)
{
}

Ring18View::Ring18View(int, double scale, int side, QWidget *parent)
    : RingView({RingMember::Ring18View, 18, scale}, side, parent)
{
}

Ring30View::Ring30View(int, double scale, int side, QWidget *parent)
    : RingView({RingMember::Ring30View, 30, scale}, side, parent)
{
}

TriadRingView::TriadRingView(int, double scale, int side, QWidget *parent)
    : RingView({RingMember::TriadRingView, 36, scale}, side, parent)
{
}

QuadRingView::QuadRingView(int, double scale, int side, QWidget *parent)
    : RingView({RingMember::QuadRingView, 54, scale}, side, parent)
{
}

}  // namespace hd
