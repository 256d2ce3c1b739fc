// The commands behind the buttons and the timeline's requests: play and
// stop, block length, the function buttons, zoom and scrolling, deletion
// and moving a selection.
#include "ui/main_window.h"

#include <QLabel>
#include <algorithm>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "app/globals.h"
#include "app/logging.h"
#include "output/frame_computer.h"
#include "setup/row_labels.h"
#include "timeline/time_ruler.h"
#include "timeline/time_bar.h"
#include "ui/effect_panel.h"
#include "ui/help_view.h"
#include "ui/main_window_parts.h"

namespace hd {

void MainWindow::set_play_picture(const QString &picture)
{
    play_picture_ = picture;
    play_->setIcon(QIcon(image_path(picture)));
    play_->setIconSize(QSize(20, 20));
}

void MainWindow::change_startimg()
{
    TimelineEditor &ed = timebar_->editor();
    if (!ed.playing() && ed.has_content()) {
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
    static const int frames[] = {1, 5, 10, 15, 20, 25};
    const int value = index >= 0 && index < 6 ? frames[index] : 0;
    timebar_->editor().set_block_length(value);
    qCDebug(lcUi) << "send_block_value_index" << value;
}

void MainWindow::select_btn()
{
    bool ok = false;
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
    int end = 1000;
    switch (zoom_) {
    case 2: end = 3000; break;
    case 4: end = 7050; break;
    case 8: end = 15040; break;
    default: break;
    }
    QScrollBar *bar = timeline_area_->horizontalScrollBar();
    int v = bar->value() - zoom_ * d;
    if (v < 0)
        v = 0;
    if (v >= end)
        v = end;
    bar->setValue(v);
}

void MainWindow::change_timebar_size(int, int z)
{
    zoom_ = z;
    {
        WriteLock lock(project_.guard());
        project_.model().zoom = z;
    }
    timeline_area_->horizontalScrollBar()->show();
    const int w = 2025 * z;
    const int ruler_w = z == 1 ? width() + 825 : w;
    ruler_panel_->resize(ruler_w, timeline_height_);
    ruler_->resize(ruler_w, timeline_height_);
    timeline_panel_->resize(w, timeline_height_);
    timebar_->resize(w, timeline_height_);
    const int x = timebar_->editor().playhead_x();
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
    for (QLabel *s : shields_) {
        s->show();
        s->raise();
    }
}

void MainWindow::receive_stop_view()
{
    qCDebug(lcUi) << "receive_stop_view";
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
    key_scroll_ = ruler_area_->horizontalScrollBar()->value();
    qCDebug(lcUi) << "Linepos:" << x << key_scroll_;
}

void MainWindow::scrollbar_valueX(int v)
{
    ruler_area_->horizontalScrollBar()->setValue(v);
}

void MainWindow::scrollbar_valueY(int v)
{
    label_area_->verticalScrollBar()->setValue(v);
    timeline_area_->verticalScrollBar()->setValue(v);
}

void MainWindow::slotMenu_help()
{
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

void MainWindow::show_effect_panel()
{
    if (!effect_panel_) {
        effect_panel_ = new EffectPanel(timebar_->editor(), timebar_->compute()->preview_relay(), this);
        // Once the preview stops, the pictures and devices show the timeline again.
        connect(effect_panel_, &EffectPanel::preview_ended, timebar_, &TimeBar::resend_frame);
    }
    std::vector<std::pair<int, QString>> rows;
    for (int r = 0; r < row_count_; ++r)
        rows.emplace_back(r, row_labels_->row_text(r));
    effect_panel_->set_rows(rows, timebar_->editor().current_row());
    if (!effect_panel_->isVisible()) {
        // Over the timeline, clear of the device pictures that show the
        // preview and of the palette its colours come from.
        effect_panel_->adjustSize();
        const QRect frame = geometry();
        const QSize size = effect_panel_->size();
        effect_panel_->move(frame.left() + std::max(0, (frame.width() - size.width()) / 2),
                            std::max(frame.top(), frame.bottom() - size.height() - 20));
    }
    effect_panel_->show();
    effect_panel_->raise();
    effect_panel_->activateWindow();
}

}  // namespace hd
