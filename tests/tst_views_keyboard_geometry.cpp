// Keyboard picture geometry without widgets: where the keys lie at both
// sizes, which key a click hits, what a rubber band selects and how far a
// band may be dragged.
#include <QtTest>
#include <vector>

#include "devices/keyboard_geometry.h"

using namespace hd;

// Registers these types with Qt's meta-type system so that QTest::addColumn and QFETCH can carry
// them through the data tables below.
Q_DECLARE_METATYPE(hd::KeyboardSize)
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

const KeyboardSize N = KeyboardSize::Normal, L = KeyboardSize::Large;

// Keys a click may hit: all but the two that echo key 0 and the logo light.
bool clickable(int k) { return k != 106 && k != 107 && k != 112; }

}  // namespace

// Each slot named X_data fills a table, and QtTest runs the slot X once per row with that row's
// values fetched.
class TstViewsKeyboardGeometry : public QObject {
    Q_OBJECT

private slots:
    void sizes_data()
    {
        QTest::addColumn<KeyboardSize>("size");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QSize>("view");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("bottom");
        // Expected layout figures for each size; the large drag limit (1090) lies past the width
        // of its view (1073).
        QTest::newRow("normal") << N << 20 << QSize(640, 280) << 649 << 284;
        QTest::newRow("large") << L << 35 << QSize(1073, 400) << 1090 << 477;
    }
    void sizes()
    {
        QFETCH(KeyboardSize, size);
        QFETCH(int, unit);
        QFETCH(QSize, view);
        QFETCH(int, limit);
        QFETCH(int, bottom);
        // Only these four fields of the layout are pinned here; key rectangles are checked row by
        // row in check_points.
        const KeyboardLayout l = keyboard_layout(size);
        QCOMPARE(l.unit, unit);
        QCOMPARE(l.view, view);
        QCOMPARE(l.drag_limit, limit);
        QCOMPARE(l.band_bottom, bottom);
    }

    // Normal positions are the published check points; the large ones were
    // worked out by hand from the same rules with u = 35.
    void check_points_data()
    {
        QTest::addColumn<KeyboardSize>("size");
        QTest::addColumn<int>("key");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("normal Esc") << N << 0 << QRect(41, 88, 20, 20);
        // Esc ends at 41 + 20 = 61, so F1 at 91 leaves a 30-pixel gap.
        QTest::newRow("normal F1 after the wide gap") << N << 1 << QRect(91, 88, 20, 20);
        // From F1, keys step by 25 pixels (91, 116, 141, 166), so F4 ends at 186.
        QTest::newRow("normal F4 before a block gap") << N << 4 << QRect(166, 88, 20, 20);
        // F5 at 205 follows F4's right edge at 186, a 19-pixel block gap.
        QTest::newRow("normal F5 after a block gap") << N << 5 << QRect(205, 88, 20, 20);
        QTest::newRow("normal backspace") << N << 26 << QRect(366, 129, 48, 20);
        QTest::newRow("normal tab") << N << 27 << QRect(41, 154, 33, 20);
        QTest::newRow("normal space bar") << N << 69 << QRect(134, 229, 154, 20);
        QTest::newRow("normal arrow up") << N << 83 << QRect(460, 204, 20, 20);
        // Pad plus is two rows tall: 154 + 45 = 199, the bottom of the next row at 179 + 20.
        QTest::newRow("normal pad plus") << N << 94 << QRect(594, 154, 20, 45);
        QTest::newRow("normal pad zero") << N << 102 << QRect(519, 229, 45, 20);
        // Media keys are half height: 10 pixels at the normal size.
        QTest::newRow("normal media 108") << N << 108 << QRect(519, 88, 20, 10);
        QTest::newRow("normal media 109") << N << 109 << QRect(544, 88, 20, 10);
        QTest::newRow("normal media 110") << N << 110 << QRect(569, 88, 20, 10);
        QTest::newRow("normal media 111") << N << 111 << QRect(594, 88, 20, 10);
        QTest::newRow("normal light 104") << N << 104 << QRect(31, 57, 20, 20);
        QTest::newRow("normal light 105") << N << 105 << QRect(51, 57, 20, 20);
        // The echo keys have the same rectangles as lights 104 and 105.
        QTest::newRow("normal echo 106") << N << 106 << QRect(31, 57, 20, 20);
        QTest::newRow("normal echo 107") << N << 107 << QRect(51, 57, 20, 20);
        QTest::newRow("normal logo 112") << N << 112 << QRect(594, 57, 20, 20);
        QTest::newRow("large Esc") << L << 0 << QRect(41, 88, 35, 35);
        QTest::newRow("large F1") << L << 1 << QRect(128, 88, 35, 35);
        QTest::newRow("large backspace") << L << 26 << QRect(600, 159, 84, 35);
        QTest::newRow("large space bar") << L << 69 << QRect(203, 334, 269, 35);
        QTest::newRow("large arrow up") << L << 83 << QRect(806, 291, 35, 35);
        QTest::newRow("large pad plus") << L << 94 << QRect(1038, 203, 35, 78);
        QTest::newRow("large media 108") << L << 108 << QRect(909, 88, 35, 17);
        QTest::newRow("large media 111") << L << 111 << QRect(1038, 88, 35, 17);
        QTest::newRow("large light 104") << L << 104 << QRect(24, 33, 35, 35);
        QTest::newRow("large echo 107") << L << 107 << QRect(59, 33, 35, 35);
        QTest::newRow("large logo 112") << L << 112 << QRect(1040, 33, 35, 35);
    }
    void check_points()
    {
        QFETCH(KeyboardSize, size);
        QFETCH(int, key);
        QFETCH(QRect, rect);
        // The keys array is indexed by key number.
        QCOMPARE(keyboard_layout(size).keys[std::size_t(key)], rect);
    }

    void keys_are_reachable_and_never_overlap_data()
    {
        QTest::addColumn<KeyboardSize>("size");
        QTest::newRow("normal") << N;
        QTest::newRow("large") << L;
    }
    void keys_are_reachable_and_never_overlap()
    {
        QFETCH(KeyboardSize, size);
        const KeyboardLayout l = keyboard_layout(size);
        // A band can reach over every key (the large logo light overhangs the
        // 1073-pixel drawing by 2 pixels, but not the band's area).
        const QRect reach(QPoint(1, 1), QPoint(l.drag_limit, l.band_bottom));
        // Each key must lie inside the band's reach, and its top must equal the y of the row its
        // pass names.
        for (int k = 0; k < kKeyboardKeys; ++k) {
            const QRect a = l.keys[std::size_t(k)];
            QVERIFY2(reach.contains(a), qPrintable(QString("key %1 beyond a band's reach").arg(k)));
            // key_pass maps a key to a row index, and row_y gives that row's top.
            QCOMPARE(a.y(), l.row_y[std::size_t(l.key_pass[std::size_t(k)])]);
            // Every clickable key has its own place: only 106 and 107 share.
            for (int j = k + 1; j < kKeyboardKeys && clickable(k); ++j)
                if (clickable(j))
                    QVERIFY2(!a.intersects(l.keys[std::size_t(j)]), qPrintable(QString("keys %1 and %2 overlap").arg(k).arg(j)));
        }
    }

    void hit_data()
    {
        QTest::addColumn<KeyboardSize>("size");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("key");
        QTest::newRow("Esc corner") << N << QPoint(41, 88) << 0;
        // Edges are inclusive on both sides: Esc spans x 41 to 61 (41 + 20), although
        // QRect::right() would be 60.
        QTest::newRow("Esc far corner, edges count") << N << QPoint(61, 108) << 0;
        // x 70 falls between Esc's right edge at 61 and F1 at 91.
        QTest::newRow("gap after Esc") << N << QPoint(70, 95) << -1;
        QTest::newRow("left of Esc") << N << QPoint(40, 95) << -1;
        QTest::newRow("below the last row") << N << QPoint(150, 260) << -1;
        QTest::newRow("backspace right end") << N << QPoint(414, 140) << 26;
        QTest::newRow("space bar middle") << N << QPoint(211, 239) << 69;
        QTest::newRow("pad plus, first unit") << N << QPoint(600, 170) << 94;
        // Only pad plus's first unit counts for a hit: y 154 to 174 hits, and y 190 misses even
        // though the drawn key reaches 199.
        QTest::newRow("pad plus, lower part counts not") << N << QPoint(600, 190) << -1;
        // y 105 is below the media key's 10-pixel height (88 to 98), yet it still hits, so hits
        // use a full unit of height.
        QTest::newRow("media key, below its half height") << N << QPoint(525, 105) << 108;
        QTest::newRow("light 104, not its echo") << N << QPoint(35, 60) << 104;
        QTest::newRow("light 105, not its echo") << N << QPoint(65, 70) << 105;
        // x 51 is on both 104's right edge (31 + 20) and 105's left edge; the lower index wins.
        QTest::newRow("seam of 104 and 105: lower index") << N << QPoint(51, 60) << 104;
        // Key 112 is not clickable, so no point in its rectangle hits it.
        QTest::newRow("logo light is never hit") << N << QPoint(600, 60) << -1;
        QTest::newRow("large Esc") << L << QPoint(60, 100) << 0;
        QTest::newRow("large space bar") << L << QPoint(300, 350) << 69;
        QTest::newRow("large gap after Esc") << L << QPoint(100, 100) << -1;
        QTest::newRow("large light 105") << L << QPoint(70, 40) << 105;
    }
    void hit()
    {
        QFETCH(KeyboardSize, size);
        QFETCH(QPoint, point);
        QFETCH(int, key);
        QCOMPARE(keyboard_key_at(keyboard_layout(size), point), key);
    }

    void every_clickable_key_is_hit_at_its_middle_data() { keys_are_reachable_and_never_overlap_data(); }
    void every_clickable_key_is_hit_at_its_middle()
    {
        QFETCH(KeyboardSize, size);
        const KeyboardLayout l = keyboard_layout(size);
        for (int k = 0; k < kKeyboardKeys; ++k) {
            if (!clickable(k))
                continue;
            const QRect r = l.keys[std::size_t(k)];
            // The height is capped at one unit, so tall keys such as pad plus are probed inside
            // their first unit, the only part that hits.
            const QPoint middle(r.x() + r.width() / 2, r.y() + std::min(r.height(), l.unit) / 2);
            QCOMPARE(keyboard_key_at(l, middle), k);
        }
    }

    void band_data()
    {
        QTest::addColumn<KeyboardSize>("size");
        QTest::addColumn<QPoint>("a");
        QTest::addColumn<QPoint>("b");
        // The expected keys are listed in ascending order, since the comparison is against the
        // whole vector.
        QTest::addColumn<std::vector<int>>("keys");
        // Corners at (41, 88) and (91, 88) and the lights at y 57; the echo
        // keys 106 and 107 are never selected themselves.
        QTest::newRow("Esc and F1") << N << QPoint(30, 80) << QPoint(100, 100) << std::vector<int>{0, 1};
        // A band of zero height that only touches Esc's corner (41, 88) and F1's corner (91, 88)
        // still selects both.
        QTest::newRow("corner on the edges") << N << QPoint(41, 88) << QPoint(91, 88) << std::vector<int>{0, 1};
        // The band covers 104, 105 and their echoes 106 and 107, but only the lights themselves
        // are returned.
        QTest::newRow("lights and Esc") << N << QPoint(20, 50) << QPoint(60, 90) << std::vector<int>{0, 104, 105};
        QTest::newRow("arrow cluster") << N << QPoint(430, 200) << QPoint(500, 230)
                                       << std::vector<int>{83, 84, 85, 86};
        // The band starts one pixel past Esc's edge at 61 and stops one pixel before F1 at 91, so
        // it touches no key.
        QTest::newRow("nothing in a gap") << N << QPoint(62, 89) << QPoint(90, 120) << std::vector<int>{};
        QTest::newRow("large Esc and F1") << L << QPoint(30, 80) << QPoint(130, 90) << std::vector<int>{0, 1};
    }
    void band()
    {
        QFETCH(KeyboardSize, size);
        QFETCH(QPoint, a);
        QFETCH(QPoint, b);
        QFETCH(std::vector<int>, keys);
        const KeyboardLayout l = keyboard_layout(size);
        // The four ways of drawing the same rectangle select the same keys.
        const QPoint c(a.x(), b.y()), d(b.x(), a.y());
        // Swapping the corners, or using the other diagonal, must give the same list.
        QCOMPARE(keyboard_keys_in_band(l, a, b), keys);
        QCOMPARE(keyboard_keys_in_band(l, b, a), keys);
        QCOMPARE(keyboard_keys_in_band(l, c, d), keys);
        QCOMPARE(keyboard_keys_in_band(l, d, c), keys);
    }

    void band_limits_data()
    {
        QTest::addColumn<KeyboardSize>("size");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("press_accepted");
        QTest::addColumn<QPoint>("end");
        // A press is accepted only inside a range, while the clamp pulls a band end back to the
        // corner points (1, 1) and (drag_limit, band_bottom).
        QTest::newRow("inside") << N << QPoint(100, 100) << true << QPoint(100, 100);
        QTest::newRow("far right and below") << N << QPoint(2000, 900) << false << QPoint(649, 284);
        QTest::newRow("left of and above the view") << N << QPoint(-30, -7) << false << QPoint(1, 1);
        // x 5 is refused as a press, yet the clamp leaves it alone because its lower bound is 1.
        QTest::newRow("x 5 is outside, 6 inside") << N << QPoint(5, 100) << false << QPoint(5, 100);
        QTest::newRow("x 6") << N << QPoint(6, 6) << true << QPoint(6, 6);
        // x equal to drag_limit is refused as a press but not moved by the clamp, so that bound is
        // exclusive for presses.
        QTest::newRow("x at the limit") << N << QPoint(649, 100) << false << QPoint(649, 100);
        // y equal to band_bottom (284) is accepted, so the vertical bound is inclusive.
        QTest::newRow("y 284 below 0.438 of the limit") << N << QPoint(100, 284) << true << QPoint(100, 284);
        // One pixel past band_bottom is refused and clamped back to 284.
        QTest::newRow("y 285") << N << QPoint(100, 285) << false << QPoint(100, 284);
        QTest::newRow("large far away") << L << QPoint(3000, 3000) << false << QPoint(1090, 477);
        // x 1089 is one below the large limit of 1090, and y 477 equals its band_bottom, so the
        // press is accepted.
        QTest::newRow("large inside") << L << QPoint(1089, 477) << true << QPoint(1089, 477);
    }
    void band_limits()
    {
        QFETCH(KeyboardSize, size);
        QFETCH(QPoint, point);
        QFETCH(bool, press_accepted);
        QFETCH(QPoint, end);
        const KeyboardLayout l = keyboard_layout(size);
        // Press acceptance and clamping are separate rules; a refused press point can still come
        // back unchanged from the clamp.
        QCOMPARE(keyboard_band_press_accepted(l, point), press_accepted);
        QCOMPARE(keyboard_clamp_band_end(l, point), end);
    }
};

// No QApplication is created, because the geometry functions need no widgets or event loop.
QTEST_APPLESS_MAIN(TstViewsKeyboardGeometry)
#include "tst_views_keyboard_geometry.moc"
