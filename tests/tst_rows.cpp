// Which ports become rows, in which order, and where their pictures stand;
// and the stored controller layout they come from.
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "devices/catalogue.h"
#include "setup/layout.h"
#include "setup/row_plan.h"

using namespace hd;

namespace {
// Marks the box as kind 4 and puts the device code on the port, together with its catalogue name,
// as a stored layout holds both.
void put(BoxRecord boxes[], int box, int port, int code)
{
    boxes[box].box_kind = 4;
    boxes[box].port_code[port] = code;
    boxes[box].port_name[port] = device_name(code);
}
}  // namespace

class TstRows : public QObject {
    Q_OBJECT

private slots:
    void group_17_comes_first()
    {
        BoxRecord boxes[kMaxBoxes];
        put(boxes, 0, 0, 1);   // Orbix Plus on port 0
        put(boxes, 0, 4, 17);  // Orbix Quad on port 4
        // false: no keyboard row is added.
        const RowPlan plan = plan_rows(boxes, false);
        QCOMPARE(int(plan.rows.size()), 2);
        QCOMPARE(plan.rows[0].type, 17);
        // Port 4's type 17 comes ahead of port 0's type 1, even though it is on a later port.
        QCOMPARE(plan.rows[0].port, 4);
        QCOMPARE(plan.rows[0].leds, 54);
        // The first picture stands at (5, 10), and the next group starts one line lower, at y 100.
        QCOMPARE(plan.rows[0].pos, QPoint(5, 10));
        QCOMPARE(plan.rows[1].type, 1);
        QCOMPARE(plan.rows[1].port, 0);
        QCOMPARE(plan.rows[1].pos, QPoint(5, 100));
        QCOMPARE(plan.rows[1].kind, 4);
    }

    void nine_fans_wrap_to_a_second_line()
    {
        BoxRecord boxes[kMaxBoxes];
        for (int i = 0; i < 9; ++i)
            put(boxes, i / 5, i % 5, 1);
        put(boxes, 3, 2, 4);  // an Orbix Duo starts the next group
        const RowPlan plan = plan_rows(boxes, false);
        QCOMPARE(int(plan.rows.size()), 10);
        // Eight fit on a line, 90 apart from x 5: item k stands at 90k + 5, so the eighth is at
        // 635.
        for (int k = 0; k < 8; ++k)
            QCOMPARE(plan.rows[std::size_t(k)].pos, QPoint(90 * k + 5, 10));
        // The ninth wraps to the start of the next line, 90 lower.
        QCOMPARE(plan.rows[8].pos, QPoint(5, 100));
        QCOMPARE(plan.rows[9].type, 4);
        // The type-4 group starts a line of its own at 190, and end_y lies 90 below that, at 280.
        QCOMPARE(plan.rows[9].pos, QPoint(5, 190));
        QCOMPARE(plan.end_y, 280);
    }

    void group_positions_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QPoint>("second");  // position of the group's item k = 1
        QTest::addColumn<QSize>("host");
        QTest::addColumn<int>("advance");
        QTest::newRow("Tessel") << 6 << QPoint(102, 10) << QSize(320, 430) << 110;
        QTest::newRow("Vane360 Plus") << 7 << QPoint(97, 10) << QSize(220, 50) << 40;
        QTest::newRow("Q4 Plus") << 9 << QPoint(95, 10) << QSize(100, 100) << 90;
        QTest::newRow("GFX Plus") << 10 << QPoint(97, 30) << QSize(220, 75) << 100;
        QTest::newRow("Glint Plus") << 11 << QPoint(147, 10) << QSize(220, 75) << 40;
        QTest::newRow("AquaMem") << 15 << QPoint(115, 10) << QSize(100, 100) << 97;
        QTest::newRow("Triad 20") << 16 << QPoint(95, 10) << QSize(100, 100) << 90;
    }
    void group_positions()
    {
        QFETCH(int, code);
        QFETCH(QPoint, second);
        QFETCH(QSize, host);
        QFETCH(int, advance);
        BoxRecord boxes[kMaxBoxes];
        // Two ports with the same code on box 2; the row for port 3 is the group's second item.
        // Each data row gives that item's position, its host size, and how far end_y lies below
        // the first line at y 10.
        put(boxes, 2, 0, code);
        put(boxes, 2, 3, code);
        const RowPlan plan = plan_rows(boxes, false);
        QCOMPARE(int(plan.rows.size()), 2);
        QCOMPARE(plan.rows[1].pos, second);
        QCOMPARE(plan.rows[1].host, host);
        // For example, code 6 gives end_y = 10 + 110 = 120.
        QCOMPARE(plan.end_y, 10 + advance);
    }

    void disabled_boxes_and_unknown_names_make_no_rows()
    {
        BoxRecord boxes[kMaxBoxes];
        put(boxes, 0, 0, 17);
        // A disabled box adds no row, even with a device on it.
        boxes[0].box_enabled = false;
        boxes[1].port_name[2] = "Frobnicator 3000";
        // A name the catalogue does not know maps to code 0, which makes no row.
        boxes[1].port_code[2] = code_for_name(boxes[1].port_name[2]);
        QCOMPARE(boxes[1].port_code[2], 0);
        const RowPlan plan = plan_rows(boxes, false);
        QVERIFY(plan.rows.empty());
        // With no rows, end_y stays at the first line's y of 10.
        QCOMPARE(plan.end_y, 10);
    }

    void boxes_in_order_within_a_group()
    {
        BoxRecord boxes[kMaxBoxes];
        put(boxes, 5, 0, 17);
        // The ports are filled out of order, yet the rows come sorted by box and then by port.
        put(boxes, 2, 4, 17);
        put(boxes, 2, 1, 17);
        const RowPlan plan = plan_rows(boxes, false);
        QCOMPARE(plan.rows[0].box, 2);
        QCOMPARE(plan.rows[0].port, 1);
        QCOMPARE(plan.rows[1].port, 4);
        QCOMPARE(plan.rows[2].box, 5);
    }

    void keyboard_row_comes_last()
    {
        BoxRecord boxes[kMaxBoxes];
        put(boxes, 0, 0, 17);
        // true adds the keyboard row.
        const RowPlan plan = plan_rows(boxes, true);
        QCOMPARE(int(plan.rows.size()), 2);
        // The keyboard row, type 20 with 113 LEDs, comes after every device row.
        QCOMPARE(plan.rows[1].type, 20);
        QCOMPARE(plan.rows[1].leds, 113);
        // Its own address, apart from the device on port 0 of box 0.
        QCOMPARE(plan.rows[1].box, 16);
        QCOMPARE(plan.rows[1].port, 0);
        QCOMPARE(plan.rows[1].kind, 10);
        // It stands at (10, 100), on the line below the devices, and the plan then ends at y 500.
        QCOMPARE(plan.rows[1].pos, QPoint(10, 100));
        QCOMPARE(plan.end_y, 500);
    }

    void layout_file_round_trip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("BoxInformatin.ini");
        {
            QSettings s(path, QSettings::IniFormat);
            // These keys belong to a box that has no device in the layout written below.
            s.setValue("/7/device3", 12);  // left over from another layout
            s.setValue("/7/name3", "Orbix Plus");
            s.setValue("/Controllerbox/status", 1);
        }
        BoxRecord boxes[kMaxBoxes];
        put(boxes, 1, 4, 17);
        boxes[1].port_index[4] = 17;
        // With a row count of 0 the status is not written, so the 1 set above stays.
        write_layout(path, boxes, 0);  // no rows: status stays as it was
        QCOMPARE(read_layout_status(path), 1);
        QSettings s(path, QSettings::IniFormat);
        // Every port without a device in the new layout is rewritten as 0 and "NULL", so no stale
        // entry survives.
        QCOMPARE(s.value("/7/device3").toInt(), 0);
        QCOMPARE(s.value("/7/name3").toString(), QString("NULL"));
        QCOMPARE(s.value("/1/device4").toInt(), 17);
        QCOMPARE(s.value("/1/name4").toString(), QString("Orbix Quad"));
        QCOMPARE(s.value("/0/name0").toString(), QString("NULL"));

        BoxRecord back;
        // Box 1's keys read back with index and code as written, and a "NULL" name gives code 0.
        read_box_keys(path, 1, back);
        QCOMPARE(back.port_index[4], 17);
        QCOMPARE(back.port_code[4], 17);
        QCOMPARE(back.port_code[0], 0);  // "NULL"
    }

    void status_is_written_only_with_rows()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("BoxInformatin.ini");
        BoxRecord boxes[kMaxBoxes];
        // With 0 rows no status is written, so it reads as 0; with 3 rows it reads as 1.
        write_layout(path, boxes, 0);
        QCOMPARE(read_layout_status(path), 0);
        write_layout(path, boxes, 3);
        QCOMPARE(read_layout_status(path), 1);
    }

    void catalogue_lists()
    {
        // Each list number has its own size, and list 3 has no entries.
        QCOMPARE(int(device_list(0).size()), 9);
        QCOMPARE(int(device_list(1).size()), 13);
        QCOMPARE(int(device_list(2).size()), 13);
        QCOMPARE(int(device_list(4).size()), 17);
        QVERIFY(device_list(3).empty());
        QCOMPARE(list_entry_code(4, 17), 17);
        // Entries that name no device, such as 18 of list 4 and 0 of list 0, give code 0.
        QCOMPARE(list_entry_code(4, 18), 0);
        QCOMPARE(list_entry_code(0, 0), 0);
        // An entry's number and its code differ: entry 13 of list 1 is code 6.
        QCOMPARE(list_entry_code(1, 13), 6);
        QCOMPARE(list_picture(4, 3), QString("Images/list4/3.png"));
        QCOMPARE(code_for_name("NULL"), 0);
        QCOMPARE(code_for_name(""), 0);
        QCOMPARE(code_for_name("Kestra20 GT"), 0);  // the keyboard is no port device
        // The keyboard's code 20 has 113 LEDs, while code 18 gives 0.
        QCOMPARE(led_count(20), 113);
        QCOMPARE(led_count(18), 0);
    }
};

// Runs the slots with no GUI application, since none of them needs a window.
QTEST_GUILESS_MAIN(TstRows)
#include "tst_rows.moc"
