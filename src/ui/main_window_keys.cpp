// The key map: which key or shortcut runs which command, wherever the
// focus sits. The keys the menus show (Ctrl+C/V/Z/Y, Delete, Home, End, the
// file and zoom keys ...) come from the menus' table (window_menus.cpp) and
// run here, nowhere else; then Space, the arrows, Escape and Ctrl alone.
// Also the edit commands and the playhead jumps both the keys and the menus run.
#include "ui/main_window.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <algorithm>

#include "app/globals.h"
#include "app/logging.h"
#include "timeline/time_ruler.h"
#include "timeline/time_bar.h"
#include "ui/busy_overlay.h"
#include "ui/main_window_parts.h"

namespace hd {

namespace {
// Widgets that need the keys for typing.
bool takes_text(const QWidget *w)
{
    if (!w)
        return false;
    if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w) ||
        qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w))
        return true;
    const auto *combo = qobject_cast<const QComboBox *>(w);
    return combo && combo->isEditable();
}

// A menu bar reached by Alt takes the arrows and Return for its menus.
bool takes_keys(const QWidget *w)
{
    return takes_text(w) || qobject_cast<const QMenuBar *>(w);
}
}  // namespace

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QMainWindow::eventFilter(watched, event);
    auto *w = qobject_cast<QWidget *>(watched);
    // Keys of dialogs, menus and other windows are theirs.
    if (!w || w->window() != this || QApplication::activeModalWidget())
        return false;
    // Nothing reaches the editor while a save or an open runs.
    if (busy() || loading_->isVisible())
        return true;
    if (takes_keys(QApplication::focusWidget()))
        return false;
    auto *e = static_cast<QKeyEvent *>(event);
    return type == QEvent::KeyPress ? key_press(e) : key_release(e);
}

bool MainWindow::key_press(QKeyEvent *e)
{
    if (run_shortcut(e))
        return true;
    const Qt::KeyboardModifiers mods = e->modifiers();
    TimelineEditor &ed = timebar_->editor();
    const int key = e->key();
    if (key == Qt::Key_Escape) {
        message_dialog();
    } else if (key == Qt::Key_Right && (mods & Qt::ShiftModifier)) {
        timebar_->next_edge();
        moved_by_key_ = 1;
    } else if (key == Qt::Key_Left && (mods & Qt::ShiftModifier)) {
        timebar_->previous_edge();
        moved_by_key_ = 1;
    } else if (key == Qt::Key_Right) {
        timebar_->step_right();
        follow_playhead(true);
        moved_by_key_ = 1;
    } else if (key == Qt::Key_Left) {
        timebar_->step_left();
        follow_playhead(false);
        moved_by_key_ = 1;
    } else if (key == Qt::Key_Up) {
        ed.row_up();
    } else if (key == Qt::Key_Down) {
        ed.row_down();
    } else if (key == Qt::Key_Control) {
        selection_before_ctrl_ = ed.frameselection_mode();
        ed.ctrl_pressed();
    } else if (key == Qt::Key_Space) {
        qCDebug(lcUi) << "key_Space" << ed.playing();
        if (!ed.playing() && ed.has_content()) {
            set_play_picture(QStringLiteral("Images/stop.png"));
            timebar_->pushstart();
        } else if (ed.playing()) {
            set_play_picture(QStringLiteral("Images/Play.png"));
            timebar_->pushstop();
        }
    } else {
        return false;  // not in the key map: the focused widget may use it
    }
    return true;
}

void MainWindow::edit_copy()
{
    timebar_->editor().copy_selection();
}

void MainWindow::edit_paste()
{
    timebar_->editor().paste();
}

void MainWindow::edit_undo()
{
    TimelineEditor &ed = timebar_->editor();
    ed.set_restoring(true);
    ed.set_ctrl_held(false);
    ed.restore_snapshot();
    ed.set_restoring(false);
}

void MainWindow::edit_redo()
{
    TimelineEditor &ed = timebar_->editor();
    ed.set_ctrl_held(false);
    ed.redo_snapshot();
}

void MainWindow::edit_delete()
{
    TimelineEditor &ed = timebar_->editor();
    // The deletion takes its own undo step, and none when nothing goes.
    if (project_.tables().block_count[ed.current_row()] > 1 || ed.pending_holds_block(ed.current_row())) {
        block_edit_active = 1;
        ed.fill_auto_clipboard();
        delete_function();
    }
}

void MainWindow::select_row_blocks()
{
    TimelineEditor &ed = timebar_->editor();
    const int row = ed.current_row();
    if (row < 0 || row >= project_.tables().device_row_count)
        return;
    // A band from left of the first frame to past the timeline's end, on the
    // row: the band's own rule picks the blocks, so Delete, Ctrl+C and the
    // function buttons treat them as a band's selection.
    ed.select_band(kOrigin - 1, kRowHeight * row, timeline_end(ed.zoom()) + 1, kRowHeight * row);
}

void MainWindow::playhead_home()
{
    playhead_to(kOrigin);
}

void MainWindow::playhead_end()
{
    TimelineEditor &ed = timebar_->editor();
    // A block still being painted is part of the content.
    ed.commit_pending_rows();
    playhead_to(std::max(kOrigin, ed.content_end(ed.find_end_row())));
}

void MainWindow::playhead_to(int x)
{
    TimelineEditor &ed = timebar_->editor();
    // What a press on the ruler does before the playhead leaves a block.
    timebar_->pushsave();
    ed.move_playhead(x);
    ruler_->timeBarmove(ed.playhead_x());
    // Brought into view, with a little room at whichever side it is near.
    QScrollBar *bar = timeline_area_->horizontalScrollBar();
    const int view = timeline_area_->viewport()->width();
    int v = bar->value();
    if (x < v + 20)
        v = x - 40;
    else if (x > v + view - 20)
        v = x - view + 40;
    bar->setValue(std::max(0, v));
    ruler_area_->horizontalScrollBar()->setValue(bar->value());
    key_scroll_ = ruler_area_->horizontalScrollBar()->value();
    moved_by_key_ = 1;
}

bool MainWindow::key_release(QKeyEvent *e)
{
    TimelineEditor &ed = timebar_->editor();
    if (e->key() == Qt::Key_Control) {
        ed.ctrl_released();
    } else if (ed.ctrl_held() && e->key() == Qt::Key_C) {
        qCDebug(lcUi) << "release ctrl+c";
        ed.set_frameselection_mode(1);
    } else if (ed.ctrl_held() && e->key() == Qt::Key_V) {
        qCDebug(lcUi) << "release ctrl+v";
    } else if (ed.ctrl_held() && e->key() == Qt::Key_Z) {
        qCDebug(lcUi) << "release ctrl+v";
        ed.set_restoring(false);
    } else {
        return false;
    }
    return true;
}

}  // namespace hd
