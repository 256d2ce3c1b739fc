/*
 * Paints one block and turns mouse gestures on it into editor calls. Painting rasterizes the
 * block, and its Motion marker when set, into an offscreen ARGB image under the project's read
 * lock, then copies it to the widget. A press decides between body and grip with on_body. A move
 * then resizes through editor_->resize_step, slides a selected block with Ctrl through
 * slide_target, or reports a selection drag. A release hands the slide or resize result to
 * release_block, or signals the drop. Every press and release resets the gesture flags.
 */
#include "timeline/color_block.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "timeline/block_look.h"
#include "timeline/timeline_editor.h"
#include "timeline/model.h"
#include "timeline/timeline_raster.h"

namespace hd {

ColorBlock::ColorBlock(QWidget *parent, TimelineEditor *editor, int row, int index, int type, int zoom)
    : QWidget(parent), editor_(editor), row_(row), index_(index), type_(type), zoom_(zoom)
{
    setMouseTracking(true);  // hover shows the duration without a button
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
    if (type_ == 100 || width() <= 0)
        return;
    QImage img(width(), kBlockHeight, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    RasterTarget t;
    // Each ARGB32 pixel is 4 bytes, so the stride in pixels is bytesPerLine / 4, which also covers
    // any row padding.
    t.pixels = reinterpret_cast<std::uint32_t *>(img.bits());
    t.stride = img.bytesPerLine() / 4;
    t.w = img.width();
    t.h = img.height();
    {
        ReadLock lock(editor_->project().guard());
        const RowRecord &rec = editor_->project().model().rows[row_];
        raster_block(t, 0, 0, width(), type_, editor_->project().model().block_colors(rec.box, rec.port, index_), selected_);
        // The timeline paints the marker around the block; this widget covers
        // the block itself, so the marker goes over what it draws as well.
        if (index_ > 0 && index_ < kBlockSlots && editor_->project().tables().block_motion[row_][index_])
            raster_marker(t, 0, 0, editor_->marker_width(row_, index_), kBlockHeight, true);
    }
    QPainter p(this);
    p.drawImage(0, 0, img);
}

void ColorBlock::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // The press point is in parent coordinates, and the widget's position is saved, so a slide can
    // add the pointer's movement to where the widget began.
    press_pos_ = mapToParent(e->pos());
    widget_at_press_ = pos();
    slide_x_ = x();
    sliding_ = selection_drag_ = resize_started_ = resized_ = false;
    // grip_hit_ is the exact opposite of body_hit_, so x 0 counts as grip as well: at width 40, x
    // 1..34 is body and 35 or more is grip.
    body_hit_ = on_body(e->pos().x(), width());
    grip_hit_ = !body_hit_;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    // A Ctrl press only reports the block; it starts no selection drag.
    if (ctrl) {
        emit block_true(index_, row_);
    } else if (body_hit_) {
        // A block of a multi-selection keeps the selection: a drag moves it
        // all; a click without a drag takes this block up alone on release.
        const bool in_selection = editor_->frameselection_mode() && editor_->current_row() == row_ &&
                                  editor_->block_selected(row_, index_);
        if (!in_selection) {
            set_selected(true);
            emit block_true(index_, row_);
        }
        selection_drag_ = true;
        emit send_selection_move(press_pos_, index_);
    } else {
        emit block_true(index_, row_);
    }
}

void ColorBlock::mouseMoveEvent(QMouseEvent *e)
{
    // With no button held this is hover: the resize cursor shows only on a selected block at least
    // 3 pixels wide, and hovering over the body reports the block's time.
    if (!(e->buttons() & Qt::LeftButton)) {
        const bool grip = !on_body(e->pos().x(), width());
        setCursor(grip && selected_ && width() >= 3 ? Qt::SizeHorCursor : Qt::ArrowCursor);
        if (!grip)
            emit send_block_time(row_, index_);
        return;
    }
    const QPoint at = mapToParent(e->pos());
    if (grip_hit_) {
        // send_change_width is emitted once per resize gesture, on its first move.
        if (!resize_started_) {
            resize_started_ = true;
            emit send_change_width();
        }
        const int w = editor_->resize_step(row_, index_, e->pos().x());
        resized_ = true;
        emit send_block_width(w);
        return;
    }
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool in_row = at.y() >= kRowHeight * row_ && at.y() < kRowHeight * (row_ + 1);
    // A Ctrl slide needs a selected block, the pointer inside this row's band (kRowHeight pixels
    // per row) and no selection drag running.
    if (ctrl && selected_ && in_row && !selection_drag_) {
        slide_x_ = editor_->slide_target(row_, index_, widget_at_press_.x() + at.x() - press_pos_.x());
        sliding_ = true;
        move(slide_x_, y());
        emit line_move(slide_x_);
        return;
    }
    if (selection_drag_)
        emit send_framseletctionpos(at, 0);
}

void ColorBlock::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // A slide wins over a resize, which wins over a selection drop; the last argument to
    // release_block is true only for a resize.
    if (sliding_)
        editor_->release_block(row_, index_, slide_x_, width(), false);
    else if (resized_)
        editor_->release_block(row_, index_, x(), width(), true);
    else if (selection_drag_)
        emit send_framseletctionpos(mapToParent(e->pos()), 1);
    sliding_ = selection_drag_ = resize_started_ = resized_ = false;
    grip_hit_ = body_hit_ = false;
}

}  // namespace hd
