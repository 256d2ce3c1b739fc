/*
 * Draws the keyboard as one LedCell per key over a dark rounded plate, and turns clicks and
 * rubber-band drags into key colors that are reported to the timeline key by key. relayout places
 * every cell from keyboard_layout and sizes the widget. Edits go through color_key; emit_keys then
 * reports all keys with the current block_ and row_ and keeps them in kept_. receive_id and
 * set_fan_color switch block_, and set_fan_color restores a block's colors from kept_ or from the
 * project model. Playback input only recolors cells and reports nothing.
 */
#include "views/keyboard_view.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "app/logging.h"
#include "timeline/timeline_editor.h"
#include "timeline/rubber_band.h"
#include "views/vane360.h"

namespace hd {

namespace {

// The plate is drawn from (7, 7) over the drawing size plus 15, with a
// 10-pixel outline: it reaches 7 + 15 + 5 pixels past the drawing size.
constexpr int kPlateMargin = 27;
// Plate color; the gap labels' style sheet spells the same rgb(40,40,40) by hand, so the two must
// change together.
const QColor kPlate(40, 40, 40);

}  // namespace

// Cells are made before relayout, which sizes and moves every one of them; the band starts hidden
// and lets mouse events through, so the view itself keeps receiving the drag.
KeyboardView::KeyboardView(const Project &project, QWidget *parent) : QWidget(parent), project_(&project)
{
    setObjectName(QStringLiteral("k20_view"));
    for (int k = 0; k < kKeyboardKeys; ++k)
        keys_[std::size_t(k)] = new LedCell(this);
    // Keys 106 and 107 share the places of 104 and 105 and only echo key 0,
    // which shows anyway: the indicator keys the user paints stay on top.
    keys_[kKeyboardEcho1]->lower();
    keys_[kKeyboardEcho2]->lower();
    // Slim plate-colored gaps around and between the two indicator keys, so
    // they read as two small lights rather than one bar.
    for (QLabel *&gap : gaps_) {
        gap = new QLabel(this);
        gap->setStyleSheet(QStringLiteral("background-color:rgb(40,40,40)"));
        gap->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    band_ = new RubberBand(this);
    band_->resize(1500, 500);
    band_->setAttribute(Qt::WA_TransparentForMouseEvents);
    band_->hide();
    // Starts in the Normal placement; callers switch it later with relayout.
    relayout(KeyboardSize::Normal);
}

KeyboardView::~KeyboardView() = default;

// Example: a 640 x 280 drawing gives a 667 x 307 widget.
QSize KeyboardView::widget_size(KeyboardSize size)
{
    const QSize view = keyboard_layout(size).view;
    return {view.width() + kPlateMargin, view.height() + kPlateMargin};
}

void KeyboardView::relayout(KeyboardSize size)
{
    layout_ = keyboard_layout(size);
    for (int k = 0; k < kKeyboardKeys; ++k) {
        const QRect &r = layout_.keys[std::size_t(k)];
        LedCell *key = keys_[std::size_t(k)];
        key->set_size(r.width(), r.height());
        key->move(r.topLeft());
    }
    const int u = layout_.unit;
    // The three gaps sit on the left edge of key 104, the left edge of key 105 and the right edge
    // of key 105, each centred on its edge.
    const QRect first = layout_.keys[104], second = layout_.keys[105];
    const int xs[3] = {first.x(), second.x(), second.x() + second.width()};
    for (std::size_t i = 0; i < gaps_.size(); ++i)
        gaps_[i]->setGeometry(xs[i] - u / 6, first.y(), u / 3, u);
    // Resizes to the drawing plus the plate margin, so the plate is never cut off.
    resize(widget_size(size));
    update();
}

LedCell *KeyboardView::key(int k) const
{
    // Out-of-range indices give nullptr, which color_key treats as nothing to do and key_color as
    // a default Rgb.
    return k >= 0 && k < kKeyboardKeys ? keys_[std::size_t(k)] : nullptr;
}

Rgb KeyboardView::key_color(int k) const
{
    const LedCell *v = key(k);
    return v ? v->color() : Rgb{};
}

bool KeyboardView::band_visible() const { return !band_->isHidden(); }

QRect KeyboardView::band_rect() const { return band_->rect_value(); }

void KeyboardView::color_key(int k, const Rgb &c)
{
    if (LedCell *v = key(k))
        v->set_color(c);
}

void KeyboardView::follow_key0()
{
    const Rgb c = key_color(0);
    color_key(kKeyboardEcho1, c);
    color_key(kKeyboardEcho2, c);
}

// Creates or overwrites the block's entry in kept_ with a snapshot of every current key color.
void KeyboardView::keep(int block)
{
    KeyColors &kept = kept_[block];
    for (int k = 0; k < kKeyboardKeys; ++k)
        kept[std::size_t(k)] = key_color(k);
}

void KeyboardView::emit_keys()
{
    for (int k = 0; k < kKeyboardKeys; ++k) {
        const Rgb c = key_color(k);
        emit sendnewblock(c.r, c.g, c.b, k, kTypeValue);
        // The timeline answers the first report of a new block with its id
        // (receive_id), so the block is read afresh for every key.
        emit send_comput_rgb(c.r, c.g, c.b, k, block_, kBox, kPort, row_, kKind);
        // Stored under block_ as it stands after the emits above.
        kept_[block_][std::size_t(k)] = c;
    }
    // Raises the shared block-edit flag, as the ring views do after an edit.
    block_edit_active = 1;
    update();
}

void KeyboardView::fill_all()
{
    for (int k = 0; k < kKeyboardKeys; ++k)
        color_key(k, paint_);
    emit_keys();
}

// Other rows and out-of-range LEDs are ignored; follow_key0 is not called here, so the echo keys
// show whatever the frame carries for them.
void KeyboardView::set_play_color(int r, int g, int b, int led, int row)
{
    if (row != row_ || led < 0 || led >= kKeyboardKeys)
        return;
    color_key(led, {r, g, b});
    // A frame delivers every LED in turn; one repaint per frame is enough.
    if (led == kKeyboardKeys - 1)
        update();
}

// Comparing before writing means an unchanged frame costs no repaint; a count above kKeyboardKeys
// is cut, and a smaller one leaves the remaining keys as they were.
bool KeyboardView::set_play_row(int row, const std::uint8_t *r, const std::uint8_t *g, const std::uint8_t *b,
                                          int count)
{
    if (row != row_)
        return false;
    const int n = std::min(count, kKeyboardKeys);
    bool changed = false;
    for (int i = 0; i < n; ++i) {
        LedCell *v = keys_[std::size_t(i)];
        const Rgb c = v->color();
        if (c.r != r[i] || c.g != g[i] || c.b != b[i]) {
            v->set_color(r[i], g[i], b[i]);
            changed = true;
        }
    }
    // The keys lie inside the view: its repaint paints them too.
    if (changed)
        update();
    return changed;
}

// The row argument is not used.
void KeyboardView::set_fan_color(int block, int)
{
    block_ = block;
    const auto it = kept_.find(block);
    // Kept colors win over the model, so a block's kept edits reappear when it is shown again.
    if (it != kept_.end()) {
        for (int k = 0; k < kKeyboardKeys; ++k)
            color_key(k, it->second[std::size_t(k)]);
    } else {
        // The project's shared lock is taken only on this path.
        ReadLock lock(project_->guard());
        for (int k = 0; k < kKeyboardKeys; ++k)
            color_key(k, project_->model().led(kBox, kPort, block, k));
    }
    update();
}

// out may be null to only test whether the block was kept.
bool KeyboardView::kept_color(int block, int k, Rgb *out) const
{
    const auto it = kept_.find(block);
    if (it == kept_.end() || k < 0 || k >= kKeyboardKeys)
        return false;
    if (out)
        *out = it->second[std::size_t(k)];
    return true;
}

// Only the block is used; the row is just logged.
void KeyboardView::receive_id(int block, int row)
{
    qCDebug(lcViews) << "keyboard receive_id" << block << row;
    block_ = block;
}

void KeyboardView::save_map() { keep(block_); }

void KeyboardView::save_editmap(int block, int) { keep(block); }

// With a 10-pixel round pen the outline spreads 5 pixels past the rectangle and rounds its
// corners; the cells paint themselves on top.
void KeyboardView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kPlate, 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kPlate);
    p.drawRect(7, 7, layout_.view.width() + 15, layout_.view.height() + 15);
}

// Left paints the key under the cursor and right blacks it; other buttons do nothing.
void KeyboardView::mousePressEvent(QMouseEvent *e)
{
    const bool left = e->button() == Qt::LeftButton;
    if (!left && e->button() != Qt::RightButton)
        return;
    const int k = keyboard_key_at(layout_, e->pos());
    if (k >= 0) {
        color_key(k, left ? paint_ : Rgb{});
        // Painting key 0 also recolors the two echo keys.
        if (k == 0)
            follow_key0();
    }
    // Like the other views, a press beside the keys still reports the keyboard.
    emit_keys();
    // Only the left button starts a band; band_shown_ stays false until the first move, so a plain
    // click ends without band painting.
    if (left) {
        left_down_ = true;
        band_shown_ = false;
        band_start_ = band_end_ = e->pos();
        emit send_mouse_press(e->pos(), row_);
    }
}

void KeyboardView::mouseMoveEvent(QMouseEvent *e)
{
    // Moves drag a band only when the press landed where keyboard_band_press_accepted allows it.
    if (!left_down_ || !keyboard_band_press_accepted(layout_, band_start_))
        return;
    band_end_ = keyboard_clamp_band_end(layout_, e->pos());
    band_shown_ = true;
    // Orders the corners so any drag direction works: start (100, 80) and end (40, 120) give (40,
    // 80) to (100, 120).
    band_->set_rect(QRect(QPoint(std::min(band_start_.x(), band_end_.x()), std::min(band_start_.y(), band_end_.y())),
                          QPoint(std::max(band_start_.x(), band_end_.x()), std::max(band_start_.y(), band_end_.y()))));
    band_->show();
    // Raised so the band shows above the key cells.
    band_->raise();
}

// Any button's release ends the drag; only a band that was shown paints keys, and then all keys
// are reported once.
void KeyboardView::mouseReleaseEvent(QMouseEvent *)
{
    if (band_shown_) {
        band_->hide();
        for (int k : keyboard_keys_in_band(layout_, band_start_, band_end_))
            color_key(k, paint_);
        // Runs after the band so the echo keys match key 0 even when the band covered them.
        follow_key0();
        emit_keys();
    }
    left_down_ = false;
    band_shown_ = false;
    update();
}

}  // namespace hd
