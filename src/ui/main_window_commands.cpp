// The commands behind the buttons and the timeline's requests: play and
// stop, block length, the function buttons, zoom and scrolling, deletion
// and moving a selection.
#include "ui/main_window.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "app/logging.h"
#include "output/frame_computer.h"
#include "setup/row_labels.h"
#include "timeline/time_ruler.h"
#include "timeline/time_bar.h"
#include "ui/effect_panel.h"
#include "ui/help_view.h"
#include "ui/main_window_parts.h"
#include "views/edit_fan.h"

namespace hd {

// Records the picture's name in play_picture_ and shows the image, resolved through image_path, on
// the play button at 20 x 20 px.
void MainWindow::set_play_picture(const QString &picture)
{
    play_picture_ = picture;
    play_->setIcon(QIcon(image_path(picture)));
    play_->setIconSize(QSize(20, 20));
}

// Toggles playback. Stopped with content: it sends the sync command, shows the stop picture and
// starts the timebar. Playing: it restores the Play picture and stops. Stopped with no content:
// only a live effect is stopped.
void MainWindow::change_startimg()
{
    // Play takes the devices back from a live effect.
    if (live())
        stop_live();
    TimelineEditor &ed = timebar_->editor();
    if (!ed.playing() && ed.has_content()) {
        // Sent before pushstart, so the sync command goes out ahead of playback starting.
        send_synccommand();
        set_play_picture(QStringLiteral("Images/stop.png"));
        timebar_->pushstart();
    } else if (ed.playing()) {
        set_play_picture(QStringLiteral("Images/Play.png"));
        timebar_->pushstop();
    }
}

void MainWindow::send_block_value(int index)
{
    // Maps an index to a block length in frames: index 2 gives 10 and index 5 gives 25. Any index
    // outside 0..5, such as -1, gives 0.
    static const int frames[] = {1, 5, 10, 15, 20, 25};
    const int value = index >= 0 && index < 6 ? frames[index] : 0;
    timebar_->editor().set_block_length(value);
    qCDebug(lcUi) << "send_block_value_index" << value;
}

void MainWindow::select_btn()
{
    bool ok = false;
    // The sender's objectName, read as an integer, picks the action. A sender without a numeric
    // name, or a call with no sender, does nothing. Codes 0 and 1 rotate colour and 2 and 3 cycle
    // it, each passing its own code on. Code 4 and anything above 6 fall to default.
    const int code = sender() ? sender()->objectName().toInt(&ok) : -1;
    if (!ok)
        return;
    switch (code) {
    case 0:
    case 1:
        timebar_->rotate_color(code);
        break;
    case 2:
    case 3:
        timebar_->cycle_color(code);
        break;
    case 5:
        timebar_->new_motion_mode();
        break;
    case 6: {
        // Each press flips auto_add_, passes it to the editor as 1 or 0, and swaps the button's
        // image to match.
        auto_add_ = !auto_add_;
        timebar_->editor().set_add_object(auto_add_ ? 1 : 0);
        auto *b = qobject_cast<QPushButton *>(sender());
        if (b)
            b->setStyleSheet(QStringLiteral("QPushButton{border-image:url(%1);border-radius: 6px;}")
                                 .arg(image_path(auto_add_ ? QStringLiteral("Images/auto_on.png")
                                                           : QStringLiteral("Images/auto_off.png"))));
        break;
    }
    default:
        break;
    }
}

void MainWindow::change_scrollbar_value(int x)
{
    // An x just past a multiple of 1000 (1001..1049 up to 5001..5049) scrolls both areas to x - 5,
    // so 2010 gives 2005. The loop returns on the first match. Otherwise an x of 6..49 goes back
    // to 0, and any other x leaves both bars alone.
    for (int base = 1000; base <= 5000; base += 1000)
        if (x >= base + 1 && x <= base + 49) {
            ruler_area_->horizontalScrollBar()->setValue(x - 5);
            timeline_area_->horizontalScrollBar()->setValue(x - 5);
            return;
        }
    if (x >= 6 && x <= 49) {
        ruler_area_->horizontalScrollBar()->setValue(0);
        timeline_area_->horizontalScrollBar()->setValue(0);
    }
}

void MainWindow::receive_wheel(int d)
{
    // Each zoom has its own last scroll position: 1000 at 1x and at any zoom without a case, 3000
    // at 2x, 7050 at 4x, 15040 at 8x.
    int end = 1000;
    switch (zoom_) {
    case 2: end = 3000; break;
    case 4: end = 7050; break;
    case 8: end = 15040; break;
    default: break;
    }
    QScrollBar *bar = timeline_area_->horizontalScrollBar();
    // Moves zoom_ px per unit of d, against d's sign, then clamps to 0..end. For example, at zoom
    // 4 with value 100 and d = 30, the result is 100 - 120 = -20, clamped to 0.
    int v = bar->value() - zoom_ * d;
    if (v < 0)
        v = 0;
    if (v >= end)
        v = end;
    bar->setValue(v);
}

void MainWindow::change_timebar_size(int, int z)
{
    // The first argument is ignored; z is kept both in zoom_ and in the model.
    zoom_ = z;
    {
        // The lock is scoped to this block, so it is released before any widget is resized.
        WriteLock lock(project_.guard());
        project_.model().zoom = z;
    }
    timeline_area_->horizontalScrollBar()->show();
    // The timeline is 2025 px per zoom step, so 4050 at z = 2. At 1x the ruler instead spans the
    // window width plus 825 px.
    const int w = 2025 * z;
    const int ruler_w = z == 1 ? width() + 825 : w;
    ruler_panel_->resize(ruler_w, timeline_height_);
    ruler_->resize(ruler_w, timeline_height_);
    timeline_panel_->resize(w, timeline_height_);
    timebar_->resize(w, timeline_height_);
    const int x = timebar_->editor().playhead_x();
    // Only a playhead past 500 px moves the view. When zoomed, the view scrolls to 540 px left of
    // the playhead, so x = 1500 gives 960. At 1x it snaps to 0 below 1001 and to 1000 otherwise.
    if (x > 500) {
        int v;
        if (z != 1)
            v = x - 540;
        else
            v = x < 1001 ? 0 : 1000;
        ruler_area_->horizontalScrollBar()->setValue(v);
        timeline_area_->horizontalScrollBar()->setValue(v);
    }
    qCDebug(lcUi) << "size" << w << "timebarpos" << x;
}

void MainWindow::receive_start_view()
{
    qCDebug(lcUi) << "receive_start_view";
    // Shows every label in shields_ and raises it over its siblings; receive_stop_view undoes
    // both.
    for (QLabel *s : shields_) {
        s->show();
        s->raise();
    }
}

void MainWindow::receive_stop_view()
{
    qCDebug(lcUi) << "receive_stop_view";
    // Hides and lowers every label in shields_, the reverse of receive_start_view.
    for (QLabel *s : shields_) {
        s->hide();
        s->lower();
    }
}

void MainWindow::delete_function()
{
    timebar_->editor().delete_function();
}

void MainWindow::receive_frameselectionmove(int x)
{
    timebar_->editor().move_selection_to(x);
}

// Called after an arrow-key step. A playhead more than 1017 px right of the scroll position,
// moving right, scrolls by twice the zoom, and one left of it, moving left, scrolls back the same.
// For example, at zoom 2 with scroll 0, a playhead at 1020 scrolls to 4.
void MainWindow::follow_playhead(bool right)
{
    const int x = timebar_->editor().playhead_x();
    const int z2 = 2 * zoom_;
    int s = timeline_area_->horizontalScrollBar()->value();
    if (right && x > s + 1017)
        s += z2;
    else if (!right && x < s)
        s -= z2;
    timeline_area_->horizontalScrollBar()->setValue(s);
    ruler_area_->horizontalScrollBar()->setValue(s);
    // Read back from the bar rather than taken from s, so key_scroll_ holds the value after the
    // bar's own clamping.
    key_scroll_ = ruler_area_->horizontalScrollBar()->value();
    qCDebug(lcUi) << "Linepos:" << x << key_scroll_;
}

void MainWindow::scrollbar_valueX(int v)
{
    // Mirrors a horizontal scroll value onto the ruler only.
    ruler_area_->horizontalScrollBar()->setValue(v);
}

void MainWindow::scrollbar_valueY(int v)
{
    // Both bars get the same value, keeping the row labels level with the timeline rows.
    label_area_->verticalScrollBar()->setValue(v);
    timeline_area_->verticalScrollBar()->setValue(v);
}

void MainWindow::slotMenu_help()
{
    // help_shown_ holds whether the help was visible before this toggle, not after it.
    help_shown_ = !help_->isHidden();
    if (help_shown_)
        help_->hide();
    else
        help_->show();
    help_->raise();
}

void MainWindow::editfocus(bool focused)
{
    // Text fields get their keys anyway: the key map yields to them.
    qCDebug(lcUi) << "focus" << focused;
}

}  // namespace hd

namespace hd {

namespace {
// While the effect panel shows an effect over the rig, a press on the
// device area's background sets its point and a drag from there its angle.
class RigAim : public QObject {
public:
    // Parented to the panel, so Qt deletes it with the panel. It filters the device area's events.
    RigAim(QWidget *area, EffectPanel *panel, const fx::RigCanvas &rig)
        : QObject(panel), panel_(panel), rig_(rig)
    {
        area->installEventFilter(this);
    }

protected:
    // Does nothing unless the panel is visible and takes a point. Handled events return true, so
    // the area never sees them.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (!panel_->isVisible() || !panel_->takes_point())
            return false;
        if (event->type() == QEvent::MouseButtonPress) {
            auto *e = static_cast<QMouseEvent *>(event);
            if (e->button() != Qt::LeftButton)
                return false;
            press_ = e->pos();
            // x and y start at 50 before to_percent writes them.
            int x = 50, y = 50;
            rig_.to_percent(float(press_.x()), float(press_.y()), &x, &y);
            panel_->point_at(x, y);
            return true;
        }
        if (event->type() == QEvent::MouseMove) {
            auto *e = static_cast<QMouseEvent *>(event);
            // The angle is measured from the press point, not from the last move. A drag to (+10,
            // +10) gives 45 and a drag straight down gives 90.
            const QPoint d = e->pos() - press_;
            // Moves without the left button, or under 8 px Manhattan from the press, pass on to
            // the area.
            if (!(e->buttons() & Qt::LeftButton) || d.manhattanLength() < 8)
                return false;
            // Clockwise from pointing right: y grows downwards.
            panel_->aim(int(std::lround(std::atan2(double(d.y()), double(d.x())) * 180.0 / M_PI)));
            return true;
        }
        return false;
    }

private:
    EffectPanel *panel_;
    const fx::RigCanvas &rig_;
    QPoint press_;
};
}  // namespace

// Rows without a fan, or with an enlarged fan, are left out of the rig. The others give their
// drawing rect in the device area's coordinates, their device type and their picture rotation. An
// existing panel is then told the rig changed.
void MainWindow::refresh_rig()
{
    std::vector<fx::PlacedDevice> placed;
    for (int r = 0; r < row_count_; ++r) {
        EditFan *fan = fans_[r];
        if (!fan || fan->is_enlarged())
            continue;
        const QRect d = fan->drawing_rect().translated(fan->pos());
        fx::PlacedDevice p;
        p.row = r;
        p.type = rows_[r][Type];
        p.left = float(d.left());
        p.top = float(d.top());
        p.width = float(d.width());
        p.height = float(d.height());
        p.rotation = picture_turn_[r];
        placed.push_back(p);
    }
    rig_.place(placed);
    if (effect_panel_)
        effect_panel_->rig_changed();
}

void MainWindow::turn_picture(int row)
{
    if (row < 0 || row >= row_count_ || !fans_[row])
        return;
    // Adds 90 degrees and wraps 270 to 0. The fans are laid out again before the rig is rebuilt,
    // so the rig reads their new positions.
    picture_turn_[row] = (picture_turn_[row] + 90) % 360;
    fans_[row]->set_turn(picture_turn_[row]);
    ini_fan_pos();
    refresh_rig();
}

void MainWindow::show_effect_panel()
{
    // The panel is made and wired only on first use. Every call refreshes the rig, passes the row
    // names with the chosen rows, and brings the panel to the front.
    if (!effect_panel_) {
        effect_panel_ = new EffectPanel(timebar_->editor(), timebar_->compute()->preview_relay(), this);
        effect_panel_->set_canvas(&rig_);
        // Once the preview stops, the pictures and devices show the timeline again.
        connect(effect_panel_, &EffectPanel::preview_ended, this, [this] {
            // A live effect keeps the devices; the timeline waits.
            if (!live())
                timebar_->resend_frame();
        });
        // Rows Ctrl- and Shift-clicked on their labels are the rows written into.
        connect(row_labels_, &RowLabels::rows_chosen, effect_panel_, &EffectPanel::check_rows);
        // Owned by the panel, so exactly one aim filter exists per panel.
        new RigAim(device_panel_, effect_panel_, rig_);
        // A live effect runs from the panel ("Go live"), and a running one
        // follows the panel's values and rows.
        connect(effect_panel_, &EffectPanel::live_requested, this, [this] {
            if (const fx::EffectDecl *e = effect_panel_->chosen())
                go_live(*e, effect_panel_->values(), effect_panel_->checked_rows());
        });
        connect(effect_panel_, &EffectPanel::settings_changed, this, &MainWindow::follow_panel_live);
        // The panel may be created while a live effect already runs, so it starts with the current
        // state.
        effect_panel_->set_live_running(live());
    }
    refresh_rig();
    std::vector<std::pair<int, QString>> rows;
    for (int r = 0; r < row_count_; ++r)
        rows.emplace_back(r, row_labels_->row_text(r));
    effect_panel_->set_rows(rows, row_labels_->chosen_rows());
    // Positioned only when not yet visible, so an open panel keeps its position.
    if (!effect_panel_->isVisible()) {
        // Over the timeline, clear of the device pictures that show the
        // preview and of the palette its colours come from.
        effect_panel_->adjustSize();
        const QRect frame = geometry();
        const QSize size = effect_panel_->size();
        // Centred across the window and 20 px above its bottom edge. It never goes left of the
        // window's left edge or above its top.
        effect_panel_->move(frame.left() + std::max(0, (frame.width() - size.width()) / 2),
                            std::max(frame.top(), frame.bottom() - size.height() - 20));
    }
    effect_panel_->show();
    effect_panel_->raise();
    effect_panel_->activateWindow();
}

}  // namespace hd
