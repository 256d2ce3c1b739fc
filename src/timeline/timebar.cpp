/*
 * Builds the timeline widget: it starts the frame computation thread, keeps one ColorBlock and an
 * optional marker label per table slot, and passes gestures to TimelineEditor. The editor changes
 * the tables and signals. row_changed makes sync_row create, place or delete the widgets of that
 * row, and playhead_moved moves the red line. Positions go to the computation through send_frame
 * while playing and through send_move_frame on seeks. Playback runs on a 40 ms timer that catches
 * up on late ticks from a clock.
 */
#include "timeline/timebar.h"

#include <QDebug>
#include <QMouseEvent>
#include <QPainter>

#include "app/globals.h"
#include "output/cmd_compute.h"
#include "timeline/colorblock.h"

namespace hd {

namespace {
const char *kMarkerStyle = "background-color:rgba(255,255,255,125)";
}

TimeBar::TimeBar(QWidget *parent) : QWidget(parent)
{
    // The frame computation runs in a thread of its own; positions reach it
    // queued, the sent colors come back through its preview relay.
    compute_ = new cmd_compute;
    // Playback ticks and seeks both end in the same receive_frame slot.
    connect(this, &TimeBar::send_frame, compute_, &cmd_compute::receive_frame);
    connect(this, &TimeBar::send_move_frame, compute_, &cmd_compute::receive_frame);
    connect(this, &TimeBar::change_colormode, compute_, &cmd_compute::change_color_mode);
    // Colors from the computation leave through the same send_rgb signal that the editor's
    // send_rgb is forwarded to below.
    connect(compute_->preview_relay(), &PreviewRelay::send_rgb, this, &TimeBar::send_rgb);
    connect(&editor_, &TimelineEditor::send_row_route, this,
            [this](int row, int box, int port, int kind) { compute_->set_row_route(row, box, port, kind); });
    // store_led is a plain callback, so each color the editor stores calls set_led_color at once,
    // on the calling thread.
    editor_.store_led = [this](int r, int g, int b, int led, int block, int box, int port, int row, int kind) {
        compute_->set_led_color(r, g, b, led, block, box, port, row, kind);
    };
    // Started only once its connections exist: the thread then sees them
    // through its own start, not through a lock it cannot observe.
    compute_->start_own_thread();

    playhead_ = new QLabel(this);
    playhead_->setStyleSheet(QStringLiteral("background-color:red"));
    // The line is 1 pixel wide and 10000 high, so it crosses every row. It is moved to the origin
    // at the end of the constructor.
    playhead_->setGeometry(editor_.playhead_x, 0, 1, 10000);

    white_line_ = new QLabel(this);
    white_line_->setStyleSheet(QString::fromLatin1(kMarkerStyle));
    white_line_->setGeometry(kOrigin, 0, 1, 10000);
    white_line_->hide();

    duration_label_ = new QLabel(QStringLiteral("1.0s"), this);
    duration_label_->setStyleSheet(QStringLiteral("background-color:rgba(80,80,80,127);color:white"));
    duration_label_->setFont(QFont(QStringLiteral("Arial"), font_size(8, 10)));
    duration_label_->setAlignment(Qt::AlignCenter);
    duration_label_->resize(25, 10);
    duration_label_->hide();
    // It sits over the block's lower right corner: presses go to the block.
    duration_label_->setAttribute(Qt::WA_TransparentForMouseEvents);

    // This transparent overlay starts hidden; pushstop hides it and lowers it again.
    overlay_ = new QWidget(this);
    overlay_->setGeometry(0, 0, 1200, 550);
    overlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
    overlay_->hide();

    rubber_band_ = new Palette_draw_rect(this);
    rubber_band_->resize(36000, 2000);
    rubber_band_->hide();

    connect(&editor_, &TimelineEditor::row_changed, this, &TimeBar::sync_row);
    connect(&editor_, &TimelineEditor::playhead_moved, this, &TimeBar::place_playhead);
    connect(&editor_, &TimelineEditor::white_line_moved, this, [this](int x) {
        white_line_->move(x, 0);
        white_line_->show();
        white_line_->raise();
    });
    // On a selection change, rows are walked up to their high-water slot, and only slots that hold
    // a widget get the new selected flag.
    connect(&editor_, &TimelineEditor::selection_changed, this, [this] {
        for (int r = 0; r < kMaxRows; ++r)
            for (int i = 1; i <= high_water_[r]; ++i)
                if (blocks_[r][i])
                    blocks_[r][i]->set_selected(editor_.block_selected[r][i]);
    });
    connect(&editor_, &TimelineEditor::send_id, this, &TimeBar::send_id);
    connect(&editor_, &TimelineEditor::chnage_bar, this, &TimeBar::chnage_bar);
    connect(&editor_, &TimelineEditor::send_white_line_pos, this, &TimeBar::send_white_line_pos);
    connect(&editor_, &TimelineEditor::save_edit_map, this, &TimeBar::save_edit_map);
    connect(&editor_, &TimelineEditor::send_rgb, this, &TimeBar::send_rgb);
    connect(&editor_, &TimelineEditor::send_fannum, this, &TimeBar::send_fannum);
    connect(&editor_, &TimelineEditor::send_save_undo_list, this, &TimeBar::send_save_undo_list);
    // Repaint requests for blocks without a widget are ignored.
    connect(&editor_, &TimelineEditor::block_repaint, this, [this](int row, int index) {
        if (ColorBlock *w = block_widget(row, index))
            w->update();
    });
    connect(&editor_, &TimelineEditor::send_linepos, this, &TimeBar::send_linepos);
    setMouseTracking(true);

    // A precise timer keeps the 40 ms period; missed ticks are caught up
    // from a clock so a busy moment does not slow the effect down.
    playback_timer_ = new QTimer(this);
    playback_timer_->setTimerType(Qt::PreciseTimer);
    playback_timer_->setInterval(40);
    // due is the number of 40 ms ticks the clock says should have run. Each timeout runs at least
    // one frame and at most five, and any ticks still missing are dropped. Example: elapsed 400 ms
    // with 3 ticks done gives due = 10; ticks 4 to 8 run, then the count jumps to 10.
    connect(playback_timer_, &QTimer::timeout, this, [this] {
        const qint64 due = play_clock_.elapsed() / 40;
        int budget = 5;  // never spin after a long stall
        do {
            frame_timer();
            ++ticks_done_;
        } while (ticks_done_ < due && --budget > 0);
        if (ticks_done_ < due)
            ticks_done_ = due;
    });

    // Playhead starts at 300 in the field but is placed at the origin.
    editor_.move_playhead(kOrigin);
}

TimeBar::~TimeBar()
{
    // The timer is stopped before the computation object it feeds is deleted.
    playback_timer_->stop();
    delete compute_;
}

ColorBlock *TimeBar::block_widget(int row, int index) const
{
    if (row < 0 || row >= kMaxRows || index < 0 || index >= kBlockSlots)
        return nullptr;
    return blocks_[row][index];
}

QLabel *TimeBar::motion_marker(int row, int index) const
{
    if (row < 0 || row >= kMaxRows || index < 0 || index >= kBlockSlots)
        return nullptr;
    return markers_[row][index];
}

void TimeBar::place_playhead(int x)
{
    playhead_->move(x, 0);
    // The red line is raised so block widgets made later do not cover it.
    playhead_->raise();
    update();
}

void TimeBar::sync_row(int row)
{
    if (row < 0 || row >= kMaxRows)
        return;
    const BlockTables &t = tables();
    const int n = t.block_count[row];
    // Slots are visited up to the larger of the current count and the high-water mark, so slots of
    // blocks that disappeared still get their widgets deleted. Example: 7 blocks before and 4 now
    // means slots 1 to 7 are visited.
    const int last = std::min(kBlockSlots - 1, std::max(high_water_[row], n));
    // A negative device type in the row's first entry is shown as type 100.
    const int type = editor_.row_device[row][0];
    for (int i = 1; i <= last; ++i) {
        const int x1 = t.block_x1[row][i];
        const int x2 = t.block_x2[row][i];
        ColorBlock *&w = blocks_[row][i];
        QLabel *&m = markers_[row][i];
        // A left edge of 0 marks an empty slot: its widget and marker are deleted and the pointers
        // cleared.
        if (x1 == 0) {
            delete w;
            w = nullptr;
            delete m;
            m = nullptr;
            continue;
        }
        if (!w) {
            w = new ColorBlock(this, &editor_, row, i, type < 0 ? 100 : type, editor_.zoom);
            // block_true is connected twice. Qt runs the slots in connection order, so edit_block
            // handles the click before the signal is forwarded out.
            connect(w, &ColorBlock::block_true, this, &TimeBar::edit_block);
            connect(w, &ColorBlock::block_true, this, &TimeBar::block_true);
            connect(w, &ColorBlock::send_deleteblock, this, &TimeBar::send_deleteblock);
            connect(w, &ColorBlock::send_change_width, this, &TimeBar::save_undo);
            connect(w, &ColorBlock::send_selection_move, this, &TimeBar::move_selection_function);
            connect(w, &ColorBlock::send_framseletctionpos, this, &TimeBar::move_function);
            connect(w, &ColorBlock::send_block_width, this, &TimeBar::change_motion_size);
            connect(w, &ColorBlock::send_block_time, this, &TimeBar::receive_block_time);
            // The sliding block is recorded so that line_move_fun moves that block's marker.
            connect(w, &ColorBlock::line_move, this, [this, w](int x) {
                sliding_row_ = w->row();
                sliding_index_ = w->index();
                line_move_fun(x);
            });
            w->show();
        }
        // Existing widgets are refreshed on every sync because index, type, zoom or selection may
        // have changed.
        w->set_index(i);
        w->set_type(type < 0 ? 100 : type);
        w->set_zoom(editor_.zoom);
        w->set_selected(editor_.block_selected[row][i]);
        // The block is 22 high and starts 1 pixel below the row top. Its marker, 25 high from the
        // row top, covers it.
        w->setGeometry(x1, kRowHeight * row + 1, x2 - x1, 22);
        if (t.block_motion[row][i]) {
            if (!m) {
                m = new QLabel(this);
                m->setStyleSheet(QString::fromLatin1(kMarkerStyle));
                m->show();
            }
            m->setGeometry(x1, kRowHeight * row, editor_.marker_width[row][i], 25);
            m->raise();
        } else {
            delete m;
            m = nullptr;
        }
        w->update();
    }
    // The high-water mark only grows, capped at the last slot.
    high_water_[row] = std::max(high_water_[row], std::min(n, kBlockSlots - 1));
    playhead_->raise();
    update();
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

void TimeBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(0, 0, 160000, 2000, QColor(30, 30, 30));
    p.setPen(QPen(QColor(100, 100, 100), 2));
    // A 2-pixel separator is drawn under each of the kMaxRows rows, as wide as the timeline.
    for (int k = 1; k <= kMaxRows; ++k)
        p.drawLine(0, kRowHeight * k, line_width_, kRowHeight * k);
}

}  // namespace hd

namespace hd {

void TimeBar::newblock(int r, int g, int b, int led, int type)
{
    editor_.newblock(r, g, b, led, type);
    // A new block widget would sit above the red line, so the line is raised again.
    playhead_->raise();
}

void TimeBar::save_color(int r, int g, int b, int led, int block, int box, int port, int row, int kind)
{
    editor_.save_color(r, g, b, led, block, box, port, row, kind);
}

void TimeBar::edit_block(int index, int row)
{
    editor_.edit_block(index, row);
    // The edited block is raised first, then its marker over it, then the playhead over both.
    if (ColorBlock *w = block_widget(row, index)) {
        w->raise();
        if (QLabel *m = motion_marker(row, index))
            m->raise();
    }
    playhead_->raise();
}

void TimeBar::line_move_fun(int x)
{
    if (QLabel *m = motion_marker(sliding_row_, sliding_index_))
        m->move(x, m->y());
}

void TimeBar::change_motion_size(int width)
{
    const int row = editor_.current_row;
    const int i = editor_.current_block;
    if (row >= 0 && row < kMaxRows && i > 0 && i < kBlockSlots) {
        // Blocks narrower than 8 pixels get a 2-pixel marker; all others get a 5-pixel one.
        editor_.marker_width[row][i] = width < 8 ? 2 : 5;
        if (QLabel *m = markers_[row][i])
            m->resize(editor_.marker_width[row][i], 25);
    }
    // The label text changes even when there is no valid current block.
    duration_label_->setText(QString::fromStdString(duration_text(width, editor_.zoom)));
}

void TimeBar::receive_block_time(int row, int index)
{
    const BlockTables &t = tables();
    if (!editor_.block_exists(row, index))
        return;
    const int x1 = t.block_x1[row][index], x2 = t.block_x2[row][index];
    const int w = x2 - x1;
    duration_label_->setText(QString::fromStdString(duration_text(w, editor_.zoom)));
    // The label is 25 wide. Blocks under 26 pixels get it at their left edge; wider ones get it
    // flush right, so a block spanning 100 to 160 puts it at 135. It is 12 pixels below the row
    // top.
    duration_label_->move(w < 26 ? x1 : x2 - 25, kRowHeight * row + 1 + 11);
    duration_label_->show();
    duration_label_->raise();
}

void TimeBar::show_time_view()
{
    duration_label_->hide();
}

void TimeBar::receive_RGB(int r, int g, int b)
{
    editor_.palette_color = {r, g, b};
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

void TimeBar::move_selection_function(QPoint, int index)
{
    const int row = editor_.current_row;
    // A new drag starts as not moved, so a press without movement ends as a plain edit.
    editor_.current_block = index;
    drag_index_ = index;
    drag_moved_ = false;
    // Picture of the selected blocks, from the first one's left edge to the last one's right edge.
    const BlockTables &t = tables();
    int left = -1, right = -1;
    // The picture runs from the first selected block's left edge to the last selected block's
    // right edge, in slot order. If none are selected, only the pressed block is used.
    for (int i = 1; i <= std::min(t.block_count[row], kBlockSlots - 1); ++i)
        if (editor_.block_selected[row][i] && editor_.block_exists(row, i)) {
            if (left < 0)
                left = t.block_x1[row][i];
            right = t.block_x2[row][i];
        }
    if (left < 0) {
        left = t.block_x1[row][index];
        right = t.block_x2[row][index];
    }
    if (!ghost_) {
        ghost_ = new QLabel(this);
        ghost_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The red line is hidden during the grab so it does not appear in the picture.
    playhead_->hide();
    const QPixmap shot = grab(QRect(left, kRowHeight * row, std::max(1, right - left), kRowHeight));
    playhead_->show();
    // The grab is repainted at half opacity onto a transparent pixmap to make the ghost.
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

void TimeBar::move_function(QPoint p, int drop)
{
    const int row = editor_.current_row;
    // A drop of 0 means the drag is still moving. The ghost and white line follow only at or right
    // of the origin and only without Ctrl held.
    if (drop == 0) {
        drag_moved_ = true;  // the move takes its undo step when it is dropped
        if (p.x() >= kOrigin && !editor_.ctrl_held && ghost_) {
            ghost_->move(p.x(), kRowHeight * row + 2);
            white_line_->move(p.x(), 0);
            white_line_->show();
            white_line_->raise();
        }
        return;
    }
    if (ghost_)
        ghost_->hide();
    white_line_->hide();
    // A move is reported only when the pointer moved, the block still exists and the drop x
    // differs from its left edge. Otherwise the gesture counts as a click and edits the block.
    if (drag_moved_ && editor_.block_exists(row, drag_index_) && tables().block_x1[row][drag_index_] != p.x()) {
        emit frameselectionmove(p.x());
    } else {
        edit_block(drag_index_, row);
    }
    drag_moved_ = false;
}

void TimeBar::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // The row comes from y / kRowHeight. A press below the last device row commits the current row
    // instead of selecting one.
    const int row = e->pos().y() / kRowHeight;
    if (row < tables().device_row_count) {
        editor_.current_row = row;
        emit send_fannum(row);
        emit chnage_bar(row);
    } else {
        editor_.commit(editor_.current_row);
    }
    // A Ctrl-press skips pushsave.
    if (!(e->modifiers() & Qt::ControlModifier))
        pushsave();
    // If the editor takes the press as a drag on the timeline, no rubber band starts.
    if (editor_.timeline_press_drag(e->pos().x()))
        return;
    if (editor_.band_press_allowed(e->pos().x(), e->pos().y())) {
        band_active_ = true;
        band_start_ = e->pos();
    }
}

void TimeBar::mouseMoveEvent(QMouseEvent *e)
{
    show_time_view();
    if (editor_.dragging && (e->buttons() & Qt::LeftButton)) {
        const int x = editor_.timeline_drag_move(e->pos().x());
        if (x >= 0)
            emit send_move_frame(x);
        return;
    }
    if (band_active_ && (e->buttons() & Qt::LeftButton)) {
        // The band rectangle is clamped by the editor before it is shown.
        rubber_band_->set_rect(editor_.clamp_band(band_start_.x(), band_start_.y(), e->pos().x(), e->pos().y()));
        rubber_band_->show();
        rubber_band_->raise();
    }
}

void TimeBar::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    if (editor_.dragging) {
        editor_.timeline_drag_release();
        return;
    }
    if (band_active_) {
        band_active_ = false;
        rubber_band_->hide();
        if (e->pos() != band_start_) {
            // Only the release point is clamped, as a zero-size rectangle, and its corner becomes
            // the band's end for the selection.
            const QRect r = editor_.clamp_band(e->pos().x(), e->pos().y(), e->pos().x(), e->pos().y());
            editor_.select_band(band_start_.x(), band_start_.y(), r.x(), r.y());
        }
    }
}

}  // namespace hd

namespace hd {

void TimeBar::pushstart()
{
    // When the editor refuses to start, only a repaint happens and the timer stays off.
    if (!editor_.pushstart()) {
        update();
        return;
    }
    emit send_start_view();
    playhead_->raise();
    // The tick count and the clock are reset together, so the first due count starts from zero.
    ticks_done_ = 0;
    play_clock_.start();
    playback_timer_->start(40);
    update();
}

void TimeBar::pushstop()
{
    if (!editor_.pushstop())
        return;
    emit send_stop_view();
    overlay_->hide();
    overlay_->lower();
    playback_timer_->stop();
}

void TimeBar::frame_timer()
{
    // Each tick advances the editor's playhead and sends the new x to the computation.
    const int x = editor_.frame_timer();
    emit send_frame(x);
}

void TimeBar::framemove(int x)
{
    editor_.framemove(x);
}

void TimeBar::receive_time_value(QPoint p)
{
    // Press, move and release come from the ruler and are passed to the editor.
    editor_.ruler_press(p.x());
}

void TimeBar::receive_move(QPoint p)
{
    const int x = editor_.ruler_move(p.x());
    // A negative x from the editor means there is no frame to send.
    if (x >= 0)
        emit send_move_frame(x);
    duration_label_->hide();
    update();
}

void TimeBar::receive_release(QPoint)
{
    editor_.ruler_release();
}

// Each step sends the editor's new playhead position so the computation shows that frame.
void TimeBar::step_right() { emit send_move_frame(editor_.step_right()); }
void TimeBar::step_left() { emit send_move_frame(editor_.step_left()); }
void TimeBar::next_edge() { emit send_move_frame(editor_.next_edge()); }
void TimeBar::previous_edge() { emit send_move_frame(editor_.previous_edge()); }

void TimeBar::wheelEvent(QWheelEvent *e)
{
    // The wheel delta is divided by 3, so a standard 120 step is sent as 40.
    emit send_timebar_wheel(e->angleDelta().y() / 3);
}

}  // namespace hd
