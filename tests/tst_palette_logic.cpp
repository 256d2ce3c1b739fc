// Palette rules: the color grid, presets, layout and custom slot bookkeeping.
#include <QtTest>
#include <set>

#include "palette/palette_logic.h"

using namespace hd;

class TstPaletteLogic : public QObject {
    Q_OBJECT

    static QString hex(const Rgb &c) { return QString::asprintf("#%02X%02X%02X", c.r, c.g, c.b); }

private slots:
    // Index is hue times ten plus shade, so 55 is hue 5, shade 5 and 189 is the tenth shade of hue
    // 18; rows sample the ends of the first, second and last hues.
    void grid_names_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::newRow("red 50 first") << 0 << "#FFEBEE";
        QTest::newRow("red 500") << 5 << "#F44336";
        QTest::newRow("red 900 tenth") << 9 << "#B71C1C";
        QTest::newRow("pink 50") << 10 << "#FCE4EC";
        QTest::newRow("blue 500") << 55 << "#2196F3";
        QTest::newRow("amber 500") << 135 << "#FFC107";
        QTest::newRow("grey 900") << 179 << "#212121";
        QTest::newRow("blue grey 50") << 180 << "#ECEFF1";
        QTest::newRow("blue grey 900 last") << 189 << "#263238";
    }
    void grid_names()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        // Name and color for the same index are checked against one expected string, so the two
        // must agree.
        QCOMPARE(QString::fromLatin1(grid_color_name(index)), name);
        QCOMPARE(hex(grid_color(index)), name);
    }

    void grid_table_is_well_formed()
    {
        std::set<QString> seen;
        // Every entry must parse as a color and be unique: the set reaches kGridColors names only
        // if none repeats.
        for (int i = 0; i < kGridColors; ++i) {
            Rgb c;
            QVERIFY2(parse_color_name(grid_color_name(i), c), grid_color_name(i));
            seen.insert(QString::fromLatin1(grid_color_name(i)));
        }
        QCOMPARE(int(seen.size()), kGridColors);
        // One past the end yields an empty name rather than a table entry.
        QCOMPARE(QString::fromLatin1(grid_color_name(kGridColors)), QString());
        // Every hue runs from light to dark.
        for (int h = 0; h < kGridHues; ++h) {
            // h * 10 and h * 10 + 9 are the first and last of a hue's ten shades; lightness is
            // compared by the sum of the three channels.
            const Rgb light = grid_color(h * 10), dark = grid_color(h * 10 + 9);
            QVERIFY(light.r + light.g + light.b > dark.r + dark.g + dark.b);
        }
        Rgb bad;
        // Parsing refuses five hex digits, a missing '#' and non-hex digits; bad only receives
        // output.
        QVERIFY(!parse_color_name("#12345", bad));
        QVERIFY(!parse_color_name("123456A", bad));
        QVERIFY(!parse_color_name("#GG0000", bad));
    }

    // The grid is 209 by 150 pixels. These rows pin the cell edges: hue 1 starts at x 11 and shade
    // 1 at y 15, while column 0, row 0, x 209 and y 150 lie outside every cell and give -1.
    // Example: (104, 75) falls in hue 9, shade 5, which is index 95.
    void grid_cells_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("index");
        QTest::newRow("last pixel column and row") << 208 << 149 << 189;
        QTest::newRow("last pixel column, first shade") << 208 << 1 << 180;
        QTest::newRow("first hue, last pixel row") << 1 << 149 << 9;
        QTest::newRow("x = 0") << 0 << 50 << -1;
        QTest::newRow("y = 0") << 50 << 0 << -1;
        QTest::newRow("x = width") << 209 << 50 << -1;
        QTest::newRow("y = height") << 50 << 150 << -1;
        QTest::newRow("first cell") << 1 << 1 << 0;
        QTest::newRow("second hue starts at 11") << 11 << 1 << 10;
        QTest::newRow("second shade starts at 15") << 1 << 15 << 1;
        QTest::newRow("last pixel of first cell") << 10 << 14 << 0;
        QTest::newRow("middle") << 104 << 75 << 95;
    }
    void grid_cells()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, index);
        QCOMPARE(grid_cell_at(x, y, 209, 150), index);
    }

    void presets_and_layout()
    {
        QCOMPARE(hex(preset_color(0)), QString("#FF0000"));
        QCOMPARE(hex(preset_color(1)), QString("#FF7F00"));
        QCOMPARE(hex(preset_color(5)), QString("#000000"));
        QCOMPARE(hex(preset_color(8)), QString("#7F00FF"));
        QCOMPARE(hex(preset_color(11)), QString("#FFFFFF"));
        // Preset buttons form two rows of six. x steps by 38 from 5, so button 5 is at 5 + 5 * 38
        // = 195, and the second row sits 35 lower, at y 300.
        QCOMPARE(preset_button_rect(0), QRect(5, 265, 20, 20));
        QCOMPARE(preset_button_rect(5), QRect(195, 265, 20, 20));
        QCOMPARE(preset_button_rect(6), QRect(5, 300, 20, 20));
        QCOMPARE(preset_button_rect(11), QRect(195, 300, 20, 20));
        // Custom swatches run five to a row from x 35 in steps of 35, with rows 37 apart. Slot 19
        // is row 3, column 4: (35 + 4 * 35, 3 * 37) = (175, 111).
        QCOMPARE(custom_swatch_rect(0), QRect(35, 0, 30, 30));
        QCOMPARE(custom_swatch_rect(4), QRect(175, 0, 30, 30));
        QCOMPARE(custom_swatch_rect(5), QRect(35, 37, 30, 30));
        QCOMPARE(custom_swatch_rect(19), QRect(175, 111, 30, 30));
    }

    // corner is a dragged swatch's top-left and the 30 by 30 target sits at (0, 40). These rows
    // show a corner counts as over it for x from -19 to 19 and y from 26 to 69, so slot 0 resting
    // at its home (35, 0) does not.
    void delete_zone_data()
    {
        QTest::addColumn<QPoint>("corner");
        QTest::addColumn<bool>("over");
        QTest::newRow("on the target") << QPoint(0, 40) << true;
        QTest::newRow("left edge") << QPoint(-19, 26) << true;
        QTest::newRow("right edge") << QPoint(19, 69) << true;
        QTest::newRow("too far left") << QPoint(-20, 40) << false;
        QTest::newRow("too far right") << QPoint(20, 40) << false;
        QTest::newRow("too high") << QPoint(0, 25) << false;
        QTest::newRow("too low") << QPoint(0, 70) << false;
        QTest::newRow("home of slot 0") << QPoint(35, 0) << false;
    }
    void delete_zone()
    {
        QFETCH(QPoint, corner);
        QFETCH(bool, over);
        QCOMPARE(over_delete_target(corner), over);
    }

    void current_swatch_zone()
    {
        // The current-color square excludes its edges: x 175 and 215 and y 170 and 210 are
        // outside, while (190, 190) is inside.
        QVERIFY(inside_current_swatch({190, 190}));
        QVERIFY(!inside_current_swatch({175, 190}));
        QVERIFY(!inside_current_swatch({215, 190}));
        QVERIFY(!inside_current_swatch({190, 170}));
        QVERIFY(!inside_current_swatch({190, 210}));
    }

    void slots_fill_up_and_stop_at_twenty()
    {
        // open(0) starts empty and insert hands out slots 0..19 in order; on a full list insert
        // returns -1 without changing the count, and high_water reads 20.
        CustomSlots s;
        s.open(0);
        for (int k = 0; k < kCustomSlots; ++k)
            QCOMPARE(s.insert(), k);
        QCOMPARE(s.stored_count(), 20);
        QCOMPARE(s.insert(), -1);
        QCOMPARE(s.stored_count(), 20);
        QCOMPARE(s.high_water(), 20);
    }

    // Each row opens a list, removes slots, then expects these insert results. Freed slots come
    // back lowest first, before any never-used slot, and -1 follows once all twenty are taken. For
    // example, with five stored and slot 1 removed, the inserts give 1, then 5 and 6.
    void freed_slots_are_reused_lowest_first_data()
    {
        QTest::addColumn<int>("opened");
        QTest::addColumn<QList<int>>("removed");
        QTest::addColumn<QList<int>>("inserted");
        QTest::newRow("full, delete 3") << 20 << QList<int>{3} << QList<int>{3, -1};
        QTest::newRow("full, delete 7 then 3") << 20 << QList<int>{7, 3} << QList<int>{3, 7, -1};
        QTest::newRow("five stored, delete 1") << 5 << QList<int>{1} << QList<int>{1, 5, 6};
        QTest::newRow("deleting a free slot changes nothing") << 5 << QList<int>{9} << QList<int>{5};
    }
    void freed_slots_are_reused_lowest_first()
    {
        QFETCH(int, opened);
        QFETCH(QList<int>, removed);
        QFETCH(QList<int>, inserted);
        CustomSlots s;
        s.open(opened);
        int live = opened;
        // remove returns false for a slot not in use, so live drops only for a real deletion; the
        // row removing free slot 9 relies on this.
        for (int slot : removed)
            if (s.remove(slot))
                --live;
        QCOMPARE(s.stored_count(), live);
        for (int expected : inserted) {
            QCOMPARE(s.insert(), expected);
            if (expected >= 0) {
                ++live;
                QVERIFY(s.in_use(expected));
            }
            QCOMPARE(s.stored_count(), live);
        }
        // By now the inserts have handed every freed slot out again, so none is left waiting.
        QCOMPARE(s.freed_waiting(), 0);
    }

    void open_clamps_to_twenty()
    {
        // open clamps its count to 0..20: 25 fills slots 0..19 and -3 leaves none. Removing from
        // an empty list then fails and changes nothing.
        CustomSlots s;
        s.open(25);
        QCOMPARE(s.stored_count(), 20);
        QVERIFY(s.in_use(19));
        QVERIFY(!s.in_use(20));
        s.open(-3);
        QCOMPARE(s.stored_count(), 0);
        QVERIFY(!s.in_use(0));
        QVERIFY(!s.remove(0));
        QCOMPARE(s.stored_count(), 0);
    }
};

// Runs without an application object, as these checks build no widgets.
QTEST_APPLESS_MAIN(TstPaletteLogic)
#include "tst_palette_logic.moc"
