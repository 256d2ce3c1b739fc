// The key map: which key or shortcut runs which command, wherever the
// focus sits (Ctrl+C/V/Z/Y, Delete, Space, arrows, Escape).
#include "ui/mainwindow.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "app/globals.h"
#include "app/logging.h"
#include "timeline/timebar.h"
#include "ui/loading_view.h"
#include "ui/mainwindow_parts.h"

namespace hd {

namespace {
// Widgets that need the keys for typing.
bool takes_text(const QWidget *w)
{
    // With no widget in focus the answer is false, so the key map still runs.
    if (!w)
        return false;
    if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w) ||
        qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w))
        return true;
    // Only an editable combo box keeps its keys for typing; a plain one leaves them, arrows
    // included, to the key map.
    const auto *combo = qobject_cast<const QComboBox *>(w);
    return combo && combo->isEditable();
}
}  // namespace

// The application-wide filter sees key events before their target; true swallows one, false lets
// it go on. Checks run in order: non-key events go to the base filter, then other windows and open
// modal widgets keep their keys, then a busy editor swallows every key, then text fields keep
// theirs, and only then does the key map decide.
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QMainWindow::eventFilter(watched, event);
    // The watched object may not be a widget; its events pass untouched.
    auto *w = qobject_cast<QWidget *>(watched);
    // Keys of dialogs, menus and other windows are theirs.
    if (!w || w->window() != this || QApplication::activeModalWidget())
        return false;
    // Nothing reaches the editor while a save or an open runs.
    if (busy() || loading_->isVisible())
        return true;
    // The focus widget decides, not `watched`, so a key reaching one of a text field's parents
    // still goes to the field.
    if (takes_text(QApplication::focusWidget()))
        return false;
    auto *e = static_cast<QKeyEvent *>(event);
    return type == QEvent::KeyPress ? key_press(e) : key_release(e);
}

// Returns true when the key ran a command, so the event stops here.
bool MainWindow::key_press(QKeyEvent *e)
{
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
    } else if (key == Qt::Key_C && (mods & Qt::ControlModifier)) {
        ed.copy_selection();
    } else if (key == Qt::Key_V && (mods & Qt::ControlModifier)) {
        ed.paste();
    } else if ((key == Qt::Key_Z && (mods & Qt::ControlModifier) && (mods & Qt::ShiftModifier)) ||
               (key == Qt::Key_Y && (mods & Qt::ControlModifier))) {
        // Ctrl+Shift+Z is tested before plain Ctrl+Z, because the plain test matches it too. The
        // held-Ctrl flag is cleared first.
        ed.set_ctrl_held(false);
        ed.redo_snapshot();
    } else if (key == Qt::Key_Z && (mods & Qt::ControlModifier)) {
        // The restoring flag brackets the restore; key_release clears it again when Z is let go
        // while Ctrl is held.
        ed.set_restoring(true);
        ed.set_ctrl_held(false);
        ed.restore_snapshot();
        ed.set_restoring(false);
    } else if (key == Qt::Key_Right) {
        // Plain arrows step the playhead, and the view follows it; the argument gives the
        // direction.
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
        ed.ctrl_pressed();
    } else if (key == Qt::Key_Delete) {
        // The deletion takes its own undo step, and none when nothing goes.
        if (tables().block_count[ed.current_row()] > 1 || ed.pending_holds_block(ed.current_row())) {
            // Example: a row whose block_count is 1, with no pending block, deletes nothing, but
            // Delete is still consumed. The automatic clipboard is filled before delete_function
            // runs.
            block_edit_active = 1;
            ed.fill_auto_clipboard();
            delete_function();
        }
    } else if (key == Qt::Key_Space) {
        qCDebug(lcUi) << "key_Space" << ed.playing();
        // Space starts playback only when something is there to play. With nothing to play it does
        // nothing, but the key is still consumed, so no widget receives it.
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

// Handles the release half of the shortcuts: the Control key itself, and C, V or Z while Ctrl is
// held. Any other release is passed on.
bool MainWindow::key_release(QKeyEvent *e)
{
    TimelineEditor &ed = timebar_->editor();
    if (e->key() == Qt::Key_Control) {
        ed.ctrl_released();
    } else if (ed.ctrl_held() && e->key() == Qt::Key_C) {
        qCDebug(lcUi) << "release ctrl+c";
        // Letting go of C after Ctrl+C switches the editor to frame-selection mode 1.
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
