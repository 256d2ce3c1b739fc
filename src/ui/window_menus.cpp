// The menus of the title strip and the keys they show: one table gives each
// command its menu, its text and its keys. The menus run the commands when
// clicked; the key map (mainwindow_keys.cpp) runs them for their keys. No
// action carries a shortcut of its own, so no key can run a command twice,
// and a key keeps the key map's rules (not while a save runs, not while a
// text field or a dialog has the keyboard).
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QWheelEvent>
#include <memory>

#include "app/globals.h"
#include "app/logging.h"
#include "setup/setup_view.h"
#include "timeline/time_ruler.h"
#include "timeline/time_bar.h"
#include "ui/title_strip.h"
#include "ui/recent_files.h"

namespace hd {

namespace {

struct Command {
    const char *menu;  // "File", "Edit", "View", "Help"
    const char *name;  // the action's objectName
    const char *text;
    const char *keys[2];  // portable text; the first is shown in the menu
    void (MainWindow::*run)();
    bool separator_before;
    // Works on the selection, so the multi-selection Ctrl starts stays on.
    bool on_selection;
};

// Open Recent is not in the table: it is a submenu, after Open.
const Command kCommands[] = {
    {"File", "action_new", "&New", {"Ctrl+N"}, &MainWindow::slotMenu_New, false, false},
    {"File", "action_open", "&Open...", {"Ctrl+O"}, &MainWindow::slotMenu_Open, false, false},
    {"File", "action_save", "&Save", {"Ctrl+S"}, &MainWindow::slotMenu_Save, true, false},
    {"File", "action_save_as", "Save &As...", {"Ctrl+Shift+S"}, &MainWindow::slotMenu_SaveAs, false, false},
    {"File", "action_quit", "&Quit", {"Ctrl+Q"}, &MainWindow::message_dialog, true, false},
    {"Edit", "action_undo", "&Undo", {"Ctrl+Z"}, &MainWindow::edit_undo, false, true},
    {"Edit", "action_redo", "&Redo", {"Ctrl+Y", "Ctrl+Shift+Z"}, &MainWindow::edit_redo, false, true},
    {"Edit", "action_copy", "&Copy", {"Ctrl+C"}, &MainWindow::edit_copy, true, true},
    {"Edit", "action_paste", "&Paste", {"Ctrl+V"}, &MainWindow::edit_paste, false, true},
    {"Edit", "action_delete", "&Delete", {"Del"}, &MainWindow::edit_delete, false, true},
    {"Edit", "action_select_row", "Select &all blocks of the row", {"Ctrl+A"}, &MainWindow::select_row_blocks, true, true},
    {"Edit", "action_effects", "&Effects...", {"Ctrl+E"}, &MainWindow::show_effect_panel, true, false},
    {"View", "action_zoom_in", "Zoom &in", {"Ctrl++", "Ctrl+="}, &MainWindow::zoom_in, false, false},
    {"View", "action_zoom_out", "Zoom &out", {"Ctrl+-"}, &MainWindow::zoom_out, false, false},
    {"View", "action_zoom_whole", "&Whole timeline", {"Ctrl+0"}, &MainWindow::zoom_whole, false, false},
    {"View", "action_home", "Playhead to the &start", {"Home"}, &MainWindow::playhead_home, true, false},
    {"View", "action_end", "Playhead to the &end", {"End"}, &MainWindow::playhead_end, false, false},
    {"Help", "action_keys", "&Keys", {"F1"}, &MainWindow::slotMenu_help, false, false},
    {"Help", "action_about", "&About HaloDraft", {}, &MainWindow::show_about, true, false},
};

const char *const kMenus[] = {"&File", "&Edit", "&View", "&Help"};

QString menu_style()
{
    return QStringLiteral(
        "QMenu{background:rgb(45,45,45);color:rgb(230,230,230);border:1px solid rgb(90,90,90);padding:3px 0px;}"
        "QMenu::item{padding:4px 24px 4px 18px;background:transparent;}"
        "QMenu::item:selected{background:rgb(150,0,0);color:white;}"
        "QMenu::item:disabled{color:rgb(115,115,115);}"
        "QMenu::separator{height:1px;background:rgb(80,80,80);margin:3px 8px;}");
}

QKeySequence event_sequence(const QKeyEvent *e, bool without_shift)
{
    Qt::KeyboardModifiers mods =
        e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    if (without_shift)
        mods &= ~Qt::ShiftModifier;
    return QKeySequence(int(mods) | e->key());
}

const Command *command_for(const QKeySequence &seq)
{
    for (const Command &c : kCommands)
        for (const char *k : c.keys)
            if (k && QKeySequence::fromString(QString::fromLatin1(k), QKeySequence::PortableText) == seq)
                return &c;
    return nullptr;
}

QString recent_path(const QString &settings_folder)
{
    return settings_folder + QStringLiteral("/RecentFiles.ini");
}

}  // namespace

void MainWindow::build_menus()
{
    QMenuBar *bar = menu_->menu_bar();
    const QFont font = bar->font();
    QMenu *menus[4] = {};
    for (int m = 0; m < 4; ++m) {
        menus[m] = bar->addMenu(QString::fromLatin1(kMenus[m]));
        menus[m]->setObjectName(QStringLiteral("menu_") + QString::fromLatin1(kMenus[m] + 1).toLower());
        menus[m]->setFont(font);
        menus[m]->setStyleSheet(menu_style());
    }
    for (const Command &c : kCommands) {
        QMenu *menu = nullptr;
        for (int m = 0; m < 4; ++m)
            if (QString::fromLatin1(kMenus[m] + 1) == QLatin1String(c.menu))
                menu = menus[m];
        if (c.separator_before)
            menu->addSeparator();
        // The key is shown after a tab, without becoming a shortcut.
        QString text = QString::fromLatin1(c.text);
        if (c.keys[0])
            text += QLatin1Char('\t') +
                    QKeySequence::fromString(QString::fromLatin1(c.keys[0]), QKeySequence::PortableText)
                        .toString(QKeySequence::NativeText);
        QAction *a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(c.name));
        const auto run = c.run;
        connect(a, &QAction::triggered, this, [this, run] {
            // As for the keys: nothing while a save or an open runs.
            if (!busy())
                (this->*run)();
        });
        if (QLatin1String(c.name) == QLatin1String("action_open")) {
            recent_menu_ = menu->addMenu(tr("Open &Recent"));
            recent_menu_->setObjectName(QStringLiteral("menu_recent"));
            recent_menu_->setFont(font);
            recent_menu_->setStyleSheet(menu_style());
            connect(recent_menu_, &QMenu::aboutToShow, this, &MainWindow::fill_recent_menu);
            fill_recent_menu();
        }
    }
    menu_->menus_changed();
}

bool MainWindow::run_shortcut(QKeyEvent *e)
{
    const Command *c = command_for(event_sequence(e, false));
    // Ctrl++ is typed with Shift on most layouts; letters keep their Shift.
    if (!c && (e->modifiers() & Qt::ShiftModifier) && !(e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z))
        c = command_for(event_sequence(e, true));
    if (!c)
        return false;
    qCDebug(lcUi) << "key runs" << c->name;
    if (!c->on_selection && (e->modifiers() & Qt::ControlModifier))
        timebar_->editor().set_frameselection_mode(selection_before_ctrl_);
    (this->*(c->run))();
    return true;
}

void MainWindow::slotMenu_SaveAs()
{
    save_then(Then::Nothing, true);
}

void MainWindow::open_file(const QString &path)
{
    if (busy())
        return;
    open_target_ = path;
    ask_then(Then::Open);
}

void MainWindow::open_when_ready(const QString &path)
{
    if (controller_view_->isHidden()) {
        open_file(path);
        return;
    }
    // The set-up is up: its Done builds the rows (view_off), then the file opens.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(controller_view_, &SetupView::controller_close, this, [this, path, once] {
        disconnect(*once);
        open_file(path);
    });
}

QStringList MainWindow::recent_files() const
{
    return RecentFiles(recent_path(paths_.settings_folder)).files();
}

void MainWindow::clear_recent_files()
{
    // The menu refills as it next opens: Clear is one of its own items, and
    // is still being triggered here.
    RecentFiles(recent_path(paths_.settings_folder)).clear();
}

void MainWindow::remember_file(const QString &path)
{
    RecentFiles(recent_path(paths_.settings_folder)).add(path);
    fill_recent_menu();
}

void MainWindow::fill_recent_menu()
{
    if (!recent_menu_)
        return;
    recent_menu_->clear();
    const QStringList files = recent_files();
    const QString home = QDir::homePath();
    int n = 0;
    for (const QString &f : files) {
        const QFileInfo info(f);
        QString folder = QDir::toNativeSeparators(info.absolutePath());
        if (folder.startsWith(QDir::toNativeSeparators(home)))
            folder = QStringLiteral("~") + folder.mid(home.size());
        const bool there = info.isFile();
        QString text = QStringLiteral("&%1  %2   (%3)").arg(++n).arg(info.fileName(), folder);
        if (!there)
            text += tr(" - missing");
        QAction *a = recent_menu_->addAction(text);
        a->setData(f);
        a->setToolTip(QDir::toNativeSeparators(f));
        // A file moved away stays listed, greyed, until the list is cleared.
        a->setEnabled(there);
        connect(a, &QAction::triggered, this, [this, f] { open_file(f); });
    }
    if (files.isEmpty())
        recent_menu_->addAction(tr("No recent projects"))->setEnabled(false);
    recent_menu_->addSeparator();
    QAction *clear = recent_menu_->addAction(tr("&Clear"));
    clear->setObjectName(QStringLiteral("action_clear_recent"));
    clear->setEnabled(!files.isEmpty());
    connect(clear, &QAction::triggered, this, &MainWindow::clear_recent_files);
}

void MainWindow::zoom_in()
{
    zoom_step(true);
}

void MainWindow::zoom_out()
{
    zoom_step(false);
}

void MainWindow::zoom_whole()
{
    ruler_->reset();
}

void MainWindow::zoom_step(bool in)
{
    // The ruler keeps the zoom steps and tells the timeline and this window;
    // a wheel notch over it is how it is asked for one.
    const QPoint at = ruler_->rect().center();
    QWheelEvent notch(at, ruler_->mapToGlobal(at), QPoint(), QPoint(0, in ? 120 : -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(ruler_, &notch);
}

QMessageBox *MainWindow::about_box() const
{
    return about_;
}

void MainWindow::show_about()
{
    if (about_) {
        about_->raise();
        return;
    }
    about_ = new QMessageBox(QMessageBox::Information, tr("About HaloDraft"),
                             tr("HaloDraft %1\n\nAn editor and player of lighting effects for USB RGB "
                                "controller boxes and their fans, strips and keyboards.")
                                 .arg(app_version),
                             QMessageBox::Ok, this);
    about_->setObjectName(QStringLiteral("about_box"));
    about_->setAttribute(Qt::WA_DeleteOnClose);
    about_->setWindowModality(Qt::WindowModal);
    about_->open();
}

}  // namespace hd
