// The controller set-up view against virtual controller boxes: the scan and
// its tiles, port selection with its test light, drag and drop between the
// device list and the ports, the check boxes, "Done" and "Rescan".
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <tuple>

#include "app/globals.h"
#include "output/keyboard_usb.h"
#include "output/box_writer.h"
#include "platform/virtual_box/virtual_box.h"
#include "output/hid_port.h"
#include "devices/catalogue.h"
#include "setup/controller_box.h"
#include "setup/controller_logic.h"
#include "setup/setup_view.h"
#include "setup/layout.h"
#include "setup/warning_view.h"
#include "timeline/model.h"
#include "timeline/project.h"

using namespace hd;

#if defined(__SANITIZE_THREAD__)
// QtGui converts large pictures (the controller picture) on its own worker
// threads and hands the memory back under futex locks that ThreadSanitizer
// cannot see. Only calls made from inside QtGui are ignored.
extern "C" const char *__tsan_default_suppressions() { return "called_from_lib:libQt5Gui.so.5\n"; }
#endif

namespace {

using StoredPort = std::tuple<int, int, int, QString>;  // box, port 0..4, index, name

// Builds the event with both the local point and its global position, then delivers it through
// sendEvent, which runs the widget's handler before returning, so each step below takes effect
// without an event loop.
void mouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void press(QWidget *w, QPoint p) { mouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); }
// A drag move names no button as the cause of the event while still reporting the left button as
// held; the release names the left button as the cause and reports none held afterwards.
void drag_to(QWidget *w, QPoint p) { mouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
void release(QWidget *w, QPoint p) { mouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }
// Press and release fall on the same point with no move in between, so the view never sees a drag
// motion.
void click(QWidget *w, QPoint p)
{
    press(w, p);
    release(w, p);
}

// Port numbers here run 1..5 and give the point in the view's coordinates, so presses sent to the
// view itself land on that port's area.
QPoint centre(int port) { return port_button_rect(port).center(); }

// The kind-4 test light of port 0..4: red on every LED, or all dark.
QByteArray light_report(int port, bool on)
{
    // A five-byte header whose fourth byte (index 3) is then replaced with port + 1, so ports 0..4
    // are addressed as 1..5.
    QByteArray r = QByteArray::fromHex("00325200") + QByteArray::fromHex("24");
    r[3] = char(port + 1);
    if (on)
        r += QByteArray::fromHex("00ff00").repeated(54);
    // Both forms end at 193 bytes: the dark report is 5 header bytes plus 188 zeros, the lit one
    // 167 bytes plus 26 zeros.
    r.append(QByteArray(193 - r.size(), '\0'));
    return r;
}

// Returns every report the virtual layer has recorded for the device named "box<N>", oldest first,
// as QByteArrays that compare directly with light_report. Because the whole history comes back,
// tests note its size before an action and take mid(before) to see only what that action sent.
QList<QByteArray> reports_to(int box)
{
    QList<QByteArray> out;
    for (const auto &r : vbox::reports_to("box" + std::to_string(box)))
        out << QByteArray(reinterpret_cast<const char *>(r.data()), int(r.size()));
    return out;
}

// Asks the check box's own style where it draws the indicator, so a click lands on the tick box
// itself and not just on the widget's centre.
QPoint indicator(QCheckBox *c)
{
    QStyleOptionButton opt;
    opt.initFrom(c);
    return c->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, c).center();
}

// Zeroes every entry of the global box_present and box_handle tables. Called from both init and
// cleanup so that scan results, or values a test seeds by hand such as box_present[3][5], never
// reach the next test.
void clear_box_tables()
{
    for (auto &kind : box_present)
        for (auto &p : kind)
            p = 0;
    for (auto &kind : box_handle)
        for (auto &h : kind)
            h = nullptr;
}

bool shows_picture(QPushButton *port, int index)
{
    // A port counts as showing a device only when its number text is gone and its style sheet
    // names that entry's picture, so a port still showing "3" fails even if the style matched.
    return port->text().isEmpty() && port->styleSheet().contains(QString("Images/list4/%1.png").arg(index));
}

}  // namespace

// Registers the tuple type so QList<StoredPort> can serve as a data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(StoredPort)

class TstControllerView : public QObject {
    Q_OBJECT
    Project project;
    // Tests that write to these tables, such as setting device_row_count, first take
    // project.guard() with a WriteLock.
    BlockTables &tables() { return project.tables(); }
    // One directory for the whole run; init gives each test function and data row its own settings
    // file inside it.
    QTemporaryDir dir;
    AppPaths paths;  // the layout file is one per test function
    // Owned here so cleanup can destroy the view; open() also destroys the previous one before
    // building a new one.
    std::unique_ptr<SetupView> view;

    // Order matters: the old view goes first, then the environment and the virtual layer are set,
    // and only then is the view built, because the scan runs at construction and tests read
    // setup().found straight after. The argument is a comma-separated list of box numbers;
    // "nokeyboard" in it leaves out the keyboard, while an empty list still offers one.
    SetupView *open(const char *boxes)
    {
        view.reset();
        qputenv("HALODRAFT_VIRTUAL_BOXES", boxes);
        // Only the box list given to this call is set; the other two variables are cleared on
        // every open.
        qunsetenv("HALODRAFT_VIRTUAL_FAULTS");
        qunsetenv("HALODRAFT_CAPTURE");
        // The same reset follows each change of the box list before a rescan in the tests below.
        vbox::reset();
        use_virtual_boxes();
        view.reset(new SetupView(project, paths));
        return view.get();
    }

    // Writes the layout's keys, /<box>/device<port> holding the index and /<box>/name<port> the
    // name. A status of 0 writes no status key at all. QSettings writes its changes when it is
    // destroyed, so everything is on disk once this returns and before the view reads it.
    void store(const QList<StoredPort> &ports, int status = 0)
    {
        QSettings s(paths.controller_settings_path, QSettings::IniFormat);
        for (const auto &[box, port, index, name] : ports) {
            s.setValue(QString("/%1/device%2").arg(box).arg(port), index);
            s.setValue(QString("/%1/name%2").arg(box).arg(port), name);
        }
        if (status)
            s.setValue("/Controllerbox/status", status);
    }

    // A fresh QSettings on each call reads back what the view itself wrote to the file.
    QVariant stored(const QString &key) const
    {
        QSettings s(paths.controller_settings_path, QSettings::IniFormat);
        return s.value(key);
    }

private slots:
    // Sets the resource base to the build directory with a trailing slash and fixes the DPI factor
    // before any view is built, as the exact geometries compared below expect.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        resource_base = QStringLiteral(HALODRAFT_BUILD_DIR "/");
        dpi_factor = 1.0;
    }
    void init()
    {
        // Example: function "a_drop_from_the_list_assigns_the_port" with row "gap between ports 3
        // and 2" becomes "a_drop_from_the_list_assigns_the_port_gap_between_ports_3_and_2.ini";
        // functions without data end in "_".
        QString tag = QString("%1_%2").arg(QTest::currentTestFunction(), QTest::currentDataTag());
        tag.replace(QRegularExpression("[^A-Za-z0-9_]"), "_");
        paths.controller_settings_path = dir.filePath(tag + ".ini");
        // Removing the file makes each test start with no stored layout unless it calls store()
        // first.
        QFile::remove(paths.controller_settings_path);
        clear_box_tables();
        // Clearing the project tables and the row count under the write lock lets tests read
        // device_row_count as the number of rows their own "Done" built.
        WriteLock lock(project.guard());
        tables().reset();
        tables().device_row_count = 0;
    }
    void cleanup()
    {
        // The view is destroyed first, before the box tables are cleared.
        view.reset();
        clear_box_tables();
        keyboard_close();  // a keyboard started by one test is not the next one's
    }

    void construction_places_every_part()
    {
        // The view fills its window at (50, 50); cover, done button, warning panel, port area and
        // drag picture are checked at their fixed places, with only the port area visible at
        // start.
        SetupView *v = open("0,1");
        QCOMPARE(v->geometry(), QRect(50, 50, 1100, 700));
        QVERIFY(v->hasMouseTracking());
        QCOMPARE(v->cover()->geometry(), QRect(0, 0, 1200, 800));
        QVERIFY(v->cover()->isHidden());
        QCOMPARE(v->done_button()->geometry(), QRect(950, 610, 100, 40));
        QCOMPARE(v->done_button()->text(), QString("Done"));
        QCOMPARE(v->warning_panel()->geometry(), QRect(150, 200, 800, 300));
        QVERIFY(v->warning_panel()->isHidden());
        QCOMPARE(v->port_area()->geometry(), QRect(300, 25, 800, 570));
        QVERIFY(!v->port_area()->isHidden());
        QVERIFY(v->drag_picture()->isHidden());

        // Kinds 0, 1, 2 and 4 each have a device list in the same rectangle, all hidden until a
        // port is chosen; kind 3 has none.
        for (int kind : {0, 1, 2, 4}) {
            QScrollArea *list = v->list_panel(kind);
            QVERIFY(list);
            QCOMPARE(list->geometry(), QRect(800, 25, 285, 570));
            QVERIFY(list->isHidden());
        }
        QVERIFY(!v->list_panel(3));
        QCOMPARE(v->list_button(4, 17)->geometry(), QRect(10, 10, 80, 80));
        // list_button takes a kind and an entry number; the kind 4 list holds a single picture and
        // no captions.
        QVERIFY(!v->list_button(4, 1));  // kind 4 shows its Orbix Quad only
        QVERIFY(v->list_panel(4)->widget()->findChildren<QLabel *>().isEmpty());
        QCOMPARE(v->list_button(1, 13)->geometry(), QRect(10, 450, 80, 80));
        const QList<QLabel *> captions = v->list_panel(0)->widget()->findChildren<QLabel *>();
        // The kind 0 list has nine captions, each an 80 x 20 label under its 80 x 80 picture, the
        // last at (190, 310).
        QCOMPARE(captions.size(), 9);
        QCOMPARE(captions.first()->text(), QString("Orbix Plus"));
        QCOMPARE(captions.first()->geometry(), QRect(10, 90, 80, 20));
        QCOMPARE(captions.last()->text(), QString("AquaMem"));
        QCOMPARE(captions.last()->geometry(), QRect(190, 310, 80, 20));

        // Ports 1 to 3 sit on the lower row at y 500 from right to left, ports 4 and 5 on the
        // upper row at y 90 from left to right.
        const QRect ports[] = {{680, 500, 70, 70}, {500, 500, 70, 70}, {320, 500, 70, 70},
                               {310, 90, 70, 70},  {490, 90, 70, 70}};
        for (int port = 1; port <= 5; ++port) {
            QPushButton *b = v->port_button(port);
            QVERIFY(b);
            QCOMPARE(b->geometry(), ports[port - 1]);
            QCOMPARE(b->text(), QString::number(port));
            QCOMPARE(b->objectName(), QString::number(port));
            QCOMPARE(b->font().family(), QString("Arial"));
            QCOMPARE(b->font().pointSize(), 15);
        }

        // The warning panel's parts are placed relative to the panel, not to the view.
        WarningView *w = v->warning_panel();
        QCOMPARE(w->picture()->geometry(), QRect(350, 0, 100, 100));
        QCOMPARE(w->rescan_button()->geometry(), QRect(335, 250, 130, 30));
        QCOMPARE(w->rescan_button()->text(), QString("Rescan"));
        QVERIFY(w->message_label()->wordWrap());
        QCOMPARE(w->message_label()->alignment(), Qt::AlignCenter);
        QCOMPARE(w->message_label()->font().pointSize(), 20);
        QVERIFY(w->message_label()->styleSheet().contains("color:yellow"));
    }

    void boxes_2_and_5_take_slots_0_and_1()
    {
        // Boxes are put into slots in scan order: box 2 takes slot 0, box 5 slot 1, and boxes[]
        // and box_present[4][] are indexed by box number, so box_present[4][3] stays 0.
        SetupView *v = open("2,5");
        QCOMPARE(v->setup().found, 2);
        QCOMPARE(v->setup().box_slot[0], 2);
        QCOMPARE(v->setup().box_slot[1], 5);
        QCOMPARE(v->setup().boxes[2].box_kind, 4);
        QCOMPARE(v->setup().boxes[5].box_kind, 4);
        QCOMPARE(int(box_present[4][2]), 1);
        QCOMPARE(int(box_present[4][3]), 0);
        // Only found boxes get a tile, so slot 2 has none; each next slot sits 80 pixels lower.
        QVERIFY(!v->tile(2));
        QCOMPARE(v->tile(0)->geometry(), QRect(50, 20, 70, 60));
        QCOMPARE(v->tile(1)->geometry(), QRect(50, 100, 70, 60));
        QCOMPARE(v->check_box(0)->geometry(), QRect(20, 20, 50, 50));
        QCOMPARE(v->check_box(1)->geometry(), QRect(20, 100, 50, 50));
        // The first slot is selected at start, so the current box is 2.
        QCOMPARE(v->selected_slot(), 0);
        QCOMPARE(v->current_box(), 2);
        QCOMPARE(v->current_kind(), 4);
        QVERIFY(v->tile(0)->is_selected());
        QVERIFY(!v->tile(1)->is_selected());

        // Each check box acts on its own box.
        QTest::mouseClick(v->check_box(1), Qt::LeftButton, {}, indicator(v->check_box(1)));
        // Unticking slot 1 disables box 5 only; with two boxes found, both may end up disabled,
        // and ticking slot 1 again re-enables box 5 alone.
        QVERIFY(!v->check_box(1)->isChecked());
        QVERIFY(v->setup().boxes[2].box_enabled);
        QVERIFY(!v->setup().boxes[5].box_enabled);
        QTest::mouseClick(v->check_box(0), Qt::LeftButton, {}, indicator(v->check_box(0)));
        QVERIFY(!v->setup().boxes[2].box_enabled);
        QVERIFY(!v->setup().boxes[5].box_enabled);
        QTest::mouseClick(v->check_box(1), Qt::LeftButton, {}, indicator(v->check_box(1)));
        QVERIFY(!v->setup().boxes[2].box_enabled);
        QVERIFY(v->setup().boxes[5].box_enabled);
    }

    void tiles_fill_two_columns_data()
    {
        QTest::addColumn<QByteArray>("boxes");
        QTest::addColumn<int>("found");
        QTest::addColumn<QRect>("last_tile");
        QTest::addColumn<QRect>("last_check");
        // Tiles run down a first column in steps of 80 from y 20: the eighth lands at 20 + 7 * 80
        // = 580. The ninth starts a second column at x 180 (check box x 160) back at y 20, and the
        // sixteenth reaches (180, 580).
        QTest::newRow("eight") << QByteArray("0,1,2,3,4,5,6,7") << 8 << QRect(50, 580, 70, 60)
                               << QRect(20, 580, 50, 50);
        QTest::newRow("nine") << QByteArray("0,1,2,3,4,5,6,7,8") << 9 << QRect(180, 20, 70, 60)
                              << QRect(160, 20, 50, 50);
        // Listed out of order, the nine boxes still take slots in ascending box order, which the
        // loop in the test checks.
        QTest::newRow("nine, scattered") << QByteArray("15,1,3,5,7,9,11,13,14") << 9 << QRect(180, 20, 70, 60)
                                         << QRect(160, 20, 50, 50);
        QTest::newRow("sixteen") << QByteArray("0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15") << 16
                                 << QRect(180, 580, 70, 60) << QRect(160, 580, 50, 50);
    }
    void tiles_fill_two_columns()
    {
        QFETCH(QByteArray, boxes);
        QFETCH(int, found);
        QFETCH(QRect, last_tile);
        QFETCH(QRect, last_check);
        SetupView *v = open(boxes.constData());
        QCOMPARE(v->setup().found, found);
        QCOMPARE(v->tile(found - 1)->geometry(), last_tile);
        QCOMPARE(v->check_box(found - 1)->geometry(), last_check);
        // There is never a tile for the slot after the last found box.
        QVERIFY(!v->tile(found));
        for (int s = 1; s < found; ++s)
            QVERIFY(v->setup().box_slot[s] > v->setup().box_slot[s - 1]);
        // Each tile says which box it is, in its corner and its tooltip.
        for (int s = 0; s < found; ++s) {
            const int box = v->setup().box_slot[s];
            QCOMPARE(v->tile(s)->box_number(), box);
            QCOMPARE(v->tile(s)->toolTip(), QString("Controller box %1").arg(box));
        }
    }

    // Checks every place in the lists of kinds 0, 1, 2 and 4 against the catalogue's name for that
    // entry's code.
    void every_list_picture_names_its_device()
    {
        SetupView *v = open("0");
        for (int kind : {0, 1, 2, 4}) {
            QVERIFY(!list_places(kind).empty());
            for (const ListPlace &place : list_places(kind)) {
                QPushButton *picture = v->list_button(kind, place.entry);
                QVERIFY(picture);
                QCOMPARE(picture->toolTip(), device_name(list_entry_code(kind, place.entry)));
                // Also checked apart from the comparison, so a missing name on both sides cannot
                // pass.
                QVERIFY(!picture->toolTip().isEmpty());
            }
        }
    }

    void a_tile_release_selects_its_box()
    {
        // Both tiles are spied on; the selected tile's click must emit nothing, while the other
        // emits its slot number 1.
        SetupView *v = open("2,5");
        QSignalSpy first(v->tile(0), &ControllerBox::box_true);
        QSignalSpy second(v->tile(1), &ControllerBox::box_true);
        // Clicking port 2 first lights it on box 2 and shows the list, so the switch has a lit
        // port and an open list to undo.
        click(v, centre(2));  // box 2, port 2 lit
        QVERIFY(!v->list_panel(4)->isHidden());
        const int before = reports_to(2).size();

        QTest::mouseClick(v->tile(0), Qt::LeftButton);  // already selected: nothing
        QCOMPARE(first.count(), 0);
        QTest::mouseClick(v->tile(1), Qt::LeftButton);
        QCOMPARE(second.count(), 1);
        QCOMPARE(second.first().first().toInt(), 1);

        QCOMPARE(v->selected_slot(), 1);
        QCOMPARE(v->previous_slot(), 0);
        QCOMPARE(v->current_box(), 5);
        QVERIFY(!v->tile(0)->is_selected());
        QVERIFY(v->tile(1)->is_selected());
        // Changing boxes drops the port selection to -1 and hides the list.
        QCOMPARE(v->selected_port(), -1);
        QVERIFY(v->list_panel(4)->isHidden());
        // The box left behind goes dark on every port.
        const QList<QByteArray> sent = reports_to(2).mid(before);
        QCOMPARE(sent.size(), 5);
        for (int p = 0; p < 5; ++p)
            QCOMPARE(sent[p], light_report(p, false));
        for (int port = 1; port <= 5; ++port)
            QCOMPARE(v->port_button(port)->text(), QString::number(port));
    }

    void the_ports_show_the_selected_box()
    {
        // Box 2 holds entry 17 on port 0 (button 1) and box 5 on port 4 (button 5).
        store({{2, 0, 17, "Orbix Quad"}, {5, 4, 17, "Orbix Quad"}});
        SetupView *v = open("2,5");
        QVERIFY(shows_picture(v->port_button(1), 17));
        QCOMPARE(v->port_button(5)->text(), QString("5"));
        // edit_box takes a slot: slot 1 is box 5, so the buttons now show box 5's ports and button
        // 1 shows its number again.
        v->edit_box(1);
        QCOMPARE(v->port_button(1)->text(), QString("1"));
        QVERIFY(shows_picture(v->port_button(5), 17));
    }

    void selecting_a_port_lights_only_that_port_data()
    {
        QTest::addColumn<int>("port");
        for (int p = 1; p <= 5; ++p)
            QTest::newRow(qPrintable(QString("port %1").arg(p))) << p;
    }
    void selecting_a_port_lights_only_that_port()
    {
        QFETCH(int, port);
        SetupView *v = open("0");
        const int before = reports_to(0).size();
        // A press alone, without release, already selects the port and sends five reports to the
        // box, one per port in order, with only the chosen port lit.
        press(v, centre(port));
        QCOMPARE(v->selected_port(), port);
        const QList<QByteArray> sent = reports_to(0).mid(before);
        QCOMPARE(sent.size(), 5);
        for (int p = 0; p < 5; ++p)
            QCOMPARE(sent[p], light_report(p, p + 1 == port));
        QVERIFY(!v->list_panel(4)->isHidden());
        for (int p = 1; p <= 5; ++p) {
            const QString style = v->port_button(p)->styleSheet();
            // The chosen port's style sheet starts with the selected colour and every other port's
            // with the idle one.
            QCOMPARE(style.startsWith("QPushButton{background-color:rgb(150,0,0)"), p == port);
            QCOMPARE(style.startsWith("QPushButton{background-color:rgb(40,40,40)"), p != port);
        }
        QVERIFY(!v->drag().active());  // an empty port has nothing to drag
        release(v, centre(port));

        // A press left of the lists hides the list but keeps the chosen port.
        press(v, QPoint(200, 300));  // anywhere left of the lists
        QVERIFY(v->list_panel(4)->isHidden());
        QCOMPARE(v->selected_port(), port);
    }

    void a_drop_from_the_list_assigns_the_port_data()
    {
        QTest::addColumn<QPoint>("target");
        QTest::addColumn<int>("port");  // -1: nothing assigned
        for (int p = 1; p <= 5; ++p)
            QTest::newRow(qPrintable(QString("port %1").arg(p))) << centre(p) << p;
        // The drop area reaches past the 70 x 70 button: (757, 577) still counts as port 1, while
        // the button's left column at x 680 does not.
        QTest::newRow("beyond the button, inside 80 x 80") << QPoint(757, 577) << 1;
        QTest::newRow("gap between ports 3 and 2") << QPoint(450, 540) << -1;
        QTest::newRow("gap between ports 2 and 1") << QPoint(620, 540) << -1;
        QTest::newRow("left edge of port 1") << QPoint(680, 540) << -1;
        QTest::newRow("controller picture") << QPoint(500, 300) << -1;
        QTest::newRow("back on the list") << QPoint(900, 100) << -1;
    }
    // Drags the single kind 4 entry from the list to a target and checks what the port, the record
    // and the box receive.
    void a_drop_from_the_list_assigns_the_port()
    {
        QFETCH(QPoint, target);
        QFETCH(int, port);
        SetupView *v = open("0");
        click(v, centre(2));  // shows the list
        QVERIFY(!v->list_panel(4)->isHidden());

        const QPoint origin = v->list_button(4, 17)->mapTo(v, QPoint(0, 0));
        QCOMPARE(origin, QPoint(810, 35));
        // The grab point is 30 right of and 45 below the picture's corner; the drag picture keeps
        // that offset, so at (600, 350) its 80 x 80 frame starts at (570, 305).
        const QPoint grab = origin + QPoint(30, 45);
        press(v, grab);
        QVERIFY(v->drag().active());
        QCOMPARE(v->drag().index, 17);
        // The drag starts on the press but the picture only appears on the first move.
        QVERIFY(v->drag_picture()->isHidden());  // not moved yet
        const QPoint midway(600, 350);
        drag_to(v, midway);
        QVERIFY(!v->drag_picture()->isHidden());
        QCOMPARE(v->drag_picture()->geometry(), QRect(midway - QPoint(30, 45), QSize(80, 80)));
        drag_to(v, target);
        QCOMPARE(v->drag_picture()->pos(), target - QPoint(30, 45));

        const int before = reports_to(0).size();
        release(v, target);
        QVERIFY(v->drag_picture()->isHidden());
        QVERIFY(!v->drag().active());
        const QList<QByteArray> sent = reports_to(0).mid(before);
        const BoxRecord &box = v->setup().boxes[0];
        // A miss leaves every port empty, sends nothing to the box and keeps port 2 selected.
        if (port < 0) {
            for (int p = 0; p < 5; ++p) {
                QCOMPARE(box.port_index[p], 0);
                QCOMPARE(box.port_code[p], 0);
                QCOMPARE(v->port_button(p + 1)->text(), QString::number(p + 1));
            }
            QVERIFY(sent.isEmpty());
            QCOMPARE(v->selected_port(), 2);
            return;
        }
        // A hit stores index, name and code 17 on the target port, shows its picture and moves the
        // selection to it.
        QCOMPARE(box.port_index[port - 1], 17);
        QCOMPARE(box.port_name[port - 1], QString("Orbix Quad"));
        QCOMPARE(box.port_code[port - 1], 17);
        QVERIFY(shows_picture(v->port_button(port), 17));
        QCOMPARE(v->selected_port(), port);
        // The port now lit is the one that took the device.
        QVERIFY(sent.contains(light_report(port - 1, true)));
        for (int p = 0; p < 5; ++p)
            if (p != port - 1)
                QVERIFY(!sent.contains(light_report(p, true)));
    }

    void dragging_a_device_off_a_port_data()
    {
        QTest::addColumn<bool>("moved");
        QTest::addColumn<QPoint>("target");
        QTest::addColumn<bool>("kept");
        // Only a drop back inside port 3 keeps the device: (395, 575) lies past the button but
        // inside its 80 x 80 area from (320, 500), while x 400 is just outside that area.
        QTest::newRow("to the gap") << true << QPoint(450, 540) << false;
        QTest::newRow("onto port 2") << true << centre(2) << false;
        QTest::newRow("onto the list") << true << QPoint(900, 100) << false;
        QTest::newRow("on port 3's right edge") << true << QPoint(400, 540) << false;
        QTest::newRow("back inside port 3") << true << QPoint(395, 575) << true;
        QTest::newRow("not moved") << false << centre(3) << true;
    }
    void dragging_a_device_off_a_port()
    {
        QFETCH(bool, moved);
        QFETCH(QPoint, target);
        QFETCH(bool, kept);
        store({{0, 2, 17, "Orbix Quad"}});
        SetupView *v = open("0");
        QVERIFY(shows_picture(v->port_button(3), 17));

        // Grabbing a filled port selects it and starts a drag carrying its port number and index.
        const QPoint grab = centre(3) + QPoint(5, -5);
        press(v, grab);
        QCOMPARE(v->selected_port(), 3);
        QVERIFY(v->drag().active());
        QCOMPARE(v->drag().from_port, 3);
        QCOMPARE(v->drag().index, 17);
        if (moved) {
            drag_to(v, target);
            // The picture keeps the grab point's offset from the button's corner (320, 500), so it
            // sits at the target minus that offset.
            QCOMPARE(v->drag_picture()->pos(), target - (grab - QPoint(320, 500)));
            QVERIFY(!v->drag_picture()->isHidden());
        }
        release(v, target);
        QVERIFY(v->drag_picture()->isHidden());
        const BoxRecord &box = v->setup().boxes[0];
        // Any drop away from port 3 empties it: index and code 0, name "No device", and its number
        // back in place of the picture.
        QCOMPARE(box.port_index[2], kept ? 17 : 0);
        QCOMPARE(box.port_code[2], kept ? 17 : 0);
        QCOMPARE(box.port_name[2], kept ? QString("Orbix Quad") : QString("No device"));
        QCOMPARE(shows_picture(v->port_button(3), 17), kept);
        QCOMPARE(v->port_button(3)->text(), kept ? QString() : QString("3"));
        // Even a drop onto port 2 assigns nothing there; the device is removed, not moved.
        QCOMPARE(box.port_index[1], 0);  // a port it passed over takes nothing
    }

    void done_without_enabled_devices_builds_nothing_data()
    {
        QTest::addColumn<QByteArray>("boxes");
        QTest::addColumn<QList<StoredPort>>("ports");
        QTest::addColumn<int>("status");
        // A slot of -1 leaves every box ticked.
        QTest::addColumn<int>("untick");  // slot whose check box is cleared, -1 none
        QTest::newRow("nothing, never completed") << QByteArray("0") << QList<StoredPort>{} << 0 << -1;
        QTest::newRow("nothing, completed before") << QByteArray("0") << QList<StoredPort>{} << 1 << -1;
        QTest::newRow("devices on a disabled box")
            << QByteArray("0,1") << QList<StoredPort>{{1, 0, 17, "Orbix Quad"}} << 0 << 1;
    }
    void done_without_enabled_devices_builds_nothing()
    {
        QFETCH(QByteArray, boxes);
        QFETCH(QList<StoredPort>, ports);
        QFETCH(int, status);
        QFETCH(int, untick);
        store(ports, status);
        SetupView *v = open(boxes.constData());
        if (untick >= 0)
            QTest::mouseClick(v->check_box(untick), Qt::LeftButton, {}, indicator(v->check_box(untick)));
        QSignalSpy closed(v, &SetupView::controller_close);
        {
            WriteLock lock(project.guard());
            // A non-zero count set beforehand shows that "Done" resets it to 0 rather than leaving
            // it as it was.
            tables().device_row_count = 7;
        }
        QTest::mouseClick(v->done_button(), Qt::LeftButton);
        // The press is recorded, yet with no enabled device no close signal is sent.
        QVERIFY(v->done_pressed());
        QCOMPARE(closed.count(), 0);
        QCOMPARE(tables().device_row_count, 0);
        // The status key keeps whatever was stored: absent reads as 0, a stored 1 stays 1.
        QCOMPARE(read_layout_status(paths.controller_settings_path), status);
        // Every port of every box up to kMaxBoxes is written, empty ones as device 0 with name
        // "NULL"; only box 1's port 0 keeps its device, though that box is disabled.
        for (int b = 0; b < kMaxBoxes; ++b) {
            for (int p = 0; p < 5; ++p) {
                // Assignments of found boxes are written, enabled or not.
                const bool kept = untick >= 0 && b == 1 && p == 0;
                QCOMPARE(stored(QString("/%1/device%2").arg(b).arg(p)).toInt(), kept ? 17 : 0);
                QCOMPARE(stored(QString("/%1/name%2").arg(b).arg(p)).toString(),
                         kept ? QString("Orbix Quad") : QString("NULL"));
            }
        }
    }

    void done_with_devices_hands_over()
    {
        // Three devices over two boxes: entry 17 once on box 0 and entry 1 on box 1's ports 3 and
        // 4.
        store({{0, 0, 17, "Orbix Quad"}, {1, 3, 1, "Orbix Plus"}, {1, 4, 1, "Orbix Plus"}});
        SetupView *v = open("0,1");
        click(v, centre(4));  // lit before "Done"
        QSignalSpy closed(v, &SetupView::controller_close);
        const int before[2] = {int(reports_to(0).size()), int(reports_to(1).size())};
        // Called directly, as the done button would; it builds one row per device, counts each
        // code in type_count and marks the layout complete with status 1.
        v->setting_complete();
        QCOMPARE(closed.count(), 1);
        QCOMPARE(tables().device_row_count, 3);
        QCOMPARE(v->setup().type_count[17], 1);
        QCOMPARE(v->setup().type_count[1], 2);
        QCOMPARE(read_layout_status(paths.controller_settings_path), 1);
        QCOMPARE(stored("/1/device4").toInt(), 1);
        QCOMPARE(stored("/1/name4").toString(), QString("Orbix Plus"));
        // Every port of every found box goes dark.
        for (int box : {0, 1}) {
            const QList<QByteArray> sent = reports_to(box).mid(before[box]);
            QCOMPARE(sent.size(), 5);
            for (int p = 0; p < 5; ++p)
                QCOMPARE(sent[p], light_report(p, false));
        }
        QCOMPARE(v->selected_port(), -1);
        QVERIFY(v->list_panel(4)->isHidden());
    }

    void a_layout_for_a_missing_box_is_kept_data()
    {
        QTest::addColumn<QList<StoredPort>>("ports");
        QTest::addColumn<int>("rows");
        // Box 1 is stored but only box 0 is plugged in; rows is the number of devices in the
        // stored layout, 1 or 2.
        QTest::newRow("box 0 empty") << QList<StoredPort>{{1, 0, 17, "Orbix Quad"}} << 1;
        QTest::newRow("box 0 with a device")
            << QList<StoredPort>{{1, 0, 17, "Orbix Quad"}, {0, 1, 17, "Orbix Quad"}} << 2;
    }
    void a_layout_for_a_missing_box_is_kept()
    {
        QFETCH(QList<StoredPort>, ports);
        QFETCH(int, rows);
        // Status 1 marks the layout as completed, which complete_stored_layout builds from; the
        // file's bytes are kept to check they are not rewritten.
        store(ports, 1);
        QFile file(paths.controller_settings_path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        SetupView *v = open("0");
        // The unplugged box stands in the set-up with its devices, marked.
        QCOMPARE(v->setup().found, 2);
        QVERIFY(!v->message_shown());
        QVERIFY(v->tile(0)->is_connected());
        QVERIFY(!v->tile(1)->is_connected());
        QVERIFY(!v->tile(1)->toolTip().isEmpty());
        QSignalSpy closed(v, &SetupView::controller_close);
        v->complete_stored_layout();  // as the main window does at start-up
        QCOMPARE(closed.count(), 1);
        QCOMPARE(tables().device_row_count, rows);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);  // not rewritten
        file.close();

        // Done keeps what the unplugged box carries.
        v->setting_complete();
        QCOMPARE(stored("/1/device0").toInt(), 17);
        QCOMPARE(stored("/1/name0").toString(), QString("Orbix Quad"));
        // Box 0's port 1 holds entry 17 only in the row that stored it.
        QCOMPARE(stored("/0/device1").toInt(), rows == 2 ? 17 : 0);

        // Plugged in later, a rescan finds it connected in its old slot.
        qputenv("HALODRAFT_VIRTUAL_BOXES", "0,1");
        vbox::reset();
        // The rescan keeps box 1 in slot 1 and now marks its tile connected.
        v->rescan_function();
        QCOMPARE(v->setup().found, 2);
        QVERIFY(v->tile(1)->is_connected());
    }

    void without_boxes_the_set_up_says_why_and_offers_virtual_ones()
    {
        view.reset();
        // Real hidapi: there is no box on this machine.
        qunsetenv("HALODRAFT_VIRTUAL_BOXES");
        init_hid_backend(nullptr);
        QVERIFY(!using_virtual_boxes());
        view.reset(new SetupView(project, paths));
        SetupView *v = view.get();
        QVERIFY(v->message_shown());
        QCOMPARE(v->warning_panel()->text(), QString("Could not search controller."));
        QCOMPARE(v->warning_panel()->detail(), QString("No controller box is connected."));
        QVERIFY(!v->warning_panel()->virtual_button()->isHidden());

        // A box is there, but its device node refuses this user.
        v->set_access_check([] { return AccessReport{BoxAccess::NoPermission, "/dev/hidraw7"}; });
        v->rescan_function();
        QVERIFY(v->message_shown());
        QCOMPARE(v->warning_panel()->detail(),
                 QString("A controller box is connected, but this user may not open /dev/hidraw7: "
                         "install the udev rule: see README."));

        // One click later the set-up has two virtual boxes.
        QSignalSpy chosen(v, &SetupView::virtual_boxes_chosen);
        // One click switches to virtual boxes, emits virtual_boxes_chosen and rescans, finding two
        // boxes and hiding the warning.
        QTest::mouseClick(v->warning_panel()->virtual_button(), Qt::LeftButton);
        QCOMPARE(chosen.count(), 1);
        QVERIFY(using_virtual_boxes());
        QCOMPARE(v->setup().found, 2);
        QVERIFY(!v->message_shown());
        QVERIFY(v->warning_panel()->isHidden());
        QVERIFY(v->tile(1)->is_connected());
    }

    void no_box_shows_the_message_until_rescan_finds_one()
    {
        // No box and no keyboard: the warning and cover are shown, the port area is hidden, no
        // port buttons exist, slot and kind are -1 and the current box is 0.
        SetupView *v = open("nokeyboard");
        QCOMPARE(v->setup().found, 0);
        QVERIFY(v->message_shown());
        QVERIFY(!v->warning_panel()->isHidden());
        QCOMPARE(v->warning_panel()->text(), QString("Could not search controller."));
        QVERIFY(v->warning_panel()->virtual_button()->isHidden());  // they are virtual already
        QVERIFY(!v->cover()->isHidden());
        QVERIFY(v->port_area()->isHidden());
        QVERIFY(!v->port_button(1));
        QCOMPARE(v->selected_slot(), -1);
        QCOMPARE(v->current_kind(), -1);
        QCOMPARE(v->current_box(), 0);
        // With no buttons, a press where port 2 would be selects nothing.
        press(v, QPoint(500, 535));  // nothing to select
        QCOMPARE(v->selected_port(), -1);

        QTest::mouseClick(v->warning_panel()->rescan_button(), Qt::LeftButton);  // still nothing
        QVERIFY(v->message_shown());
        QCOMPARE(v->setup().found, 0);

        // The box list changes and the virtual layer is reset before the rescan, which then finds
        // box 4 alone in slot 0 and shows the ports.
        qputenv("HALODRAFT_VIRTUAL_BOXES", "4");
        vbox::reset();
        QTest::mouseClick(v->warning_panel()->rescan_button(), Qt::LeftButton);
        QCOMPARE(v->setup().found, 1);
        QCOMPARE(v->setup().box_slot[0], 4);
        QVERIFY(!v->message_shown());
        QVERIFY(v->warning_panel()->isHidden());
        QVERIFY(v->cover()->isHidden());
        QVERIFY(!v->port_area()->isHidden());
        QCOMPARE(v->selected_slot(), 0);
        QCOMPARE(v->current_box(), 4);
        QVERIFY(v->tile(0)->is_selected());
        QVERIFY(!v->tile(0)->isHidden());
        QVERIFY(v->port_button(5));

        // The ports found by the rescan take presses through the port area too.
        press(v, centre(5));
        QCOMPARE(v->selected_port(), 5);
        // Button 5 is port index 4, so the lit report is addressed to port 4 of box 4.
        QVERIFY(reports_to(4).contains(light_report(4, true)));
    }

    void a_single_box_stays_enabled_data()
    {
        QTest::addColumn<QByteArray>("boxes");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("one box") << QByteArray("3") << true;
        QTest::newRow("two boxes") << QByteArray("3,7") << false;
    }
    void a_single_box_stays_enabled()
    {
        QFETCH(QByteArray, boxes);
        QFETCH(bool, enabled);
        SetupView *v = open(boxes.constData());
        QCheckBox *check = v->check_box(0);
        QVERIFY(check->isChecked());
        // With one box the untick is refused and the box stays checked and enabled; with two, the
        // first may be unticked.
        QTest::mouseClick(check, Qt::LeftButton, {}, indicator(check));
        QCOMPARE(v->setup().boxes[3].box_enabled, enabled);
        QCOMPARE(check->isChecked(), enabled);
    }

    void stored_ports_that_do_not_fit()
    {
        // Stored rows with an unknown name and index 5, and with a known name but indexes 30 and
        // -4 that do not fit.
        store({{0, 0, 5, "Mystery Fan"}, {0, 1, 30, "Orbix Plus"}, {0, 2, -4, "Orbix Plus"}});
        SetupView *v = open("0");
        const BoxRecord &box = v->setup().boxes[0];
        // An unknown name keeps its picture but is no device.
        QVERIFY(shows_picture(v->port_button(1), 5));
        QCOMPARE(box.port_code[0], 0);
        // A known name keeps its device whatever index was stored: the
        // index is found again from the name.
        QVERIFY(shows_picture(v->port_button(2), 1));
        QVERIFY(shows_picture(v->port_button(3), 1));
        QCOMPARE(box.port_code[1], 1);
        QCOMPARE(box.port_code[2], 1);

        // Only the two known devices make rows; the unknown one is cleared from port 1, its record
        // and the written layout as device 0 and "NULL".
        QSignalSpy closed(v, &SetupView::controller_close);
        v->setting_complete();
        QCOMPARE(closed.count(), 1);  // the two Orbix Plus make rows
        QCOMPARE(v->port_button(1)->text(), QString("1"));
        QCOMPARE(box.port_index[0], 0);
        QCOMPARE(stored("/0/device0").toInt(), 0);
        QCOMPARE(stored("/0/name0").toString(), QString("NULL"));
        QCOMPARE(stored("/0/device1").toInt(), 1);
        QCOMPARE(stored("/0/name1").toString(), QString("Orbix Plus"));
    }

    void a_box_present_for_two_kinds_data()
    {
        QTest::addColumn<QByteArray>("boxes");
        QTest::addColumn<int>("found");
        QTest::newRow("only that box") << QByteArray("2") << 0;
        QTest::newRow("after box 0") << QByteArray("0,2,4") << 1;
    }
    void a_box_present_for_two_kinds()
    {
        QFETCH(QByteArray, boxes);
        QFETCH(int, found);
        // Box 2 is marked present for kind 3 before the scan, so the kind 4 scan meets a box
        // number already in use.
        box_present[3][2] = 1;
        SetupView *v = open(boxes.constData());
        QCOMPARE(v->setup().found, found);
        QCOMPARE(v->message_shown(), found == 0);
        QCOMPARE(v->cover()->isHidden(), found != 0);
        QCOMPARE(v->port_area()->isHidden(), found == 0);
        // With box 2 alone, nothing is found and the warning says the number is repeated.
        if (found == 0) {
            QCOMPARE(v->warning_panel()->text(), QString("Controller number is repeated"));
            return;
        }
        QCOMPARE(v->setup().box_slot[0], 0);
        QVERIFY(v->warning_panel()->isHidden());
        // With 0, 2 and 4, box 0 is found but the scan stops at box 2 and never reaches box 4.
        QVERIFY(!v->setup().is_found(4));  // the scan stopped at box 2
    }

    void a_box_without_a_list_only_selects_ports()
    {
        // A kind 3 box seeded by hand with an empty virtual list: the scan finds it as the only
        // box.
        box_present[3][5] = 1;
        SetupView *v = open("");
        QCOMPARE(v->setup().found, 1);
        QCOMPARE(v->current_kind(), 3);
        QCOMPARE(v->current_box(), 5);
        click(v, centre(2));
        QCOMPARE(v->selected_port(), 2);
        // Choosing its port shows no list, since kind 3 has none, and sends no report to box 5.
        for (int kind : {0, 1, 2, 4})
            QVERIFY(v->list_panel(kind)->isHidden());
        QVERIFY(reports_to(5).isEmpty());
    }

    void hover_follows_the_mouse_over_the_ports()
    {
        SetupView *v = open("0");
        // Moves go through the window, as the pointer's do, so whatever lies
        // over the ports gets them first.
        v->show();
        QVERIFY(QTest::qWaitForWindowExposed(v));
        auto hover = [v](QPoint p) { QTest::mouseMove(v->windowHandle(), p); };
        // The pixel at (5, 35) inside the button's own grab shows its background: idle (40, 40,
        // 40), hovered (150, 0, 0).
        const QColor idle = v->port_button(1)->grab().toImage().pixelColor(5, 35);
        hover(centre(1));
        QVERIFY(v->port_button(1)->underMouse());
        QVERIFY(!v->port_button(2)->underMouse());
        QCOMPARE(v->port_button(1)->grab().toImage().pixelColor(5, 35), QColor(150, 0, 0));
        hover(QPoint(450, 540));
        QVERIFY(!v->port_button(1)->underMouse());
        QCOMPARE(v->port_button(1)->grab().toImage().pixelColor(5, 35), idle);
        QCOMPARE(idle, QColor(40, 40, 40));

        // One move from one port straight onto another.
        hover(centre(3));
        // Moving straight from port 3 to port 2 must clear port 3's hover as port 2 takes it.
        hover(centre(2));
        QVERIFY(v->port_button(2)->underMouse());
        QVERIFY(!v->port_button(3)->underMouse());
        QCOMPARE(v->port_button(2)->grab().toImage().pixelColor(5, 35), QColor(150, 0, 0));
        QCOMPARE(v->port_button(3)->grab().toImage().pixelColor(5, 35), idle);
    }

    void a_connected_keyboard_is_offered_and_done_builds_its_row()
    {
        // Only the keyboard: no message, the keyboard part instead.
        SetupView *v = open("nokeyboard");
        QVERIFY(!v->keyboard_picture());
        // The first open has no keyboard part; the second, with an empty box list, offers the
        // keyboard unticked and sends it nothing.
        v = open("");
        QCOMPARE(v->setup().found, 0);
        QVERIFY(!v->message_shown());
        QVERIFY(v->setup().keyboard_found);
        QVERIFY(v->keyboard_picture() && !v->keyboard_picture()->isHidden());
        QCOMPARE(v->keyboard_picture()->objectName(), QString("k20GT_image"));
        QVERIFY(!v->keyboard_picture()->pixmap(Qt::ReturnByValue).isNull());
        QCOMPARE(v->keyboard_caption()->text(), QString("Kestra20 GT"));
        QVERIFY(!v->keyboard_check()->isChecked());
        QVERIFY(vbox::reports_to("keyboard").empty());  // offered, not started

        // Done without the tick: no row, the set-up stays.
        QSignalSpy closed(v, &SetupView::controller_close);
        // Without boxes or the keyboard ticked, "Done" builds no row and the set-up stays open.
        QTest::mouseClick(v->done_button(), Qt::LeftButton);
        QCOMPARE(closed.count(), 0);

        // Ticked, Done: the row, the stored choice, and the keyboard started.
        QTest::mouseClick(v->keyboard_check(), Qt::LeftButton);
        QVERIFY(v->setup().keyboard_in_use);
        // Ticked, "Done" builds one row, stores the keyboard choice with status 1 and starts the
        // keyboard, whose first report is 64 bytes long and begins with 0x41 0x03.
        QTest::mouseClick(v->done_button(), Qt::LeftButton);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(tables().device_row_count, 1);
        QVERIFY(read_layout_keyboard(paths.controller_settings_path));
        QCOMPARE(read_layout_status(paths.controller_settings_path), 1);
        const auto sent = vbox::reports_to("keyboard");
        QVERIFY(!sent.empty());
        QCOMPARE(int(sent.front().size()), 64);
        QCOMPARE(int(sent.front()[0]), 0x41);
        QCOMPARE(int(sent.front()[1]), 0x03);
    }

    void a_stored_keyboard_row_stays_without_the_keyboard()
    {
        store({{0, 0, 1, "Orbix Plus"}}, 1);
        {
            // A scoped QSettings so the keyboard key is written to disk before the view reads the
            // file.
            QSettings s(paths.controller_settings_path, QSettings::IniFormat);
            s.setValue("/Controllerbox/keyboard", 1);
        }
        // The stored keyboard is in use though absent: its box stays ticked and its caption marks
        // it as not connected.
        SetupView *v = open("0,nokeyboard");
        QVERIFY(!v->setup().keyboard_found);
        QVERIFY(v->setup().keyboard_in_use);
        QVERIFY(v->keyboard_check()->isChecked());
        QCOMPARE(v->keyboard_caption()->text(), QString("Kestra20 GT (not connected)"));
        QSignalSpy closed(v, &SetupView::controller_close);
        v->complete_stored_layout();
        QCOMPARE(closed.count(), 1);
        // The stored layout makes two rows while nothing is sent to the missing keyboard.
        QCOMPARE(tables().device_row_count, 2);  // the port device and the keyboard
        QVERIFY(vbox::reports_to("keyboard").empty());

        // With the keyboard back, the stored row starts it at once.
        v = open("0");
        QVERIFY(v->setup().keyboard_in_use);
        QCOMPARE(v->keyboard_caption()->text(), QString("Kestra20 GT"));
        QVERIFY(!vbox::reports_to("keyboard").empty());
    }

    void show_list_view_hides_shown_lists()
    {
        SetupView *v = open("0");
        click(v, centre(1));
        QVERIFY(!v->list_panel(4)->isHidden());
        // Called repeatedly, it hides a shown list and never shows it again.
        v->show_list_view();
        QVERIFY(v->list_panel(4)->isHidden());
        v->show_list_view();
        QVERIFY(v->list_panel(4)->isHidden());
        v->show_list_view();
        QVERIFY(v->list_panel(4)->isHidden());
    }

    void the_view_renders()
    {
        // Box 0's port 1 (button 2) holds entry 17, and port 4 is lit before the view is grabbed.
        store({{0, 1, 17, "Orbix Quad"}});
        SetupView *v = open("0,1");
        click(v, centre(4));
        const QImage img = v->grab().toImage();
        // If the variable names a file, the picture is saved there before the checks.
        const QString snapshot = qEnvironmentVariable("HALODRAFT_SETUP_SNAPSHOT");
        if (!snapshot.isEmpty())
            QVERIFY(img.save(snapshot));
        QCOMPARE(img.size(), QSize(1100, 700));
        // Fixed colours are checked for background, tiles, ports and list; the pictures are only
        // checked to differ from the colour behind them.
        QCOMPARE(img.pixelColor(900, 660), QColor(40, 40, 40));      // background
        QCOMPARE(img.pixelColor(55, 50), QColor(110, 0, 0));         // selected tile
        QCOMPARE(img.pixelColor(55, 130), QColor(100, 100, 100));    // other tile
        QCOMPARE(img.pixelColor(315, 125), QColor(150, 0, 0));       // selected empty port 4
        QCOMPARE(img.pixelColor(685, 535), QColor(40, 40, 40));      // empty port 1
        QCOMPARE(img.pixelColor(1000, 400), QColor(30, 30, 30));     // device list
        QVERIFY(img.pixelColor(850, 75) != QColor(30, 30, 30));      // its Orbix Quad
        QVERIFY(img.pixelColor(535, 535) != QColor(40, 40, 40));     // port 2's picture
        QVERIFY(img.pixelColor(514, 345) != QColor(40, 40, 40));     // controller picture
        const QColor wire = img.pixelColor(525, 200);
        // The wire colour is only bounded, strong red and little green, and its name is printed if
        // it fails.
        QVERIFY2(wire.red() > 150 && wire.green() < 60, qPrintable(wire.name()));
    }
};

// Builds a QApplication and runs every private slot as a test, with init before and cleanup after
// each one.
QTEST_MAIN(TstControllerView)
#include "tst_controller_view.moc"
