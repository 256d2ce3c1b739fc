// The controller set-up's widget-free rules: where tiles, ports and list
// pictures stand, what a press or a drop hits, what a port shows, and the
// box scan with a stand-in probe.
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "app/globals.h"
#include "output/box_writer.h"
#include "devices/catalogue.h"
#include "setup/controller_logic.h"
#include "setup/layout.h"
#include "setup/row_plan.h"

using namespace hd;

// Registering PortDrag as a metatype lets QTest::addColumn<PortDrag> and QFETCH carry it through
// QVariant in the drops data table.
Q_DECLARE_METATYPE(PortDrag)

namespace {

// Zeroes every presence flag of every kind in the global box_present table, so flags that one test
// or data row sets cannot change what the next scan finds.
void clear_presence()
{
    for (auto &kind : box_present)
        for (auto &p : kind)
            p = 0;
}

// Builds a record with only one port filled. The code is taken from the name through
// code_for_name, so the record matches what a stored layout would hold, while the index may
// disagree with the name on purpose.
BoxRecord record_with(int port, int index, const QString &name)
{
    BoxRecord r;
    r.port_index[port] = index;
    r.port_name[port] = name;
    r.port_code[port] = code_for_name(name);
    return r;
}

}  // namespace

// Each test function gets its own layout file inside the temporary directory, and presence flags
// are cleared before and after each test, so tests do not depend on their order.
class TstControllerViewLogic : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Path of the INI layout file that scan_boxes, add_stored_boxes, write_layout and
    // read_box_keys read or write.
    QString layout;

private slots:
    // The expected style strings in assigning_a_list_entry hold "url(/res/...)", so resource_base
    // must be "/res/" before any port_style call.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        resource_base = "/res/";
    }
    void init()
    {
        // The file name depends only on the test function, so every data row of one function
        // shares it. The remove on the next line keeps settings written by one row from reaching
        // the next.
        layout = dir.filePath(QString("layout_%1.ini").arg(QTest::currentTestFunction()));
        QFile::remove(layout);
        clear_presence();
    }
    // A test such as a_box_present_for_two_kinds_stops_the_scan sets kind 3 flags that the scan
    // never clears, so they are wiped here as well as in init.
    void cleanup() { clear_presence(); }

    // Slots 0 to 7 fill the left column and 8 to 15 the right, stepping down 80 pixels from y 20.
    // For example, slot 7 gives 20 + 7 * 80 = 580. Tiles start at x 50 or 180 and check boxes at x
    // 20 or 160. Any slot outside 0 to 15 yields a null QRect.
    void tiles_and_check_boxes_stand_in_two_columns_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QRect>("tile");
        QTest::addColumn<QRect>("check");
        QTest::newRow("slot 0") << 0 << QRect(50, 20, 70, 60) << QRect(20, 20, 50, 50);
        QTest::newRow("slot 1") << 1 << QRect(50, 100, 70, 60) << QRect(20, 100, 50, 50);
        QTest::newRow("slot 7") << 7 << QRect(50, 580, 70, 60) << QRect(20, 580, 50, 50);
        QTest::newRow("slot 8") << 8 << QRect(180, 20, 70, 60) << QRect(160, 20, 50, 50);
        QTest::newRow("slot 9") << 9 << QRect(180, 100, 70, 60) << QRect(160, 100, 50, 50);
        QTest::newRow("slot 15") << 15 << QRect(180, 580, 70, 60) << QRect(160, 580, 50, 50);
        QTest::newRow("below range") << -1 << QRect() << QRect();
        QTest::newRow("above range") << 16 << QRect() << QRect();
    }
    void tiles_and_check_boxes_stand_in_two_columns()
    {
        QFETCH(int, slot);
        QFETCH(QRect, tile);
        QFETCH(QRect, check);
        QCOMPARE(box_tile_rect(slot), tile);
        QCOMPARE(box_check_rect(slot), check);
    }

    // Ports are numbered 1 to 5. Ports 1 to 3 sit along the bottom at y 500, right to left, 180
    // apart (680, 500, 320). Ports 4 and 5 sit at the top at y 90. The drop area shares the
    // button's corner but is 80 square instead of 70, and ports 0 and 6 get null rectangles.
    void port_rectangles_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<QRect>("button");
        QTest::addColumn<QRect>("drop");
        QTest::newRow("1") << 1 << QRect(680, 500, 70, 70) << QRect(680, 500, 80, 80);
        QTest::newRow("2") << 2 << QRect(500, 500, 70, 70) << QRect(500, 500, 80, 80);
        QTest::newRow("3") << 3 << QRect(320, 500, 70, 70) << QRect(320, 500, 80, 80);
        QTest::newRow("4") << 4 << QRect(310, 90, 70, 70) << QRect(310, 90, 80, 80);
        QTest::newRow("5") << 5 << QRect(490, 90, 70, 70) << QRect(490, 90, 80, 80);
        QTest::newRow("0") << 0 << QRect() << QRect();
        QTest::newRow("6") << 6 << QRect() << QRect();
    }
    void port_rectangles()
    {
        QFETCH(int, port);
        QFETCH(QRect, button);
        QFETCH(QRect, drop);
        QCOMPARE(port_button_rect(port), button);
        QCOMPARE(port_drop_rect(port), drop);
    }

    // A hit needs the point strictly inside the rectangle. For port 1, presses count only for x
    // 681 to 749 and y 501 to 569, and drops for x 681 to 759. x 750 therefore misses a press but
    // still hits a drop, and a miss returns -1.
    void hits_are_strictly_inside_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("press");  // port under a press (70 x 70)
        QTest::addColumn<int>("drop");   // port under a drop (80 x 80)
        // 715 and 535 are the corner (680, 500) plus half of the 70-pixel button.
        QTest::newRow("port 1 centre") << QPoint(715, 535) << 1 << 1;
        QTest::newRow("port 1 left edge") << QPoint(680, 535) << -1 << -1;
        QTest::newRow("port 1 top edge") << QPoint(715, 500) << -1 << -1;
        QTest::newRow("port 1 first inner pixel") << QPoint(681, 501) << 1 << 1;
        QTest::newRow("port 1 last press pixel") << QPoint(749, 569) << 1 << 1;
        QTest::newRow("port 1 press right edge") << QPoint(750, 535) << -1 << 1;
        // The point (755, 575) lies beyond the 70-pixel button but below 760 and 580, so only the
        // larger drop area takes it.
        QTest::newRow("port 1 beyond button") << QPoint(755, 575) << -1 << 1;
        QTest::newRow("port 1 drop right edge") << QPoint(760, 535) << -1 << -1;
        QTest::newRow("port 2 centre") << QPoint(535, 535) << 2 << 2;
        QTest::newRow("port 3 centre") << QPoint(355, 535) << 3 << 3;
        QTest::newRow("port 4 centre") << QPoint(345, 125) << 4 << 4;
        QTest::newRow("port 5 centre") << QPoint(525, 125) << 5 << 5;
        QTest::newRow("gap between 3 and 2") << QPoint(450, 540) << -1 << -1;
        QTest::newRow("gap between 2 and 1") << QPoint(620, 540) << -1 << -1;
        QTest::newRow("controller picture") << QPoint(500, 300) << -1 << -1;
        QTest::newRow("device list") << QPoint(900, 100) << -1 << -1;
    }
    void hits_are_strictly_inside()
    {
        QFETCH(QPoint, point);
        QFETCH(int, press);
        QFETCH(int, drop);
        QCOMPARE(port_at(point), press);
        QCOMPARE(port_drop_at(point), drop);
    }

    // Entries lie in a three-column grid, 90 apart from x 10 and 110 apart from y 10. Entry i sits
    // at column (i-1)%3 and row (i-1)/3; entry 13 gives column 0, row 4, so (10, 450). Kind 4
    // lists only entry 17, placed first and without a caption. Kind 3 has no list, yet its content
    // height is 570 like the others.
    void list_places_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("entries");
        QTest::addColumn<QList<QPoint>>("positions");
        QTest::addColumn<bool>("captions");
        QTest::addColumn<int>("height");
        QTest::newRow("kind 0") << 0 << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}
                                << QList<QPoint>{{10, 10}, {100, 10}, {190, 10}, {10, 120}, {100, 120},
                                                 {190, 120}, {10, 230}, {100, 230}, {190, 230}}
                                << true << 570;
        QTest::newRow("kind 1") << 1 << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}
                                << QList<QPoint>{{10, 10}, {100, 10}, {190, 10}, {10, 120}, {100, 120},
                                                 {190, 120}, {10, 230}, {100, 230}, {190, 230}, {10, 340},
                                                 {100, 340}, {190, 340}, {10, 450}}
                                << true << 570;
        QTest::newRow("kind 2") << 2 << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}
                                << QList<QPoint>{{10, 10}, {100, 10}, {190, 10}, {10, 120}, {100, 120},
                                                 {190, 120}, {10, 230}, {100, 230}, {190, 230}, {10, 340},
                                                 {100, 340}, {190, 340}, {10, 450}}
                                << true << 570;
        QTest::newRow("kind 4: only the Orbix Quad, first place")
            << 4 << QList<int>{17} << QList<QPoint>{{10, 10}} << false << 570;
        QTest::newRow("kind 3: no list") << 3 << QList<int>{} << QList<QPoint>{} << false << 570;
    }
    // has_list must agree with the list being non-empty, so an empty vector from list_places and a
    // false has_list go together.
    void list_places()
    {
        QFETCH(int, kind);
        QFETCH(QList<int>, entries);
        QFETCH(QList<QPoint>, positions);
        QFETCH(bool, captions);
        QFETCH(int, height);
        const std::vector<ListPlace> places = hd::list_places(kind);
        QCOMPARE(int(places.size()), entries.size());
        for (int i = 0; i < entries.size(); ++i) {
            QCOMPARE(places[std::size_t(i)].entry, entries[i]);
            QCOMPARE(places[std::size_t(i)].pos, positions[i]);
            QCOMPARE(places[std::size_t(i)].caption, captions);
        }
        QCOMPARE(list_content_height(kind), height);
        QCOMPARE(has_list(kind), !entries.isEmpty());
    }

    // The name and code come from the catalogue entry, and the code need not equal the list index:
    // kind 4 entry 11 gives code 12, and kind 0 entry 4 gives code 7. An index of 0 or below, an
    // index past the kind's list, a kind without a list, or a port outside 0 to 4 is refused.
    void assigning_a_list_entry_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");
        QTest::newRow("kind 4 entry 17") << 4 << 0 << 17 << true << "Orbix Quad" << 17;
        QTest::newRow("kind 4 entry 11") << 4 << 2 << 11 << true << "Q5 Plus" << 12;
        QTest::newRow("kind 0 entry 4") << 0 << 4 << 4 << true << "Vane360 Plus" << 7;
        QTest::newRow("kind 1 entry 13") << 1 << 1 << 13 << true << "Tessel" << 6;
        QTest::newRow("kind 0 past its list") << 0 << 1 << 10 << false << "" << 0;
        QTest::newRow("index 0") << 4 << 1 << 0 << false << "" << 0;
        QTest::newRow("negative index") << 4 << 1 << -3 << false << "" << 0;
        QTest::newRow("kind 3 has no list") << 3 << 1 << 1 << false << "" << 0;
        QTest::newRow("port out of range") << 4 << 5 << 1 << false << "" << 0;
    }
    // assign_port writes the index, name and code of one port and returns whether it accepted
    // them. After clear_port, the port holds index 0, name "No device" and code 0, and it shows
    // its 1-based number in place of a picture.
    void assigning_a_list_entry()
    {
        QFETCH(int, kind);
        QFETCH(int, port);
        QFETCH(int, index);
        QFETCH(bool, taken);
        QFETCH(QString, name);
        QFETCH(int, code);
        BoxRecord box;
        QCOMPARE(assign_port(box, kind, port, index), taken);
        // A refused assignment must leave all five ports of the default record untouched, not just
        // the one addressed.
        if (!taken) {
            for (int p = 0; p < 5; ++p) {
                QCOMPARE(box.port_index[p], 0);
                QCOMPARE(box.port_name[p], QString());
                QCOMPARE(box.port_code[p], 0);
            }
            return;
        }
        QCOMPARE(box.port_index[port], index);
        QCOMPARE(box.port_name[port], name);
        QCOMPARE(box.port_code[port], code);
        QVERIFY(port_shows_device(box, kind, port));
        QCOMPARE(port_text(box, kind, port), QString());
        // A port that shows a device gets only a border image of its list picture, so its text is
        // empty.
        QCOMPARE(port_style(box, kind, port, false),
                 QString("QPushButton{border-image:url(/res/%1);border-radius:6px;}").arg(list_picture(kind, index)));

        clear_port(box, port);
        QCOMPARE(box.port_index[port], 0);
        QCOMPARE(box.port_name[port], QString("No device"));
        QCOMPARE(box.port_code[port], 0);
        QVERIFY(!port_shows_device(box, kind, port));
        QCOMPARE(port_text(box, kind, port), QString::number(port + 1));
    }

    // For a port with no device, the bool of port_style picks the red look; otherwise the dark
    // look with a red hover rule is used. The text is the port number plus one, so port 2 reads
    // "3".
    void empty_port_looks()
    {
        const BoxRecord box;
        QCOMPARE(port_style(box, 4, 2, true),
                 QString("QPushButton{background-color:rgb(150,0,0);color:white;border-radius:6px;}"));
        QCOMPARE(port_style(box, 4, 2, false),
                 QString("QPushButton{background-color:rgb(40,40,40);color:white;border:1px solid rgb(80,80,80);"
                         "border-radius:6px;}"
                         "QPushButton:hover{background-color:rgb(150,0,0);}"));
        QCOMPARE(port_text(box, 4, 2), QString("3"));
    }

    // fit_ports_to_list keeps an index that lies in the kind's list, even when the name disagrees
    // (17 with "Orbix Plus" stays 17 with code 1). Otherwise it looks the name up in the list:
    // index 18 of kind 4 with "Orbix Plus" becomes 1. If the name is not listed for this kind, or
    // the kind has no list, the index becomes 0, yet a catalogue name still sets the code, as in
    // kind 0 with "Orbix Quad" giving code 17.
    void stored_ports_that_do_not_fit_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("loaded_index");  // after loading
        QTest::addColumn<int>("code");          // after loading; kept by "Done" when 1..17
        // Orbix Plus is entry 1 of every list, Orbix Quad entry 17 of kind 4's
        // and missing from kind 0's.
        QTest::newRow("known name, index in list") << 4 << 3 << "Clara Plus" << 3 << 3;
        QTest::newRow("name and index disagree") << 4 << 17 << "Orbix Plus" << 17 << 1;
        QTest::newRow("unknown name keeps its picture") << 4 << 5 << "Mystery Fan" << 5 << 0;
        QTest::newRow("NULL name keeps its picture") << 4 << 2 << "NULL" << 2 << 0;
        QTest::newRow("index past the list, known name") << 4 << 18 << "Orbix Plus" << 1 << 1;
        QTest::newRow("index past the list, Orbix Quad") << 4 << 40 << "Orbix Quad" << 17 << 17;
        QTest::newRow("index past a short list") << 0 << 10 << "Orbix Plus" << 1 << 1;
        QTest::newRow("negative index, known name") << 4 << -1 << "Clara Plus" << 3 << 3;
        QTest::newRow("index 0 with a name") << 4 << 0 << "Orbix Plus" << 1 << 1;
        QTest::newRow("index 0, device not in the list") << 0 << 0 << "Orbix Quad" << 0 << 17;
        QTest::newRow("kind without a list") << 3 << 1 << "Orbix Plus" << 0 << 1;
        QTest::newRow("index 0, unknown name") << 4 << 0 << "Mystery Fan" << 0 << 0;
        QTest::newRow("index past the list, NULL") << 4 << 18 << "NULL" << 0 << 0;
        QTest::newRow("index 0, empty name") << 4 << 0 << "" << 0 << 0;
    }
    // The test runs two steps on port 1: first fit_ports_to_list, then drop_unnamed_devices. The
    // second step keeps a port only if its code is from 1 to 17, and otherwise resets it to index
    // 0, code 0 and name "NULL".
    void stored_ports_that_do_not_fit()
    {
        QFETCH(int, kind);
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(int, loaded_index);
        QFETCH(int, code);
        BoxRecord box = record_with(1, index, name);
        fit_ports_to_list(box, kind);
        QCOMPARE(box.port_index[1], loaded_index);
        QCOMPARE(box.port_code[1], code);
        QCOMPARE(port_shows_device(box, kind, 1), loaded_index != 0);
        // kept mirrors the rule that drop_unnamed_devices applies: a catalogue code from 1 to 17
        // survives even when no list picture was found.
        const bool kept = code >= 1 && code <= 17;
        // The name turns into "NULL" at load time only when neither a picture nor a catalogue code
        // was found. For example, index 0 with an empty name gives loaded index 0 and code 0, so
        // the name becomes "NULL".
        QCOMPARE(box.port_name[1], loaded_index != 0 || kept ? name : QString("NULL"));
        drop_unnamed_devices(box);
        QCOMPARE(box.port_code[1], kept ? code : 0);
        QCOMPARE(box.port_index[1], kept ? loaded_index : 0);
        QCOMPARE(box.port_name[1], kept ? name : QString("NULL"));
    }

    // A drag from the list assigns to the port whose 80 x 80 drop area strictly holds the release
    // point. A moved drag from a port clears its source port wherever it ends outside that port's
    // own drop interior, including on another port or on its own edge at x 400 = 320 + 80. An
    // unmoved drag or a default PortDrag does nothing.
    void drops_data()
    {
        QTest::addColumn<PortDrag>("drag");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("port");
        PortDrag list;
        list.source = PortDrag::List;
        list.index = 17;
        list.moved = true;
        PortDrag from3;
        from3.source = PortDrag::Port;
        from3.index = 17;
        from3.from_port = 3;
        from3.moved = true;
        // The copy differs from from3 only in moved, so the "not moved" row isolates that flag.
        PortDrag still3 = from3;
        still3.moved = false;
        QTest::newRow("list onto port 1") << list << QPoint(715, 535) << int(DropDecision::Assign) << 1;
        QTest::newRow("list onto port 5") << list << QPoint(525, 125) << int(DropDecision::Assign) << 5;
        QTest::newRow("list just inside 80 x 80") << list << QPoint(759, 579) << int(DropDecision::Assign) << 1;
        QTest::newRow("list on the port's edge") << list << QPoint(680, 535) << int(DropDecision::Nothing) << -1;
        QTest::newRow("list over the gap") << list << QPoint(450, 540) << int(DropDecision::Nothing) << -1;
        QTest::newRow("list back on the list") << list << QPoint(900, 100) << int(DropDecision::Nothing) << -1;
        QTest::newRow("port 3 off to the gap") << from3 << QPoint(450, 540) << int(DropDecision::Clear) << 3;
        QTest::newRow("port 3 onto port 2") << from3 << QPoint(535, 535) << int(DropDecision::Clear) << 3;
        // The point (395, 575) lies within 320 < x < 400 and 500 < y < 580, so it is inside port
        // 3's drop area and the port keeps its device.
        QTest::newRow("port 3 back inside itself") << from3 << QPoint(395, 575) << int(DropDecision::Nothing) << -1;
        QTest::newRow("port 3 on its own edge") << from3 << QPoint(400, 535) << int(DropDecision::Clear) << 3;
        QTest::newRow("port 3 not moved") << still3 << QPoint(450, 540) << int(DropDecision::Nothing) << -1;
        QTest::newRow("no drag") << PortDrag() << QPoint(715, 535) << int(DropDecision::Nothing) << -1;
    }
    void drops()
    {
        QFETCH(PortDrag, drag);
        QFETCH(QPoint, release);
        QFETCH(int, action);
        QFETCH(int, port);
        const DropDecision d = decide_drop(drag, release);
        QCOMPARE(int(d.action), action);
        QCOMPARE(d.port, port);
    }

    // The probe answers for the numbers in answering, in any order. Slots are filled by ascending
    // box number, so {5, 2} fills slot 0 with box 2 and slot 1 with box 5.
    void scan_finds_boxes_in_number_order_data()
    {
        QTest::addColumn<QList<int>>("answering");
        QTest::addColumn<QList<int>>("slot_boxes");  // box number per slot
        QTest::newRow("none") << QList<int>{} << QList<int>{};
        QTest::newRow("2 and 5") << QList<int>{5, 2} << QList<int>{2, 5};
        QTest::newRow("0 and 15") << QList<int>{0, 15} << QList<int>{0, 15};
        QTest::newRow("nine") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8} << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8};
    }
    // scan_boxes calls the probe exactly once for each number from 0 to kMaxBoxes - 1, in order.
    // It rewrites the kind 4 flags from the answers, marks each found box as kind 4 and enabled,
    // and reports the new slots as 0 to found - 1.
    void scan_finds_boxes_in_number_order()
    {
        QFETCH(QList<int>, answering);
        QFETCH(QList<int>, slot_boxes);
        for (int n = 0; n < kBoxNumbers; ++n)  // stale flags of an earlier scan
            box_present[4][n] = 1;
        SetupModel m;
        QList<int> probed;
        const ScanOutcome out = scan_boxes(m, layout, [&](int n) {
            probed << n;
            return answering.contains(n);
        });
        QCOMPARE(probed.size(), kMaxBoxes);
        for (int n = 0; n < kMaxBoxes; ++n) {
            QCOMPARE(probed[n], n);
            // Flags set to 1 beforehand must drop to 0 for numbers that do not answer, so the scan
            // overwrites the flags rather than adding to them.
            QCOMPARE(int(box_present[4][n]), answering.contains(n) ? 1 : 0);
        }
        QVERIFY(!out.conflict);
        QCOMPARE(m.found, slot_boxes.size());
        QCOMPARE(int(out.new_slots.size()), slot_boxes.size());
        for (int s = 0; s < slot_boxes.size(); ++s) {
            QCOMPARE(out.new_slots[std::size_t(s)], s);
            QCOMPARE(m.box_slot[s], slot_boxes[s]);
            QCOMPARE(m.boxes[slot_boxes[s]].box_kind, 4);
            QVERIFY(m.boxes[slot_boxes[s]].box_enabled);
        }
        // With no conflict and no keyboard, an empty result reports NoController and any found box
        // reports None.
        QCOMPARE(scan_message(out, m.found, false),
                 slot_boxes.isEmpty() ? ScanMessage::NoController : ScanMessage::None);
    }

    // Stored ports use the keys "/<box>/device<port>" and "/<box>/name<port>". Only boxes that
    // answer the probe are loaded here; box 4 stays unloaded with kind -1.
    void scan_reads_the_stored_ports()
    {
        {
            // The inner scope destroys the QSettings object, so its values reach the file before
            // scan_boxes opens the same path.
            QSettings s(layout, QSettings::IniFormat);
            s.setValue("/3/device0", 17);
            s.setValue("/3/name0", "Orbix Quad");
            s.setValue("/3/device4", 3);
            s.setValue("/3/name4", "Clara Plus");
            s.setValue("/3/device2", 40);  // not in the list
            s.setValue("/3/name2", "Orbix Plus");
            s.setValue("/4/device1", 1);  // box 4 does not answer
            s.setValue("/4/name1", "Orbix Plus");
        }
        SetupModel m;
        scan_boxes(m, layout, [](int n) { return n == 3; });
        const BoxRecord &b = m.boxes[3];
        QCOMPARE(b.port_index[0], 17);
        QCOMPARE(b.port_name[0], QString("Orbix Quad"));
        QCOMPARE(b.port_code[0], 17);
        QCOMPARE(b.port_index[4], 3);
        QCOMPARE(b.port_code[4], 3);
        // The stored index 40 lies past kind 4's list, so "Orbix Plus" is looked up and found as
        // entry 1, the same rule that stored_ports_that_do_not_fit shows.
        QCOMPARE(b.port_index[2], 1);  // index not in the list: found again from the name
        QCOMPARE(b.port_code[2], 1);
        QCOMPARE(b.port_index[1], 0);
        QCOMPARE(b.port_code[1], 0);
        QCOMPARE(m.boxes[4].port_index[1], 0);  // not found: not loaded
        QCOMPARE(m.boxes[4].box_kind, -1);
    }

    // A stored port whose index is 0 or not in the list but whose name is
    // known still becomes a row, whether the box answers or not.
    void stored_names_build_rows_whatever_the_index_data()
    {
        QTest::addColumn<bool>("answering");
        QTest::newRow("box answers") << true;
        QTest::newRow("box not connected") << false;
    }
    // The stored ports here hold index 0 and index 99, which the list cannot place, and a "NULL"
    // name. When the box does not answer, add_stored_boxes adds it from the file and returns one
    // entry. Either way, box 2 ends in slot 0 with two rows, and the "NULL" port gives none.
    void stored_names_build_rows_whatever_the_index()
    {
        QFETCH(bool, answering);
        {
            QSettings s(layout, QSettings::IniFormat);
            s.setValue("/2/device0", 0);
            s.setValue("/2/name0", "Orbix Quad");
            s.setValue("/2/device3", 99);
            s.setValue("/2/name3", "Clara Plus");
            s.setValue("/2/device4", 0);
            s.setValue("/2/name4", "NULL");
        }
        SetupModel m;
        scan_boxes(m, layout, [&](int n) { return answering && n == 2; });
        if (!answering)
            QCOMPARE(int(add_stored_boxes(m, layout).size()), 1);
        QCOMPARE(m.found, 1);
        QCOMPARE(m.box_slot[0], 2);
        // Rows follow port order within the box, and each row's type is the catalogue code
        // recovered from the name, with port 4 left out.
        const RowPlan plan = plan_rows(m.boxes, false);
        QCOMPARE(int(plan.rows.size()), 2);
        QCOMPARE(plan.rows[0].box, 2);
        QCOMPARE(plan.rows[0].port, 0);
        QCOMPARE(plan.rows[0].type, 17);
        QCOMPARE(plan.rows[0].leds, 54);
        QCOMPARE(plan.rows[1].port, 3);
        QCOMPARE(plan.rows[1].type, 3);
        // The picture is back too, and "Done" writes the device, not an empty port.
        QCOMPARE(m.boxes[2].port_index[0], 17);
        QCOMPARE(m.boxes[2].port_index[3], 3);
        // Writing the layout and reading box 2 back shows that the recovered indices and codes are
        // what get stored, while port 4 still carries code 0.
        write_layout(layout, m.boxes, int(plan.rows.size()));
        BoxRecord again;
        read_box_keys(layout, 2, again);
        QCOMPARE(again.port_index[0], 17);
        QCOMPARE(again.port_name[0], QString("Orbix Quad"));
        QCOMPARE(again.port_index[3], 3);
        QCOMPARE(again.port_code[3], 3);
        QCOMPARE(again.port_code[4], 0);
    }

    // A second scan keeps box 1 in slot 0 together with its assigned port and its disabled state.
    // Only the newly answering box 6 is added, in slot 1, and it is the single entry of new_slots.
    void a_second_scan_keeps_found_boxes_and_their_edits()
    {
        SetupModel m;
        scan_boxes(m, layout, [](int n) { return n == 1; });
        QVERIFY(assign_port(m.boxes[1], 4, 0, 17));
        // Turning box 1 off before the rescan checks that the rescan keeps box_enabled rather than
        // resetting it to true.
        m.boxes[1].box_enabled = false;
        const ScanOutcome again = scan_boxes(m, layout, [](int n) { return n == 1 || n == 6; });
        QCOMPARE(m.found, 2);
        QCOMPARE(int(again.new_slots.size()), 1);
        QCOMPARE(again.new_slots[0], 1);
        QCOMPARE(m.box_slot[1], 6);
        QCOMPARE(m.boxes[1].port_index[0], 17);
        QVERIFY(!m.boxes[1].box_enabled);
    }

    // A box that is both flagged for kind 3 and answering the kind 4 probe is a conflict, and the
    // scan stops at that number. Boxes found before it keep their slots. The message is Repeated
    // only when nothing was found before, so "after a found box" reports None and box 4 is never
    // probed.
    void a_box_present_for_two_kinds_stops_the_scan_data()
    {
        QTest::addColumn<QList<int>>("answering");
        QTest::addColumn<int>("twice");  // box also flagged for kind 3
        QTest::addColumn<QList<int>>("slot_boxes");
        QTest::addColumn<int>("message");
        QTest::newRow("alone") << QList<int>{2} << 2 << QList<int>{} << int(ScanMessage::Repeated);
        QTest::newRow("after a found box") << QList<int>{0, 2, 4} << 2 << QList<int>{0} << int(ScanMessage::None);
        QTest::newRow("first of several") << QList<int>{0, 2} << 0 << QList<int>{} << int(ScanMessage::Repeated);
    }
    void a_box_present_for_two_kinds_stops_the_scan()
    {
        QFETCH(QList<int>, answering);
        QFETCH(int, twice);
        QFETCH(QList<int>, slot_boxes);
        QFETCH(int, message);
        box_present[3][twice] = 1;  // the scan never clears kind 3
        SetupModel m;
        QList<int> probed;
        const ScanOutcome out = scan_boxes(m, layout, [&](int n) {
            probed << n;
            return answering.contains(n);
        });
        // probed.last() equal to twice shows that no number after the conflicting box was probed.
        QVERIFY(out.conflict);
        QCOMPARE(out.conflict_box, twice);
        QCOMPARE(probed.last(), twice);
        QCOMPARE(m.found, slot_boxes.size());
        for (int s = 0; s < slot_boxes.size(); ++s)
            QCOMPARE(m.box_slot[s], slot_boxes[s]);
        QCOMPARE(int(scan_message(out, m.found, false)), message);
    }

    // With the probe answering nothing, a box flagged only for kind 3 is still found. It takes
    // slot 0 and kind 3 rather than kind 4.
    void a_box_of_another_kind_takes_its_first_kind()
    {
        box_present[3][5] = 1;  // as if another detection had found it
        SetupModel m;
        const ScanOutcome out = scan_boxes(m, layout, [](int) { return false; });
        QVERIFY(!out.conflict);
        QCOMPARE(m.found, 1);
        QCOMPARE(m.box_slot[0], 5);
        QCOMPARE(m.boxes[5].box_kind, 3);
    }

    // scan_message reports Repeated for a conflict when no box was found, even with a keyboard. It
    // reports None once a box was found, and reports NoController only when nothing was found and
    // there is no keyboard.
    void scan_messages_data()
    {
        QTest::addColumn<bool>("conflict");
        QTest::addColumn<int>("found");
        QTest::addColumn<bool>("keyboard");
        QTest::addColumn<int>("message");
        QTest::newRow("boxes found") << false << 2 << false << int(ScanMessage::None);
        QTest::newRow("nothing") << false << 0 << false << int(ScanMessage::NoController);
        QTest::newRow("keyboard only") << false << 0 << true << int(ScanMessage::None);
        QTest::newRow("conflict, nothing before") << true << 0 << false << int(ScanMessage::Repeated);
        QTest::newRow("conflict, keyboard") << true << 0 << true << int(ScanMessage::Repeated);
        QTest::newRow("conflict after boxes") << true << 1 << false << int(ScanMessage::None);
    }
    void scan_messages()
    {
        QFETCH(bool, conflict);
        QFETCH(int, found);
        QFETCH(bool, keyboard);
        QFETCH(int, message);
        ScanOutcome out;
        out.conflict = conflict;
        QCOMPARE(int(scan_message(out, found, keyboard)), message);
    }
};

QTEST_GUILESS_MAIN(TstControllerViewLogic)
#include "tst_controller_view_logic.moc"
