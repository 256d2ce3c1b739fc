/*
 * The timeline widget paints every block itself into a cached image and makes ColorBlock widgets
 * only for blocks the pointer presses or hovers, keeping about kLiveBlocks of them and evicting
 * the least recently used. A press on a block is forwarded to that block's widget until release;
 * other presses pick a row, start a playhead drag or start a rubber band. The TimelineEditor
 * member holds the editing and transport rules; this class relays its signals and turns them into
 * widget moves and repaints. Frame positions reach a FrameComputer on its own thread through
 * direct connections, and a precise timer drives playback.
 */
#include "timeline/time_bar.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMouseEvent>
#include <QPainter>

#include "app/globals.h"
#include "output/frame_computer.h"
#include "timeline/block_look.h"
#include "timeline/color_block.h"

namespace hd {

namespace {
// White at alpha 125 of 255, a half-opaque marker, used for the white line.
const char *kMarkerStyle = "background-color:rgba(255,255,255,125)";
}

TimeBar::TimeBar(Project &project, QWidget *parent) : QWidget(parent), editor_(project)
{
    // The frame computation runs in a thread of its own; positions are
    // handed to it without a queued event (post_frame). The sent colors
    // come back through its preview relay, which the main window connects
    // to the device pictures row by row.
    compute_ = new FrameComputer(editor_.project());
    connect(this, &TimeBar::send_frame, compute_, &FrameComputer::post_frame, Qt::DirectConnection);
    connect(this, &TimeBar::send_move_frame, compute_, &FrameComputer::post_frame, Qt::DirectConnection);
    connect(this, &TimeBar::change_colormode, compute_, &FrameComputer::change_color_mode);
    connect(&editor_, &TimelineEditor::send_row_route, this,
            [this](int row, int box, int port, int kind) { compute_->set_row_route(row, box, port, kind); });
    // Each LED color the editor stores is also passed to the frame computer with its block, box,
    // port, row and kind.
    editor_.set_store_led([this](int r, int g, int b, int led, int block, int box, int port, int row, int kind) {
        compute_->set_led_color(r, g, b, led, block, box, port, row, kind);
    });
    // Started only once its connections exist: the thread then sees them
    // through its own start, not through a lock it cannot observe.
    compute_->start_own_thread();

    playhead_ = new QLabel(this);
    playhead_->setStyleSheet(QStringLiteral("background-color:red"));
    // Height 10000 exceeds the 80 rows of 25 pixels (2000), so the line spans every row.
    playhead_->setGeometry(editor_.playhead_x(), 0, 1, 10000);

    white_line_ = new QLabel(this);
    white_line_->setStyleSheet(QString::fromLatin1(kMarkerStyle));
    white_line_->setGeometry(kOrigin, 0, 1, 10000);
    white_line_->hide();

    duration_label_ = new QLabel(QStringLiteral("1.0s"), this);
    duration_label_->setStyleSheet(QStringLiteral("background-color:rgba(80,80,80,127);color:white"));
    duration_label_->setFont(QFont(QStringLiteral("Arial"), font_size(8, 10)));
    duration_label_->setAlignment(Qt::AlignCenter);
    // 25 by 10 matches receive_block_time, which puts the label 25 pixels left of a block's right
    // edge, or at its left edge when the block is under 26 pixels wide.
    duration_label_->resize(25, 10);
    duration_label_->hide();
    // It sits over the block's lower right corner: presses go to the block.
    duration_label_->setAttribute(Qt::WA_TransparentForMouseEvents);

    overlay_ = new QWidget(this);
    overlay_->setGeometry(0, 0, 1200, 550);
    overlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
    overlay_->hide();

    rubber_band_ = new RubberBand(this);
    // 36000 by 2000 exceeds timeline_end at zoom 8 (2000*8+5 = 16005) and the 80 rows of 25
    // pixels, so a band inside the timeline fits.
    rubber_band_->resize(36000, 2000);
    rubber_band_->hide();

    connect(&editor_, &TimelineEditor::row_changed, this, &TimeBar::sync_row);
    connect(&editor_, &TimelineEditor::playhead_moved, this, &TimeBar::place_playhead);
    // Shown and raised on each move so it sits above the block widgets, which are lowered when
    // created.
    connect(&editor_, &TimelineEditor::white_line_moved, this, [this](int x) {
        white_line_->move(x, 0);
        white_line_->show();
        white_line_->raise();
    });
    // Live widgets draw their own selected state; the full update repaints the rastered blocks
    // that have no widget.
    connect(&editor_, &TimelineEditor::selection_changed, this, [this] {
        for (const LiveBlock &b : live_)
            b.widget->set_selected(editor_.block_selected(b.row, b.index));
        update();
    });
    connect(&editor_, &TimelineEditor::send_id, this, &TimeBar::send_id);
    connect(&editor_, &TimelineEditor::chnage_bar, this, &TimeBar::chnage_bar);
    connect(&editor_, &TimelineEditor::send_white_line_pos, this, &TimeBar::send_white_line_pos);
    connect(&editor_, &TimelineEditor::save_edit_map, this, &TimeBar::save_edit_map);
    connect(&editor_, &TimelineEditor::send_rgb, this, &TimeBar::send_rgb);
    connect(&editor_, &TimelineEditor::send_fannum, this, &TimeBar::send_fannum);
    connect(&editor_, &TimelineEditor::send_save_undo_list, this, &TimeBar::send_save_undo_list);
    // A block may be drawn by its widget, by the raster or both, so both are refreshed; the raster
    // strip spans x1..x2 on the block's row.
    connect(&editor_, &TimelineEditor::block_repaint, this, [this](int row, int index) {
        if (ColorBlock *w = live_widget(row, index))
            w->update();
        if (block_present(row, index)) {
            const BlockTables &t = editor_.project().tables();
            update(t.block_x1[row][index], kRowHeight * row, t.block_x2[row][index] - t.block_x1[row][index],
                   kRowHeight);
        }
    });
    connect(&editor_, &TimelineEditor::send_linepos, this, &TimeBar::send_linepos);
    setMouseTracking(true);

    // A precise timer keeps the 40 ms period; the clock catches up missed ticks.
    playback_timer_ = new QTimer(this);
    playback_timer_->setTimerType(Qt::PreciseTimer);
    playback_timer_->setInterval(FrameClock::kFrameMs);
    connect(playback_timer_, &QTimer::timeout, this, [this] { play_clock_.run_due([this] { frame_timer(); }); });

    // One slot past the cap: block_widget pushes a new widget after dropping one, and pushes
    // without dropping when every widget is in use; floating_ is filled from live_ so it needs the
    // same room.
    live_.reserve(kLiveBlocks + 1);
    floating_.reserve(kLiveBlocks + 1);

    // Playhead starts at 300 in the field but is placed at the origin.
    editor_.move_playhead(kOrigin);
}

TimeBar::~TimeBar()
{
    playback_timer_->stop();
    delete compute_;
}

bool TimeBar::block_present(int row, int index) const
{
    // Index must lie in 1..999, at or below block_count (which counts the pending slot: 3
    // committed blocks give block_count 4, so 1..4 qualify) and not be an empty slot (x1 == 0).
    if (row < 0 || row >= kMaxRows || index < 1 || index >= kBlockSlots)
        return false;
    const BlockTables &t = editor_.project().tables();
    return index <= t.block_count[row] && t.block_x1[row][index] != 0;
}

ColorBlock *TimeBar::live_widget(int row, int index) const
{
    for (const LiveBlock &b : live_)
        if (b.row == row && b.index == index)
            return b.widget;
    return nullptr;
}

// Each hit stamps the widget with a fresh use_clock_ value, which the eviction below compares to
// find the least recently used.
ColorBlock *TimeBar::block_widget(int row, int index)
{
    if (!block_present(row, index))
        return nullptr;
    for (LiveBlock &b : live_)
        if (b.row == row && b.index == index) {
            b.used = ++use_clock_;
            return b.widget;
        }
    if (int(live_.size()) >= kLiveBlocks) {
        // Drop the least recently used widget nobody is working with.
        std::size_t oldest = live_.size();
        for (std::size_t k = 0; k < live_.size(); ++k) {
            const ColorBlock *w = live_[k].widget;
            // Widgets busy with an edit, under the pointer or receiving the forwarded gesture are
            // never evicted.
            if (w->busy() || w->underMouse() || w == forward_)
                continue;
            if (oldest == live_.size() || live_[k].used < live_[oldest].used)
                oldest = k;
        }
        // When every widget is in use nothing is dropped and live_ grows past kLiveBlocks.
        if (oldest < live_.size())
            drop_live(oldest);
    }
    // A negative device type is passed on as 100, as place_live does.
    const int type = editor_.row_device(row, 0);
    auto *w = new ColorBlock(this, &editor_, row, index, type < 0 ? 100 : type, editor_.zoom());
    connect(w, &ColorBlock::block_true, this, &TimeBar::edit_block);
    connect(w, &ColorBlock::block_true, this, &TimeBar::block_true);
    connect(w, &ColorBlock::send_deleteblock, this, &TimeBar::send_deleteblock);
    connect(w, &ColorBlock::send_change_width, this, &TimeBar::save_undo);
    connect(w, &ColorBlock::send_selection_move, this, &TimeBar::move_selection_function);
    connect(w, &ColorBlock::send_framseletctionpos, this, &TimeBar::move_function);
    connect(w, &ColorBlock::send_block_width, this, &TimeBar::change_motion_size);
    connect(w, &ColorBlock::send_block_time, this, &TimeBar::receive_block_time);
    // Records which block slides so line_move_fun repaints that row.
    connect(w, &ColorBlock::line_move, this, [this, w](int x) {
        sliding_row_ = w->row();
        sliding_index_ = w->index();
        line_move_fun(x);
    });
    LiveBlock b;
    b.widget = w;
    b.row = row;
    b.index = index;
    b.used = ++use_clock_;
    live_.push_back(b);
    place_live(b);
    // Under the playhead, the white line and the labels, like the painted blocks.
    w->lower();
    w->show();
    return w;
}

void TimeBar::place_live(const LiveBlock &b)
{
    const BlockTables &t = editor_.project().tables();
    const int type = editor_.row_device(b.row, 0);
    const int x1 = t.block_x1[b.row][b.index], x2 = t.block_x2[b.row][b.index];
    ColorBlock *w = b.widget;
    w->set_index(b.index);
    w->set_type(type < 0 ? 100 : type);
    w->set_zoom(editor_.zoom());
    w->set_selected(editor_.block_selected(b.row, b.index));
    // y + 1 leaves the row's top line uncovered; block_at accepts the same band, dy 1 ..
    // kBlockHeight inside the row.
    w->setGeometry(x1, kRowHeight * b.row + 1, x2 - x1, kBlockHeight);
    w->update();
}

void TimeBar::drop_live(std::size_t at)
{
    ColorBlock *w = live_[at].widget;
    // Erased first so live_ never lists a widget that is about to go.
    live_.erase(live_.begin() + std::ptrdiff_t(at));
    // It may be the widget whose own event led here.
    w->hide();
    w->deleteLater();
}

QRect TimeBar::motion_marker(int row, int index) const
{
    // An empty rect means no marker: the block is absent or has no Motion flag.
    if (!block_present(row, index) || !editor_.project().tables().block_motion[row][index])
        return {};
    const ColorBlock *w = live_widget(row, index);
    // While a widget is dragged its x leads, so the marker follows it instead of the stored edge.
    const int x = w ? w->x() : editor_.project().tables().block_x1[row][index];
    return QRect(x, kRowHeight * row, editor_.marker_width(row, index), kRowHeight);
}

// Row is y / 25 and dy the offset inside it; y 53 gives row 2, dy 3. Blocks 1 .. block_count
// (pending slot included, capped at kMaxBlocksPerRow) are scanned, and the first whose x1 <= x <
// x2 wins.
bool TimeBar::block_at(QPoint pos, int *row, int *index) const
{
    if (pos.y() < 0)
        return false;
    const int r = pos.y() / kRowHeight;
    const int dy = pos.y() - kRowHeight * r;
    if (r >= kMaxRows || dy < 1 || dy >= 1 + kBlockHeight)
        return false;
    const BlockTables &t = editor_.project().tables();
    const int last = std::min(t.block_count[r], kMaxBlocksPerRow);
    for (int i = 1; i <= last; ++i) {
        const int x1 = t.block_x1[r][i];
        if (x1 != 0 && pos.x() >= x1 && pos.x() < t.block_x2[r][i]) {
            *row = r;
            *index = i;
            return true;
        }
    }
    return false;
}

void TimeBar::update_row(int row)
{
    // The row's blocks and markers, and the line above it.
    update(0, kRowHeight * row - 1, width(), kRowHeight + 2);
}

// Rebuilds the event with its position mapped into the widget, keeping window and screen
// positions, and delivers it synchronously.
void TimeBar::forward(ColorBlock *w, QMouseEvent *e)
{
    QMouseEvent moved(e->type(), w->mapFrom(this, e->pos()), e->windowPos(), e->screenPos(), e->button(),
                      e->buttons(), e->modifiers());
    QCoreApplication::sendEvent(w, &moved);
}

void TimeBar::place_playhead(int x)
{
    // Moving the line repaints the two strips it leaves and enters; the
    // blocks under it did not change, and playback moves it every frame.
    playhead_->move(x, 0);
    // Raised again since the white line, labels and ghost are raised when they are shown.
    playhead_->raise();
}

void TimeBar::sync_row(int row)
{
    if (row < 0 || row >= kMaxRows)
        return;
    // Backwards because drop_live erases; widgets whose block is gone are dropped, the others
    // re-placed from the tables.
    for (std::size_t k = live_.size(); k-- > 0;) {
        if (live_[k].row != row)
            continue;
        if (block_present(row, live_[k].index))
            place_live(live_[k]);
        else
            drop_live(k);
    }
    if (row == label_row_ && !duration_label_->isHidden()) {
        // Same left edge means a resize; a changed edge means the block moved or another took its
        // index, so the label hides.
        if (block_present(row, label_index_) && editor_.project().tables().block_x1[row][label_index_] == label_x1_)
            receive_block_time(row, label_index_);  // a resize: the label follows the right edge
        else
            duration_label_->hide();
    }
    update_row(row);
}

void TimeBar::change_block_size(int direction, int zoom)
{
    editor_.rescale(direction, zoom);
}

void TimeBar::openproject(int row)
{
    editor_.rebuild_row(row);
}

void TimeBar::pushsave()
{
    editor_.pushsave();
}

void TimeBar::paintEvent(QPaintEvent *e)
{
    const QRect area = e->rect();
    if (area.isEmpty())
        return;
    // The canvas only grows: canvas 800x100 and area 300x400 give a new 800x400 image.
    if (canvas_.width() < area.width() || canvas_.height() < area.height())
        canvas_ = QImage(area.size().expandedTo(canvas_.size()), QImage::Format_RGB32);
    floating_.clear();
    for (const LiveBlock &b : live_)
        floating_.push_back({b.row, b.index, b.widget->x()});
    RasterTarget t;
    t.pixels = reinterpret_cast<std::uint32_t *>(canvas_.bits());
    // Stride in 32-bit pixels, bytesPerLine / 4 for Format_RGB32.
    t.stride = canvas_.bytesPerLine() / 4;
    t.x0 = area.x();
    t.y0 = area.y();
    t.w = area.width();
    t.h = area.height();
    {
        // The shared lock is held only while rastering and released before drawing to the widget.
        ReadLock lock(editor_.project().guard());
        raster_timeline(t, editor_, line_width_, floating_.data(), int(floating_.size()));
    }
    QPainter p(this);
    p.drawImage(area.topLeft(), canvas_, QRect(QPoint(0, 0), area.size()));
}

}  // namespace hd

namespace hd {

void TimeBar::newblock(int r, int g, int b, int led, int type)
{
    editor_.newblock(r, g, b, led, type);
    playhead_->raise();
}

void TimeBar::save_color(int r, int g, int b, int led, int block, int box, int port, int row, int kind)
{
    editor_.save_color(r, g, b, led, block, box, port, row, kind);
}

void TimeBar::edit_block(int index, int row)
{
    editor_.edit_block(index, row);
    playhead_->raise();
}

void TimeBar::line_move_fun(int)
{
    // The sliding block's widget has moved; its marker is painted where it is.
    if (sliding_row_ >= 0 && sliding_row_ < kMaxRows)
        update_row(sliding_row_);
}

void TimeBar::change_motion_size(int width)
{
    const int row = editor_.current_row();
    const int i = editor_.current_block();
    if (row >= 0 && row < kMaxRows && i > 0 && i < kBlockSlots) {
        // Marker width 2 for blocks under 8 pixels wide, otherwise 5; width 6 gives 2.
        editor_.set_marker_width(row, i, width < 8 ? 2 : 5);
        update_row(row);
    }
    // Width 100 at zoom 2 reads 100*0.02/2 = 1 second.
    duration_label_->setText(QString::fromStdString(duration_text(width, editor_.zoom())));
}

void TimeBar::receive_block_time(int row, int index)
{
    const BlockTables &t = editor_.project().tables();
    if (!editor_.block_exists(row, index))
        return;
    const int x1 = t.block_x1[row][index], x2 = t.block_x2[row][index];
    const int w = x2 - x1;
    duration_label_->setText(QString::fromStdString(duration_text(w, editor_.zoom())));
    // 12 pixels below the row top; x1 100, x2 160 places it at 135, so it ends at the right edge.
    duration_label_->move(w < 26 ? x1 : x2 - 25, kRowHeight * row + 1 + 11);
    // Kept so sync_row can tell a resize (same x1) from a move.
    label_row_ = row;
    label_index_ = index;
    label_x1_ = x1;
    duration_label_->show();
    duration_label_->raise();
}

void TimeBar::show_time_view()
{
    duration_label_->hide();
}

void TimeBar::receive_RGB(int r, int g, int b)
{
    editor_.set_palette_color({r, g, b});
}

void TimeBar::receive_fan_Num(int row)
{
    editor_.receive_fan_Num(row);
    update();
}

void TimeBar::new_motion_mode()
{
    editor_.new_motion_mode();
}

void TimeBar::save_undo()
{
    // A resize starts: its first real change takes the undo step, so a
    // resize that changes nothing leaves the history alone.
    editor_.begin_gesture();
}

void TimeBar::delete_block()
{
    editor_.delete_block();
}

void TimeBar::move_selection_function(QPoint p, int index)
{
    const int row = editor_.current_row();
    editor_.set_current_block(index);
    drag_index_ = index;
    drag_moved_ = false;
    drag_press_x_ = p.x();
    // Picture of the blocks the move takes, from the first one's left edge to the last one's right edge.
    const BlockTables &t = editor_.project().tables();
    int left = 0, right = 0;
    // Without a multi-block extent the ghost covers just the pressed block.
    if (!editor_.move_extent(&left, &right)) {
        left = t.block_x1[row][index];
        right = t.block_x2[row][index];
    }
    drag_left_ = left;
    if (!ghost_) {
        ghost_ = new QLabel(this);
        ghost_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Hidden during the grab so the red line is not in the ghost's picture.
    playhead_->hide();
    // Width at least 1, so an empty extent still grabs one pixel.
    const QPixmap shot = grab(QRect(left, kRowHeight * row, std::max(1, right - left), kRowHeight));
    playhead_->show();
    QPixmap faded(shot.size());
    faded.fill(Qt::transparent);
    {
        QPainter p(&faded);
        p.setOpacity(0.5);
        p.drawPixmap(0, 0, shot);
    }
    ghost_->setPixmap(faded);
    ghost_->setGeometry(left, kRowHeight * row + 2, faded.width(), faded.height());
    ghost_->show();
    ghost_->raise();
}

int TimeBar::drag_target(int pointer_x) const
{
    // Left edge at the press plus pointer travel, snapped, never left of the origin: drag_left_
    // 105, press 120, pointer 80 gives 65 before snapping.
    return std::max(snap_to_frame(drag_left_ + pointer_x - drag_press_x_, editor_.zoom()), kOrigin);
}

void TimeBar::move_function(QPoint p, int drop)
{
    const int row = editor_.current_row();
    const int x = drag_target(p.x());
    // drop 0 is a move step; any other value ends the drag.
    if (drop == 0) {
        drag_moved_ = true;  // the move takes its undo step when it is dropped
        // With Ctrl held the ghost and white line stay where they are.
        if (!editor_.ctrl_held() && ghost_) {
            ghost_->move(x, kRowHeight * row + 2);
            white_line_->move(x, 0);
            white_line_->show();
            white_line_->raise();
        }
        return;
    }
    if (ghost_)
        ghost_->hide();
    white_line_->hide();
    // Emits the move only if the pointer moved, the block still exists and the target differs from
    // where it started.
    if (drag_moved_ && editor_.block_exists(row, drag_index_) && x != drag_left_) {
        emit frameselectionmove(x);
    } else {
        // No move: the press counts as a click, which takes up this block alone.
        edit_block(drag_index_, row);
    }
    drag_moved_ = false;
}

void TimeBar::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    int hit_row = -1, hit_index = -1;
    if (block_at(e->pos(), &hit_row, &hit_index)) {
        // A press on a block that had no widget yet: its widget takes the
        // gesture, and the moves and the release that come here follow it.
        if (ColorBlock *w = block_widget(hit_row, hit_index)) {
            forward_ = w;
            forward(w, e);
            return;
        }
    }
    const int row = e->pos().y() / kRowHeight;
    // Below the device rows a press commits the current row instead of selecting one.
    if (row < editor_.project().tables().device_row_count) {
        editor_.set_current_row(row);
        emit send_fannum(row);
        emit chnage_bar(row);
    } else {
        editor_.commit(editor_.current_row());
    }
    if (!(e->modifiers() & Qt::ControlModifier))
        pushsave();
    // A press the editor takes as a playhead drag ends here; otherwise a band starts only where
    // the editor allows.
    if (editor_.timeline_press_drag(e->pos().x()))
        return;
    if (editor_.band_press_allowed(e->pos().x(), e->pos().y())) {
        band_active_ = true;
        band_start_ = e->pos();
    }
}

void TimeBar::mouseMoveEvent(QMouseEvent *e)
{
    // A forwarded gesture takes every move while the left button is down, before any other
    // handling.
    if (forward_ && (e->buttons() & Qt::LeftButton)) {
        forward(forward_, e);
        return;
    }
    show_time_view();
    int hit_row = -1, hit_index = -1;
    // Only with no button held, so a drag or band passing over blocks does not hand the pointer to
    // their widgets.
    if (!(e->buttons() & Qt::LeftButton) && block_at(e->pos(), &hit_row, &hit_index)) {
        // The pointer came onto a block: its widget appears under it and
        // takes over from here (cursor, duration label, the next press).
        if (ColorBlock *w = block_widget(hit_row, hit_index))
            forward(w, e);
        return;
    }
    if (editor_.dragging() && (e->buttons() & Qt::LeftButton)) {
        const int x = editor_.timeline_drag_move(e->pos().x());
        // A negative x means there is no frame to send.
        if (x >= 0)
            emit send_move_frame(x);
        return;
    }
    if (band_active_ && (e->buttons() & Qt::LeftButton)) {
        rubber_band_->set_rect(editor_.clamp_band(band_start_.x(), band_start_.y(), e->pos().x(), e->pos().y()));
        rubber_band_->show();
        rubber_band_->raise();
    }
}

void TimeBar::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    if (forward_) {
        ColorBlock *w = forward_;
        // Cleared before delivery, so the widget's release handling sees no gesture in progress
        // and the widget may be evicted again.
        forward_ = nullptr;
        forward(w, e);
        return;
    }
    if (editor_.dragging()) {
        editor_.timeline_drag_release();
        return;
    }
    if (band_active_) {
        band_active_ = false;
        rubber_band_->hide();
        // A release at the press point selects nothing; otherwise the release point is clamped by
        // the editor and the band from the press to it is selected.
        if (e->pos() != band_start_) {
            const QRect r = editor_.clamp_band(e->pos().x(), e->pos().y(), e->pos().x(), e->pos().y());
            editor_.select_band(band_start_.x(), band_start_.y(), r.x(), r.y());
        }
    }
}

}  // namespace hd

namespace hd {

void TimeBar::pushstart()
{
    // When the editor declines to start, only a repaint happens.
    if (!editor_.pushstart()) {
        update();
        return;
    }
    emit send_start_view();
    playhead_->raise();
    // The clock starts before the timer, so it runs when the first timeout calls run_due.
    play_clock_.start();
    playback_timer_->start(FrameClock::kFrameMs);
    update();
}

void TimeBar::pushstop()
{
    // Nothing to undo when the editor reports it was not playing.
    if (!editor_.pushstop())
        return;
    emit send_stop_view();
    overlay_->hide();
    overlay_->lower();
    playback_timer_->stop();
}

void TimeBar::frame_timer()
{
    // The editor advances and returns the new x; send_frame hands it to the computer directly.
    const int x = editor_.frame_timer();
    emit send_frame(x);
}

void TimeBar::framemove(int x)
{
    editor_.framemove(x);
}

void TimeBar::receive_time_value(QPoint p)
{
    editor_.ruler_press(p.x());
}

void TimeBar::receive_move(QPoint p)
{
    const int x = editor_.ruler_move(p.x());
    if (x >= 0)
        emit send_move_frame(x);
    // The duration label hides while the ruler is dragged.
    duration_label_->hide();
}

void TimeBar::receive_release(QPoint)
{
    editor_.ruler_release();
}

// Unlike receive_move these emit the editor's result unfiltered.
void TimeBar::step_right() { emit send_move_frame(editor_.step_right()); }
void TimeBar::step_left() { emit send_move_frame(editor_.step_left()); }
void TimeBar::next_edge() { emit send_move_frame(editor_.next_edge()); }
void TimeBar::previous_edge() { emit send_move_frame(editor_.previous_edge()); }

void TimeBar::wheelEvent(QWheelEvent *e)
{
    // A standard 120-unit notch becomes 40, a reverse notch -40.
    emit send_timebar_wheel(e->angleDelta().y() / 3);
}

}  // namespace hd
