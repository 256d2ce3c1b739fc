// The row labels: what they say, renaming in place and from the context
// menu, and in the main window the modified mark, the key map while typing,
// saving, opening and New.
#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "window_world.h"

#include "app/globals.h"
#include "output/hid_port.h"
#include "platform/virtual_box/virtual_box.h"
#include "devices/catalogue.h"
#include "setup/setup_view.h"
#include "setup/row_labels.h"
#include "timeline/time_bar.h"
#include "ui/busy_overlay.h"
#include "ui/main_window.h"
#include "ui/close_dialog.h"

using namespace hd;

namespace {

// Fills in one row of the project's model in a single write-locked step, so a reader never sees a
// row half changed. The LED count is taken from the type, so count and type always agree; the name
// is empty unless one is given.
void set_row(Project &p, int r, int box, int port, int type, const std::string &name = {})
{
    WriteLock lock(p.guard());
    RowRecord &rec = p.model().rows[r];
    rec.box = box;
    rec.port = port;
    rec.type = type;
    rec.led_count = led_count(type);
    rec.name = name;
}

// Reads the name straight from the model under the read lock. The tests check what was stored, not
// what a label shows; an empty name comes back as an empty QString.
QString name_of(const Project &p, int r)
{
    ReadLock lock(p.guard());
    return QString::fromStdString(p.model().rows[r].name);
}

// Writes a name into the model without going through RowLabels, so a test can check that the
// labels show it only after refresh().
void set_name(Project &p, int r, const std::string &name)
{
    WriteLock lock(p.guard());
    p.model().rows[r].name = name;
}

// The row's context menu, opened as a right-click on its label opens it.
QMenu *open_menu(RowLabels &labels, int row)
{
    // label() gives null for a row with no label, as for rows past the last. Then no event is sent
    // and null is returned.
    QLabel *l = labels.label(row);
    if (!l)
        return nullptr;
    // The event aims at the label's centre in the label's own coordinates, with the matching
    // global point, as a real right-click there would carry both.
    const QPoint at = l->rect().center();
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, l->mapToGlobal(at));
    QApplication::sendEvent(l, &e);
    // The menu is found among the labels' children by object name. It is found only while
    // RowLabels keeps it; the context menu test expects it gone once closed.
    return labels.findChild<QMenu *>(QStringLiteral("rowmenu"));
}

// Types text QTest::keyClicks cannot (it knows only ASCII keys): one key
// event per character, carrying the character as its text.
void type_text(QWidget *w, const QString &text)
{
    // toUcs4 yields whole code points, so a character outside the BMP, such as the emoji one test
    // types, goes out as one event holding both UTF-16 halves rather than as two broken ones.
    for (uint c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        // Key_unknown with the character as the event's text lets the line edit insert exactly
        // that text. A press and then a release per character match a real keystroke.
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, one, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, one, Qt::NoModifier);
    }
}

QAction *action(QMenu *menu, const char *name)
{
    // A null menu gives a null action, so a failed open_menu shows up as a failed check instead of
    // a crash. Actions are matched by object name, not by their visible text.
    return menu ? menu->findChild<QAction *>(QString::fromLatin1(name)) : nullptr;
}

}  // namespace

class TstRowLabels : public QObject {
    Q_OBJECT
    window_world::WindowWorld world;
    // Bound after world is built, because members are initialised in declaration order. world must
    // stay declared above this reference.
    const QTemporaryDir &home = world.dir();
    // Filled in by initTestCase once the world has been set up.
    QString folder;

    // A window holding the labels of three Orbix Quads on box 2 and the
    // keyboard, shown and active so the editor can take the focus.
    struct Column {
        // Declared before window, so it exists when RowLabels is built on it. It is also destroyed
        // after the window, and so after the labels that refer to it.
        Project project;
        // Owns the labels and the other line edit as Qt children and deletes them with itself, so
        // the raw pointers need no cleanup.
        QWidget window;
        QLineEdit *other = nullptr;  // somewhere else to click to
        RowLabels *labels = nullptr;
        Column()
        {
            window.resize(400, 300);
            labels = new RowLabels(project, &window);
            other = new QLineEdit(&window);
            // From x 200, right of the labels (the first one spans 5..170), so a focus change to
            // it never lands on a label.
            other->setGeometry(200, 10, 150, 24);
            {
                WriteLock lock(project.guard());
                // The inner braces release this lock before set_row takes the write lock again.
                project.tables().device_row_count = 4;
            }
            // Rows 0 to 2 sit on box 2 at ports 0, 2 and 4. The labels show these ports counted
            // from one, as 1, 3 and 5. Row 3 uses the keyboard's own box, port and type constants.
            set_row(project, 0, 2, 0, 17);
            set_row(project, 1, 2, 2, 17);
            set_row(project, 2, 2, 4, 17);
            set_row(project, 3, kKeyboardBox, kKeyboardPort, kKeyboardType);
            // Runs after every row is filled, so each label is built from the type, box and port
            // just stored.
            for (int r = 0; r < 4; ++r)
                labels->set_device_name(project.model().rows[r].type, r);
            // Shown and made active so that an editor opened inside can take keyboard focus; the
            // focus checks in the tests wait for that.
            window.show();
            QApplication::setActiveWindow(&window);
        }
    };


    // Gives the window timeline content: it picks the row, moves the playhead to x, makes a block
    // there, records its colour for the row's box, port and kind, and pushes the save. A failing
    // QVERIFY here returns from this helper only; the test goes on, already marked failed.
    static void paint_block(MainWindow &w, int row, int x)
    {
        TimelineEditor &ed = w.timebar()->editor();
        ed.set_current_row(row);
        ed.move_playhead(x);
        QVERIFY(ed.newblock(0, 255, 0, 0, 1));
        // A copy of the row, so its box, port and kind are read once for save_color.
        const RowRecord rec = w.project().model().rows[row];
        w.timebar()->save_color(0, 255, 0, 0, ed.current_block(), rec.box, rec.port, row, rec.kind);
        w.timebar()->pushsave();
    }

private slots:
    void initTestCase()
    {
        // The world must be set up once before any test. init then resets it before each test and
        // each data row, so no test sees another's leftovers.
        QVERIFY(world.set_up());
        folder = world.folder();
    }

    void init()
    {
        world.reset();
    }

    void labels_name_the_box_and_the_port()
    {
        Column c;
        // Boxes by their number, ports 1..5 as the set-up's buttons show them.
        QCOMPARE(c.labels->label(0)->text(), QString("Orbix Quad 2:1"));
        QCOMPARE(c.labels->label(1)->text(), QString("Orbix Quad 2:3"));
        QCOMPARE(c.labels->label(2)->text(), QString("Orbix Quad 2:5"));
        QCOMPARE(c.labels->label(3)->text(), QString("Kestra20 GT"));
        // A label 22 px tall starting at y 2. The click tests below treat rows as 25 px bands and
        // click at 25*row+12, near each label's middle.
        QCOMPARE(c.labels->label(0)->geometry(), QRect(5, 2, 165, 22));
        // Only four rows were set, so row 4 has no label.
        QVERIFY(!c.labels->label(4));

        c.labels->set_row_name(1, "Front top");
        QCOMPARE(c.labels->label(1)->text(), QString("Front top"));
        QCOMPARE(c.labels->row_text(1), QString("Front top"));
        c.labels->set_row_name(3, QStringLiteral("Клавиатура"));
        QCOMPARE(c.labels->label(3)->text(), QStringLiteral("Клавиатура"));

        // Markup is shown as typed.
        c.labels->set_row_name(0, "<b>bold</b>");
        // Plain text, so markup in a name shows as the characters typed rather than as formatting.
        QCOMPARE(c.labels->label(0)->textFormat(), Qt::PlainText);
        QCOMPARE(c.labels->label(0)->text(), QString("<b>bold</b>"));
    }

    void a_long_name_is_elided_with_the_full_name_in_the_tooltip()
    {
        Column c;
        // "Radiator " is 9 characters; four of them make 36, plus "end" makes 39. That is within
        // the 40-character limit the editor enforces but too wide for the label.
        const QString name = QString("Radiator ").repeated(4) + "end";  // 39 characters
        c.labels->set_row_name(0, name);
        QCOMPARE(name_of(c.project, 0), name);
        QLabel *l = c.labels->label(0);
        QVERIFY2(l->text() != name && l->text().endsWith(QChar(0x2026)), qPrintable(l->text()));
        // The elided text must fit the label's contents rect, while the model, the tooltip and
        // row_text keep the whole name.
        QVERIFY(l->fontMetrics().horizontalAdvance(l->text()) <= l->contentsRect().width());
        QCOMPARE(l->toolTip(), name);
        QCOMPARE(c.labels->row_text(0), name);
    }

    // Ctrl adds or takes away a row, Shift takes a range from the current
    // row; a plain click goes back to the current row alone.
    void ctrl_and_shift_choose_rows_for_an_effect()
    {
        Column c;
        int told = 0;
        std::vector<int> last;
        // Counts every rows_chosen emission and keeps the last list it carried.
        QObject::connect(c.labels, &RowLabels::rows_chosen, [&](std::vector<int> rows) {
            ++told;
            last = rows;
        });
        const auto click = [&](int row, Qt::KeyboardModifiers mods) {
            // Clicks land on the labels widget itself, in the row's band: row 3 gives y 87.
            QTest::mouseClick(c.labels, Qt::LeftButton, mods, QPoint(50, 25 * row + 12));
        };
        click(1, Qt::NoModifier);
        QCOMPARE(c.labels->chosen_rows(), std::vector<int>({1}));
        click(3, Qt::ControlModifier);
        QCOMPARE(c.labels->chosen_rows(), std::vector<int>({1, 3}));
        QCOMPARE(c.labels->selected_row(), 1);  // the current row stays
        click(1, Qt::ControlModifier);
        QCOMPARE(c.labels->chosen_rows(), std::vector<int>({3}));
        click(3, Qt::ShiftModifier);
        // The range runs from the current row, still 1 although the Ctrl-click took 1 out of the
        // chosen list, to 3. It replaces the earlier choice of {3}.
        QCOMPARE(c.labels->chosen_rows(), std::vector<int>({1, 2, 3}));
        QCOMPARE(told, 4);  // the first, plain click too
        QCOMPARE(last, std::vector<int>({1, 2, 3}));
        // Chosen rows are styled apart from unchosen ones. After the plain click on row 0, rows 2
        // and 3 are both unchosen and share a style again.
        QVERIFY(c.labels->label(2)->styleSheet() != c.labels->label(0)->styleSheet());
        click(0, Qt::NoModifier);
        QCOMPARE(c.labels->chosen_rows(), std::vector<int>({0}));
        QCOMPARE(told, 5);
        QCOMPARE(last, std::vector<int>({0}));
        QCOMPARE(c.labels->label(2)->styleSheet(), c.labels->label(3)->styleSheet());
    }

    void a_row_built_again_starts_unnamed()
    {
        Column c;
        c.labels->set_row_name(2, "Pump");
        // Setting a row's device again counts as building it anew: the name goes from the model
        // and the label shows the device text. Removing a row clears its name the same way.
        c.labels->set_device_name(17, 2);
        QCOMPARE(name_of(c.project, 2), QString());
        QCOMPARE(c.labels->label(2)->text(), QString("Orbix Quad 2:5"));
        c.labels->set_row_name(1, "Gone");
        c.labels->remove_row(1);
        QVERIFY(!c.labels->label(1));
        QCOMPARE(name_of(c.project, 1), QString());
    }

    void double_click_edits_in_place_enter_keeps_escape_drops()
    {
        Column c;
        QSignalSpy renamed(c.labels, &RowLabels::row_renamed);
        QLabel *l = c.labels->label(1);
        QTest::mouseDClick(l, Qt::LeftButton, Qt::NoModifier, l->rect().center());
        QLineEdit *edit = c.labels->name_editor();
        QVERIFY(edit);
        QCOMPARE(c.labels->renaming_row(), 1);
        // The editor opens exactly over the label, with the device text as its placeholder.
        QCOMPARE(edit->geometry(), l->geometry());
        QCOMPARE(edit->placeholderText(), QString("Orbix Quad 2:3"));
        QTRY_VERIFY(edit->hasFocus());
        // The leading and trailing spaces are dropped when the name is kept.
        QTest::keyClicks(edit, "  Rear fan  ");
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(!c.labels->name_editor());
        QCOMPARE(name_of(c.project, 1), QString("Rear fan"));
        QCOMPARE(l->text(), QString("Rear fan"));
        QCOMPARE(renamed.size(), 1);
        QCOMPARE(renamed[0][0].toInt(), 1);
        QCOMPARE(renamed[0][1].toString(), QString("Rear fan"));

        // The editor starts from the current name; Escape leaves it as it was.
        QTest::mouseDClick(l, Qt::LeftButton, Qt::NoModifier, l->rect().center());
        edit = c.labels->name_editor();
        QVERIFY(edit);
        QCOMPARE(edit->text(), QString("Rear fan"));
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClicks(edit, "Something else");
        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(!c.labels->name_editor());
        QCOMPARE(name_of(c.project, 1), QString("Rear fan"));
        QCOMPARE(l->text(), QString("Rear fan"));
        QCOMPARE(renamed.size(), 1);

        // The keypad's Enter keeps the text too; an empty name clears it.
        QTest::mouseDClick(l, Qt::LeftButton, Qt::NoModifier, l->rect().center());
        edit = c.labels->name_editor();
        QVERIFY(edit);
        QTRY_VERIFY(edit->hasFocus());
        // Ctrl+A and Delete empty the field, and keypad Enter commits like Return. The empty name
        // clears the stored one, the label falls back to the device text, and row_renamed still
        // fires, with an empty string.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(!c.labels->name_editor());
        QCOMPARE(name_of(c.project, 1), QString());
        QCOMPARE(l->text(), QString("Orbix Quad 2:3"));
        QCOMPARE(renamed.size(), 2);
        QCOMPARE(renamed[1][1].toString(), QString());
    }

    void leaving_the_editor_keeps_the_name()
    {
        Column c;
        QSignalSpy renamed(c.labels, &RowLabels::row_renamed);
        c.labels->begin_rename(0);
        QLineEdit *edit = c.labels->name_editor();
        QVERIFY(edit);
        QTRY_VERIFY(edit->hasFocus());
        // Typed with type_text because keyClicks cannot send Cyrillic or the emoji.
        type_text(edit, QStringLiteral("Насос 🌊"));
        c.other->setFocus();
        // Losing focus commits the name; the editor disappears later, hence the retrying check.
        QTRY_VERIFY(!c.labels->name_editor());
        QCOMPARE(name_of(c.project, 0), QStringLiteral("Насос 🌊"));
        QCOMPARE(renamed.size(), 1);
        QVERIFY(c.other->hasFocus());  // the click elsewhere keeps its focus
    }

    void typing_stops_at_forty_characters()
    {
        Column c;
        c.labels->begin_rename(0);
        QLineEdit *edit = c.labels->name_editor();
        QVERIFY(edit);
        QTRY_VERIFY(edit->hasFocus());
        // Of 45 typed characters only 40 are kept.
        QTest::keyClicks(edit, QString(45, 'w'));
        QCOMPARE(edit->text(), QString(40, 'w'));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(name_of(c.project, 0), QString(40, 'w'));
    }

    void the_context_menu_renames_and_clears()
    {
        Column c;
        QSignalSpy renamed(c.labels, &RowLabels::row_renamed);
        QMenu *menu = open_menu(*c.labels, 2);
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QAction *rename = action(menu, "rename");
        QAction *clear = action(menu, "clearname");
        QVERIFY(rename && clear);
        QCOMPARE(rename->text(), QString("Rename..."));
        QCOMPARE(clear->text(), QString("Clear name"));
        QVERIFY(!clear->isEnabled());  // nothing to clear yet
        // As a click does: the menu closes, then the action runs.
        menu->close();
        // The menu is closed before the action runs, the order a real click gives.
        rename->trigger();
        QLineEdit *edit = c.labels->name_editor();
        QVERIFY(edit);
        QCOMPARE(c.labels->renaming_row(), 2);
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClicks(edit, "Pump");
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(name_of(c.project, 2), QString("Pump"));
        QCOMPARE(renamed.size(), 1);
        // A closed menu is removed later rather than at once, so the check retries.
        QTRY_VERIFY(!c.labels->findChild<QMenu *>("rowmenu"));  // closed menus go

        menu = open_menu(*c.labels, 2);
        QVERIFY(menu);
        clear = action(menu, "clearname");
        QVERIFY(clear && clear->isEnabled());
        menu->close();
        clear->trigger();
        QCOMPARE(name_of(c.project, 2), QString());
        QCOMPARE(c.labels->label(2)->text(), QString("Orbix Quad 2:5"));
        QCOMPARE(renamed.size(), 2);
        QCOMPARE(renamed[1][0].toInt(), 2);
        QCOMPARE(renamed[1][1].toString(), QString());
    }

    void no_menu_or_editor_below_the_rows()
    {
        Column c;
        // y = 25*6+5 = 155, in row 6's band, past the four rows. There, no menu, no editor, and
        // begin_rename on a row without a label all do nothing.
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(20, 25 * 6 + 5));
        QApplication::sendEvent(c.labels, &e);
        QVERIFY(!c.labels->findChild<QMenu *>("rowmenu"));
        QTest::mouseDClick(c.labels, Qt::LeftButton, Qt::NoModifier, QPoint(20, 25 * 6 + 5));
        QVERIFY(!c.labels->name_editor());
        c.labels->begin_rename(5);
        QVERIFY(!c.labels->name_editor());
    }

    void refresh_shows_names_set_in_the_model()
    {
        Column c;
        set_name(c.project, 0, "From a file");
        // refresh() re-reads the names from the model into the labels.
        c.labels->refresh();
        QCOMPARE(c.labels->label(0)->text(), QString("From a file"));
    }

    // ---- in the main window ----

    void a_rename_marks_the_project_modified_and_keys_stay_in_the_editor()
    {
        // The stored set-up gives the window two rows of the same type on box 0, as their labels
        // below show.
        world.store_types({{0, 0, 17}, {0, 1, 17}});
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QApplication::setActiveWindow(&w);
        QCOMPARE(w.row_count(), 2);
        QCOMPARE(w.row_labels()->label(0)->text(), QString("Orbix Quad 0:1"));
        QCOMPARE(w.row_labels()->label(1)->text(), QString("Orbix Quad 0:2"));
        // With a block present, a Space reaching the window would start playback. So playing()
        // staying 0 after the typed spaces shows the keys stayed in the editor.
        paint_block(w, 0, 5);  // content, so Space would start playback
        const QString path = home.filePath("labels.db");
        // These hooks stand in for the file dialogs, so saving and opening go to the chosen path
        // without asking.
        w.ask_save_path = [&](const QString &) { return path; };
        w.ask_open_path = [&](const QString &) { return path; };
        w.findChild<QPushButton *>("savebtn")->click();
        // Saving finishes in the background: wait for the file, the busy flag to clear and the
        // overlay to hide before checking the modified mark.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path) && !w.busy() && w.busy_overlay()->isHidden(), 10000);
        QVERIFY(!w.is_modified());
        QVERIFY(!w.title_text().endsWith('*'));

        TimelineEditor &ed = w.timebar()->editor();
        QLabel *l = w.row_labels()->label(1);
        QTest::mouseDClick(l, Qt::LeftButton, Qt::NoModifier, l->rect().center());
        QLineEdit *edit = w.row_labels()->name_editor();
        QVERIFY(edit);
        QTRY_VERIFY(edit->hasFocus());
        // Space, arrows and Delete are the window's commands elsewhere.
        QTest::keyClicks(edit, "Top left");
        QTest::keyClick(edit, Qt::Key_Left);
        QTest::keyClick(edit, Qt::Key_Delete);
        QCOMPARE(edit->text(), QString("Top lef"));
        QCOMPARE(ed.playing(), 0);
        // The block count is unchanged, so Delete went to the editor, not to the timeline.
        QCOMPARE(w.project().tables().block_count[0], 2);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(name_of(w.project(), 1), QString("Top lef"));
        // At once, without an edit of the timeline.
        QVERIFY(w.is_modified());
        QVERIFY2(w.title_text().endsWith('*'), qPrintable(w.title_text()));
        QVERIFY(w.close_dialog()->isHidden());

        // Escape in the editor cancels it and does not ask to close.
        QTest::mouseDClick(l, Qt::LeftButton, Qt::NoModifier, l->rect().center());
        edit = w.row_labels()->name_editor();
        QVERIFY(edit);
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(!w.row_labels()->name_editor());
        QVERIFY(w.close_dialog()->isHidden());
        QCOMPARE(name_of(w.project(), 1), QString("Top lef"));

        // The old name back: nothing left to save.
        w.row_labels()->set_row_name(1, QString());
        // Naming the row back to what was saved clears the mark: it follows the difference from
        // the saved project, not merely that edits happened.
        QVERIFY(!w.is_modified());
        QVERIFY(!w.title_text().endsWith('*'));

        // Undo is about the timeline: it leaves a name alone.
        w.row_labels()->set_row_name(1, "Kept");
        // Ctrl+Z goes to the window; it undoes timeline edits only, so the name remains.
        QTest::keyClick(w.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(name_of(w.project(), 1), QString("Kept"));
    }

    void names_are_saved_and_opened_with_the_project_and_new_clears_them()
    {
        world.store_types({{0, 0, 17}, {0, 1, 17}});
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString path = home.filePath("named.db");
        w.ask_save_path = [&](const QString &) { return path; };
        w.ask_open_path = [&](const QString &) { return path; };
        // A name with quotes and a non-ASCII character, to check it survives saving and opening
        // unchanged.
        w.row_labels()->set_row_name(0, QStringLiteral("Ventilador \"frontal\""));
        QVERIFY(w.is_modified());
        w.findChild<QPushButton *>("savebtn")->click();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path) && !w.busy() && w.busy_overlay()->isHidden(), 10000);
        QVERIFY(!w.is_modified());

        w.row_labels()->set_row_name(0, "Changed");
        w.row_labels()->set_row_name(1, "Also changed");
        w.slotMenu_Open();
        w.close_dialog()->findChild<QPushButton *>("2")->click();  // No: open without saving
        // Opening reloads the names from the file, so both changes are lost: row 0 gets its saved
        // name back and row 1, never saved with a name, is unnamed.
        QTRY_VERIFY_WITH_TIMEOUT(!w.busy() && w.busy_overlay()->isHidden(), 10000);
        QCOMPARE(w.current_file(), path);
        QCOMPARE(name_of(w.project(), 0), QStringLiteral("Ventilador \"frontal\""));
        QCOMPARE(name_of(w.project(), 1), QString());
        QCOMPARE(w.row_labels()->label(0)->text(), QStringLiteral("Ventilador \"frontal\""));
        QCOMPARE(w.row_labels()->label(1)->text(), QString("Orbix Quad 0:2"));
        QVERIFY(!w.is_modified());

        // New: a new project, its rows unnamed once the set-up is done.
        w.slotMenu_New();
        QVERIFY(w.close_dialog()->isHidden());  // nothing to save
        QCOMPARE(w.row_count(), 0);
        w.controller_view()->setting_complete();
        QCOMPARE(w.row_count(), 2);
        QCOMPARE(name_of(w.project(), 0), QString());
        QCOMPARE(w.row_labels()->label(0)->text(), QString("Orbix Quad 0:1"));
    }
};

// QTEST_MAIN creates a full application object, which the shown windows, focus and menus need.
QTEST_MAIN(TstRowLabels)
#include "tst_row_labels.moc"
