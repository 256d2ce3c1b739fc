// Where each device's LEDs sit for effects, checked against the geometry the
// pictures are drawn and clicked with: every point, put back into the
// picture, is the LED the picture's own hit test finds there.
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "devices/catalogue.h"
#include "devices/cell_geometry.h"
#include "devices/host_geometry.h"
#include "devices/keyboard_geometry.h"
#include "devices/ring_geometry.h"
#include "effects/led_layout.h"

using namespace hd;
using hd::fx::LedLayout;
using hd::fx::LedPoint;

// Needed so Shape can be a QTest data column in rows_follow_the_geometry.
Q_DECLARE_METATYPE(hd::fx::LedLayout::Shape)

namespace {

using Shape = LedLayout::Shape;

const std::vector<int> &all_types()
{
    // Codes 1 to 17 plus kKeyboardType; unknown_codes_are_empty uses codes outside this list, such
    // as 0, 18 and 21.
    static const std::vector<int> types = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, kKeyboardType};
    return types;
}

bool is_ring(ViewKind v)
{
    // The five ring views get their hit test from ring geometry; every other view uses keys or
    // cells.
    return v == ViewKind::SingleRingView || v == ViewKind::Ring18View || v == ViewKind::Ring30View ||
           v == ViewKind::TriadRingView || v == ViewKind::QuadRingView;
}

RingMember member_of(ViewKind v)
{
    // Only called for views where is_ring holds, so the default branch stands for SingleRingView
    // alone.
    switch (v) {
    case ViewKind::Ring18View: return RingMember::Ring18View;
    case ViewKind::Ring30View: return RingMember::Ring30View;
    case ViewKind::TriadRingView: return RingMember::TriadRingView;
    case ViewKind::QuadRingView: return RingMember::QuadRingView;
    default: return RingMember::SingleRingView;
    }
}

CellKind cell_kind_of(ViewKind v)
{
    // PanelView and AquaMem have their own cell kinds; every other non-ring, non-keyboard view is
    // drawn as Vane360 cells.
    return v == ViewKind::PanelView ? CellKind::PanelView : v == ViewKind::AquaMem ? CellKind::AquaMem : CellKind::Vane360;
}

// The enlarged ring drawing, as the host sets it up.
struct RingPicture {
    // The ring shape built from the device type's view, LED count and ring scale.
    RingShape shape;
    // The ring side derived from the width of the host's enlarged view.
    int side = 0;
    QRect outer;  // the outer ring's square: the drawing's extent
};

RingPicture ring_picture(int type)
{
    const DeviceType &dt = device_type(type);
    RingPicture p;
    // Built the same way from the device type as the other geometry calls, so the test sees the
    // host's picture.
    p.shape = ring_shape(member_of(dt.view), dt.leds, dt.ring_scale);
    p.side = ring_side_for_view(host_enlarged_layout(type).view.width());
    // The first Pies step of the plan gives the outer square. If the plan had none, outer would
    // stay an empty QRect and every point would map to its corner.
    for (const RingStep &s : ring_plan(p.shape, p.side, 3, type))
        if (s.kind == RingStep::Pies) {
            p.outer = QRect(s.offset, s.offset, s.size, s.size);
            break;
        }
    return p;
}

// A point of a layout in the pixels of a drawing whose extent is `frame`.
QPoint to_pixels(const LedPoint &p, const QRect &frame)
{
    // Layout coordinates are scaled by the frame's longer side, matching a layout whose longer
    // side is 1. For example, frame (10, 20, 200x100) and point (0.5, 0.25) give (110, 70).
    const double extent = std::max(frame.width(), frame.height());
    return {frame.x() + int(std::lround(p.x * extent)), frame.y() + int(std::lround(p.y * extent))};
}

// Clockwise degrees from 12 o'clock of (x, y) around (cx, cy), y downwards,
// by the ring views' own angle rule on a fine integer grid.
double reference_angle(double x, double y, double cx, double cy)
{
    // Offsets are scaled to a grid of 1/100000 and shifted onto centre 1000000, so the integer
    // angle rule sees positive coordinates. Layout offsets within ±1 stay between 900000 and
    // 1100000.
    constexpr double kGrid = 100000.0;
    constexpr int kCentre = 1000000;
    return ring_clockwise_angle(kCentre + int(std::lround((x - cx) * kGrid)),
                                kCentre + int(std::lround((y - cy) * kGrid)), kCentre);
}

double angle_gap(double a, double b)
{
    // Smallest distance around the circle. For example, 359.99 and 0.005 give d = 359.985, and the
    // result is 0.015.
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

// Where the geometry puts LED k's row and place along the row: the cell's
// y and x, or the key's pass and x.
struct RowKey {
    // The cell's y, or the key's pass.
    int row = 0;
    // The cell's x, or the key's centre x; it orders places within a row.
    int x = 0;
};

std::vector<RowKey> row_keys(int type)
{
    const DeviceType &dt = device_type(type);
    std::vector<RowKey> out;
    // One entry per LED in LED order: the Large keyboard's key_pass and key centre, or the
    // enlarged cell layout's cells.
    if (dt.view == ViewKind::Keyboard) {
        const KeyboardLayout kb = keyboard_layout(KeyboardSize::Large);
        for (int k = 0; k < kKeyboardKeys; ++k)
            out.push_back({kb.key_pass[std::size_t(k)], kb.keys[std::size_t(k)].center().x()});
    } else {
        for (const QPoint &c : cell_layout(cell_kind_of(dt.view), type, kCellEnlarged).cells)
            out.push_back({c.y(), c.x()});
    }
    return out;
}

}  // namespace

class TstLedLayout : public QObject {
    Q_OBJECT

    void every_type()
    {
        // every_type is not a slot, so QtTest never runs it alone. The _data slots call it for one
        // row per known type, named by code and device name.
        QTest::addColumn<int>("type");
        for (int t : all_types())
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(t).arg(device_name(t)))) << t;
    }

private slots:
    // Threads asking at once all get the one layout of each type; first, so they
    // are the ones that build the layouts.
    void shared_between_threads()
    {
        constexpr int kThreads = 4;
        // Sized before the threads start, so each thread appends only to its own inner vector.
        std::vector<std::vector<const LedLayout *>> seen(kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&seen, i] {
                for (int t : all_types())
                    seen[std::size_t(i)].push_back(&fx::led_layout(t));
            });
        for (std::thread &t : threads)
            t.join();
        for (int i = 0; i < kThreads; ++i)
            for (std::size_t j = 0; j < all_types().size(); ++j) {
                // Every thread must have got the same object as the main thread for each type,
                // with led_count points.
                QCOMPARE(seen[std::size_t(i)][j], &fx::led_layout(all_types()[j]));
                QCOMPARE(seen[std::size_t(i)][j]->count(), led_count(all_types()[j]));
            }
    }

    // One point per LED, each group's places 0..n-1 once, all inside the
    // drawing whose longer side is 1.
    void counts_groups_and_extent_data() { every_type(); }
    void counts_groups_and_extent()
    {
        QFETCH(int, type);
        const LedLayout &l = fx::led_layout(type);
        QCOMPARE(l.type, type);
        QCOMPARE(l.count(), led_count(type));
        // Normalised so the longer side is exactly 1.
        QCOMPARE(std::max(l.width, l.height), 1.f);
        QVERIFY(std::min(l.width, l.height) > 0.f);

        std::map<int, std::vector<int>> places;  // group -> indexes seen
        std::map<int, int> sizes;
        for (const LedPoint &p : l.leds) {
            QVERIFY(p.x >= 0.f && p.x <= l.width);
            QVERIFY(p.y >= 0.f && p.y <= l.height);
            // Angles lie in [0, 360), never 360 itself.
            QVERIFY(p.angle >= 0.f && p.angle < 360.f);
            places[p.group].push_back(p.index);
            // The group's first point sets its size, and every later point must repeat it.
            if (sizes.count(p.group))
                QCOMPARE(p.group_size, sizes[p.group]);
            sizes[p.group] = p.group_size;
        }
        // Together with the range check below, this makes group numbers run 0 to groups-1 with
        // none skipped.
        QCOMPARE(int(places.size()), l.groups);
        for (auto &[group, seen] : places) {
            QVERIFY(group >= 0 && group < l.groups);
            std::sort(seen.begin(), seen.end());
            QCOMPARE(int(seen.size()), sizes[group]);
            // After sorting, the indexes must be exactly 0..n-1, which rules out duplicates and
            // gaps. For example, {2, 0, 1} passes, but {0, 0, 2} fails at i = 1.
            for (int i = 0; i < int(seen.size()); ++i)
                QCOMPARE(seen[std::size_t(i)], i);
        }
        QCOMPARE(&fx::led_layout(type), &l);  // kept, not rebuilt
    }

    // Put back into the enlarged picture, each point is its own LED for the
    // picture's hit test; the drawing's aspect is the picture's.
    void points_hit_their_own_led_data() { every_type(); }
    void points_hit_their_own_led()
    {
        QFETCH(int, type);
        const LedLayout &l = fx::led_layout(type);
        const DeviceType &dt = device_type(type);
        // The lambdas capture these locals by reference, and hit is only called while they are in
        // scope.
        QRect frame;
        std::function<int(QPoint)> hit;
        std::set<int> never_hit;
        RingPicture ring;
        CellLayout cells;
        KeyboardLayout kb;
        if (is_ring(dt.view)) {
            ring = ring_picture(type);
            // The ring drawing's extent is its outer ring's square, not the whole view.
            frame = ring.outer;
            hit = [&ring](QPoint p) { return ring_hit(ring.shape, ring.side, p.x(), p.y()); };
        } else if (dt.view == ViewKind::Keyboard) {
            kb = keyboard_layout(KeyboardSize::Large);
            // The logo light reaches a little past the keyboard's drawing size.
            frame = QRect(QPoint(0, 0), kb.view);
            // Grows the frame to cover every key rectangle as well as the view size.
            for (const QRect &key : kb.keys)
                frame |= key;
            hit = [&kb](QPoint p) { return keyboard_key_at(kb, p); };
            // These three LEDs are still placed and counted; only the hit check skips them.
            never_hit = {kKeyboardEcho1, kKeyboardEcho2, 112};
        } else {
            cells = cell_layout(cell_kind_of(dt.view), type, kCellEnlarged);
            frame = QRect(QPoint(0, 0), cells.picture);
            hit = [&cells](QPoint p) { return cell_hit(cells, p); };
        }
        const double extent = std::max(frame.width(), frame.height());
        // The layout's aspect must be the picture's. For example, a 300x200 frame gives width 1
        // and height about 0.667.
        QCOMPARE(l.width, float(frame.width() / extent));
        QCOMPARE(l.height, float(frame.height() / extent));
        QCOMPARE(l.count(), dt.leds);
        for (int k = 0; k < l.count(); ++k) {
            if (never_hit.count(k))
                continue;
            const QPoint at = to_pixels(l.leds[std::size_t(k)], frame);
            // hit is called a second time only to name the wrong LED in the failure message.
            if (hit(at) != k)
                QFAIL(qPrintable(QStringLiteral("LED %1 at (%2, %3) hits %4").arg(k).arg(at.x()).arg(at.y()).arg(hit(at))));
        }
    }

    // A point's angle is where it lies, clockwise from 12 o'clock: around
    // its ring's centre for fans (the middle of the ring's evenly spread
    // points), around the drawing's centre otherwise.
    void angles_follow_positions_data() { every_type(); }
    void angles_follow_positions()
    {
        QFETCH(int, type);
        const LedLayout &l = fx::led_layout(type);
        std::map<int, QPointF> centre;
        for (const LedPoint &p : l.leds) {
            // Non-ring shapes measure every angle around the drawing's centre.
            if (l.shape != Shape::Ring)
                centre[p.group] = QPointF(l.width / 2.0, l.height / 2.0);
            else
                centre[p.group] += QPointF(p.x, p.y) / p.group_size;
        }
        for (int k = 0; k < l.count(); ++k) {
            const LedPoint &p = l.leds[std::size_t(k)];
            const QPointF c = centre[p.group];
            const double want = reference_angle(p.x, p.y, c.x(), c.y());
            // Compared around the circle, so 359.999 and 0.001 count as close.
            if (angle_gap(p.angle, want) > 0.01)
                QFAIL(qPrintable(QStringLiteral("LED %1: angle %2, lies at %3").arg(k).arg(p.angle).arg(want)));
        }
    }

    // Rings, outermost first: each starts at its lowest LED and steps
    // clockwise by its sector angle.
    void rings_run_clockwise_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<int>>("ring_sizes");
        QTest::newRow("12-LED fan") << 1 << QList<int>{12};
        QTest::newRow("6-LED fan") << 2 << QList<int>{6};
        QTest::newRow("9-LED fan") << 3 << QList<int>{9};
        QTest::newRow("pump head") << 8 << QList<int>{12};
        QTest::newRow("fitting") << 14 << QList<int>{6};
        QTest::newRow("18 in two rings") << 4 << QList<int>{12, 6};
        QTest::newRow("30 in three rings") << 5 << QList<int>{12, 12, 6};
        QTest::newRow("36 in three rings") << 16 << QList<int>{12, 12, 12};
        // The sizes are listed outermost ring first, which is also the order of the group numbers.
        QTest::newRow("54 in four rings") << 17 << QList<int>{18, 18, 9, 9};
    }
    void rings_run_clockwise()
    {
        QFETCH(int, type);
        QFETCH(QList<int>, ring_sizes);
        const LedLayout &l = fx::led_layout(type);
        QCOMPARE(l.shape, Shape::Ring);
        QCOMPARE(l.groups, ring_sizes.size());
        QCOMPARE(l.width, 1.f);
        QCOMPARE(l.height, 1.f);
        // Larger than any distance from the centre inside the unit square (at most about 0.707),
        // so the first ring always passes.
        double outer_radius = 2.0;
        for (int g = 0; g < l.groups; ++g) {
            std::map<int, int> by_index;  // index -> LED
            double radius = 0.0;
            for (int k = 0; k < l.count(); ++k) {
                const LedPoint &p = l.leds[std::size_t(k)];
                if (p.group != g)
                    continue;
                QCOMPARE(p.group_size, ring_sizes[g]);
                by_index[p.index] = k;
                // Taken from the group's last point only, so one point stands for the whole ring's
                // radius.
                radius = std::hypot(p.x - 0.5, p.y - 0.5);
            }
            QCOMPARE(int(by_index.size()), ring_sizes[g]);
            QVERIFY2(radius < outer_radius, "rings go outermost first");
            outer_radius = radius;
            // The group's lowest LED number; since the map is ordered by index, index 0 must hold
            // that LED.
            const int lowest = std::min_element(by_index.begin(), by_index.end(), [](auto &a, auto &b) {
                                   return a.second < b.second;
                               })->second;
            QCOMPARE(by_index.begin()->second, lowest);
            // For example, a 12-LED ring steps 30 degrees.
            const double step = 360.0 / ring_sizes[g];
            for (int i = 0; i < ring_sizes[g]; ++i) {
                const LedPoint &a = l.leds[std::size_t(by_index[i])];
                // Wraps from the last place back to place 0, so the closing step is checked too.
                const LedPoint &b = l.leds[std::size_t(by_index[(i + 1) % ring_sizes[g]])];
                // Kept in [0, 360): for example, a at 345 and b at 15 give a turn of 30.
                const double turn = std::fmod(b.angle - a.angle + 360.0, 360.0);
                QVERIFY2(std::fabs(turn - step) < 0.01,
                         qPrintable(QStringLiteral("ring %1, place %2 turns %3").arg(g).arg(i).arg(turn)));
            }
        }
    }

    // Cells and keys: a group is exactly the geometry's row (cell y, key
    // pass), groups go top to bottom and places left to right.
    void rows_follow_the_geometry_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<Shape>("shape");
        QTest::addColumn<int>("rows");
        // Rows of differing length skip the group-size check.
        QTest::addColumn<int>("per_row");  // 0: rows differ
        QTest::newRow("panel: 9 rows of 4") << 6 << Shape::Grid << 9 << 4;
        QTest::newRow("radiator: one row") << 7 << Shape::Line << 1 << 12;
        QTest::newRow("GPU block: one row") << 10 << Shape::Line << 1 << 12;
        QTest::newRow("strip: one row") << 11 << Shape::Line << 1 << 12;
        QTest::newRow("memory: 6 rows of 2") << 15 << Shape::Grid << 6 << 2;
        QTest::newRow("keyboard: 7 passes") << kKeyboardType << Shape::Keys << kKeyboardPasses << 0;
    }
    void rows_follow_the_geometry()
    {
        QFETCH(int, type);
        QFETCH(Shape, shape);
        QFETCH(int, rows);
        QFETCH(int, per_row);
        const LedLayout &l = fx::led_layout(type);
        const std::vector<RowKey> keys = row_keys(type);
        QCOMPARE(l.shape, shape);
        QCOMPARE(l.groups, rows);
        QCOMPARE(l.count(), int(keys.size()));
        // Compares every pair of LEDs. Groups are equal exactly when rows are, a higher row means
        // a lower group, and within a row a smaller x means a smaller index.
        for (int a = 0; a < l.count(); ++a) {
            const LedPoint &p = l.leds[std::size_t(a)];
            if (per_row)
                QCOMPARE(p.group_size, per_row);
            for (int b = 0; b < l.count(); ++b) {
                const LedPoint &q = l.leds[std::size_t(b)];
                const RowKey &ka = keys[std::size_t(a)], &kb = keys[std::size_t(b)];
                QCOMPARE(p.group == q.group, ka.row == kb.row);
                if (ka.row < kb.row)
                    QVERIFY(p.group < q.group);
                if (ka.row == kb.row && ka.x < kb.x)
                    QVERIFY(p.index < q.index);
            }
        }
    }

    // Known cells and keys, as the pictures show them.
    void known_places_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("led");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("index");
        // The panel's columns snake: down, up, down, up.
        QTest::newRow("panel LED 0, top left") << 6 << 0 << 0 << 0;
        QTest::newRow("panel LED 8, bottom left") << 6 << 8 << 8 << 0;
        // The panel's columns hold 9 LEDs each. Column 2 runs upwards through LEDs 9 to 17, so LED
        // 9 is at the bottom and LED 17 at the top.
        QTest::newRow("panel LED 9, beside LED 8") << 6 << 9 << 8 << 1;
        QTest::newRow("panel LED 17, top of column 2") << 6 << 17 << 0 << 1;
        // Column 3 runs downwards from LED 18, so LED 22 is its fifth cell, group 4.
        QTest::newRow("panel LED 22, middle of column 3") << 6 << 22 << 4 << 2;
        QTest::newRow("panel LED 35, top right") << 6 << 35 << 0 << 3;
        // Memory has 2 columns of 6: LEDs 0 to 5 run down the left and LEDs 6 to 11 run up the
        // right.
        QTest::newRow("memory LED 5, bottom left") << 15 << 5 << 5 << 0;
        QTest::newRow("memory LED 6, bottom right") << 15 << 6 << 5 << 1;
        QTest::newRow("memory LED 11, top right") << 15 << 11 << 0 << 1;
        QTest::newRow("radiator LED 11, right end") << 7 << 11 << 0 << 11;
        QTest::newRow("keyboard Esc") << kKeyboardType << 0 << 0 << 0;
        QTest::newRow("keyboard print key after F12") << kKeyboardType << 74 << 0 << 13;
        QTest::newRow("keyboard last media key") << kKeyboardType << 111 << 0 << 19;
        QTest::newRow("keyboard space bar") << kKeyboardType << 69 << 5 << 3;
        QTest::newRow("keyboard pad 0") << kKeyboardType << 102 << 5 << 11;
    }
    void known_places()
    {
        QFETCH(int, type);
        QFETCH(int, led);
        QFETCH(int, group);
        QFETCH(int, index);
        // at() makes a short layout throw instead of reading past the end.
        const LedPoint &p = fx::led_layout(type).leds.at(std::size_t(led));
        QCOMPARE(p.group, group);
        QCOMPARE(p.index, index);
    }

    void unknown_codes_are_empty_data()
    {
        QTest::addColumn<int>("type");
        // Unknown codes still return a layout, just one with no points.
        QTest::newRow("no device") << 0;
        QTest::newRow("below") << -1;
        QTest::newRow("between the fans and the keyboard") << 18;
        QTest::newRow("past the keyboard") << 21;
    }
    void unknown_codes_are_empty()
    {
        QFETCH(int, type);
        QCOMPARE(fx::led_layout(type).count(), 0);
    }

    void line_data()
    {
        QTest::addColumn<int>("n");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("seven") << 7;
    }
    void line()
    {
        QFETCH(int, n);
        // line_layout builds a single-row layout for any count, independent of the device types.
        const LedLayout l = fx::line_layout(n);
        QCOMPARE(l.count(), n);
        QCOMPARE(l.shape, Shape::Line);
        // With no LEDs, only the count and the shape are checked.
        if (n == 0)
            return;
        QCOMPARE(l.groups, 1);
        QCOMPARE(l.width, 1.f);
        // A single LED may be drawn square; longer lines are wider than tall.
        QVERIFY(l.height < l.width || n == 1);
        // Points sit at the centres of n equal slots across the width. For example, with n = 7
        // they sit at 0.0714, 0.2143, and so on up to 0.9286, all at half the height.
        const double gap = 1.0 / n;
        for (int k = 0; k < n; ++k) {
            const LedPoint &p = l.leds[std::size_t(k)];
            QCOMPARE(p.group, 0);
            QCOMPARE(p.index, k);
            QCOMPARE(p.group_size, n);
            QVERIFY(std::fabs(p.x - (k + 0.5) * gap) < 1e-6);
            QVERIFY(std::fabs(p.y - l.height / 2.0) < 1e-6);
        }
    }

};

QTEST_APPLESS_MAIN(TstLedLayout)
#include "tst_led_layout.moc"
