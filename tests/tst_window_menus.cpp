// The editor as a desktop program: the title strip's menus and the keys they
// share with the key map, Save and Save As, Open Recent, Home and End, the
// buttons' tooltips, dialogs centred on the window and dark once the
// application has started.
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>

#include "window_world.h"
#include <functional>

#include "app/globals.h"
#include "app/application.h"
#include "output/hid_port.h"
#include "platform/virtual_box/virtual_box.h"
#include "setup/setup_view.h"
#include "storage/project_db.h"
#include "palette/palette_widget.h"
#include "palette/palette_number_edit.h"
#include "timeline/time_ruler.h"
#include "timeline/edit_state.h"
#include "timeline/time_bar.h"
#include "ui/help_view.h"
#include "ui/title_strip.h"
#include "ui/effect_panel.h"
#include "ui/main_window.h"
#include "views/edit_fan.h"
#include "ui/close_dialog.h"
#include "ui/recent_files.h"

using namespace hd;

namespace {

// How a command is given: its menu item, or its key on the window.
enum class By { Menu, Key };

}  // namespace

// Registers the By enum with Qt's meta-type system so QTest::addColumn<By> and QFETCH can carry it
// as a data column in commands_run_from_menu_and_key.
Q_DECLARE_METATYPE(By)

class TstWindowMenus : public QObject {
    Q_OBJECT
    window_world::WindowWorld world;
    // A reference into world, valid because world is declared above it and so is constructed
    // first; every test writes its project files under this temporary directory.
    const QTemporaryDir &home = world.dir();
    // Filled once in initTestCase from world.folder(); the tests read the settings files written
    // there, such as RecentFiles.ini, BoxInformatin.ini and Fanpositionini.ini.
    QString folder;


    // A block painted and committed in row r at x: one undo step.
    static void paint_block(MainWindow &w, int row, int x, int g = 255)
    {
        // Paints one block: choose the row, put the playhead at x, create the block there, store
        // its colour against the row's record, then commit, so each call is one undo step.
        TimelineEditor &ed = w.timebar()->editor();
        ed.set_current_row(row);
        ed.move_playhead(x);
        // A failing QVERIFY returns only from this helper, not from the test that called it, which
        // is why commands_run_from_menu_and_key checks QTest::currentTestFailed after prepare.
        QVERIFY(ed.newblock(0, g, 0, 0, 1));
        // The row's record supplies the box, port and kind that save_color takes along with the
        // block's colour and index.
        const RowRecord rec = w.project().model().rows[row];
        w.timebar()->save_color(0, g, 0, 0, ed.current_block(), rec.box, rec.port, row, rec.kind);
        // The commit is what makes the block one undo step; the undo and redo rows count on one
        // pushsave per painted block.
        w.timebar()->pushsave();
    }

    // Searches the title strip's descendants by object name; the result is null when no action has
    // that name, so callers QVERIFY it before use.
    static QAction *action(MainWindow &w, const QString &name)
    {
        return w.title_strip()->findChild<QAction *>(name);
    }

    // Reads the saved file back from disk, so tests check what was written rather than the
    // window's memory; the model's tables count one more than this, so one painted block reads 1
    // here while block_count[0] is 2.
    static int blocks_in_file(const QString &path, int row = 0)
    {
        ProjectData data;
        // -1 marks a file that could not be read or has too few rows, which no assertion expects,
        // so it is told apart from a row with zero blocks.
        if (!read_project(path, data) || int(data.rows.size()) <= row)
            return -1;
        return int(data.rows[std::size_t(row)].blocks.size());
    }

    // Saves through the Save button's path into `path`, asked for it once.
    static void save_as_new(MainWindow &w, const QString &path)
    {
        // Replaces the save dialog with a lambda that holds its own copy of path, so the answer
        // outlives this helper's argument.
        w.ask_save_path = [path](const QString &) { return path; };
        w.slotMenu_SaveAs();
        // Saving finishes while the window is busy; the test waits up to ten seconds for it to end
        // before reading the result.
        QTRY_VERIFY_WITH_TIMEOUT(!w.busy(), 10000);
        // No message box means the save reported no error.
        QVERIFY(!w.message_box());
        QCOMPARE(w.current_file(), path);
    }

    // Shows the window, waits until it is exposed and makes it active, so key clicks sent to its
    // window handle reach the window's key map.
    static void show(MainWindow &w)
    {
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QApplication::setActiveWindow(&w);
    }

private slots:
    // Runs once before all tests; the shared world must be set up first or nothing after it can
    // pass.
    void initTestCase()
    {
        QVERIFY(world.set_up());
        folder = world.folder();
    }

    // Runs before each test function and before each data row, so a layout stored by one test
    // cannot leak into the next.
    void init()
    {
        world.reset();
    }

    void the_strip_shows_the_menus_after_the_logo()
    {
        MainWindow w;
        // The menus are read from the strip's own menu bar, with the ampersand mnemonic markers
        // stripped before comparing titles.
        QMenuBar *bar = w.title_strip()->menu_bar();
        QStringList titles;
        for (QAction *a : bar->actions())
            titles << a->text().remove('&');
        QCOMPARE(titles, QStringList({"File", "Edit", "View", "Help"}));
        QVERIFY(bar->isVisibleTo(&w));
        // The bar starts at or after the logo label's right edge, and the background button starts
        // right of the bar.
        QVERIFY(bar->geometry().left() >= w.title_strip()->findChild<QLabel *>("menuimage")->geometry().right());
        QVERIFY(w.title_strip()->background_button()->geometry().left() > bar->geometry().right());
        // The menus show their keys, yet no action owns a shortcut: the key
        // map alone answers the keys, so none runs twice.
        const QList<QAction *> actions = w.title_strip()->findChildren<QAction *>();
        // More than 18 actions, so the shortcut loop below is not passing on an empty list.
        QVERIFY(actions.size() > 18);
        for (QAction *a : actions)
            QVERIFY2(a->shortcut().isEmpty(), qPrintable(a->objectName()));
        // A QMenu item shows the text after a tab as its key column, so the key is named without a
        // shortcut on the action.
        QVERIFY(action(w, "action_save")->text().endsWith("\tCtrl+S"));
        QVERIFY(action(w, "action_redo")->text().endsWith("\tCtrl+Y"));
    }

    // The strip's children, laid out from its width: nothing overlaps, from
    // the smallest window to a wide one, with short and long texts.
    void the_strip_lays_out_from_its_width_data()
    {
        // Each row sets the strip's width and three texts; all_whole says whether every text is
        // expected to show uncut at that width.
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("background");
        QTest::addColumn<bool>("all_whole");  // every text fits uncut
        QTest::newRow("smallest, short") << 1024 << "Untitled" << "" << "Background: off" << true;
        QTest::newRow("smallest, unavailable") << 1024 << "Untitled" << "Virtual boxes"
                                               << "Background: unavailable" << true;
        // At 1024 pixels these long texts cannot all fit, so this is the only row where all_whole
        // is false.
        QTest::newRow("smallest, long") << 1024 << "an evening of slowly turning lights for the big case.db*"
                                        << "Controller box 1 stopped answering · Virtual boxes"
                                        << "Background: failed: the unit could not be started at all" << false;
        QTest::newRow("default") << 1200 << "evening.db*" << "Virtual boxes" << "Background: playing evening.db"
                                 << true;
        QTest::newRow("wide") << 1920 << "evening.db" << "Virtual boxes" << "Background: waiting" << true;
        // An 80-character title plus ".db" on the widest strip, which is still expected to show
        // whole.
        QTest::newRow("very wide, long") << 2560 << QString(80, 'x') + ".db" << "Keyboard stopped answering"
                                         << "Background: paused for the editor (evening.db)" << true;
    }
    void the_strip_lays_out_from_its_width()
    {
        QFETCH(int, width);
        QFETCH(QString, title);
        QFETCH(QString, note);
        QFETCH(QString, background);
        QFETCH(bool, all_whole);
        MainWindow w;
        TitleStrip *strip = w.title_strip();
        // Only the strip is resized, not the window, so its layout is driven by this width alone.
        strip->resize(width, 30);
        strip->set_title(title);
        strip->set_note(note);
        strip->set_background(background, QString(), false);
        // Geometries are read once after the texts are set, so every comparison below sees the
        // same layout.
        const QRect logo = strip->findChild<QLabel *>("menuimage")->geometry();
        const QRect bar = strip->menu_bar()->geometry();
        const QRect bg = strip->background_button()->geometry();
        const QLabel *title_label = strip->title_label();
        const QRect t = title_label->geometry();
        const QRect n = strip->note_label()->geometry();
        const QRect min = strip->min_button()->geometry(), close = strip->close_button()->geometry();
        QVERIFY(logo.right() < bar.left());
        QVERIFY(bar.right() < bg.left());
        // Its text whole, or cut in a control of its least width.
        const QString shown = strip->background_button()->text();
        // The background button shows its text whole, or cut with an ellipsis (U+2026) while at
        // least kBackgroundMinWidth minus 14 wide.
        QVERIFY2(shown == background || (shown.endsWith(QChar(0x2026)) && bg.width() >= TitleStrip::kBackgroundMinWidth - 14),
                 qPrintable(shown));
        QVERIFY2(bg.right() < t.left(), qPrintable(QString("%1 %2").arg(bg.right()).arg(t.left())));
        if (!note.isEmpty())
            QVERIFY(t.right() < n.left());
        QVERIFY(n.right() < min.left());
        QVERIFY(min.right() < close.left());
        // The close button's right edge sits 11 pixels inside the strip: at width 1024,
        // QRect::right() gives 1013.
        QCOMPARE(close.right(), width - 11);
        // Each text shows whole, or cut with its whole text in the tooltip.
        const QFontMetrics fm(title_label->font());
        // Measured with the label's own font, so a cut title still fits its rectangle.
        QVERIFY(fm.horizontalAdvance(title_label->text()) <= t.width());
        // A cut title must keep its full text in the tooltip.
        QVERIFY(title_label->text() == title || title_label->toolTip() == title);
        QVERIFY(fm.horizontalAdvance(strip->note_label()->text()) <= n.width() || note.isEmpty());
        if (all_whole) {
            QCOMPARE(title_label->text(), title);
            QCOMPARE(shown, background);
        }
        // A title is centred on the strip unless the background control
        // needs the room.
        if (title_label->text() == title && width / 2 - t.width() / 2 >= bg.right() + 14)
            QVERIFY(qAbs(t.center().x() - width / 2) <= 2);
        QCOMPARE(strip->title(), title);
    }

    void the_window_resizes_its_strip()
    {
        MainWindow w;
        show(w);
        // The resize is waited on with QTRY_COMPARE; the strip must then span the full 1700 and
        // keep its close button 11 pixels from the right edge, at 1689.
        w.resize(1700, 900);
        QTRY_COMPARE(w.width(), 1700);
        QCOMPARE(w.title_strip()->width(), 1700);
        QCOMPARE(w.title_strip()->close_button()->geometry().right(), 1700 - 11);
    }

    // Each menu item runs its command, and each key runs it once.
    void commands_run_from_menu_and_key_data()
    {
        // Rows run each command once from its menu item and once for each key bound to it, with
        // the key and modifiers given as ints.
        QTest::addColumn<QString>("command");
        QTest::addColumn<By>("by");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        const int ctrl = int(Qt::ControlModifier), shift = int(Qt::ShiftModifier);
        // Entries for one command sit together, so a single menu row can be made for each command.
        const struct {
            const char *command;
            int key, mods;
        } keys[] = {
            {"action_new", Qt::Key_N, ctrl},
            {"action_open", Qt::Key_O, ctrl},
            {"action_save", Qt::Key_S, ctrl},
            {"action_save_as", Qt::Key_S, ctrl | shift},
            {"action_quit", Qt::Key_Q, ctrl},
            {"action_undo", Qt::Key_Z, ctrl},
            {"action_redo", Qt::Key_Y, ctrl},
            {"action_redo", Qt::Key_Z, ctrl | shift},
            {"action_copy", Qt::Key_C, ctrl},
            {"action_paste", Qt::Key_V, ctrl},
            {"action_delete", Qt::Key_Delete, 0},
            {"action_select_row", Qt::Key_A, ctrl},
            {"action_zoom_in", Qt::Key_Plus, ctrl | shift},  // Ctrl++ as typed on most layouts
            {"action_zoom_in", Qt::Key_Equal, ctrl},
            {"action_zoom_in", Qt::Key_Plus, ctrl | int(Qt::KeypadModifier)},
            {"action_zoom_out", Qt::Key_Minus, ctrl},
            {"action_zoom_whole", Qt::Key_0, ctrl},
            {"action_home", Qt::Key_Home, 0},
            {"action_end", Qt::Key_End, 0},
            {"action_keys", Qt::Key_F1, 0},
            {"action_about", 0, 0},
        };
        // Tracks the previous command, so a command listed twice, like redo or zoom in, gets only
        // one menu row.
        QString last;
        for (const auto &k : keys) {
            if (last != k.command)
                QTest::newRow(qPrintable(QString("%1, menu").arg(k.command))) << k.command << By::Menu << 0 << 0;
            last = k.command;
            // A zero key, as for action_about, yields only the menu row.
            if (k.key)
                QTest::newRow(qPrintable(QString("%1, %2").arg(k.command, QKeySequence(k.key | k.mods).toString())))
                    << k.command << By::Key << k.key << k.mods;
        }
    }
    void commands_run_from_menu_and_key()
    {
        QFETCH(QString, command);
        QFETCH(By, by);
        QFETCH(int, key);
        QFETCH(int, mods);
        // Two rows are stored, so row 1 exists for the select-row and End cases.
        world.store_quads({{0, 0, "Orbix Plus"}, {0, 1, "Orbix Plus"}});
        MainWindow w;
        show(w);
        TimelineEditor &ed = w.timebar()->editor();
        // Counters prove a dialog was asked exactly once, or not at all.
        int asked_open = 0, asked_save = 0;
        w.ask_open_path = [&](const QString &) { ++asked_open; return QString(); };
        const QString path = home.filePath("command.db");
        // Removing the file first keeps a previous run's file from satisfying blocks_in_file.
        QFile::remove(path);
        w.ask_save_path = [&](const QString &) { ++asked_save; return path; };
        // Counts send_save emissions; a key that ran its command twice would show as two saves.
        QSignalSpy saves(&w, &MainWindow::send_save);

        // What each command starts from, and what it must have done.
        std::function<void()> prepare = [] {};
        std::function<void()> check;
        if (command == "action_new") {
            check = [&] {
                // New empties the rows and shows the set-up view again.
                QCOMPARE(w.row_count(), 0);  // back to the set-up
                QVERIFY(!w.controller_view()->isHidden());
            };
        } else if (command == "action_open") {
            check = [&] { QCOMPARE(asked_open, 1); };
        } else if (command == "action_save" || command == "action_save_as") {
            // A painted block gives the unsaved project something to save; having no file yet,
            // Save asks once just as Save As does.
            prepare = [&] { paint_block(w, 0, 5); };
            check = [&] {
                QTRY_VERIFY_WITH_TIMEOUT(!w.busy(), 10000);
                QCOMPARE(asked_save, 1);
                QCOMPARE(saves.count(), 1);
                QCOMPARE(w.current_file(), path);
                // The file read back from disk holds the one painted block.
                QCOMPARE(blocks_in_file(path), 1);
                QVERIFY(!w.is_modified());
            };
        } else if (command == "action_quit") {
            check = [&] { QVERIFY(!w.isVisible()); };
        } else if (command == "action_undo") {
            // Two paints take the table count from 1 to 3.
            prepare = [&] {
                paint_block(w, 0, 5);
                paint_block(w, 0, 105);
                QCOMPARE(w.project().tables().block_count[0], 3);
            };
            // One undo removes one block: 3 becomes 2, not 1.
            check = [&] { QCOMPARE(w.project().tables().block_count[0], 2); };  // one step, not two
        } else if (command == "action_redo") {
            // Two paints then two undos bring the count back to 1, leaving two steps to redo.
            prepare = [&] {
                paint_block(w, 0, 5);
                paint_block(w, 0, 105);
                w.edit_undo();
                w.edit_undo();
                QCOMPARE(w.project().tables().block_count[0], 1);
            };
            // One redo puts back one block: 1 becomes 2.
            check = [&] { QCOMPARE(w.project().tables().block_count[0], 2); };
        } else if (command == "action_copy") {
            prepare = [&] {
                paint_block(w, 0, 5);
                ed.edit_block(1, 0);
                // Nothing has been copied before the command runs, so the count of 1 below comes
                // from it.
                QCOMPARE(ed.copied_count(), 0);
            };
            check = [&] { QCOMPARE(ed.copied_count(), 1); };
        } else if (command == "action_paste") {
            prepare = [&] {
                paint_block(w, 0, 5);
                ed.edit_block(1, 0);
                w.edit_copy();
                // The playhead at 105 is where the pasted block should land.
                ed.move_playhead(105);
            };
            check = [&] {
                // The paste is committed first, so the tables hold it before they are read.
                w.timebar()->pushsave();
                QCOMPARE(w.project().tables().block_count[0], 3);
                // Table index 2, the pasted block, starts at the playhead's 105.
                QCOMPARE(w.project().tables().block_x1[0][2], 105);
            };
        } else if (command == "action_delete") {
            prepare = [&] {
                paint_block(w, 0, 5);
                paint_block(w, 0, 105);
                // Index 2 is the block painted at 105, made the current one.
                ed.set_current_block(2);
            };
            check = [&] {
                QCOMPARE(w.project().tables().block_count[0], 2);
                // Only the block at 5 remains, at index 1.
                QCOMPARE(w.project().tables().block_x1[0][1], 5);
            };
        } else if (command == "action_select_row") {
            prepare = [&] {
                // A block in row 1 is painted first, so the selection must stay inside the current
                // row, row 0, painted last.
                paint_block(w, 1, 5);  // another row's block stays unselected
                for (int x : {5, 105, 405})
                    paint_block(w, 0, x);
            };
            check = [&] {
                for (int i = 1; i <= 3; ++i)
                    QCOMPARE(int(ed.block_selected(0, i)), 1);
                QCOMPARE(int(ed.block_selected(1, 1)), 0);
                // Delete removes all three selected blocks: row 0 goes from 4 to 1 while row 1
                // keeps its 2.
                w.edit_delete();  // Delete takes the whole selection
                QCOMPARE(w.project().tables().block_count[0], 1);
                QCOMPARE(w.project().tables().block_count[1], 2);
            };
        } else if (command == "action_zoom_in") {
            check = [&] {
                // One zoom step doubles 1 to 2; the model, window, editor and ruler must all
                // agree.
                QCOMPARE(w.project().model().zoom, 2);  // one step
                QCOMPARE(w.zoom(), 2);
                QCOMPARE(ed.zoom(), 2);
                QCOMPARE(w.ruler()->zoom_state().level, 2);
            };
        } else if (command == "action_zoom_out" || command == "action_zoom_whole") {
            prepare = [&] {
                paint_block(w, 0, 105);
                // Each zoom_in doubles: 1, 2, 4, 8; the block at 105, 100 past the start at 5,
                // moves to 5 + 8 * 100 = 805.
                w.zoom_in();
                w.zoom_in();
                w.zoom_in();
                QCOMPARE(w.project().model().zoom, 8);
                QCOMPARE(w.project().tables().block_x1[0][1], 5 + 8 * 100);
            };
            // Zoom out halves 8 to 4; zoom whole returns to 1.
            const int want = command == "action_zoom_out" ? 4 : 1;
            check = [&, want] {
                QCOMPARE(w.project().model().zoom, want);
                QCOMPARE(w.zoom(), want);
                // The block scales with the zoom: at 4 it starts at 405, at 1 back at 105, and the
                // ruler's second spacing is 200 or 50.
                QCOMPARE(w.project().tables().block_x1[0][1], 5 + want * 100);
                QCOMPARE(w.ruler()->zoom_state().second_spacing, 50 * want);
            };
        } else if (command == "action_home") {
            prepare = [&] {
                paint_block(w, 0, 105);
                // The playhead is moved away from the start so Home has something to do.
                ed.move_playhead(301);
            };
            check = [&] {
                // Home returns both the editor's and the ruler's playhead to 5, the timeline's
                // start.
                QCOMPARE(ed.playhead_x(), 5);
                QCOMPARE(w.ruler()->playhead_x(), 5);
            };
        } else if (command == "action_end") {
            prepare = [&] {
                paint_block(w, 0, 105);  // ends at 155
                paint_block(w, 1, 205);  // ends at 255: the content's end
                // Row 0's last block ends at 205, short of row 1's 255, so End must look across
                // all rows.
                paint_block(w, 0, 155);
                ed.set_current_row(0);
                ed.move_playhead(5);
            };
            check = [&] {
                // End goes to 255, the content's end over every row, not the current row's 205.
                QCOMPARE(ed.playhead_x(), 255);
                QCOMPARE(w.ruler()->playhead_x(), 255);
            };
        } else if (command == "action_keys") {
            check = [&] { QVERIFY(!w.help()->isHidden()); };
        } else if (command == "action_about") {
            check = [&] {
                // The about box must exist, name the app's version and be visible; it is closed so
                // it does not outlive the test.
                QVERIFY(w.about_box());
                QVERIFY(w.about_box()->text().contains("HaloDraft " + app_version));
                QVERIFY(w.about_box()->isVisible());
                w.about_box()->close();
            };
        }
        // Fails here, naming the command, when no case above handled it.
        QVERIFY2(check, qPrintable(command));
        prepare();
        // A failed QVERIFY in paint_block or prepare returns only from them, so the test stops
        // here instead of triggering on a bad start.
        if (QTest::currentTestFailed())
            return;
        if (by == By::Menu) {
            QAction *a = action(w, command);
            QVERIFY(a);
            QVERIFY(a->isEnabled());
            // trigger runs the action's slot at once, the same path as a menu click.
            a->trigger();
        } else {
            // The key goes to the window handle, so it passes through the window's key map as a
            // real key press would.
            QTest::keyClick(w.windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(mods));
        }
        check();
    }

    // Keys that belong to a text field stay there: Ctrl+A selects the
    // field's text, not the row's blocks.
    void a_text_field_keeps_its_keys()
    {
        world.store_quads({{0, 0, "Orbix Plus"}});
        MainWindow w;
        show(w);
        paint_block(w, 0, 5);
        // The palette's first number field, a line edit that must keep its own editing keys.
        QLineEdit *field = w.palette()->field(0);
        QVERIFY(field);
        field->setText("123");
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        // Deselecting first means any selection afterwards came from Ctrl+A.
        field->deselect();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(field->selectedText(), QString("123"));
        // The painted block in row 0 stays unselected, so the window's select-row did not run.
        QCOMPARE(int(w.timebar()->editor().block_selected(0, 1)), 0);
        QTest::keyClick(field, Qt::Key_Home);
        // Home moves the field's cursor to 0 instead of moving the playhead.
        QCOMPARE(field->cursorPosition(), 0);
    }

    void ctrl_s_saves_an_opened_project_to_its_own_file_once()
    {
        world.store_quads({{0, 0, "Orbix Plus"}});
        MainWindow w;
        show(w);
        const QString path = home.filePath("own.db");
        QFile::remove(path);
        paint_block(w, 0, 5);
        // Saves once so the project has a file of its own, before the spy below exists.
        save_as_new(w, path);
        // Opened again, it is the project's own file.
        w.ask_open_path = [&](const QString &) { return path; };
        w.slotMenu_Open();
        QTRY_VERIFY_WITH_TIMEOUT(!w.busy(), 10000);
        QCOMPARE(w.current_file(), path);

        int asked = 0;
        // This answer points elsewhere, so any save that asked would write a second file and raise
        // the counter.
        w.ask_save_path = [&](const QString &) { ++asked; return home.filePath("elsewhere.db"); };
        QSignalSpy saves(&w, &MainWindow::send_save);
        paint_block(w, 0, 105);
        // The trailing asterisk marks unsaved changes; it must appear before Ctrl+S is pressed.
        QTRY_COMPARE(w.title_strip()->title(), QString("own.db*"));
        QTest::keyClick(w.windowHandle(), Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!w.busy(), 10000);
        QVERIFY(!w.message_box());
        QCOMPARE(asked, 0);
        QCOMPARE(saves.count(), 1);
        // The signal's first argument carries the path written, which is the opened file.
        QCOMPARE(saves.at(0).at(0).toString(), path);
        QCOMPARE(blocks_in_file(path), 2);
        QVERIFY(!QFile::exists(home.filePath("elsewhere.db")));
        // After saving, the asterisk is gone from the strip and the window title names the file.
        QCOMPARE(w.title_strip()->title(), QString("own.db"));
        QCOMPARE(w.windowTitle(), QString("own.db - HaloDraft"));

        // The Save button and the close dialog's Yes save there as well.
        paint_block(w, 0, 205);
        // The Save button writes to the same file, taking it from 2 blocks to 3.
        w.findChild<QPushButton *>("savebtn")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w.busy(), 10000);
        QCOMPARE(blocks_in_file(path), 3);
        paint_block(w, 0, 305);
        // With unsaved changes this shows the close dialog; its button named "1" is Yes.
        w.message_dialog();
        QVERIFY(w.close_dialog()->isVisible());
        w.close_dialog()->findChild<QPushButton *>("1")->click();
        // Yes saves and then closes the window, so the file now holds 4 blocks.
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 10000);
        QCOMPARE(blocks_in_file(path), 4);
        QCOMPARE(asked, 0);
        // Three saves in all: Ctrl+S, the button and Yes, with no dialog asked.
        QCOMPARE(saves.count(), 3);
    }

    void save_as_always_asks()
    {
        world.store_quads({{0, 0, "Orbix Plus"}});
        MainWindow w;
        // The second path has no extension, so the test can see ".db" being added.
        const QString first = home.filePath("first-as.db"), second = home.filePath("second-as");
        QFile::remove(first);
        QFile::remove(second + ".db");
        paint_block(w, 0, 5);
        save_as_new(w, first);

        // Unchanged, with a file of its own: Save As still asks, starting at that file.
        QStringList asked;
        // Records the starting path each ask is given and answers with the extension-less name.
        w.ask_save_path = [&](const QString &start) { asked << start; return second; };
        QSignalSpy saves(&w, &MainWindow::send_save);
        QAction *save_as = action(w, "action_save_as");
        QVERIFY(save_as);
        save_as->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!w.busy(), 10000);
        // Asked once, starting at the project's current file even though nothing changed.
        QCOMPARE(asked, QStringList{first});
        QCOMPARE(saves.count(), 1);
        QCOMPARE(w.current_file(), second + ".db");  // the extension is added
        QCOMPARE(blocks_in_file(second + ".db"), 1);

        // Cancelled, nothing is written and the project keeps its file.
        w.ask_save_path = [&](const QString &start) { asked << start; return QString(); };
        paint_block(w, 0, 105);
        w.slotMenu_SaveAs();
        // The dialog was asked, yet no save was sent and nothing became busy.
        QCOMPARE(asked.size(), 2);
        QCOMPARE(saves.count(), 1);
        QVERIFY(!w.busy());
        // The block painted before stays unsaved and the file on disk still holds 1.
        QVERIFY(w.is_modified());
        QCOMPARE(w.current_file(), second + ".db");
        QCOMPARE(blocks_in_file(second + ".db"), 1);
    }

    void open_recent_lists_the_files_and_opens_them()
    {
        world.store_quads({{0, 0, "Orbix Plus"}});
        MainWindow w;
        const QString a = home.filePath("recent-a.db"), b = home.filePath("recent-b.db");
        QFile::remove(a);
        QFile::remove(b);
        // The list starts empty because init reset the world before this test.
        QVERIFY(w.recent_files().isEmpty());
        paint_block(w, 0, 5);
        save_as_new(w, a);  // one block
        paint_block(w, 0, 105);
        save_as_new(w, b);  // two blocks
        // Most recent first: b was saved last.
        QCOMPARE(w.recent_files(), QStringList({b, a}));
        // In a file of its own beside application.ini, which is not written.
        QCOMPARE(QSettings(folder + "/RecentFiles.ini", QSettings::IniFormat).value("Recent/files").toStringList(),
                 QStringList({b, a}));
        // Only the recent list's file is written in the folder, not the application's settings
        // file.
        QVERIFY(!QFile::exists(folder + "/application.ini"));

        QMenu *recent = w.title_strip()->findChild<QMenu *>("menu_recent");
        QVERIFY(recent);
        // The menu's entries are rebuilt when it is about to show, so the signal is emitted by
        // hand before each read.
        emit recent->aboutToShow();
        // Finds an entry by the path in its data, not by its shown text.
        auto entry = [&](const QString &file) -> QAction * {
            for (QAction *x : recent->actions())
                if (x->data().toString() == file)
                    return x;
            return nullptr;
        };
        QVERIFY(entry(a) && entry(b));
        QVERIFY(recent->actions().indexOf(entry(b)) < recent->actions().indexOf(entry(a)));
        QVERIFY(entry(a)->text().contains("recent-a.db"));
        QVERIFY(entry(a)->isEnabled());

        int asked = 0;
        w.ask_open_path = [&](const QString &) { ++asked; return QString(); };
        // A recent entry opens without asking for a path.
        entry(a)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!w.busy(), 10000);
        QVERIFY(!w.message_box());
        QCOMPARE(asked, 0);
        QCOMPARE(w.current_file(), a);
        // The model's count is one above the file's, so a's single block reads 2.
        QCOMPARE(w.project().tables().block_count[0], 2);  // a's one block
        // Opening a moves it to the front of the list.
        QCOMPARE(w.recent_files(), QStringList({a, b}));

        // A file gone from its folder stays listed, greyed.
        QVERIFY(QFile::remove(b));
        emit recent->aboutToShow();
        QVERIFY(entry(b));
        QVERIFY(!entry(b)->isEnabled());
        QVERIFY(entry(a)->isEnabled());

        // With unsaved changes, a recent file is asked about first, as Open is.
        paint_block(w, 0, 305);
        // With unsaved changes the close dialog comes first; its button named "3" cancels, leaving
        // the three-count model untouched.
        entry(a)->trigger();
        QVERIFY(w.close_dialog()->isVisible());
        w.close_dialog()->findChild<QPushButton *>("3")->click();  // Cancel
        QCOMPARE(w.project().tables().block_count[0], 3);

        QAction *clear = w.title_strip()->findChild<QAction *>("action_clear_recent");
        QVERIFY(clear);
        // Clearing empties the list; once rebuilt, the menu has no entries and the clear action is
        // disabled.
        clear->trigger();
        QVERIFY(w.recent_files().isEmpty());
        emit recent->aboutToShow();
        QVERIFY(!entry(a));
        QVERIFY(!w.title_strip()->findChild<QAction *>("action_clear_recent")->isEnabled());
    }

    // The command line's file: opened at once when the rows are built from
    // the stored layout, else once the set-up is done.
    void a_file_opens_once_the_rows_are_built()
    {
        world.store_quads({{0, 0, "Orbix Plus"}});
        const QString path = home.filePath("at-start.db");
        QFile::remove(path);
        {
            // A first window writes the file with one block at 105, then is destroyed at the end
            // of the block.
            MainWindow w;
            paint_block(w, 0, 105);
            save_as_new(w, path);
        }
        {
            MainWindow w;
            // The stored layout is complete, so no set-up is shown and the rows exist already.
            QVERIFY(w.controller_view()->isHidden());
            w.open_when_ready(path);
            QTRY_VERIFY_WITH_TIMEOUT(!w.busy() && w.current_file() == path, 10000);
            // Opened at once: block 1 starts at 105.
            QCOMPARE(w.project().tables().block_x1[0][1], 105);
        }
        // Stored but not completed: the set-up shows it and waits for Done.
        QSettings(folder + "/BoxInformatin.ini", QSettings::IniFormat).setValue("/Controllerbox/status", 0);
        MainWindow w;
        QVERIFY(!w.controller_view()->isHidden());  // the set-up waits for Done
        w.open_when_ready(path);
        // While the set-up waits, nothing opens and nothing is busy.
        QVERIFY(!w.busy());
        QVERIFY(w.current_file().isEmpty());
        // Done builds the rows and then starts the waiting open.
        w.controller_view()->setting_complete();
        QVERIFY(w.row_count() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!w.busy() && w.current_file() == path, 10000);
        QCOMPARE(w.title_strip()->title(), QString("at-start.db"));
        // Done again later opens nothing more: no open starts, nothing is asked.
        w.set_device();
        w.controller_view()->setting_complete();
        QVERIFY(!w.busy());
        QVERIFY(w.close_dialog()->isHidden());
        QVERIFY(!w.message_box());
    }

    void the_recent_list_keeps_the_last_eight()
    {
        // The list reads and writes its own ini file, cleared first so earlier runs do not count.
        RecentFiles list(home.filePath("recent-test.ini"));
        list.clear();
        for (int i = 0; i < 10; ++i)
            list.add(home.filePath(QString("p%1.db").arg(i)));
        QStringList want;
        // Ten files added, eight kept, newest first: p9 down to p2.
        for (int i = 9; i >= 2; --i)
            want << home.filePath(QString("p%1.db").arg(i));
        QCOMPARE(list.files(), want);
        // Adding a listed file moves it to the front without a duplicate, and the list stays at
        // eight.
        list.add(home.filePath("p5.db"));  // again: to the front, once
        QCOMPARE(list.files().first(), home.filePath("p5.db"));
        QCOMPARE(list.files().count(home.filePath("p5.db")), 1);
        QCOMPARE(list.files().size(), 8);
        // Two spellings of one file are one entry.
        list.add(home.path() + "/./p5.db");
        QCOMPARE(list.files().size(), 8);
    }

    void home_and_end_bring_the_playhead_into_view()
    {
        world.store_quads({{0, 0, "Orbix Plus"}});
        MainWindow w;
        show(w);
        TimelineEditor &ed = w.timebar()->editor();
        // An empty timeline has no end beyond its start.
        ed.move_playhead(305);
        // With no blocks, End lands on the start at 5.
        QTest::keyClick(w.windowHandle(), Qt::Key_End);
        QCOMPARE(ed.playhead_x(), 5);
        paint_block(w, 0, 5);
        // A block at 1905 ends at 1955, 1950 past the start.
        paint_block(w, 0, 1905);  // the last second
        w.zoom_in();
        w.zoom_in();
        w.zoom_in();  // 8 times wider: the end lies far out of view
        QScrollBar *bar = w.timeline_area()->horizontalScrollBar();
        const int view = w.timeline_area()->viewport()->width();
        // The view is scrolled to the start so End has to scroll to reach the playhead.
        bar->setValue(0);
        QTest::keyClick(w.windowHandle(), Qt::Key_End);
        const int end = ed.content_end(0);
        // Eight times wider: 5 + 8 * 1950 = 15605.
        QCOMPARE(end, 5 + 8 * 1950);
        QCOMPARE(ed.playhead_x(), end);
        // The end must lie inside the visible range of the timeline's scroll bar.
        QVERIFY2(bar->value() <= end && end <= bar->value() + view,
                 qPrintable(QString("%1 in [%2, +%3]").arg(end).arg(bar->value()).arg(view)));
        // The ruler scrolls with the timeline, so the two scroll bars hold the same value.
        QCOMPARE(w.ruler_area()->horizontalScrollBar()->value(), bar->value());
        QTest::keyClick(w.windowHandle(), Qt::Key_Home);
        QCOMPARE(ed.playhead_x(), 5);
        // Home puts the playhead back at 5 and scrolls back to 0.
        QCOMPARE(bar->value(), 0);
    }

    void every_button_says_what_it_does()
    {
        world.store_quads({{0, 0, "Orbix Plus"}, {0, 4, "Orbix Quad"}});
        MainWindow w;
        show(w);
        // The set-up is a panel of its own, with its own words.
        const QList<QPushButton *> buttons = w.findChildren<QPushButton *>();
        int checked = 0;
        for (QPushButton *b : buttons) {
            // Buttons inside the set-up view are skipped, since that panel has its own texts.
            if (w.controller_view()->isAncestorOf(b))
                continue;
            // The failure message names the button, its text and its parent, to find a button
            // without a tooltip.
            const QString what = b->objectName() + " '" + b->text() + "' in " + b->parent()->objectName();
            QVERIFY2(!b->toolTip().trimmed().isEmpty(), qPrintable(what));
            ++checked;
        }
        // At least 35 buttons checked, so a search that found few buttons cannot pass.
        QVERIFY(checked >= 35);  // left panel, strip, palette, help, close dialog
        QVERIFY(w.block_length_box()->toolTip().contains("Length"));
        // The keys are named where a button has one.
        QVERIFY(w.findChild<QPushButton *>("savebtn")->toolTip().contains("Ctrl+S"));
        QVERIFY(w.play_button()->toolTip().contains("Space"));
        QVERIFY(w.findChild<QPushButton *>("helpbtn")->toolTip().contains("F1"));
        // The function buttons, not the palette's presets of the same names.
        QPushButton *save = w.findChild<QPushButton *>("savebtn");
        // The button named "1" directly under the save button's parent is the clockwise button;
        // the palette has a preset button of the same name.
        QPushButton *clockwise = save->parentWidget()->findChild<QPushButton *>("1", Qt::FindDirectChildrenOnly);
        QVERIFY(clockwise);
        QVERIFY(clockwise->toolTip().startsWith("Clockwise"));
        QVERIFY(w.palette()->preset_button(1)->toolTip().contains("color"));
    }

    void help_lists_the_new_keys()
    {
        // Every help text is joined, so each key need only appear somewhere in them.
        const QString all = HelpView::texts().join('\n');
        for (const char *k : {"Home", "End", "Ctrl + A", "Ctrl + E", "Ctrl + S", "Ctrl + Shift + S", "Ctrl + 0", "F1",
                              "Ctrl + Q"})
            QVERIFY2(all.contains(k), k);
        MainWindow w;
        show(w);
        // At the smallest size the help view's bottom must still lie within the 640-pixel height.
        w.resize(1024, 640);  // the smallest window still shows it whole
        QTRY_COMPARE(w.height(), 640);
        QVERIFY2(w.help()->geometry().bottom() < 640, qPrintable(QString("help %1,%2 %3x%4").arg(w.help()->x()).arg(w.help()->y()).arg(w.help()->width()).arg(w.help()->height())));
    }

    // A picture turned a quarter: the rig's LEDs turn with it, the turn is
    // kept with the positions, and the next start finds it again.
    void a_turned_picture_stays_turned()
    {
        // Two rows, so turning row 0 can be shown to leave row 1 alone.
        world.store_quads({{0, 0, "Orbix Quad"}, {0, 1, "Orbix Quad"}});
        std::vector<hd::fx::LedPoint> upright;
        {
            MainWindow w;
            show(w);
            w.refresh_rig();
            // The upright LED positions are copied before the turn, so the turned ones can be
            // compared with them.
            upright = w.rig().row_layout(0).leds;
            QCOMPARE(int(upright.size()), 54);
            // Turning the picture of row 0 sets that row's turn to 90 and leaves row 1 at 0.
            w.turn_picture(0);
            QCOMPARE(w.row_widget(0)->turn(), 90);
            QCOMPARE(w.row_widget(1)->turn(), 0);
            const std::vector<hd::fx::LedPoint> &turned = w.rig().row_layout(0).leds;
            // LED 0 sits at 12 o'clock upright and at 3 o'clock turned.
            QVERIFY(turned[0].x > upright[0].x && turned[0].y > upright[0].y);
            // Adding 360 before fmod keeps the difference positive, so a 90-degree turn gives 90
            // whatever the starting angles.
            QVERIFY(std::fabs(std::fmod(turned[0].angle - upright[0].angle + 360.f, 360.f) - 90.f) < 0.01f);
        }
        QSettings positions(folder + "/Fanpositionini.ini", QSettings::IniFormat);
        // The turn is stored with the positions under Fanini0, read back by the next window.
        QCOMPARE(positions.value("/Fanini0/Rotation").toInt(), 90);
        MainWindow again;
        show(again);
        QCOMPARE(again.row_widget(0)->turn(), 90);
        // The restored turn reaches the rig once refreshed: LED 0 is again right of its upright
        // place.
        again.refresh_rig();
        QVERIFY(again.rig().row_layout(0).leds[0].x > upright[0].x);
    }

    // With an effect over the rig chosen, a press on the device area sets
    // its point, a drag from there its angle.
    void the_device_area_sets_a_rig_effects_point_and_angle()
    {
        world.store_quads({{0, 0, "Orbix Quad"}, {0, 1, "Orbix Quad"}, {0, 2, "Orbix Quad"}});
        MainWindow w;
        show(w);
        // The effect panel must be open and showing a chosen effect before the device area can set
        // its values.
        w.show_effect_panel();
        hd::EffectPanel *panel = w.effect_panel();
        QVERIFY(panel);
        // radial_ripple takes a point, so a press sets it.
        QVERIFY(panel->choose("radial_ripple"));
        QVERIFY(panel->takes_point());
        auto *area = w.findChild<QWidget *>("deviceareawidget");
        QVERIFY(area);
        // A spot below the pictures, where no picture is.
        const QPoint at(area->width() / 2, area->height() - 20);
        QCOMPARE(area->childAt(at) == nullptr || !qobject_cast<hd::EditFan *>(area->childAt(at)), true);
        int px = -1, py = -1;
        // The rig turns the pixel into percentages; those are the values the panel must hold.
        w.rig().to_percent(float(at.x()), float(at.y()), &px, &py);
        QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, at);
        const hd::fx::EffectDecl &ripple = *panel->chosen();
        // The effect's first parameter is its x, so numbers 0 and 1 hold the point.
        QCOMPARE(ripple.params[0].id, std::string("x"));
        QCOMPARE(panel->values().numbers[0], px);
        QCOMPARE(panel->values().numbers[1], py);
        QCOMPARE(py, 100);  // below every LED

        // A drag straight down from the press: 90 degrees.
        QVERIFY(panel->choose("linear_sweep"));
        // linear_sweep takes an angle; the press point is 60 pixels above the bottom so a 40-pixel
        // drag down stays in the area.
        const QPoint from(40, area->height() - 60);
        QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, from);
        // The move event is built by hand so it carries the left button as held, as a drag needs.
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(0, 40)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &move);
        QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, from + QPoint(0, 40));
        int angle = -1;
        // The angle is found by its parameter kind, not by position, in the chosen effect's list.
        for (std::size_t i = 0; i < panel->chosen()->params.size(); ++i)
            if (panel->chosen()->params[i].kind == hd::fx::ParamKind::Angle)
                angle = panel->values().numbers[i];
        QCOMPARE(angle, 90);
        // Hides the panel so it does not stay over the window.
        panel->hide();
    }

    void dialogs_are_centred_on_the_window()
    {
        world.store_quads({{0, 0, "Orbix Plus"}});
        MainWindow w;
        show(w);
        // Dialogs are kept on the screen (800 x 600 on the offscreen
        // platform): the window's middle is put where they fit.
        w.move(-310, -205);
        // The move is waited on, so the window's middle is read after it has moved.
        QTRY_COMPARE(w.pos(), QPoint(-310, -205));
        const QPoint middle = w.frameGeometry().center();
        paint_block(w, 0, 5);
        // The block makes the project modified, so message_dialog shows the close dialog.
        w.message_dialog();
        QVERIFY(w.close_dialog()->isVisible());
        // The dialog's centre must be within 2 pixels of the window's middle.
        QVERIFY2((w.close_dialog()->frameGeometry().center() - middle).manhattanLength() <= 2,
                 qPrintable(QString("%1,%2").arg(w.close_dialog()->frameGeometry().center().x())
                                .arg(w.close_dialog()->frameGeometry().center().y())));
        // Button "3" cancels, leaving the window open for the next step.
        w.close_dialog()->findChild<QPushButton *>("3")->click();

        // A message box: the window moved meanwhile, it follows.
        w.move(-251, -163);
        QTRY_COMPARE(w.pos(), QPoint(-251, -163));
        const QString bad = home.filePath("not-a-project.db");
        {
            // A file of plain words, which cannot be read as a project.
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("words\n");
        }
        w.open_file(bad);
        // The unsaved block raises the close dialog first; button "2" opens without saving.
        w.close_dialog()->findChild<QPushButton *>("2")->click();  // No: open without saving
        // The failure is reported in a message box that appears later, hence the wait.
        QTRY_VERIFY_WITH_TIMEOUT(w.message_box() && w.message_box()->isVisible(), 10000);
        QVERIFY(w.message_box()->text().startsWith("Could not open " + bad));
        // The box is centred within 4 pixels, waited on since it may be placed after showing.
        QTRY_VERIFY2((w.message_box()->frameGeometry().center() - w.frameGeometry().center()).manhattanLength() <= 4,
                     qPrintable(QString("box %1,%2 %3x%4 window %5,%6 %7x%8").arg(w.message_box()->x()).arg(w.message_box()->y()).arg(w.message_box()->width()).arg(w.message_box()->height()).arg(w.x()).arg(w.y()).arg(w.width()).arg(w.height())));
    }

    // Last: the application object's start-up makes every later dialog dark.
    void dialogs_made_after_start_up_are_dark()
    {
        world.store_quads({{0, 0, "Orbix Plus"}});
        // The application object is made by the test; its start-up sets the dark style for dialogs
        // made afterwards.
        auto *app = new Application;
        MainWindow *w = app->window();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // Native dialogs are turned off, so file dialogs are Qt widgets and take the application's
        // palette.
        QVERIFY(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs));

        {
        QMessageBox box(QMessageBox::Warning, "HaloDraft", "Something to say", QMessageBox::Ok, w);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // A warning box's palette: dark window, white text, a dark red highlight.
        QCOMPARE(box.palette().color(QPalette::Window), QColor(45, 45, 45));
        QCOMPARE(box.palette().color(QPalette::WindowText), QColor(Qt::white));
        QCOMPARE(box.palette().color(QPalette::Highlight), QColor(150, 0, 0));
        // Drawn dark: the box's face and its button, away from the text.
        const QImage shot = box.grab().toImage();
        // The pixel at 3,3 lies on the box's face, away from the text, so it shows the fill
        // colour.
        QCOMPARE(QColor(shot.pixel(3, 3)), QColor(45, 45, 45));
        QAbstractButton *ok = box.button(QMessageBox::Ok);
        const QImage face = ok->grab().toImage();
        // The Ok button is sampled at its left edge, mid-height, away from its label.
        QCOMPARE(QColor(face.pixel(3, face.height() / 2)), QColor(70, 70, 70));
        QCOMPARE(ok->font().family(), QString("Arial"));

        QInputDialog input(w);
        input.show();
        QVERIFY(QTest::qWaitForWindowExposed(&input));
        QLineEdit *field = input.findChild<QLineEdit *>();
        QVERIFY(field);
        QCOMPARE(field->palette().color(QPalette::Base), QColor(30, 30, 30));
        QCOMPARE(field->palette().color(QPalette::Text), QColor(Qt::white));
        // Sampled 4 pixels in from the field's right edge, where no text is drawn.
        QCOMPARE(QColor(field->grab().toImage().pixel(field->width() - 4, field->height() / 2)), QColor(30, 30, 30));

        QFileDialog files(w);
        files.show();
        QVERIFY(QTest::qWaitForWindowExposed(&files));
        QCOMPARE(files.palette().color(QPalette::Window), QColor(45, 45, 45));
        // The widget file dialog has a line edit named fileNameEdit, which must use the dark base
        // too.
        QLineEdit *name = files.findChild<QLineEdit *>("fileNameEdit");
        QVERIFY(name);
        QCOMPARE(name->palette().color(QPalette::Base), QColor(30, 30, 30));
        files.close();
        }

        // The window's own widgets keep their colors: the palette's number
        // fields stay light.
        QLineEdit *number = w->palette()->field(0);
        // The palette's number fields keep a white base, so the dark style reaches dialogs only.
        QCOMPARE(number->palette().color(QPalette::Base), QColor(Qt::white));

        // The window is deleted before the application object that handed it out.
        delete w;
        delete app;
        // The style sheet and the QDialog palette are restored, so nothing dark is left on the
        // process-wide application.
        qApp->setStyleSheet(QString());
        QApplication::setPalette(QApplication::style()->standardPalette(), "QDialog");
    }
};

// Makes a QApplication and runs the private slots in their declared order, so the dark-dialog test
// runs last.
QTEST_MAIN(TstWindowMenus)
#include "tst_window_menus.moc"
