// The device rows: building them from the set-up (view_off, set_device),
// wiring each row's host, sizing the timeline and device panels for them,
// selecting a row, and opening and closing its enlarged LED editor.
#include "ui/main_window.h"

#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <optional>

#include "app/globals.h"
#include "app/logging.h"
#include "output/frame_computer.h"
#include "palette/palette_widget.h"
#include "devices/catalogue.h"
#include "setup/setup_view.h"
#include "storage/settings_files.h"
#include "setup/row_plan.h"
#include "setup/row_labels.h"
#include "timeline/time_ruler.h"
#include "timeline/time_bar.h"
#include "views/edit_fan.h"
#include "ui/main_window_parts.h"

namespace hd {

namespace {

constexpr int kTimelineBaseHeight = 175;  // seven rows show without scrolling

}  // namespace

void MainWindow::set_row_count_locked(int rows)
{
    WriteLock lock(project_.guard());
    project_.tables().device_row_count = rows;
}

int MainWindow::kind_of_box(int box) const
{
    return box >= 0 && box < 16 ? box_kind_[box] : -1;
}

EditFan *MainWindow::row_widget(int row) const
{
    return row >= 0 && row < kMaxRows ? fans_[row] : nullptr;
}

int MainWindow::row_field(int row, RowField f) const
{
    return row >= 0 && row < kMaxRows ? rows_[row][f] : -1;
}

void MainWindow::view_off()
{
    controller_view_->hide();
    overlay_->hide();
    const SetupModel &setup = controller_view_->setup();
    const int timeline_width = int(1.68 * width());

    BoxRecord enabled[kMaxBoxes];
    for (int b = 0; b < kMaxBoxes; ++b)
        if (setup.is_found(b))
            enabled[b] = setup.boxes[b];
    // The pictures flow into lines as wide as the device area shows.
    const RowPlan plan = plan_rows(enabled, setup.keyboard_in_use, device_panel_width());

    int r = 0;
    for (const PlannedRow &p : plan.rows) {
        if (r >= kMaxRows)
            break;
        auto *fan = new EditFan(project_, device_panel_);
        fans_[r] = fan;
        fan->set_type(p.type);
        fan->set_box(p.box);
        fan->set_port(p.port);
        rows_[r][Box] = p.box;
        rows_[r][Port] = p.port;
        rows_[r][Type] = p.type;
        rows_[r][Leds] = p.leds;
        rows_[r][Kind] = p.kind;
        if (p.type != kKeyboardType)
            box_kind_[p.box] = p.kind;
        store_planned_row(project_, r, p);
        // A rebuilt row must not keep the route of the device it had before.
        // The keyboard row has its own address (box 16, kind 10) from the
        // start, so an opened project plays on it before anything is painted.
        timebar_->compute()->set_row_route(r, p.box, p.port, p.kind);
        timebar_->editor().set_route_known(r, 1);
        fan->create_view(p.type, p.box, p.port, p.kind, r);
        fan->setGeometry(QRect(p.pos, p.host));
        row_labels_->set_device_name(p.type, r);
        timebar_->editor().set_row_device(r, 0, p.type);
        fan->show();
        fan->set_row(r);
        ++r;
    }
    row_count_ = r;
    set_row_count_locked(r);
    set_timewindow(timeline_width);
    set_devicewindow(plan.panel_height());

    std::optional<QSettings> positions;  // none: a skipped file, as if missing
    if (settings_file_usable(fan_position_path_))
        positions.emplace(fan_position_path_, QSettings::IniFormat);
    for (int i = 0; i < row_count_; ++i) {
        EditFan *fan = fans_[i];
        wire_row(fan);
        fan->shrink(kDeviceViewSize);
        fan->set_panel_size(device_panel_->width(), device_panel_->height());
        const QString base = QStringLiteral("/Fanini%1").arg(i);
        picture_turn_[i] = 0;
        if (!positions)
            continue;
        const int box = positions->value(base + QStringLiteral("/box")).toInt();
        const int port = positions->value(base + QStringLiteral("/device")).toInt();
        if (positions->contains(base + QStringLiteral("/X")) && box == rows_[i][Box] && port == rows_[i][Port]) {
            // A stored position may come from a larger panel or a hand-edited
            // file; keep the picture where a drag could have left it (up to
            // 50 px past the top-left, wholly inside at the right and bottom),
            // or it could never be reached again.
            const int max_x = std::max(-50, device_panel_->width() - fan->width());
            const int max_y = std::max(-50, device_panel_->height() - fan->height());
            const int x = std::clamp(positions->value(base + QStringLiteral("/X")).toInt(), -50, max_x);
            const int y = std::clamp(positions->value(base + QStringLiteral("/Y")).toInt(), -50, max_y);
            fan->move(x, y);
            picture_turn_[i] = ((positions->value(base + QStringLiteral("/Rotation")).toInt() % 360) + 360) % 360 / 90 * 90;
            fan->set_turn(picture_turn_[i]);
        }
    }

    if (!first_build_done_ || !new_project_) {
        connect(palette_, &PaletteWidget::sendallclicked, this, &MainWindow::receive_allclicked, Qt::UniqueConnection);
        connect(palette_, &PaletteWidget::sendSelectRGB, timebar_, &TimeBar::receive_RGB, Qt::UniqueConnection);
        // Each color picked starts a new undo step for what is painted with it.
        connect(palette_, &PaletteWidget::sendSelectRGB, &timebar_->editor(), &TimelineEditor::begin_gesture,
                Qt::UniqueConnection);
        connect(timebar_, &TimeBar::send_fannum, this, &MainWindow::receive_edit_fan, Qt::UniqueConnection);
        connect(row_labels_, &RowLabels::send_fannum, this, &MainWindow::receive_edit_fan, Qt::UniqueConnection);
        // A rename is a change of the project: its digest holds the names.
        connect(row_labels_, &RowLabels::row_renamed, this, &MainWindow::refresh_title, Qt::UniqueConnection);
        connect(timebar_, &TimeBar::block_true, this, &MainWindow::receive_block, Qt::UniqueConnection);
        connect(timebar_, &TimeBar::chnage_bar, this, &MainWindow::receive_bar, Qt::UniqueConnection);
        // No generator emits send_wave_color yet; a caller shows a block of a
        // row on its picture.
        connect(timebar_, &TimeBar::send_wave_color, this, &MainWindow::receive_wave_color, Qt::UniqueConnection);
        first_build_done_ = true;
    }
    new_project_ = 0;
    for (int i = row_count_; i < kMaxRows; ++i)
        timebar_->editor().set_row_device(i, 0, -1);
    timebar_->update();
    refresh_effect_buttons();
}

void MainWindow::wire_row(EditFan *fan)
{
    TimeBar *tb = timebar_;
    connect(palette_, &PaletteWidget::sendSelectRGB, fan, &EditFan::set_RGB);
    fan->set_RGB(palette_->red(), palette_->green(), palette_->blue());
    connect(fan, &EditFan::sendnewblock, tb, &TimeBar::newblock);
    connect(fan, &EditFan::send_fan_Num, tb, &TimeBar::receive_fan_Num);
    connect(fan, &EditFan::send_fan_Num, this, &MainWindow::receive_edit_fan);
    connect(fan, &EditFan::send_comput_rgb, tb, &TimeBar::save_color);
    // No view emits send_m_point yet; the origin it sets is the window drag's.
    connect(fan, &EditFan::send_m_point, this, &MainWindow::receive_mpoint);
    connect(fan, &EditFan::send_close_view, this, &MainWindow::receive_close_view);
    connect(fan, &EditFan::change_fan_mode, this, &MainWindow::change_fan_size);
    connect(fan, &EditFan::send_select_cmd, this, &MainWindow::select_cmd);
    connect(fan, &EditFan::send_fannum_pos, this, &MainWindow::ini_fan_pos);
    connect(fan, &EditFan::send_fannum_pos, this, &MainWindow::refresh_rig);
    connect(fan, &EditFan::turn_requested, this, &MainWindow::turn_picture);
    connect(tb, &TimeBar::send_id, fan, &EditFan::send_id);
    // Nothing in the timeline emits save_rgb_map yet: the hosts clear their
    // views through save_edit_map. Wired so a caller reaches every row.
    connect(tb, &TimeBar::save_rgb_map, fan, &EditFan::save_rgb_map);
    connect(tb, &TimeBar::save_edit_map, fan, &EditFan::save_edit_map);
}

void MainWindow::set_device()
{
    // The rows are taken down for the set-up: a live effect ends with them.
    if (live())
        stop_live();
    overlay_->show();
    overlay_->raise();
    controller_view_->show();
    controller_view_->raise();
    for (int r = 0; r < row_count_; ++r) {
        if (EditFan *fan = fans_[r]) {
            for (int led = 0; led < kMaxLeds; ++led)
                fan->send_rgb(0, 0, 0, led, r);
            delete fan;
            fans_[r] = nullptr;
        }
        row_labels_->remove_row(r);
        for (int &v : rows_[r])
            v = -1;
    }
    timebar_->editor().clear();
    for (int r = 0; r < kMaxRows; ++r) {
        timebar_->compute()->set_row_route(r, -1, -1, -1);
        timebar_->editor().set_route_known(r, 0);
    }
    set_row_count_locked(0);
    block_time_->setCurrentIndex(5);
    timebar_->editor().set_block_length(25);
    qCDebug(lcUi) << "send_block_value_index" << 25;
    row_labels_->select_device_row(0);
    row_count_ = 0;
    selected_count_ = 0;
    selected_row_ = last_selected_row_ = -1;
    refresh_effect_buttons();
}

void MainWindow::set_timewindow(int width)
{
    // As tall as the rows (one row pitch each, seven at least), from scratch
    // each build: adding 50 per row to the last height left blank rows under
    // the last one and grew with every rebuild.
    const int rows = project_.tables().device_row_count;
    const int height = std::max(kTimelineBaseHeight, rows * kRowHeight);
    timeline_height_ = height;
    qCDebug(lcUi) << "devicecount" << project_.tables().device_row_count;
    timeline_panel_->resize(width, height);
    timebar_->resize(width, height);
    ruler_panel_->resize(width, ruler_panel_->height());
    label_panel_->resize(180, height);
    row_labels_->resize(180, height);
    fit_timeline_scrolling();
    // New rows are shown from the first, never from where the old ones were
    // scrolled to.
    timeline_area_->verticalScrollBar()->setValue(0);
    label_area_->verticalScrollBar()->setValue(0);
}

void MainWindow::fit_timeline_scrolling()
{
    // The rows scroll only when the window shows fewer than there are.
    const bool scrolls = timeline_height_ > timeline_area_->height();
    timeline_area_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    timeline_area_->verticalScrollBar()->setEnabled(scrolls);
}

int MainWindow::device_panel_width() const
{
    // From the area's own size: its viewport follows only once it is shown.
    const int viewport = device_area_->maximumViewportSize().width() - device_area_->verticalScrollBar()->sizeHint().width();
    return std::max(kDevicePanelWidth, viewport);
}

void MainWindow::set_devicewindow(int h)
{
    qCDebug(lcUi) << "set_devicewindow" << h << device_panel_->size();
    if (h < 460)
        return;
    // Wide enough for the rightmost picture too, so every device can be
    // scrolled to.
    int w = device_panel_width();
    for (int r = 0; r < row_count_; ++r)
        if (fans_[r])
            w = std::max(w, fans_[r]->x() + fans_[r]->width() + 10);
    device_panel_->resize(w, h);
    device_host_->resize(kDevicePanelWidth, h);
    device_area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void MainWindow::receive_edit_fan(int row)
{
    if (row < 0 || row >= row_count_ || !fans_[row])
        return;
    row_labels_->select_device_row(row);
    timebar_->editor().set_current_row(row);
    last_selected_row_ = selected_row_ == -1 ? row : selected_row_;
    selected_row_ = row;
    const int prev = last_selected_row_;
    if (EditFan *old = row_widget(prev)) {
        old->set_selected(false);
        timebar_->compute()->test_port(prev, rows_[prev][Box], rows_[prev][Port], kind_of_box(rows_[prev][Box]), 0);
        old->lower();
        if (old->is_enlarged()) {
            if (prev == row) {
                old->set_selected(true);
                old->raise();
            } else {
                qCDebug(lcUi) << "lastfanNum != fanNum";
                receive_close_view(prev);
                device_host_->hide();
            }
        }
    }
    EditFan *fan = fans_[row];
    if (!fan->is_enlarged()) {
        if (led_editor_open_) {
            qCDebug(lcUi) << "set_size";
            enlarge_row(row);
        }
        fan->set_selected(true);
        timebar_->compute()->test_port(row, rows_[row][Box], rows_[row][Port], kind_of_box(rows_[row][Box]), 1);
        fan->raise();
    }
    if (row != prev) {
        qCDebug(lcUi) << "lastfanNum != nowfanNum";
        timebar_->update();
        timebar_->editor().set_current_row(row);
        timebar_->editor().commit(prev);
    }
    scroll_to_row(row);
    after_picture_press_ = false;  // the last step of a press on a picture
    refresh_effect_buttons();
    update();
}

void MainWindow::receive_block(int, int row)
{
    if (row < 0 || row >= row_count_ || !fans_[row])
        return;
    last_selected_row_ = selected_row_;
    row_labels_->select_device_row(row);
    if (EditFan *old = row_widget(selected_row_)) {
        old->set_selected(false);
        old->lower();
        if (old->is_enlarged() && selected_row_ != row) {
            receive_close_view(selected_row_);
            device_host_->hide();
        }
    }
    selected_row_ = row;
    fans_[row]->set_selected(true);
    if (led_editor_open_ && !fans_[row]->is_enlarged())
        enlarge_row(row);
    scroll_to_row(row);
    refresh_effect_buttons();
}

void MainWindow::scroll_to_row(int row)
{
    if (after_picture_press_) {
        scroll_row_ = row;
        scroll_timer_->start();
        return;
    }
    scroll_now(row);
}

void MainWindow::scroll_now(int row)
{
    EditFan *fan = row_widget(row);
    // An enlarged view places itself, at the panel's start.
    if (!fan || fan->is_enlarged())
        return;
    // Both ways: in a large rig the device may sit in any line and column.
    device_area_->ensureWidgetVisible(fan, 10, 10);
    qCDebug(lcUi) << "device of row" << row << "shown at" << fan->mapTo(this, QPoint(0, 0)) << fan->size();
}

void MainWindow::change_fan_size(int row, int mode)
{
    if (mode == 1) {
        scroll_timer_->stop();  // the enlarged view places itself
        set_led_editor_open(true);
        receive_edit_fan(row);
    } else {
        // A press on a small picture: the scrolls it leads to wait.
        const EditFan *fan = row_widget(row);
        after_picture_press_ = fan && !fan->is_enlarged();
        set_led_editor_open(false);
    }
}

void MainWindow::set_led_editor_open(bool open)
{
    led_editor_open_ = open;
    if (palette_)
        palette_->set_led_editing(open);
}

void MainWindow::enlarge_row(int row)
{
    EditFan *fan = row_widget(row);
    if (!fan)
        return;
    device_host_->set_row(row);
    device_host_->show();
    device_host_->raise();
    fan->enlarge();
    // A low window shows less than the enlarged view: it scrolls then.
    device_area_->verticalScrollBar()->setEnabled(device_area_->viewport()->height() < device_host_->height());
    if (view_memory_ == QPoint(-1, -1)) {
        view_memory_ = fan->pos();
        qCDebug(lcUi) << "fansizex" << view_memory_;
    }
    fan->move(enlarged_host_position(fan->type(), fan->pos()));
    scroll_memory_v_ = device_area_->verticalScrollBar()->value();
    scroll_memory_h_ = device_area_->horizontalScrollBar()->value();
    device_area_->verticalScrollBar()->setValue(0);
    device_area_->horizontalScrollBar()->setValue(0);
    // The enlarged keyboard is wider than the device area: the area scrolls
    // sideways until it is closed, so every key can be reached.
    if (QWidget *view = fan->findChild<QWidget *>(QStringLiteral("k20_view"))) {
        const int right = fan->x() + view->geometry().right() + 20;
        if (right > device_panel_->width())
            device_panel_->resize(right, device_panel_->height());
    }
    fan->raise();
    update();
}

void MainWindow::receive_close_view(int row)
{
    qCDebug(lcUi) << "receive_close_view";
    // What comes after closing the LED editor is an edit of its own.
    timebar_->editor().begin_gesture();
    EditFan *fan = row_widget(row);
    if (!fan)
        return;
    fan->shrink(kDeviceViewSize);
    if (view_memory_ != QPoint(-1, -1)) {
        fan->move(view_memory_);
        view_memory_ = QPoint(-1, -1);
    }
    device_host_->hide();
    set_devicewindow(device_panel_->height());
    device_area_->verticalScrollBar()->setValue(scroll_memory_v_);
    device_area_->horizontalScrollBar()->setValue(scroll_memory_h_);
    device_area_->verticalScrollBar()->setEnabled(true);
    set_led_editor_open(false);
    update();
}

void MainWindow::select_cmd(int row, int box, int port)
{
    if (row < 0 || row >= kMaxRows)
        return;
    rows_[row][Box] = box;
    rows_[row][Port] = port;
    qCDebug(lcUi) << "select_cmd";
}

void MainWindow::ini_fan_pos()
{
    if (!settings_file_usable(fan_position_path_))
        return;
    QSettings s(fan_position_path_, QSettings::IniFormat);
    for (int r = 0; r < project_.tables().device_row_count && r < kMaxRows; ++r) {
        if (!fans_[r])
            continue;
        const QString base = QStringLiteral("/Fanini%1").arg(r);
        s.setValue(base + QStringLiteral("/box"), project_.model().rows[r].box);
        s.setValue(base + QStringLiteral("/device"), project_.model().rows[r].port);
        s.setValue(base + QStringLiteral("/X"), fans_[r]->x());
        s.setValue(base + QStringLiteral("/Y"), fans_[r]->y());
        s.setValue(base + QStringLiteral("/Rotation"), picture_turn_[r]);
    }
}

void MainWindow::receive_mpoint(QPoint p)
{
    // The window is dragged from this point, given in the host's
    // coordinates, which sit at (310, 40) in the window.
    drag_origin_ = p + QPoint(310, 40);
    qCDebug(lcUi) << "mainwindow";
}

void MainWindow::receive_wave_color(int row, int v)
{
    if (EditFan *fan = row_widget(row))
        fan->choose_block_fancolor(v, row);
}

void MainWindow::receive_bar(int row)
{
    scroll_to_row(row);
    int v = -1;
    if (row == 0 || row == 1)
        v = 0;
    else if (row >= 7 && row <= 13)
        v = 175;
    else if (row >= 14 && row <= 20)
        v = 350;
    if (v >= 0) {
        timeline_area_->verticalScrollBar()->setValue(v);
        label_area_->verticalScrollBar()->setValue(v);
    }
}

void MainWindow::receive_allclicked()
{
    timebar_->editor().begin_gesture();  // filling all LEDs is one edit
    for (int r = 0; r < row_count_; ++r)
        if (fans_[r] && fans_[r]->is_selected())
            fans_[r]->fill_all();
    if (led_editor_open_)
        return;
    TimelineEditor &ed = timebar_->editor();
    if (ed.block_exists(ed.current_row(), ed.current_block())) {
        ed.move_playhead(project_.tables().block_x2[ed.current_row()][ed.current_block()]);
        timebar_->pushsave();
    }
}

}  // namespace hd
