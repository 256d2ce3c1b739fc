/*
 * Hosts one LED view per device row. create_view builds the view chosen by the type's catalogue
 * entry, wires its signals to the host's, and lays a press-only label over it. shrink and enlarge
 * pick a layout, a turn and who takes the mouse, then settle_painting decides whether the device
 * panel paints the small ring picture in place of the host. The palette and playback slots forward
 * to whichever of ring_, cells_ or keyboard_ was created. Presses drag the small host inside
 * panel_, a double click asks for the editor, and EditorBackdrop asks to close it.
 */
#include "views/edit_fan.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include "devices/catalogue.h"
#include "views/aqua_mem.h"
#include "views/device_panel.h"
#include "views/keyboard_view.h"
#include "views/ring_view.h"
#include "views/panel_view.h"
#include "views/vane360.h"

namespace hd {

namespace {

// The "modeview" label only takes presses: it shows nothing, so it paints
// nothing, and costs nothing when the picture under it repaints each frame.
class PressLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *) override {}
};

}  // namespace

EditFan::EditFan(const Project &project, QWidget *parent) : QWidget(parent), project_(&project)
{
    setFocusPolicy(Qt::WheelFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    // Placeholder size until shrink or enlarge sets the real one through apply_layout.
    resize(100, 100);
}

EditFan::~EditFan()
{
    // The view goes before its host.
    delete view();
}

void EditFan::set_row(int row)
{
    // A ring view learns the row through receive_fan_Num, cell and keyboard views through set_row.
    row_ = row;
    if (ring_)
        ring_->receive_fan_Num(row);
    if (cells_)
        cells_->set_row(row);
    if (keyboard_)
        keyboard_->set_row(row);
}

// Checks ring, then cells, then keyboard; null before create_view or for ViewKind::None.
QWidget *EditFan::view() const
{
    if (ring_)
        return ring_;
    if (cells_)
        return cells_;
    return keyboard_;
}

void EditFan::wire_ring(RingView *v)
{
    ring_ = v;
    // Signal-to-signal connections: the view's signals are re-emitted by the host, and the host's
    // save signals drive the view's slots.
    connect(v, &RingView::sendnewblock, this, &EditFan::sendnewblock);
    connect(v, &RingView::send_fan_Num, this, &EditFan::send_fan_Num);
    connect(v, &RingView::send_comput_rgb, this, &EditFan::send_comput_rgb);
    // send_mouse_press goes to receive_location, which does nothing; cell views are not wired to
    // it.
    connect(v, &RingView::send_mouse_press, this, &EditFan::receive_location);
    connect(this, &EditFan::send_id, v, &RingView::receive_id);
    connect(this, &EditFan::save_rgb_map, v, &RingView::save_map);
    connect(this, &EditFan::save_edit_map, v, &RingView::save_editmap);
}

void EditFan::wire_cells(CellView *v)
{
    cells_ = v;
    connect(v, &CellView::sendnewblock, this, &EditFan::sendnewblock);
    connect(v, &CellView::send_fan_Num, this, &EditFan::send_fan_Num);
    connect(v, &CellView::send_comput_rgb, this, &EditFan::send_comput_rgb);
    connect(this, &EditFan::send_id, v, &CellView::receive_id);
    connect(this, &EditFan::save_rgb_map, v, &CellView::save_map);
    connect(this, &EditFan::save_edit_map, v, &CellView::save_editmap);
}

void EditFan::wire_keyboard(KeyboardView *v)
{
    keyboard_ = v;
    connect(v, &KeyboardView::sendnewblock, this, &EditFan::sendnewblock);
    connect(v, &KeyboardView::send_fan_Num, this, &EditFan::send_fan_Num);
    connect(v, &KeyboardView::send_comput_rgb, this, &EditFan::send_comput_rgb);
    connect(v, &KeyboardView::send_mouse_press, this, &EditFan::receive_location);
    connect(this, &EditFan::send_id, v, &KeyboardView::receive_id);
    connect(this, &EditFan::save_rgb_map, v, &KeyboardView::save_map);
    connect(this, &EditFan::save_edit_map, v, &KeyboardView::save_editmap);
}

void EditFan::create_view(int type, int box, int port, int kind, int row)
{
    type_ = type;
    box_ = box;
    port_ = port;
    kind_ = kind;
    row_ = row;

    const DeviceType &dt = device_type(type);
    // Holds whichever ring kind is built, so route, row and wiring are done once after the switch.
    RingView *ring = nullptr;
    switch (dt.view) {
    case ViewKind::SingleRingView:
        // The typed member keeps the concrete class; ring_ itself is only set later by wire_ring.
        ring = taichi_ = new SingleRingView(dt.leds, dt.ring_scale, 200, this);
        break;
    case ViewKind::Ring18View:
        ring = taichi18_ = new Ring18View(dt.leds, dt.ring_scale, 200, this);
        break;
    case ViewKind::Ring30View:
        ring = taichi30_ = new Ring30View(dt.leds, dt.ring_scale, 200, this);
        break;
    case ViewKind::TriadRingView:
        ring = triad20_ = new TriadRingView(dt.leds, dt.ring_scale, 200, this);
        break;
    case ViewKind::QuadRingView:
        ring = taichi54_ = new QuadRingView(dt.leds, dt.ring_scale, 200, this);
        break;
    case ViewKind::PanelView:
        wire_cells(square36_ = new PanelView(*project_, this));
        break;
    case ViewKind::Vane360:
        wire_cells(vane360_ = new Vane360(*project_, this));
        break;
    case ViewKind::AquaMem:
        wire_cells(aquamem_ = new AquaMem(*project_, this));
        break;
    case ViewKind::Keyboard:
        // The keyboard has its own fixed route (box 16, port 0, kind 10).
        wire_keyboard(new KeyboardView(*project_, this));
        // No set_route for the keyboard: only its row is passed on.
        keyboard_->set_row(row);
        break;
    case ViewKind::None:
        break;
    }
    if (ring) {
        ring->set_route(box, port, kind, type);
        ring->receive_fan_Num(row);
        wire_ring(ring);
    }
    // cells_ was already set by wire_cells inside the switch.
    if (cells_) {
        cells_->set_route(box, port, kind, type);
        cells_->set_row(row);
    }

    // The transparent label lies over the small view, so presses there move
    // the host instead of painting LEDs.
    mode_label_ = new PressLabel(this);
    mode_label_->setObjectName(QStringLiteral("modeview"));
    mode_label_->setStyleSheet(QStringLiteral("background-color:rgba(0,0,0,0)"));
    mode_label_->setGeometry(mode_label_box(type));
    // Raised above the view, which was created before it.
    mode_label_->raise();
}

void EditFan::apply_layout(const HostLayout &layout, bool enlarged)
{
    // Small ring views are outlined 1 pixel wide, enlarged ones 3.
    const int pen = enlarged ? 3 : 1;
    resize(layout.host);
    if (ring_) {
        ring_->move(layout.view.topLeft());
        ring_->set_side(ring_side_for_view(layout.view.width()), pen);
    }
    if (cells_) {
        cells_->setGeometry(layout.view);
        cells_->set_layout_mode(enlarged ? kCellEnlarged : kCellSmall);
    }
    if (keyboard_) {
        // The keyboard sizes itself for its layout; the host only places it.
        keyboard_->move(layout.view.topLeft());
        keyboard_->relayout(enlarged ? KeyboardSize::Large : KeyboardSize::Normal);
    }
    // rect() already has the new size from resize, so the mask follows the layout; round types get
    // an ellipse, others the full rectangle.
    setMask(host_has_round_mask(type_) ? QRegion(rect(), QRegion::Ellipse) : QRegion(rect()));
}

void EditFan::set_turn(int degrees)
{
    // Folds any angle into 0, 90, 180 or 270, rounding down: -90 gives (-90 + 360) % 360 = 270;
    // 405 gives 45, and 45 / 90 * 90 = 0.
    turn_ = ((degrees % 360) + 360) % 360 / 90 * 90;
    if (ring_)
        ring_->set_turn(enlarged_ ? 0 : turn_);
    if (cells_ && !enlarged_)
        shrink(small_size_);  // a quarter turn swaps the host's sides
}

QRect EditFan::drawing_rect() const
{
    // Example: a ring view at (10, 10) sized 100 x 100 draws in (15, 15) sized 90 x 90.
    QWidget *v = view();
    if (!v)
        return QRect();
    // A ring view draws its rings in a square 10 px smaller than itself.
    return ring_ ? v->geometry().adjusted(5, 5, -5, -5) : v->geometry();
}

void EditFan::settle_painting()
{
    // Only a small ring view whose host sits on a DevicePanel is painted by the panel.
    const bool on_panel = ring_ && !enlarged_ && qobject_cast<DevicePanel *>(parentWidget());
    // Unchanged state: nothing to switch, so no extra repaint is asked for.
    if (on_panel == on_panel_)
        return;
    on_panel_ = on_panel;
    // With updates off Qt skips the host and its children; turning them back on makes Qt repaint
    // the host itself.
    setUpdatesEnabled(!on_panel);
    if (on_panel && parentWidget())
        parentWidget()->update(geometry());
}

void EditFan::paint_picture(QPainter &p)
{
    if (!ring_)
        return;
    // Moves the origin to the ring view's place in the host; the painter stays translated, so the
    // caller restores it.
    p.translate(ring_->pos());
    ring_->paint_picture(p);
}

void EditFan::contextMenuEvent(QContextMenuEvent *e)
{
    // No turn menu while editing: the enlarged view is shown upright.
    if (enlarged_) {
        QWidget::contextMenuEvent(e);
        return;
    }
    QMenu menu(this);
    QAction *turn = menu.addAction(tr("Turn a quarter clockwise"));
    turn->setObjectName(QStringLiteral("action_turn"));
    // Only asks for the turn; whoever receives turn_requested must call set_turn.
    if (menu.exec(e->globalPos()) == turn)
        emit turn_requested(row_);
}

void EditFan::shrink(int view_size)
{
    enlarged_ = false;
    small_size_ = view_size;
    HostLayout small = host_small_layout(type_, view_size);
    // Ring views stay square and turn by drawing; cell hosts at 90 or 270 degrees swap width and
    // height.
    if (cells_ && turn_ % 180 != 0) {
        // Turned a quarter: the host and the view stand on their sides.
        small.host.transpose();
        small.view.setSize(small.view.size().transposed());
    }
    if (cells_)
        cells_->set_turn(turn_);
    apply_layout(small, false);
    if (ring_)
        ring_->set_turn(turn_);
    // Shown and raised again so presses on the small view move the host.
    if (mode_label_) {
        mode_label_->show();
        mode_label_->raise();
    }
    // Called last, once enlarged_ and the size are final.
    settle_painting();
}

void EditFan::enlarge()
{
    enlarged_ = true;
    // The enlarged layout depends only on the type, not on a view size.
    apply_layout(host_enlarged_layout(type_), true);
    if (ring_)
        ring_->set_turn(0);  // LEDs are edited upright
    if (cells_)
        cells_->set_turn(0);
    // While editing the whole view must take the mouse.
    if (mode_label_)
        mode_label_->hide();
    settle_painting();
}

void EditFan::fill_all()
{
    if (ring_)
        ring_->fill_all();
    if (cells_)
        cells_->fill_all();
    if (keyboard_)
        keyboard_->fill_all();
}

void EditFan::set_RGB(int r, int g, int b)
{
    if (ring_)
        ring_->setRGB(r, g, b);
    if (cells_)
        cells_->setRGB(r, g, b);
    if (keyboard_)
        keyboard_->set_paint_color(r, g, b);
}

void EditFan::choose_block_fancolor(int block, int row)
{
    if (ring_)
        ring_->set_fan_color(block, row);
    if (cells_)
        cells_->set_fan_color(block, row);
    if (keyboard_)
        keyboard_->set_fan_color(block, row);
}

void EditFan::send_rgb(int r, int g, int b, int led, int row)
{
    if (ring_)
        ring_->set_play_color(r, g, b, led, row);
    if (cells_)
        cells_->set_play_color(r, g, b, led, row);
    if (keyboard_)
        keyboard_->set_play_color(r, g, b, led, row);
}

bool EditFan::set_play_row(int row, const std::uint8_t *r, const std::uint8_t *g, const std::uint8_t *b, int count)
{
    // Returns the first existing view's answer; false when no view was created.
    if (ring_)
        return ring_->set_play_row(row, r, g, b, count);
    if (cells_)
        return cells_->set_play_row(row, r, g, b, count);
    if (keyboard_)
        return keyboard_->set_play_row(row, r, g, b, count);
    return false;
}

void EditFan::send_close() { emit send_close_view(row_); }

void EditFan::mousePressEvent(QMouseEvent *e)
{
    // Kept in the parent's coordinates, which do not move while the host is dragged.
    press_point_ = mapToParent(e->pos());
    start_pos_ = pos();
    current_pos_ = start_pos_;
    dragging_ = true;
    // Sent on every press, including the first press of a double click.
    emit change_fan_mode(row_, 0);
    emit send_fan_Num(row_);
}

void EditFan::mouseMoveEvent(QMouseEvent *e)
{
    if (!dragging_ || enlarged_)
        return;
    // Example: pressed at (200, 150) with the host at (100, 100); the mouse at (230, 140) moves
    // the host to (130, 90).
    current_pos_ = start_pos_ + (mapToParent(e->pos()) - press_point_);
    move(current_pos_);
}

void EditFan::mouseReleaseEvent(QMouseEvent *)
{
    if (!dragging_)
        return;
    dragging_ = false;
    // A drop outside the allowed area snaps the host back to where the drag began.
    if (!host_drop_allowed(geometry(), panel_, enlarged_))
        move(start_pos_);
    // Only a real move is reported: a plain click or a snap-back emits nothing.
    if (pos() != start_pos_)
        emit send_fannum_pos();
}

// Qt delivers a press and release first, so change_fan_mode(row, 0) comes before this mode 1.
void EditFan::mouseDoubleClickEvent(QMouseEvent *) { emit change_fan_mode(row_, 1); }

EditorBackdrop::EditorBackdrop(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("devicewidget"));
    resize(800, 570);
}

void EditorBackdrop::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Translucent fill, alpha 100, under a nearly opaque outline, alpha 225.
    p.fillRect(rect(), QColor(60, 60, 60, 100));
    // The 10-pixel outline is drawn inside the widget.
    p.setPen(QPen(QColor(60, 60, 60, 225), 10, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    // The 10-pixel pen is centred on a rectangle inset by 5, so the stroke covers the outer 10
    // pixels.
    p.drawRect(rect().adjusted(5, 5, -5, -5));
}

// Any press on the backdrop asks to close; row_ is 0 until set_row is called.
void EditorBackdrop::mousePressEvent(QMouseEvent *) { emit send_close(row_); }

}  // namespace hd
