// The main window: construction, the close path, and the rows built from a
// stored controller layout.
#include <climits>

#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QWheelEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QtTest>

#include "paint_counter.h"
#include "window_world.h"

#include "app/globals.h"
#include "output/hid_port.h"
#include "output/keyboard_usb.h"
#include "platform/virtual_box/virtual_box.h"
#include "setup/row_labels.h"
#include "timeline/color_block.h"
#include "timeline/time_ruler.h"
#include "timeline/time_bar.h"
#include "palette/palette_widget.h"
#include "storage/data_processing.h"
#include "storage/project_db.h"
#include "ui/help_view.h"
#include "ui/busy_overlay.h"
#include "ui/main_window.h"
#include "ui/title_strip.h"
#include "ui/close_dialog.h"
#include "devices/catalogue.h"
#include "setup/controller_box.h"
#include "setup/setup_view.h"
#include "palette/palette_number_edit.h"
#include "views/edit_fan.h"
#include "views/keyboard_view.h"
#include "views/vane360.h"
#include "views/ring_view.h"

using namespace hd;

// The semaphores a held save waits on, reached through atomics so the race
// checker sees how they change hands.
std::atomic<QSemaphore *> hold_gate{nullptr};
// Released by the held save once it has reached the busy overlay; the test acquires it to know the
// save is waiting.
std::atomic<QSemaphore *> hold_entered{nullptr};

class TstMainWindow : public QObject {
    Q_OBJECT
    window_world::WindowWorld world;
    // A reference into world, which must be declared above it so that world exists before dir() is
    // called during construction.
    const QTemporaryDir &home = world.dir();
    // The settings folder the world set up, read once in initTestCase and used to build the paths
    // of the settings files below.
    QString folder;


    // Returns an empty array when the file cannot be opened, so a missing file and an empty one
    // compare equal here.
    static QByteArray file_bytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A block painted and committed in row r at x, so the project differs
    // from what was last saved.
    static void paint_block(MainWindow &w, int row, int x, int g = 255)
    {
        TimelineEditor &ed = w.timebar()->editor();
        ed.set_current_row(row);
        ed.move_playhead(x);
        QVERIFY(ed.newblock(0, g, 0, 0, 1));
        // The row's record is copied first so the stored colour goes to that row's own box, port
        // and kind.
        const RowRecord rec = w.project().model().rows[row];
        w.timebar()->save_color(0, g, 0, 0, ed.current_block(), rec.box, rec.port, row, rec.kind);
        // pushsave commits the block, so the project now differs from what was saved and
        // is_modified turns true.
        w.timebar()->pushsave();
    }

    // The next save stops in the storage thread, right after it has shown
    // the busy overlay, until hold_gate is released; hold_entered tells
    // when it got there. The handler runs inside the worker's own signal,
    // so nothing crosses threads but the two semaphores.
    static QMetaObject::Connection hold_next_save(MainWindow &w)
    {
        // Static so the semaphores outlive every window; their addresses are published through the
        // atomics declared above.
        static QSemaphore gate, entered;
        hold_gate.store(&gate);
        hold_entered.store(&entered);
        // DirectConnection runs the handler in the thread that emits startloadingview, the storage
        // thread, so the acquire stalls only the save and the GUI thread keeps handling the keys
        // and close requests under test.
        return QObject::connect(w.storage(), &DataProcessing::startloadingview, w.storage(), [] {
            hold_entered.load()->release();
            hold_gate.load()->acquire();
        }, Qt::DirectConnection);
    }

    static void wheel_zoom_in(MainWindow &w)
    {
        // One notch of the wheel on the ruler; in the round trip below two notches bring the zoom
        // to 4 and one notch the other way brings it back to 2.
        QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        // Sent straight to the ruler, so neither the pointer's position nor focus affects which
        // widget zooms.
        QApplication::sendEvent(w.ruler(), &e);
    }

    // A quad fan on box 0 port 4 and the keyboard: two rows.
    void store_quad_and_keyboard()
    {
        world.store_quads({{0, 4, "Orbix Quad"}});
        QSettings(folder + "/BoxInformatin.ini", QSettings::IniFormat).setValue("/Controllerbox/keyboard", 1);
        // The reset follows the settings change so the virtual bus is rebuilt with the keyboard
        // present, as the keyboard test then expects.
        vbox::reset();  // the virtual keyboard is on the bus with the boxes
    }

private slots:
    void initTestCase()
    {
        QVERIFY(world.set_up());
        folder = world.folder();
    }
    void init()
    {
        // Each test starts from a fresh world, so settings stored by one test do not build rows in
        // the next.
        world.reset();
    }

    void fresh_start_waits_for_the_set_up()
    {
        MainWindow w;
        QCOMPARE(w.size(), QSize(1200, 800));
        // It may be resized, down to what fits a 1366 x 768 screen.
        QCOMPARE(w.minimumSize(), QSize(1024, 640));
        QVERIFY(w.maximumSize().width() > 4000 && w.maximumSize().height() > 4000);
        QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(w.windowTitle(), QString("HaloDraft"));
        QVERIFY(!w.is_modified());
        QCOMPARE(w.findChild<TitleStrip *>()->title(), QString("Untitled"));
        QCOMPARE(w.paths().settings_folder, folder);
        QCOMPARE(w.paths().controller_settings_path, folder + "/BoxInformatin.ini");
        QCOMPARE(w.fan_position_path(), folder + "/Fanpositionini.ini");
        // With no stored layout the dimming overlay stays up, waiting for the set-up;
        // stored_layout_builds_labelled_rows shows it hidden once rows exist.
        QVERIFY(!w.dimming_overlay()->isHidden());
        QCOMPARE(w.row_count(), 0);
        QCOMPARE(w.block_length_box()->currentText(), QString("1.0(s)"));
        // Nothing was written by a plain start.
        QVERIFY(!QFile::exists(folder + "/BoxInformatin.ini"));
    }

    void buttons_carry_their_command_codes()
    {
        MainWindow w;
        // Every button is looked up by its object name, so renaming one in the window breaks this
        // check and whatever else finds it by name.
        for (const char *name : {"newbtn", "openbtn", "savebtn", "helpbtn", "wavebtn", "pulsebtn", "tempo1btn",
                                 "tempo1btn2", "motionbtn", "heapupbtn", "0", "1", "2", "3", "5", "6", "btn_play"})
            QVERIFY2(w.findChild<QPushButton *>(name), name);
        // At the default size, where they were in the window (their panel
        // scrolls when the window is low), once it is laid out on screen.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const auto in_window = [&w](const char *name) {
            const QPushButton *b = w.findChild<QPushButton *>(name);
            return QRect(b->mapTo(&w, QPoint(0, 0)), b->size());
        };
        // Exact places after the window is exposed, as the comment above says; a change of layout
        // margins moves these rectangles.
        QCOMPARE(in_window("6"), QRect(135, 555, 30, 15));
        QCOMPARE(in_window("savebtn"), QRect(125, 60, 40, 40));
        QCOMPARE(w.findChild<QComboBox *>("blocktime")->count(), 6);
    }

    void help_toggles_and_lists_the_keys()
    {
        MainWindow w;
        QVERIFY(w.help()->isHidden());
        w.findChild<QPushButton *>("helpbtn")->click();
        QVERIFY(!w.help()->isHidden());
        // The help lists 15 texts; entries 9 and 10 are checked word for word, so reordering the
        // list fails here.
        QCOMPARE(HelpView::texts().size(), 15);
        QCOMPARE(HelpView::texts().at(9), QString("Ctrl + Shift + Z or Ctrl + Y: Redo"));
        QCOMPARE(HelpView::texts().at(10),
                 QString("Home and End: Move the playhead to the start, and to the end of the content."));
        QVERIFY(w.help()->findChild<QLabel *>(QString(), Qt::FindChildrenRecursively));
        w.help()->findChild<QPushButton *>("close_btn")->click();
        QVERIFY(w.help()->isHidden());
    }

    void close_request_goes_through_the_dialog()
    {
        world.store_quads({{0, 0, "Orbix Plus"}});
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.close_dialog()->isHidden());
        paint_block(w, 0, 5);
        QVERIFY(w.is_modified());

        // close() returns false when the close is refused: the window stays visible and the close
        // dialog opens because there are unsaved changes.
        QVERIFY(!w.close());  // the window manager's close request
        QVERIFY(w.isVisible());
        QVERIFY(w.close_dialog()->isVisible());

        // The dialog's buttons are named "1", "2" and "3" for Yes, No and Cancel, and the tests
        // reach them by those names.
        w.close_dialog()->findChild<QPushButton *>("3")->click();  // Cancel
        QVERIFY(w.close_dialog()->isHidden());
        QVERIFY(w.isVisible());

        // message_dialog goes down the same path as a close request: it asks when there are
        // changes and, as other tests show, closes at once when there are none.
        w.message_dialog();
        w.close_dialog()->findChild<QPushButton *>("2")->click();  // No
        QVERIFY(!w.isVisible());
    }

    void stored_layout_builds_labelled_rows()
    {
        // The fourth entry names no known device, so it yields no row: three rows come from four
        // stored ports.
        world.store_quads({{0, 0, "Orbix Plus"}, {0, 4, "Orbix Quad"}, {3, 1, "Orbix Plus"}, {5, 2, "Not a device"}});
        MainWindow w;
        QVERIFY(w.dimming_overlay()->isHidden());
        QCOMPARE(w.row_count(), 3);
        QCOMPARE(w.project().tables().device_row_count, 3);
        // Each entry is {box, port, type}; the port-4 device of box 0 comes first, as row 0.
        const int expected[3][3] = {{0, 4, 17}, {0, 0, 1}, {3, 1, 1}};
        const QPoint at[3] = {{5, 10}, {5, 100}, {95, 100}};
        for (int r = 0; r < 3; ++r) {
            QCOMPARE(w.row_field(r, MainWindow::Box), expected[r][0]);
            QCOMPARE(w.row_field(r, MainWindow::Port), expected[r][1]);
            QCOMPARE(w.row_field(r, MainWindow::Type), expected[r][2]);
            QCOMPARE(w.project().model().rows[r].type, expected[r][2]);
            QCOMPARE(w.timebar()->editor().row_device(r, 0), expected[r][2]);
            QVERIFY(w.row_widget(r));
            QCOMPARE(w.row_widget(r)->row(), r);
            QCOMPARE(w.row_widget(r)->pos(), at[r]);
            QVERIFY(w.row_labels()->label(r));
        }
        // Ports show one higher than stored: port 4 reads 0:5, port 0 reads 0:1.
        QCOMPARE(w.row_labels()->label(0)->text(), QString("Orbix Quad 0:5"));  // box 0, port 5 of 1..5
        QCOMPARE(w.row_labels()->label(1)->text(), QString("Orbix Plus 0:1"));
        // Labels stand 25 apart (the row height), so row 0 sits at y 2 and row 2 at y 52.
        QCOMPARE(w.row_labels()->label(0)->geometry(), QRect(5, 2, 165, 22));
        QCOMPARE(w.row_labels()->label(2)->geometry(), QRect(5, 52, 165, 22));
        QVERIFY(!w.row_widget(3));
        QVERIFY(!w.row_labels()->label(3));
        // A start reads the stored layout but never rewrites it.
        QSettings s(folder + "/BoxInformatin.ini", QSettings::IniFormat);
        // The entry that built no row is still in the file, untouched.
        QCOMPARE(s.value("/5/name2").toString(), QString("Not a device"));
    }

    void stored_positions_apply_only_to_the_same_port()
    {
        world.store_quads({{0, 0, "Orbix Plus"}, {1, 0, "Orbix Plus"}});
        {
            QSettings s(folder + "/Fanpositionini.ini", QSettings::IniFormat);
            s.setValue("/Fanini0/box", 0);
            s.setValue("/Fanini0/device", 0);
            s.setValue("/Fanini0/X", 300);
            s.setValue("/Fanini0/Y", 200);
            // Only an entry whose box and device match the row's own port is applied; this one
            // names box 7, so it is skipped.
            s.setValue("/Fanini1/box", 7);  // written for another layout
            s.setValue("/Fanini1/device", 0);
            s.setValue("/Fanini1/X", 400);
            s.setValue("/Fanini1/Y", 300);
        }
        MainWindow w;
        QCOMPARE(w.row_widget(0)->pos(), QPoint(300, 200));
        // Row 1 found no matching entry and keeps its own default place rather than taking the
        // other entry's position.
        QCOMPARE(w.row_widget(1)->pos(), QPoint(95, 10));
    }

    // A stored position outside the device panel is pulled back to where a
    // drag could have left the picture, so it can always be reached again.
    void stored_positions_are_clamped_to_the_panel_data()
    {
        QTest::addColumn<QPoint>("stored");
        // -50 is the furthest a picture goes left or up; -2 is not a coordinate but a marker,
        // replaced below by the panel size minus the picture size.
        QTest::addColumn<int>("want_x");  // -2: the right-most place, panel width - picture width
        QTest::addColumn<int>("want_y");  // -2: the lowest place
        QTest::newRow("far left and up") << QPoint(-100000, -100000) << -50 << -50;
        QTest::newRow("far right and down") << QPoint(100000, 100000) << -2 << -2;
        QTest::newRow("far left only") << QPoint(-100000, 200) << -50 << 200;
        QTest::newRow("just past the margin") << QPoint(-51, -51) << -50 << -50;
        QTest::newRow("on the margin") << QPoint(-50, -50) << -50 << -50;
        QTest::newRow("inside") << QPoint(300, 200) << 300 << 200;
        // The most extreme integers must come out on the panel without overflowing when the
        // picture's size is added or subtracted.
        QTest::newRow("int overflow") << QPoint(INT_MIN, INT_MAX) << -50 << -2;
    }
    void stored_positions_are_clamped_to_the_panel()
    {
        QFETCH(QPoint, stored);
        QFETCH(int, want_x);
        QFETCH(int, want_y);
        world.store_quads({{0, 0, "Orbix Plus"}});
        {
            QSettings s(folder + "/Fanpositionini.ini", QSettings::IniFormat);
            s.setValue("/Fanini0/box", 0);
            s.setValue("/Fanini0/device", 0);
            s.setValue("/Fanini0/X", stored.x());
            s.setValue("/Fanini0/Y", stored.y());
        }
        MainWindow w;
        QWidget *fan = w.row_widget(0);
        QVERIFY(fan);
        const QSize panel = w.device_panel()->size();
        QVERIFY(panel.width() > fan->width() && panel.height() > fan->height());
        // Where a row expects -2, the place is computed from this window's panel and picture, so
        // the data need not know their sizes.
        const int x = want_x == -2 ? panel.width() - fan->width() : want_x;
        const int y = want_y == -2 ? panel.height() - fan->height() : want_y;
        QCOMPARE(fan->pos(), QPoint(x, y));
        // Whatever was stored, some part of the picture stays on the panel where a drag can reach
        // it.
        QVERIFY(QRect(QPoint(0, 0), panel).intersects(fan->geometry()));
    }

    void timeline_grows_beyond_seven_rows()
    {
        QList<std::tuple<int, int, QString>> ports;
        // i / 5 and i % 5 spread eight devices over five ports per box: box 0 ports 0 to 4, then
        // box 1 ports 0 to 2.
        for (int i = 0; i < 8; ++i)
            ports.append({i / 5, i % 5, "Orbix Plus"});
        world.store_quads(ports);
        MainWindow w;
        w.show();  // scroll ranges follow sizes only once shown
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Exactly the rows' height: no blank row under the last one.
        QCOMPARE(w.row_count(), 8);
        QCOMPARE(w.timeline_height(), 8 * kRowHeight);
        QCOMPARE(w.timebar()->height(), 8 * kRowHeight);
        QCOMPARE(w.row_labels()->height(), 8 * kRowHeight);
        // From eight rows on the vertical scroll bar stays on; seven rows keep it off, as the next
        // test checks.
        QCOMPARE(w.timeline_area()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

        // Built again from the set-up, the rows take the same height, not
        // more, and show from the first row wherever they were scrolled to.
        for (int n = 0; n < 2; ++n) {
            QScrollBar *bar = w.timeline_area()->verticalScrollBar();
            // Scrolled to the bottom first, so the check that it returns to 0 after the rebuild
            // can fail.
            bar->setValue(bar->maximum());
            QVERIFY(bar->value() > 0);
            w.set_device();
            w.controller_view()->setting_complete();
            QCOMPARE(w.row_count(), 8);
            QCOMPARE(w.timeline_height(), 8 * kRowHeight);
            QCOMPARE(w.timebar()->height(), 8 * kRowHeight);
            QCOMPARE(bar->value(), 0);
            QCOMPARE(w.label_area()->verticalScrollBar()->value(), 0);
        }
    }

    void seven_rows_keep_the_height()
    {
        QList<std::tuple<int, int, QString>> ports;
        for (int i = 0; i < 7; ++i)
            ports.append({i / 5, i % 5, "Orbix Plus"});
        world.store_quads(ports);
        MainWindow w;
        QCOMPARE(w.row_count(), 7);
        // 175 is 7 rows of 25, the height the timeline keeps up to seven rows without a scroll
        // bar.
        QCOMPARE(w.timeline_height(), 175);
        QCOMPARE(w.timeline_area()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }

    void clicking_a_view_led_creates_a_block()
    {
        world.store_quads({{0, 4, "Orbix Quad"}});
        MainWindow w;
        RingView *view = w.row_widget(0)->ring_view();
        QVERIFY(view);
        view->setRGB(0, 255, 0);
        // side() / 2 is the centre of the square view; 0.93 of that above the centre lands in the
        // outer ring.
        const int c = view->side() / 2;
        // A point in the outer ring straight above the centre: LED 0.
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(c, c - int(0.93 * c)));
        // The block starts at the playhead's start, x 5, and spans 50: the default 25 frames at
        // two x units a frame.
        QCOMPARE(w.project().tables().block_x1[0][1], 5);
        QCOMPARE(w.project().tables().block_x2[0][1], 55);
        QVERIFY(w.timebar()->block_widget(0, 1));
        // Only the LED clicked, 0, takes the colour; LED 1 of the same block stays dark.
        QCOMPARE(w.project().model().led(0, 4, 1, 0).g, 255);
        QCOMPARE(w.project().model().led(0, 4, 1, 1).g, 0);
        QCOMPARE(w.project().model().rows[0].box, 0);
        QCOMPARE(w.project().model().rows[0].port, 4);
        w.timebar()->pushsave();
        // A row's block count starts at 1 with no block, so the first block sits at index 1 and
        // one committed block gives a count of 2.
        QCOMPARE(w.project().tables().block_count[0], 2);
    }

    void the_keyboard_row_is_built_painted_and_played()
    {
        store_quad_and_keyboard();
        MainWindow w;
        QCOMPARE(w.row_count(), 2);
        EditFan *fan = w.row_widget(1);
        QVERIFY(fan && fan->keyboard_view());
        KeyboardView *kb = fan->keyboard_view();
        QCOMPARE(kb->objectName(), QString("k20_view"));
        QCOMPARE(w.project().model().rows[1].type, 20);
        QCOMPARE(w.project().model().rows[1].box, 16);
        QCOMPARE(w.project().model().rows[1].kind, 10);
        // Building the rows scans the bus, which opens the stored keyboard; keyboard_close at the
        // end leaves it closed for later tests.
        QVERIFY(keyboard_present());  // the scan started the stored keyboard

        // With the row chosen, a click on key 26 paints it with the palette's color.
        w.receive_edit_fan(1);
        emit w.palette()->sendSelectRGB(0, 0, 255);
        QTest::mouseClick(kb, Qt::LeftButton, Qt::NoModifier, kb->key(26)->geometry().center());
        QCOMPARE(w.project().tables().block_x1[1][1], 5);
        {
            ReadLock lock(w.project().guard());
            QCOMPARE(w.project().model().led(16, 0, 1, 26).b, 255);
            QCOMPARE(w.project().model().led(16, 0, 1, 25).b, 0);
        }

        // Played, the keyboard gets the key in its reports: LED 26 is code 113,
        // entry 12 of the second report of a frame (LEDs 15..29).
        const std::size_t before = vbox::reports_to("keyboard").size();
        w.timebar()->pushstart();
        auto lit = [&] {
            const auto sent = vbox::reports_to("keyboard");
            // Only reports sent after playback started are searched, so anything sent while the
            // rows were built cannot pass the check.
            for (std::size_t i = before; i < sent.size(); ++i)
                if (sent[i][2] == 15 && sent[i][4 * 12] == 113 && sent[i][4 * 12 + 3] == 255)
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(lit(), 10000);
        w.timebar()->pushstop();

        // Enlarged for painting, the keyboard is wider than the device area,
        // which then scrolls sideways until the view is closed.
        QTest::mouseDClick(fan, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(fan->is_enlarged());
        QCOMPARE(w.device_area()->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        QVERIFY(w.device_area()->widget()->width() > fan->x() + kb->geometry().right());
        // The scroll bar starts at 0, so the enlarged view opens from its left edge.
        QCOMPARE(w.device_area()->horizontalScrollBar()->value(), 0);  // from the view's start
        w.receive_close_view(1);
        // Closing the view brings the device area back to its width of 800.
        QCOMPARE(w.device_area()->widget()->width(), 800);
        keyboard_close();
    }

    void a_double_click_opens_the_lowest_device_of_a_full_panel()
    {
        // Thirty devices of every type: the panel is far taller than its area.
        const int types[6][5] = {{1, 4, 5, 6, 17},  {2, 14, 6, 5, 16},  {3, 4, 6, 14, 12},
                                 {7, 7, 10, 11, 13}, {8, 9, 10, 11, 15}, {15, 9, 8, 3, 15}};
        QList<std::tuple<int, int, QString>> ports;
        for (int box = 0; box < 6; ++box)
            for (int port = 0; port < 5; ++port)
                ports.append({box, port, device_name(types[box][port])});
        world.store_quads(ports);
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        int lowest = 0;
        for (int r = 0; r < 30; ++r) {
            QVERIFY(w.row_widget(r));
            if (w.row_widget(r)->y() > w.row_widget(lowest)->y())
                lowest = r;
        }
        EditFan *fan = w.row_widget(lowest);
        // At y 501 or lower the picture lies below what the device area shows at first, so
        // reaching it needs the scroll set next.
        QVERIFY(fan->y() >= 501);
        // Scrolled as a user would, until the picture just shows at the bottom.
        QScrollBar *bar = w.device_area()->verticalScrollBar();
        const int viewport = w.device_area()->viewport()->height();
        // The viewport's bottom edge is set 10 below the picture's centre; the press point, 5
        // above the centre, lies 15 inside the visible area.
        bar->setValue(fan->y() + fan->height() / 2 + 10 - viewport);
        QVERIFY(bar->value() < bar->maximum());
        const QPoint at = fan->mapTo(&w, QPoint(fan->width() / 2, fan->height() / 2 - 5));
        // Confirms the press point is on screen before the click, so a failure below is about the
        // click and not the scrolling.
        QVERIFY(w.device_area()->viewport()->rect().contains(w.device_area()->viewport()->mapFrom(&w, at)));
        // Through the window, as the pointer does: each press lands on what
        // lies under it at that moment.
        QTest::mouseDClick(w.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY(fan->is_enlarged());
        // The double click must enlarge the lowest picture and no other, even if the first press
        // scrolled the area.
        for (int r = 0; r < 30; ++r)
            QCOMPARE(w.row_widget(r)->is_enlarged(), r == lowest);
        // A single press still brings the picture wholly into view, once no
        // second press can follow.
        w.receive_close_view(lowest);
        bar->setValue(fan->y() + fan->height() / 2 + 10 - viewport);
        const int before = bar->value();
        QTest::mouseClick(w.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          fan->mapTo(&w, QPoint(fan->width() / 2, fan->height() / 2 - 5)));
        // QTRY waits out the double-click interval: the scroll that shows the whole picture comes
        // only once no second press can follow.
        QTRY_VERIFY(bar->value() > before);
    }

    // The signals with no emitter of their own yet still reach their slots.
    void the_quiet_connections_reach_their_slots()
    {
        world.store_quads({{0, 0, "Orbix Plus"}, {0, 1, "Orbix Plus"}});
        MainWindow w;
        QCOMPARE(w.row_count(), 2);
        RingView *ring = w.row_widget(1)->ring_view();
        QVERIFY(ring);

        // A host's point becomes the window drag's origin, in window terms.
        emit w.row_widget(1)->send_m_point(QPoint(5, 6));
        // The point (5, 6) on row 1's picture must reach the window as (315, 46).
        QCOMPARE(w.drag_origin(), QPoint(315, 46));

        // A wave's block is shown on its row's picture, and only there.
        const int other_block = w.row_widget(0)->ring_view()->block();
        // Row 1, block 3: row 0's picture must keep the block it had.
        emit w.timebar()->send_wave_color(1, 3);
        QCOMPARE(ring->block(), 3);
        QCOMPARE(w.row_widget(0)->ring_view()->block(), other_block);

        // A keyboard-style per-LED color reaches the row's picture.
        auto led0 = [ring] {
            const Rgb c = ring->led_color(1, 0);
            return QColor(c.r, c.g, c.b);
        };
        // After this call LED 0 of row 1's picture must read (1, 2, 3).
        emit w.timebar()->send_k20GT(1, 2, 3, 0, 1);
        QCOMPARE(led0(), QColor(1, 2, 3));

        // Clearing the maps blackens what every view keeps for its row.
        emit w.timebar()->save_rgb_map();
        QCOMPARE(led0(), QColor(0, 0, 0));
    }

    void an_unchanged_project_closes_without_asking()
    {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Escape on an unchanged project closes at once: no dialog, window hidden.
        QTest::keyClick(w.windowHandle(), Qt::Key_Escape);
        QVERIFY(w.close_dialog()->isHidden());
        QVERIFY(!w.isVisible());
    }

    void escape_shows_the_close_dialog_whatever_has_focus()
    {
        world.store_quads({{0, 0, "Orbix Plus"}});
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        paint_block(w, 0, 5);
        // Focus sits on another widget; the window holds the keyboard.
        w.block_length_box()->setFocusPolicy(Qt::StrongFocus);
        w.block_length_box()->setFocus();
        QTest::keyClick(w.windowHandle(), Qt::Key_Escape);
        QVERIFY(w.close_dialog()->isVisible());
    }

    void keys_drive_the_playhead_and_playback()
    {
        world.store_quads({{0, 0, "Orbix Plus"}});
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TimelineEditor &ed = w.timebar()->editor();
        // With nothing in the timeline Space starts nothing and the play picture stays.
        QTest::keyClick(w.windowHandle(), Qt::Key_Space);  // empty timeline: nothing
        QCOMPARE(ed.playing(), 0);
        QCOMPARE(w.play_picture(), QString("Images/Play.png"));

        // x 5 is the start; Right moves by one frame, 2 units, and at 2005, the end, it moves no
        // further.
        QTest::keyClick(w.windowHandle(), Qt::Key_Left);  // at x = 5 it stays
        QCOMPARE(ed.playhead_x(), 5);
        QTest::keyClick(w.windowHandle(), Qt::Key_Right);
        QCOMPARE(ed.playhead_x(), 7);
        ed.move_playhead(2005);
        QTest::keyClick(w.windowHandle(), Qt::Key_Right);  // at the end it stays
        QCOMPARE(ed.playhead_x(), 2005);

        ed.move_playhead(5);
        QVERIFY(ed.newblock(255, 0, 0, 0, 1));
        QTest::keyClick(w.windowHandle(), Qt::Key_Space);
        QCOMPARE(ed.playing(), 1);
        // Starting playback commits the block still being painted, which takes the count from 1 to
        // 2.
        QCOMPARE(w.project().tables().block_count[0], 2);  // starting commits the block
        QCOMPARE(w.play_picture(), QString("Images/stop.png"));
        // While playing a click shield covers row 0; it hides again when playback stops.
        QVERIFY(w.click_shield(0)->isVisible());
        QTest::keyClick(w.windowHandle(), Qt::Key_Space);
        QCOMPARE(ed.playing(), 0);
        QCOMPARE(w.play_picture(), QString("Images/Play.png"));
        QVERIFY(w.click_shield(0)->isHidden());
    }

    void delete_copy_paste_and_undo_keys()
    {
        world.store_quads({{0, 0, "Orbix Plus"}});
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TimelineEditor &ed = w.timebar()->editor();
        // One block of 25 frames from the start: x 5 up to 55.
        QVERIFY(ed.newblock(255, 0, 0, 0, 1));  // [5, 55)
        w.timebar()->pushsave();
        QCOMPARE(w.project().tables().block_count[0], 2);

        // Block 1 of row 0 becomes the one being edited, so Ctrl+C copies it and Ctrl+V places the
        // copy at the playhead, 105.
        ed.edit_block(1, 0);
        QTest::keyClick(w.windowHandle(), Qt::Key_C, Qt::ControlModifier);
        ed.move_playhead(105);
        QTest::keyClick(w.windowHandle(), Qt::Key_V, Qt::ControlModifier);
        w.timebar()->pushsave();
        QCOMPARE(w.project().tables().block_count[0], 3);
        QCOMPARE(w.project().tables().block_x1[0][2], 105);

        ed.set_current_block(2);
        QTest::keyClick(w.windowHandle(), Qt::Key_Delete);
        QCOMPARE(w.project().tables().block_count[0], 2);
        // Undo brings back the deleted block at 105; Ctrl+Shift+Z and Ctrl+Y both redo the delete,
        // and the current row stays 0 throughout.
        QTest::keyClick(w.windowHandle(), Qt::Key_Z, Qt::ControlModifier);  // the deleted block returns
        QCOMPARE(w.project().tables().block_count[0], 3);
        QCOMPARE(w.project().tables().block_x1[0][2], 105);
        QTest::keyClick(w.windowHandle(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);  // gone again
        QCOMPARE(w.project().tables().block_count[0], 2);
        QTest::keyClick(w.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.project().tables().block_count[0], 3);
        QTest::keyClick(w.windowHandle(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(w.project().tables().block_count[0], 2);
        QCOMPARE(ed.current_row(), 0);
    }

    void play_button_toggles_playback()
    {
        world.store_quads({{0, 0, "Orbix Plus"}});
        MainWindow w;
        TimelineEditor &ed = w.timebar()->editor();
        w.play_button()->click();
        // With nothing in the timeline the button does nothing; once a block exists, even
        // uncommitted, it starts and stops playback.
        QCOMPARE(ed.playing(), 0);
        QVERIFY(ed.newblock(255, 0, 0, 0, 1));
        w.play_button()->click();
        QCOMPARE(ed.playing(), 1);
        w.play_button()->click();
        QCOMPARE(ed.playing(), 0);
    }

    void block_length_selector_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("frames");
        // Index to frames: 0 gives 1, 1 gives 5, 3 gives 15, 5 gives 25; index 9 is past the list
        // and gives 0.
        QTest::newRow("0.04(s)") << 0 << 1;
        QTest::newRow("0.2(s)") << 1 << 5;
        QTest::newRow("0.6(s)") << 3 << 15;
        QTest::newRow("1.0(s)") << 5 << 25;
        QTest::newRow("unknown") << 9 << 0;
    }
    void block_length_selector()
    {
        QFETCH(int, index);
        QFETCH(int, frames);
        MainWindow w;
        w.send_block_value(index);
        QCOMPARE(w.timebar()->editor().block_length(), frames);
    }

    void playback_scroll_follow_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("scroll");
        // x 1001 and 1049 scroll to x minus 5; x 1050 and x 5 leave the scroll where it was at
        // 333; x 7 brings it back to 0.
        QTest::newRow("1001 jumps") << 1001 << 996;
        QTest::newRow("1049 jumps") << 1049 << 1044;
        QTest::newRow("1050 leaves it") << 1050 << 333;
        QTest::newRow("back at the start") << 7 << 0;
        QTest::newRow("5 leaves it") << 5 << 333;
    }
    void playback_scroll_follow()
    {
        QFETCH(int, x);
        QFETCH(int, scroll);
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The second argument becomes the zoom, as the next test reads back; 8 makes the timeline
        // wide enough to scroll.
        w.change_timebar_size(1, 8);  // wide enough to scroll
        w.timeline_area()->horizontalScrollBar()->setValue(333);
        w.change_scrollbar_value(x);
        QCOMPARE(w.timeline_area()->horizontalScrollBar()->value(), scroll);
        // The ruler's bar must follow the timeline's, so the two never drift apart.
        QCOMPARE(w.ruler_area()->horizontalScrollBar()->value(), scroll);
    }

    void wheel_scroll_stays_in_range()
    {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.change_timebar_size(1, 2);
        QCOMPARE(w.project().model().zoom, 2);
        QScrollBar *bar = w.timeline_area()->horizontalScrollBar();
        w.receive_wheel(-5000);
        // A wheel of -5000 moves right, but no further than 3000 or the bar's maximum, whichever
        // is less; +5000 brings it back to 0 and not below.
        QCOMPARE(bar->value(), std::min(3000, bar->maximum()));
        w.receive_wheel(5000);
        QCOMPARE(bar->value(), 0);
        // Back to zoom 1 before the window goes.
        w.change_timebar_size(0, 1);
    }

    void busy_overlay_covers_the_window_and_spins()
    {
        MainWindow w;
        BusyOverlay *busy = w.busy_overlay();
        QCOMPARE(busy->geometry(), w.rect());
        QVERIFY(busy->isHidden());
        // The spin timer runs from construction until the first stop_view, which stops it.
        QVERIFY(busy->spin_timer()->isActive());  // keeps turning until the first stop
        w.start_view();
        // Two starts then one stop leave the overlay hidden: starts are not counted against stops.
        w.start_view();
        QVERIFY(!busy->isHidden());
        QCOMPARE(busy->spin_timer()->interval(), 40);
        const int a = busy->angle();
        busy->rotate();
        // Each turn adds 20 degrees, wrapping at 360; with a 40 ms interval that is 25 turns a
        // second.
        QCOMPARE(busy->angle(), (a + 20) % 360);
        w.stop_view();
        QVERIFY(busy->isHidden());
        QVERIFY(!busy->spin_timer()->isActive());
    }

    // The ring turns 25 times a second over the whole window: only the
    // pictures under the ring may be drawn again, not every picture.
    void a_turn_of_the_ring_repaints_only_the_ring()
    {
        QWidget window;
        window.resize(800, 500);
        QWidget far(&window), under(&window);
        far.setGeometry(10, 10, 100, 100);
        PaintCounter far_paints, under_paints;
        far.installEventFilter(&far_paints);
        under.installEventFilter(&under_paints);
        auto *busy = new BusyOverlay(&window);
        busy->setGeometry(window.rect());
        // The picture under the ring reaches 20 past the ring on each side, so the ring's own
        // repaint must reach it.
        under.setGeometry(busy->ring_rect().adjusted(-20, -20, 20, 20));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        busy->isStartLoading(true);
        // With the timer stopped only the turns below paint, so the counts measure nothing else.
        busy->spin_timer()->stop();  // turned by hand below
        QCoreApplication::processEvents();
        // Counters zeroed after the first show, whose paints cover every widget.
        far_paints.paints = under_paints.paints = 0;
        for (int turn = 0; turn < 5; ++turn) {
            busy->rotate();
            // Flushes the update requests the turn posted, so each turn's paint happens inside the
            // loop.
            QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);  // paints what the turn marked
        }
        QCOMPARE(far_paints.paints, 0);
        QVERIFY(under_paints.paints >= 5);
    }

    void storage_worker_runs_in_its_own_thread()
    {
        MainWindow w;
        QVERIFY(w.storage_thread()->isRunning());
        QCOMPARE(w.storage()->thread(), w.storage_thread());
        QVERIFY(w.storage_thread() != QThread::currentThread());
    }

    void loaded_row_is_rebuilt_only_for_its_own_port()
    {
        world.store_quads({{0, 2, "Orbix Plus"}});
        MainWindow w;
        {
            WriteLock lock(w.project().guard());
            w.project().tables().block_x1[0][1] = 5;
            w.project().tables().block_x2[0][1] = 55;
            w.project().tables().block_count[0] = 2;
            // Row 0 now names box 1, another port than the stored layout's box 0, so opening row 0
            // must not rebuild it.
            w.project().model().rows[0].box = 1;  // a stored row of another port
        }
        TimelineEditor &ed = w.timebar()->editor();
        // A selected block marks whether the rebuild ran: rebuilding clears it.
        ed.set_block_selected(0, 1, 1);  // rebuilding the row clears it
        w.openproject(0);
        QCOMPARE(ed.block_selected(0, 1), std::uint8_t(1));
        {
            WriteLock lock(w.project().guard());
            // Back on its own port, the same call rebuilds the row and the selection goes.
            w.project().model().rows[0].box = 0;
        }
        w.openproject(0);
        QCOMPARE(ed.block_selected(0, 1), std::uint8_t(0));
    }

    void save_and_open_bring_the_blocks_back()
    {
        world.store_quads({{0, 0, "Orbix Plus"}});
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TimelineEditor &ed = w.timebar()->editor();
        ed.move_playhead(105);
        QVERIFY(ed.newblock(0, 0, 255, 0, 1));
        // The colour is stored for LED 0 of block current_block on box 0, port 0, row 0, with kind
        // 4.
        w.timebar()->save_color(0, 0, 255, 0, ed.current_block(), 0, 0, 0, 4);
        w.timebar()->pushsave();
        const QString path = home.filePath("project.db");
        // These hooks stand in place of the file dialogs; an empty string returned means the
        // dialog was cancelled.
        w.ask_save_path = [&](const QString &) { return path; };
        w.ask_open_path = [&](const QString &) { return path; };

        w.findChild<QPushButton *>("savebtn")->click();
        // Both the file and the hidden overlay are awaited, since the save runs in the storage
        // thread and the overlay hides only when it ends.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path) && w.busy_overlay()->isHidden(), 10000);

        QVERIFY(!w.is_modified());
        w.findChild<QPushButton *>("openbtn")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w.busy(), 10000);
        QVERIFY(w.timebar()->block_widget(0, 1));
        QCOMPARE(w.project().tables().block_x1[0][1], 105);
        QCOMPARE(w.project().model().led(0, 0, 1, 0).b, 255);
        QCOMPARE(w.current_file(), path);
        // No message box means the open raised no error.
        QVERIFY(!w.message_box());
    }

    void cancelled_dialogs_change_nothing()
    {
        world.store_quads({{0, 0, "Orbix Plus"}});
        MainWindow w;
        TimelineEditor &ed = w.timebar()->editor();
        QVERIFY(ed.newblock(0, 0, 255, 0, 1));
        w.timebar()->pushsave();
        w.ask_save_path = [](const QString &) { return QString(); };
        w.ask_open_path = [](const QString &) { return QString(); };
        w.slotMenu_Open();
        // No means open without saving; the open dialog is then cancelled, so the block stays and
        // nothing is left busy.
        w.close_dialog()->findChild<QPushButton *>("2")->click();  // No: open without saving, then cancel
        QCOMPARE(w.project().tables().block_count[0], 2);
        QVERIFY(!w.busy());
        w.message_dialog();
        // Yes followed by a cancelled save dialog leaves the project and its blocks as they were
        // and closes the dialog.
        w.close_dialog()->findChild<QPushButton *>("1")->click();  // Yes, then cancel the file dialog
        QVERIFY(w.close_dialog()->isHidden());
        QCOMPARE(w.project().tables().block_count[0], 2);
    }

    void yes_saves_before_the_window_closes()
    {
        world.store_quads({{0, 0, "Orbix Plus"}});
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.timebar()->editor().newblock(0, 255, 0, 0, 1));
        const QString path = home.filePath("closing.db");
        w.ask_save_path = [&](const QString &) { return path; };
        w.message_dialog();
        w.close_dialog()->findChild<QPushButton *>("1")->click();
        // The window stays open while the save it asked for runs and hides only once that save is
        // done.
        QVERIFY(w.isVisible());  // still open while the save runs
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 10000);
        QVERIFY(QFile::exists(path));
    }

    void project_folder_is_made_under_documents()
    {
        const QString f = MainWindow::project_folder();
        // The world's temporary folder stands as home, so the folder is made under it and never
        // under the real user's documents.
        QCOMPARE(f, home.path() + "/Documents/HaloDraft");
        QVERIFY(QDir(f).exists());
    }

    void add_object_button_toggles()
    {
        MainWindow w;
        // On by default; each click of button 6 flips it and swaps the button's picture.
        QVERIFY(w.auto_add());
        w.findChild<QPushButton *>("6")->click();
        QVERIFY(!w.auto_add());
        QVERIFY(w.findChild<QPushButton *>("6")->styleSheet().contains("auto_off.png"));
        w.findChild<QPushButton *>("6")->click();
        QVERIFY(w.auto_add());
    }

    void palette_color_reaches_views_and_timeline()
    {
        world.store_quads({{0, 4, "Orbix Quad"}});
        MainWindow w;
        // Emitted by hand, as the palette would on a pick; it must reach both the row's picture
        // and the timeline editor.
        emit w.palette()->sendSelectRGB(12, 34, 56);
        const Rgb c = w.row_widget(0)->ring_view()->current_color();
        QCOMPARE(c.r, 12);
        QCOMPARE(c.b, 56);
        QCOMPARE(w.timebar()->editor().palette_color().g, 34);
    }

    // Each window keeps its own LED editor state, and its palette follows it:
    // while the editor is open a picked color goes to the LEDs only.
    void the_led_editor_state_is_the_windows_own()
    {
        world.store_quads({{0, 4, "Orbix Quad"}});
        {
            MainWindow w;
            // The spy counts colours sent to all LEDs: none while the LED editor is open, one once
            // it is closed.
            QSignalSpy all(w.palette(), &PaletteWidget::sendallclicked);
            w.change_fan_size(0, 1);
            QVERIFY(w.row_widget(0)->is_enlarged());
            QTest::mouseClick(w.palette()->preset_button(3), Qt::LeftButton);
            QCOMPARE(all.count(), 0);
            w.receive_close_view(0);
            QTest::mouseClick(w.palette()->preset_button(4), Qt::LeftButton);
            QCOMPARE(all.count(), 1);
            // Left open on purpose, so the window is destroyed with its LED editor open.
            w.change_fan_size(0, 1);
        }  // gone with its LED editor open
        MainWindow w;
        QSignalSpy all(w.palette(), &PaletteWidget::sendallclicked);
        QTest::mouseClick(w.palette()->preset_button(3), Qt::LeftButton);
        // A new window starts with the editor closed, so a preset goes to all again: the first
        // window's state did not carry over.
        QCOMPARE(all.count(), 1);
    }

    void closing_writes_the_custom_colors()
    {
        {
            QSettings s(folder + "/Customizationcolor.ini", QSettings::IniFormat);
            // Each channel is stored as a comma-ended list; here one colour, matching BlockNum 1.
            s.setValue("/colorblock/R", "200,");
            s.setValue("/colorblock/G", "100,");
            s.setValue("/colorblock/B", "50,");
            s.setValue("/colorblock/BlockNum", 1);
        }
        MainWindow w;
        QCOMPARE(w.project().model().custom_colors[0].g, 100);
        QCOMPARE(w.palette()->custom_count(), 1);
        w.close_window();
        QSettings s(folder + "/Customizationcolor.ini", QSettings::IniFormat);
        // On close the lists are written at full length, 40 entries, with the stored colour first
        // and the count kept at 1.
        QCOMPARE(s.value("/colorblock/R").toString().count(','), 40);
        QVERIFY(s.value("/colorblock/R").toString().startsWith("200,"));
        QCOMPARE(s.value("/colorblock/BlockNum").toInt(), 1);
    }

    void clearing_rows_returns_to_the_set_up()
    {
        world.store_quads({{0, 0, "Orbix Plus"}, {0, 1, "Orbix Plus"}});
        MainWindow w;
        QCOMPARE(w.row_count(), 2);
        {
            // Tables are changed directly under the write lock, since the storage worker runs on
            // its own thread.
            WriteLock lock(w.project().guard());
            w.project().tables().block_x1[0][1] = 5;
            w.project().tables().block_x2[0][1] = 55;
            w.project().tables().block_count[0] = 2;
        }
        w.set_device();
        QCOMPARE(w.row_count(), 0);
        QCOMPARE(w.project().tables().device_row_count, 0);
        // Back at the set-up the rows are gone and row 0's block count returns to the empty value
        // 1.
        QCOMPARE(w.project().tables().block_count[0], 1);
        QVERIFY(!w.row_widget(0));
        QVERIFY(!w.row_labels()->label(0));
        QVERIFY(!w.dimming_overlay()->isHidden());
        // view_off stands for the set-up completing, which builds the two stored rows again.
        w.view_off();  // the set-up completes again
        QCOMPARE(w.row_count(), 2);
        QVERIFY(w.row_widget(1));
    }

    void keys_reach_text_fields_while_the_map_stays_for_the_window()
    {
        world.store_quads({{0, 0, "Orbix Plus"}});
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The window is made active so key clicks sent to its window handle reach it.
        QApplication::setActiveWindow(&w);
        paint_block(w, 0, 5);  // content, so Space could start playback
        TimelineEditor &ed = w.timebar()->editor();
        QLineEdit *field = w.palette()->field(0);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        field->clear();
        QTest::keyClicks(field, "12");
        // Space and Escape typed in the field stay in the field: no playback, no close dialog, and
        // the typed space is trimmed off before comparing.
        QTest::keyClick(field, Qt::Key_Space);
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(field->text().trimmed(), QString("12"));
        QCOMPARE(ed.playing(), 0);
        QVERIFY(w.close_dialog()->isHidden());

        field->clearFocus();
        // With the field's focus gone, the same Space key starts and stops playback.
        QTest::keyClick(w.windowHandle(), Qt::Key_Space);
        QCOMPARE(ed.playing(), 1);
        QTest::keyClick(w.windowHandle(), Qt::Key_Space);
        QCOMPARE(ed.playing(), 0);
    }

    void save_adds_the_extension_and_keeps_the_block_being_painted()
    {
        world.store_quads({{0, 0, "Orbix Plus"}, {0, 1, "Orbix Plus"}});
        MainWindow w;
        paint_block(w, 0, 5);
        TimelineEditor &ed = w.timebar()->editor();
        ed.set_current_row(1);
        ed.move_playhead(105);
        QVERIFY(ed.newblock(0, 0, 255, 0, 1));
        w.timebar()->save_color(0, 0, 255, 0, ed.current_block(), 0, 1, 1, w.project().model().rows[1].kind);
        // The block on row 1 is still pending, not yet committed, when the save starts.
        QVERIFY(ed.pending_holds_block(1));  // still being painted
        // QTRY waits for the title strip's asterisk, which marks unsaved changes.
        QTRY_COMPARE(w.findChild<TitleStrip *>()->title(), QString("Untitled*"));

        const QString base = home.filePath("noext");
        w.ask_save_path = [&](const QString &) { return base; };
        w.findChild<QPushButton *>("savebtn")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w.busy(), 10000);
        QVERIFY(!w.message_box());
        QVERIFY(QFile::exists(base + ".db"));
        // The .db suffix is added to the chosen name, and no file by the bare name is left behind.
        QVERIFY(!QFile::exists(base));
        QCOMPARE(w.current_file(), base + ".db");
        QVERIFY(!w.is_modified());
        QCOMPARE(w.findChild<TitleStrip *>()->title(), QString("noext.db"));
        QCOMPARE(w.windowTitle(), QString("noext.db - HaloDraft"));
        // The save commits the pending block, so row 1's count on screen also reaches 2.
        QCOMPARE(w.project().tables().block_count[1], 2);  // committed on screen as well

        ProjectData data;
        QVERIFY(read_project(base + ".db", data));
        QCOMPARE(int(data.rows.size()), 2);
        const StoredRow &second = data.rows[1];
        QCOMPARE(second.port, 1);
        QCOMPARE(int(second.blocks.size()), 1);
        QCOMPARE(second.blocks[0].frame, 105);
        // The stored packed value of LED 0 for the (0, 0, 255) block painted above must equal 255
        // << 16.
        QCOMPARE(second.blocks[0].color(0), 255 << 16);
    }

    void a_failed_save_keeps_the_old_file_and_the_editor_open()
    {
        world.store_quads({{0, 0, "Orbix Plus"}});
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString path = home.filePath("kept.db");
        w.ask_save_path = [&](const QString &) { return path; };
        paint_block(w, 0, 5);
        w.slotMenu_Save();
        QTRY_VERIFY_WITH_TIMEOUT(!w.busy(), 10000);
        QVERIFY(!w.message_box());
        const QByteArray before = file_bytes(path);
        QVERIFY(!before.isEmpty());

        paint_block(w, 0, 105);
        // A leftover of an interrupted save that cannot be cleared away.
        QVERIFY(QDir().mkpath(path + ".saving/in-the-way"));
        w.message_dialog();
        QVERIFY(w.close_dialog()->isVisible());
        w.close_dialog()->findChild<QPushButton *>("1")->click();  // Yes
        QTRY_VERIFY_WITH_TIMEOUT(!w.busy(), 10000);
        QVERIFY(w.isVisible());
        QVERIFY(w.message_box());
        QVERIFY(w.message_box()->text().startsWith("Could not save " + path + ": "));
        QCOMPARE(file_bytes(path), before);
        QVERIFY(w.is_modified());
        // The failed save leaves the second block in the editor and the project still marked as
        // changed.
        QCOMPARE(w.project().tables().block_count[0], 3);
        QDir(path + ".saving").removeRecursively();
    }

    void a_file_that_is_not_a_project_changes_nothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("database");
        QTest::newRow("text file") << QByteArray("just some words\n") << false;
        QTest::newRow("empty file") << QByteArray() << false;
        // The third case is a real SQLite file whose only table is not the one a project needs.
        QTest::newRow("no Device table") << QByteArray() << true;
    }
    void a_file_that_is_not_a_project_changes_nothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, database);
        const QString path = home.filePath("not-a-project.db");
        QFile::remove(path);
        if (database) {
            {
                // The database handle lives in an inner scope so it is gone before removeDatabase,
                // which Qt warns about while a handle is still in use.
                QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "craft");
                db.setDatabaseName(path);
                QVERIFY(db.open());
                QSqlQuery q(db);
                QVERIFY(q.exec("create table Other(id int)"));
                db.close();
            }
            QSqlDatabase::removeDatabase("craft");
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        world.store_quads({{0, 0, "Orbix Plus"}});
        MainWindow w;
        paint_block(w, 0, 105);
        // The undo depth before the open, which a failed open must leave alone.
        const int depth = w.timebar()->editor().undo().depth();
        w.ask_open_path = [&](const QString &) { return path; };
        w.slotMenu_Open();
        w.close_dialog()->findChild<QPushButton *>("2")->click();  // do not save first
        QTRY_VERIFY_WITH_TIMEOUT(!w.busy(), 10000);
        QCOMPARE(w.project().tables().block_count[0], 2);
        QCOMPARE(w.project().tables().block_x1[0][1], 105);
        QCOMPARE(w.timebar()->editor().undo().depth(), depth);
        QVERIFY(w.timebar()->block_widget(0, 1));
        QVERIFY(w.message_box());
        QVERIFY(w.message_box()->text().startsWith("Could not open " + path + ": "));
        // A failed open leaves no file name set, so a later save asks for a path again.
        QVERIFY(w.current_file().isEmpty());
    }

    void open_and_new_ask_before_dropping_changes_data()
    {
        QTest::addColumn<QString>("command");
        // The button names of the close dialog: 1 is Yes, 2 is No, 3 is Cancel.
        QTest::addColumn<int>("answer");  // 1 Yes, 2 No, 3 Cancel
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("open, yes") << "open" << 1 << true << true;
        QTest::newRow("open, no") << "open" << 2 << false << true;
        QTest::newRow("open, cancel") << "open" << 3 << false << false;
        QTest::newRow("new, yes") << "new" << 1 << true << true;
        QTest::newRow("new, no") << "new" << 2 << false << true;
        QTest::newRow("new, cancel") << "new" << 3 << false << false;
    }
    void open_and_new_ask_before_dropping_changes()
    {
        QFETCH(QString, command);
        QFETCH(int, answer);
        QFETCH(bool, saved);
        QFETCH(bool, replaced);
        world.store_quads({{0, 0, "Orbix Plus"}});
        MainWindow w;
        const QString first = home.filePath("first.db"), second = home.filePath("second.db");
        QFile::remove(first);
        QFile::remove(second);
        paint_block(w, 0, 5);
        w.ask_save_path = [&](const QString &) { return first; };
        // Saved to first.db, which becomes the project's own file for the Yes case below.
        w.slotMenu_Save();
        QTRY_VERIFY_WITH_TIMEOUT(!w.busy(), 10000);
        QVERIFY(!w.is_modified());

        // Unchanged: Open goes straight to the file dialog.
        int asked_for_open = 0;
        // Unchanged since the save: Open goes straight to the file dialog, counted once, and the
        // close dialog stays hidden.
        w.ask_open_path = [&](const QString &) { ++asked_for_open; return QString(); };
        w.slotMenu_Open();
        QCOMPARE(asked_for_open, 1);
        QVERIFY(w.close_dialog()->isHidden());

        paint_block(w, 0, 105);
        QVERIFY(w.is_modified());
        // Yes saves to the project's own file, without a file dialog.
        int asked_for_save = 0;
        w.ask_save_path = [&](const QString &) { ++asked_for_save; return second; };
        w.ask_open_path = [&](const QString &) { ++asked_for_open; return first; };
        if (command == "open")
            w.slotMenu_Open();
        else
            w.slotMenu_New();
        QVERIFY(w.close_dialog()->isVisible());
        // Still 1: nothing, not even the file dialog, runs before the question is answered.
        QCOMPARE(asked_for_open, 1);  // nothing happens before the answer
        w.close_dialog()->findChild<QPushButton *>(QString::number(answer))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w.busy(), 10000);
        QVERIFY(w.close_dialog()->isHidden());
        // Yes writes to first.db without the save dialog, so second.db is never made.
        QCOMPARE(asked_for_save, 0);
        QVERIFY(!QFile::exists(second));
        {
            ProjectData data;
            QVERIFY(read_project(first, data));
            // first.db holds two blocks only when Yes saved the block painted at 105.
            QCOMPARE(int(data.rows[0].blocks.size()), saved ? 2 : 1);
        }
        if (!replaced) {
            QCOMPARE(w.project().tables().block_count[0], 3);
            QCOMPARE(w.row_count(), 1);
        } else if (command == "open") {
            QCOMPARE(asked_for_open, 2);
            // Reopened from first.db: three including the empty slot when it was saved, two when
            // it was not.
            QCOMPARE(w.project().tables().block_count[0], saved ? 3 : 2);  // first.db as it was left
            QCOMPARE(w.project().tables().block_x1[0][1], 5);
            QCOMPARE(w.current_file(), first);
        } else {
            // New after the answer empties the rows and shows the set-up, with no file name set.
            QCOMPARE(w.row_count(), 0);  // back to the set-up
            QVERIFY(!w.controller_view()->isHidden());
            QVERIFY(w.current_file().isEmpty());
        }
        QVERIFY(!w.message_box());
    }

    void keys_and_close_requests_wait_while_a_save_runs()
    {
        world.store_quads({{0, 0, "Orbix Plus"}});
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        paint_block(w, 0, 5);
        TimelineEditor &ed = w.timebar()->editor();
        const QString path = home.filePath("slow.db");
        w.ask_save_path = [&](const QString &) { return path; };
        // The connection is kept so it can be removed after the save, or every later save in this
        // window would stop too.
        const QMetaObject::Connection held = hold_next_save(w);
        w.slotMenu_Save();
        // Blocks the test until the storage thread has shown the overlay, so the keys below are
        // sent while the save is surely running.
        hold_entered.load()->acquire();  // the save runs and waits
        QVERIFY(w.busy());
        QVERIFY(w.busy_overlay()->isVisible());
        QTest::keyClick(w.windowHandle(), Qt::Key_Space);
        QCOMPARE(ed.playing(), 0);
        QTest::keyClick(w.windowHandle(), Qt::Key_Escape);
        QVERIFY(w.close_dialog()->isHidden());
        // The window manager's close is refused while busy and shows no dialog either.
        QVERIFY(!w.close());  // the window manager's close waits too
        QVERIFY(w.close_dialog()->isHidden());
        hold_gate.load()->release();
        QTRY_VERIFY_WITH_TIMEOUT(!w.busy(), 10000);
        QObject::disconnect(held);
        QVERIFY(w.busy_overlay()->isHidden());
        QVERIFY(QFile::exists(path));
        // Neither the .saving folder nor its journal file is left once the save completes.
        QVERIFY(!QFile::exists(path + ".saving"));
        QVERIFY(!QFile::exists(path + ".saving-journal"));
    }

    void a_start_without_the_boxes_keeps_the_layout()
    {
        // Only box 0 is on the bus; the layout still names a port on box 3.
        vbox::configure("0", "", nullptr);  // box 3 is unplugged
        world.store_quads({{0, 4, "Orbix Quad"}, {3, 1, "Orbix Plus"}});
        const QString layout = folder + "/BoxInformatin.ini";
        const QByteArray before = file_bytes(layout);
        {
            MainWindow w;
            QCOMPARE(w.row_count(), 2);
            QVERIFY(w.dimming_overlay()->isHidden());
            QCOMPARE(w.row_field(1, MainWindow::Box), 3);
            SetupView *setup = w.controller_view();
            QVERIFY(!setup->message_shown());
            QCOMPARE(setup->setup().found, 2);
            QVERIFY(setup->tile(0)->is_connected());
            QVERIFY(!setup->tile(1)->is_connected());
            // The row of the unplugged box is built and can be painted all the same.
            paint_block(w, 1, 5);  // the unplugged box's row is editable
            QCOMPARE(w.project().tables().block_count[1], 2);
        }
        // Starting with the box missing must leave the stored layout byte for byte as it was.
        QCOMPARE(file_bytes(layout), before);
        vbox::configure("", "", nullptr);  // no box at all
        {
            MainWindow w;
            QCOMPARE(w.row_count(), 2);
            QVERIFY(!w.controller_view()->tile(0)->is_connected());
        }
        QCOMPARE(file_bytes(layout), before);
        // The six boxes are restored for the tests that follow.
        vbox::configure("0,1,2,3,4,5", "", nullptr);
    }

    void a_project_round_trips_through_the_window_at_another_zoom()
    {
        world.store_quads({{0, 0, "Orbix Plus"}, {0, 1, "Orbix Quad"}, {2, 3, "Orbix Plus"}});
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        wheel_zoom_in(w);
        wheel_zoom_in(w);
        TimelineEditor &ed = w.timebar()->editor();
        QCOMPARE(w.project().model().zoom, 4);
        QCOMPARE(ed.zoom(), 4);

        struct Expected {
            int row, x1, width, motion;
        };
        QList<Expected> expected;
        // Distinct colours for each row, block and LED, all within 0..255: green is row * 60 + 10,
        // at most 130.
        auto color = [](int row, int k, int led) { return Rgb{(led * 7 + k) % 256, row * 60 + 10, (k * 50 + led) % 256}; };
        for (int row = 0; row < 3; ++row) {
            const RowRecord rec = w.project().model().rows[row];
            QVERIFY(rec.led_count > 0);
            for (int k = 0; k < 3; ++k) {
                // Blocks of 25 frames (the default length) 10 frames apart, at zoom 4.
                const int x = 5 + 4 * 2 * (35 * k + 3 * row);
                ed.set_current_row(row);
                ed.move_playhead(x);
                for (int led = 0; led < rec.led_count; ++led) {
                    const Rgb c = color(row, k, led);
                    QVERIFY(ed.newblock(c.r, c.g, c.b, led, rec.type));
                    w.timebar()->save_color(c.r, c.g, c.b, led, ed.current_block(), rec.box, rec.port, row, rec.kind);
                }
                w.timebar()->pushsave();
                if (k == 1) {
                    // Block k + 1, the block just made for k = 1, is given motion and committed;
                    // the others keep none.
                    ed.edit_block(k + 1, row);
                    ed.new_motion_mode();
                    ed.commit(row);
                }
                // Expected at zoom 1, two units a frame: x1 = 5 + 2 * frame and a width of 50 for
                // 25 frames.
                expected.append({row, 5 + 2 * (35 * k + 3 * row), 50, k == 1 ? 1 : 0});
            }
        }
        const QString path = home.filePath("zoomed.db");
        w.ask_save_path = [&](const QString &) { return path; };
        w.ask_open_path = [&](const QString &) { return path; };
        w.findChild<QPushButton *>("savebtn")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w.busy(), 10000);
        QVERIFY(!w.message_box());

        QWheelEvent out(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
        QApplication::sendEvent(w.ruler(), &out);
        // The zoom is changed before opening, so a reopen that kept the current zoom would show
        // here.
        QCOMPARE(w.project().model().zoom, 2);
        w.findChild<QPushButton *>("openbtn")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w.busy(), 10000);
        QVERIFY(!w.message_box());
        QCOMPARE(w.project().model().zoom, 1);  // an opened project starts at zoom 1
        QCOMPARE(ed.zoom(), 1);
        for (int row = 0; row < 3; ++row)
            QCOMPARE(w.project().tables().block_count[row], 4);
        int n = 0;
        for (const Expected &e : expected) {
            // expected is filled row by row, three blocks per row, so n % 3 + 1 walks blocks 1, 2,
            // 3 within each row.
            const int j = n % 3 + 1;
            ++n;
            QCOMPARE(w.project().tables().block_x1[e.row][j], e.x1);
            QCOMPARE(w.project().tables().block_x2[e.row][j], e.x1 + e.width);
            QCOMPARE(int(w.project().tables().block_motion[e.row][j]), e.motion);
            const RowRecord rec = w.project().model().rows[e.row];
            for (int led = 0; led < rec.led_count; ++led) {
                const Rgb want = color(e.row, j - 1, led), got = w.project().model().led(rec.box, rec.port, j, led);
                QCOMPARE(got.r, want.r);
                QCOMPARE(got.g, want.g);
                QCOMPARE(got.b, want.b);
            }
        }
        // An empty string means the editor found nothing inconsistent.
        QCOMPARE(ed.check_consistency(), QString());
    }

    void a_box_that_stops_answering_is_named_and_the_others_play_on()
    {
        // Box 1 goes away after 60 reports, in the middle of playback.
        vbox::configure("0,1", "vanish:1@60", nullptr);
        world.store_quads({{0, 4, "Orbix Quad"}, {1, 4, "Orbix Quad"}});
        MainWindow w;
        QCOMPARE(w.row_count(), 2);
        paint_block(w, 0, 5);
        paint_block(w, 1, 5);
        QVERIFY(w.findChild<TitleStrip *>()->note().contains("Virtual boxes"));
        w.play_button()->click();
        QTRY_VERIFY_WITH_TIMEOUT(w.findChild<TitleStrip *>()->note().contains("Controller box 1 stopped answering"),
                                 20000);
        // Box 0's count of accepted reports, taken once box 1 is named, must still grow by more
        // than 10.
        const int before = vbox::stats(0).accepted;
        QTRY_VERIFY_WITH_TIMEOUT(vbox::stats(0).accepted > before + 10, 10000);  // box 0 keeps playing
        w.play_button()->click();
        // Back to six boxes and no fault, for the tests that follow.
        vbox::configure("0,1,2,3,4,5", "", nullptr);
    }

    // The effect buttons are off on the keyboard row and say why, on again on
    // a fan row; an effect that does not fit writes nothing and the status
    // line says why, and one that fits clears it.
    void effect_buttons_follow_the_row_and_say_what_they_cannot_write()
    {
        store_quad_and_keyboard();
        MainWindow w;
        QCOMPARE(w.row_count(), 2);
        QCOMPARE(w.project().model().rows[1].type, kKeyboardType);
        QList<QPushButton *> effects;
        for (const char *name : {"wavebtn", "pulsebtn", "tempo1btn", "tempo1btn2", "motionbtn", "heapupbtn"})
            effects << w.findChild<QPushButton *>(name);
        QVERIFY(!effects.contains(nullptr));

        w.receive_edit_fan(1);
        for (QPushButton *b : effects) {
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
            QVERIFY2(b->toolTip().contains("the keyboard row is painted by hand"), qPrintable(b->toolTip()));
        }
        w.receive_edit_fan(0);
        for (QPushButton *b : effects) {
            QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
            QVERIFY2(!b->toolTip().contains("painted by hand"), qPrintable(b->toolTip()));
        }

        // Heap Up's 90 one-second blocks, one second before the end.
        TimelineEditor &ed = w.timebar()->editor();
        QCOMPARE(ed.current_row(), 0);
        QCOMPARE(ed.block_length(), 25);
        // Zoom times 50 units is 25 frames, the one second left before the end, which is what the
        // status line must report.
        ed.move_playhead(timeline_end(ed.zoom()) - 50 * ed.zoom());
        QStatusBar *status = w.statusBar();
        QVERIFY(status->currentMessage().isEmpty());
        effects[5]->click();
        // Heap Up wrote nothing: the row still has only its empty slot.
        QCOMPARE(w.project().tables().block_count[0], 1);
        QVERIFY2(status->currentMessage().startsWith(
                     "Heap Up was not written: it needs 90.0 s from the playhead, only 1.0 s are free"),
                 qPrintable(status->currentMessage()));

        // A wave from the start fits: its 17 blocks are written, the line goes.
        ed.move_playhead(kOrigin);
        effects[0]->click();
        // The wave adds 17 blocks to the empty slot's 1, and its success clears the status line.
        QCOMPARE(w.project().tables().block_count[0], 1 + 17);
        QVERIFY(status->currentMessage().isEmpty());
        // Closes the keyboard the layout scan opened, so the next test starts without it.
        keyboard_close();
    }

    // The rows a set-up's Done builds are no change to save: closing after
    // it, or opening after New and Done, asks nothing.
    void done_leaves_an_untouched_project_unchanged_data()
    {
        QTest::addColumn<bool>("after_new");
        QTest::newRow("first set-up") << false;
        QTest::newRow("new, then done") << true;
    }
    void done_leaves_an_untouched_project_unchanged()
    {
        QFETCH(bool, after_new);
        // Ports chosen but the set-up not yet done: it comes up with them.
        world.store_types({{0, 0, 17}, {1, 2, 17}});
        // Removing the status entry makes the window treat the stored ports as not yet done, so it
        // starts with no rows.
        if (!after_new)
            QSettings(folder + "/BoxInformatin.ini", QSettings::IniFormat).remove("/Controllerbox/status");
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // With the status kept, the rows are built at start and New then clears them.
        QCOMPARE(w.row_count(), after_new ? 2 : 0);
        if (after_new) {
            w.slotMenu_New();
            QVERIFY(w.close_dialog()->isHidden());
            QCOMPARE(w.row_count(), 0);
        }
        QVERIFY(!w.controller_view()->isHidden());
        w.controller_view()->setting_complete();  // Done
        QCOMPARE(w.row_count(), 2);
        // Done builds the rows but is no change to save: the title has no asterisk.
        QVERIFY(!w.is_modified());
        QCOMPARE(w.findChild<TitleStrip *>()->title(), QString("Untitled"));

        int asked_for_open = 0;
        w.ask_open_path = [&](const QString &) { ++asked_for_open; return QString(); };
        w.slotMenu_Open();
        QVERIFY(w.close_dialog()->isHidden());
        // Open went straight to the file dialog without asking, and message_dialog then closed the
        // window at once.
        QCOMPARE(asked_for_open, 1);
        w.message_dialog();
        QVERIFY(w.close_dialog()->isHidden());
        QVERIFY(!w.isVisible());
    }

    // A failed save names the file once: the reason does not repeat it.
    void a_failed_save_names_the_file_once_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder does not exist") << "missing-folder";
        QTest::newRow("leftover folder in the way") << "leftover";
    }
    void a_failed_save_names_the_file_once()
    {
        QFETCH(QString, kind);
        world.store_quads({{0, 0, "Orbix Plus"}});
        MainWindow w;
        // One path whose folder does not exist, and one blocked by a leftover .saving folder like
        // the one above.
        const QString path = kind == "missing-folder" ? home.filePath("no-such-folder/p.db") : home.filePath("once.db");
        if (kind == "leftover")
            QVERIFY(QDir().mkpath(path + ".saving/in-the-way"));
        paint_block(w, 0, 5);
        w.ask_save_path = [&](const QString &) { return path; };
        w.slotMenu_Save();
        QTRY_VERIFY_WITH_TIMEOUT(!w.busy(), 10000);
        QVERIFY(w.message_box());
        const QString text = w.message_box()->text();
        QVERIFY2(text.startsWith("Could not save " + path + ": "), qPrintable(text));
        // The path occurs exactly once, in the opening phrase; a reason that repeated it would
        // fail here.
        QVERIFY2(text.count(path) == 1, qPrintable(text));
        QVERIFY2(text.contains(kind == "leftover" ? "in the way" : "does not exist"), qPrintable(text));
        QVERIFY(w.is_modified());
        QDir(path + ".saving").removeRecursively();
    }

    // Saving over a read-only file asks about that on its own, after any
    // question of the file dialog; No leaves file and project as they were,
    // and drops what was to follow the save (here: closing).
    void saving_over_a_read_only_file_asks_first_data()
    {
        QTest::addColumn<QString>("command");  // "save" or "close"
        QTest::addColumn<bool>("replace");
        QTest::newRow("save, yes") << "save" << true;
        QTest::newRow("save, no") << "save" << false;
        QTest::newRow("close, no") << "close" << false;
    }
    void saving_over_a_read_only_file_asks_first()
    {
        QFETCH(QString, command);
        QFETCH(bool, replace);
        world.store_quads({{0, 0, "Orbix Plus"}});
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString path = home.filePath("kept-read-only.db");
        // Made writable first so a read-only copy left by an earlier data row can be removed.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(path);
        paint_block(w, 0, 5);
        w.ask_save_path = [&](const QString &) { return path; };
        w.slotMenu_Save();
        QTRY_VERIFY_WITH_TIMEOUT(!w.busy(), 10000);
        QVERIFY(!w.message_box());
        // Read-only for everyone once the first save has written it.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const QByteArray before = file_bytes(path);

        paint_block(w, 0, 105);
        if (command == "save") {
            w.slotMenu_Save();  // to the project's own file: no file dialog
        } else {
            w.message_dialog();
            w.close_dialog()->findChild<QPushButton *>("1")->click();  // Yes, save first
        }
        QMessageBox *question = w.message_box();
        QVERIFY(question);
        QVERIFY2(question->text().contains(path) && question->text().contains("read-only"), qPrintable(question->text()));
        // The question is asked before anything runs: not busy and the file unchanged.
        QVERIFY(!w.busy());  // nothing runs before the answer
        QCOMPARE(file_bytes(path), before);
        question->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w.busy(), 10000);
        QVERIFY(w.isVisible());
        if (replace) {
            QVERIFY(file_bytes(path) != before);
            QVERIFY(!w.is_modified());
            ProjectData data;
            QVERIFY(read_project(path, data));
            QCOMPARE(int(data.rows[0].blocks.size()), 2);
            // Replacing writes the new content and leaves the file as read-only as it was.
            QCOMPARE(QFileInfo(path).permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther),
                     QFile::Permissions());  // still read-only
        } else {
            QCOMPARE(file_bytes(path), before);
            QVERIFY(w.is_modified());
            // No leaves the project with its three-count row and still marked as changed, and in
            // the close case the window stays open.
            QCOMPARE(w.project().tables().block_count[0], 3);
        }
        // Made writable again so a later row or the temporary folder's removal can delete it.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }

    // Motion is part of what a save writes: toggling it after a save is a
    // change, toggling it back is none.
    void a_motion_toggle_is_an_unsaved_change()
    {
        world.store_quads({{0, 0, "Orbix Plus"}});
        MainWindow w;
        paint_block(w, 0, 5);
        const QString path = home.filePath("motion.db");
        w.ask_save_path = [&](const QString &) { return path; };
        w.slotMenu_Save();
        QTRY_VERIFY_WITH_TIMEOUT(!w.busy(), 10000);
        QVERIFY(!w.is_modified());
        TimelineEditor &ed = w.timebar()->editor();
        ed.edit_block(1, 0);
        ed.new_motion_mode();
        ed.commit(0);
        QCOMPARE(w.project().tables().block_motion[0][1], std::uint8_t(1));
        // Toggling motion after the save counts as a change, so the close below asks.
        QVERIFY(w.is_modified());
        w.message_dialog();
        QVERIFY(w.close_dialog()->isVisible());  // closing asks
        w.close_dialog()->findChild<QPushButton *>("3")->click();  // Cancel
        ed.edit_block(1, 0);
        ed.new_motion_mode();
        ed.commit(0);
        QCOMPARE(w.project().tables().block_motion[0][1], std::uint8_t(0));
        // Toggled back, the project matches the saved one again and is no longer marked as
        // changed.
        QVERIFY(!w.is_modified());
    }

    // What went wrong around the start (a settings file skipped, no lock)
    // stays in the title strip's note.
    void start_notices_show_in_the_title_strip()
    {
        // The first text is the short notice and the second the full one; only the short one may
        // appear in the title strip.
        add_start_notice("window.ini skipped: a FIFO", "settings file /somewhere/window.ini skipped: a FIFO");
        MainWindow w;
        const QString note = w.findChild<TitleStrip *>()->note();
        QVERIFY2(note.contains("window.ini skipped: a FIFO"), qPrintable(note));
        QVERIFY2(!note.contains("/somewhere"), qPrintable(note));  // the full story went to stderr
    }
};

// QTEST_MAIN builds an application object before the tests run, which the windows here need.
QTEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
