// Ring view geometry: which LED a point hits, the drawing plan and the host sizes.
#include <QtTest>
#include <cmath>

#include "devices/host_geometry.h"
#include "devices/ring_geometry.h"

using namespace hd;

// Registered so RingMember can be a QTest data column read with QFETCH.
Q_DECLARE_METATYPE(hd::RingMember)

namespace {

// Used by polar and the counter-clockwise probe to turn degrees into radians.
constexpr double kPi = 3.14159265358979323846;

// Point at `clockwise` degrees from 12 o'clock and radial position r
// (distance / c) in a drawing of side S.
QPoint polar(int side, double clockwise, double r)
{
    // Integer centre: 195 for the 390 view, 35 for the 70 view.
    const int c = side / 2;
    const double a = clockwise * kPi / 180.0;
    // Screen y grows downwards, so the cosine term is subtracted; lround rounds halves away from
    // zero. Side 390, 90 degrees, r 0.92 gives (195 + 179.4, 195), rounded to (374, 195).
    return QPoint(int(std::lround(c + r * c * std::sin(a))), int(std::lround(c - r * c * std::cos(a))));
}

// Builds the shape anew for each probe; taichi_leds only matters for shapes that take an LED count
// and defaults to 12.
int hit(RingMember m, int side, double clockwise, double r, int taichi_leds = 12)
{
    const QPoint p = polar(side, clockwise, r);
    return ring_hit(ring_shape(m, taichi_leds), side, p.x(), p.y());
}

// Collects picture names from a plan in drawing order, skipping pie and outline steps, so tests
// check the order of pictures as well as which appear.
QStringList pictures(const std::vector<RingStep> &plan)
{
    QStringList out;
    for (const RingStep &s : plan)
        if (s.kind == RingStep::Picture)
            out << QString::fromLatin1(s.picture);
    return out;
}

}  // namespace

// Every slot calls pure functions from the two headers: hit tests by angle and radius, drawing
// plans, sizes, host layouts, drop rules and edit positions.
class TstViewsGeometry : public QObject {
    Q_OBJECT

private slots:
    // Radii 0.92, 0.7, 0.45 and 0.3 probe rings 1 to 4; rings 1 and 2 hold 18 LEDs of 20 degrees,
    // rings 3 and 4 nine of 40, numbered from 0, 18, 36 and 45.
    void taichi54_hit_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<double>("angle");
        QTest::addColumn<double>("r");
        QTest::addColumn<int>("led");
        // Ring 1's sectors start at -10, so LED k spans 20k - 10..20k + 10: 85 gives (85 + 10) /
        // 20 = 4.75, LED 4, and 345 gives 355 / 20 = 17.75, LED 17.
        QTest::newRow("ring 1 straight above wraps to LED 0") << 390 << 0.0 << 0.92 << 0;
        QTest::newRow("ring 1 at 85 degrees") << 390 << 85.0 << 0.92 << 4;
        QTest::newRow("ring 1 at 95 degrees") << 390 << 95.0 << 0.92 << 5;
        QTest::newRow("ring 1 just left of the top") << 390 << 355.0 << 0.92 << 0;
        QTest::newRow("ring 1 at 345 degrees") << 390 << 345.0 << 0.92 << 17;
        QTest::newRow("ring 1 outer edge") << 390 << 180.0 << 0.99 << 9;
        QTest::newRow("band between rings 1 and 2") << 390 << 45.0 << 0.82 << -1;
        // Ring 2 starts at 0, so 25 degrees gives 18 + 1 = 19 and 350 gives 18 + 17 = 35.
        QTest::newRow("ring 2 straight above") << 390 << 0.0 << 0.7 << 18;
        QTest::newRow("ring 2 at 25 degrees") << 390 << 25.0 << 0.7 << 19;
        QTest::newRow("ring 2 at 350 degrees") << 390 << 350.0 << 0.7 << 35;
        // Ring 3 starts at -20 with 40-degree sectors: 345 wraps to 5, LED 36, while 330 gives 350
        // / 40 = 8.75, LED 44.
        QTest::newRow("ring 3 straight above") << 390 << 0.0 << 0.45 << 36;
        QTest::newRow("ring 3 at 30 degrees") << 390 << 30.0 << 0.45 << 37;
        QTest::newRow("ring 3 at 345 degrees") << 390 << 345.0 << 0.45 << 36;
        QTest::newRow("ring 3 at 330 degrees") << 390 << 330.0 << 0.45 << 44;
        // Ring 4 starts at 0: 100 / 40 = 2.5 gives 45 + 2 = 47, and 359 gives 53.
        QTest::newRow("ring 4 at 100 degrees") << 390 << 100.0 << 0.3 << 47;
        QTest::newRow("ring 4 at 359 degrees") << 390 << 359.0 << 0.3 << 53;
        // Inside the innermost ring and beyond the outer edge no LED is hit.
        QTest::newRow("logo") << 390 << 10.0 << 0.1 << -1;
        QTest::newRow("centre") << 390 << 0.0 << 0.0 << -1;
        QTest::newRow("outside the ring") << 390 << 90.0 << 1.03 << -1;
        // The hit test scales with the side: 90 degrees on a 70-pixel view still gives (90 + 10) /
        // 20 = 5.
        QTest::newRow("small view ring 1") << 70 << 90.0 << 0.93 << 5;
    }
    void taichi54_hit()
    {
        QFETCH(int, side);
        QFETCH(double, angle);
        QFETCH(double, r);
        QFETCH(int, led);
        // Passes the default count of 12; the quad shape's own rings decide the result.
        QCOMPARE(hit(RingMember::QuadRingView, side, angle, r), led);
    }

    // The same mapping in the two ways it is described: counter-clockwise
    // sectors from 3 o'clock and clockwise LED ranges from 12 o'clock.
    void taichi18_sectors_data()
    {
        // Each row pairs a counter-clockwise sector from 3 o'clock with its outer LED and, for the
        // first six, its inner LED; -1 marks sectors with no inner LED.
        QTest::addColumn<int>("sector");
        QTest::addColumn<int>("outer");
        QTest::addColumn<int>("inner");
        // Outer sector i spans counter-clockwise 30i..30i + 30, clockwise 60 - 30i..90 - 30i, so
        // sector 0 is clockwise 60..90, LED 2, and sector 3 is 330..360, LED 11.
        const int outer[12] = {2, 1, 0, 11, 10, 9, 8, 7, 6, 5, 4, 3};
        // Inner sectors are 60 degrees: sector 0 at counter-clockwise 0..60 is clockwise 30..90
        // and maps to 13.
        const int inner[6] = {13, 12, 17, 16, 15, 14};
        for (int i = 0; i < 12; ++i)
            QTest::addRow("sector %d", i) << i << outer[i] << (i < 6 ? inner[i] : -1);
    }
    void taichi18_sectors()
    {
        QFETCH(int, sector);
        QFETCH(int, outer);
        QFETCH(int, inner);
        QCOMPARE(taichi18_outer_led(sector), outer);
        QCOMPARE(taichi18_inner_led(sector), inner);
        const int S = 390, c = S / 2;
        // Probes counter-clockwise from 3 o'clock, so cosine gives x and sine is subtracted from
        // y.
        const auto at_ccw = [&](double p, double r) {
            const double a = p * kPi / 180.0;
            const int x = int(std::lround(c + r * c * std::cos(a)));
            const int y = int(std::lround(c - r * c * std::sin(a)));
            return ring_hit(ring_shape(RingMember::Ring18View), S, x, y);
        };
        // Probes the middle of each sector: 15 degrees into 30 at radius 0.9 on the outer ring, 30
        // into 60 at 0.55 on the inner.
        QCOMPARE(at_ccw(30.0 * sector + 15, 0.9), outer);
        if (inner >= 0)
            QCOMPARE(at_ccw(60.0 * sector + 30, 0.55), inner);
    }
    // Clockwise from 12: outer LED k covers 30k..30k + 30 and inner LED 12 + j covers 60j -
    // 30..60j + 30, probed at 60j + 10.
    void taichi18_clockwise_ranges_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<double>("r");
        QTest::addColumn<int>("led");
        for (int k = 0; k < 12; ++k)
            QTest::addRow("outer LED %d", k) << 30.0 * k + 15 << 0.9 << k;
        for (int j = 0; j < 6; ++j)
            QTest::addRow("inner LED %d", 12 + j) << 60.0 * j + 10 << 0.55 << 12 + j;
        QTest::newRow("straight above, outer") << 0.0 << 0.9 << 11;  // first sector counter-clockwise
        // Straight below is counter-clockwise 270, inside inner sector 4 (240..300), LED 15.
        QTest::newRow("straight below, inner") << 180.0 << 0.55 << 15;
        // At clockwise 90 the counter-clockwise angle is 0, the start of sector 0, so a boundary
        // belongs to the sector beginning there; straight above likewise opens sector 3, LED 11.
        QTest::newRow("3 o'clock on the axis opens sector 0") << 90.0 << 0.9 << 2;
        // Radius 0.75 lies between the rings and 0.3 inside the inner one.
        QTest::newRow("between the rings") << 40.0 << 0.75 << -1;
        QTest::newRow("logo") << 40.0 << 0.3 << -1;
    }
    void taichi18_clockwise_ranges()
    {
        QFETCH(double, angle);
        QFETCH(double, r);
        QFETCH(int, led);
        QCOMPARE(hit(RingMember::Ring18View, 390, angle, r), led);
    }

    // Three rings at radii 0.92, 0.6 and 0.3: outer LEDs 0..11 and middle 12..23 in 30-degree
    // steps from 12 o'clock, inner 24..29 in 60-degree steps.
    void taichi30_rings_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<double>("r");
        QTest::addColumn<int>("led");
        // Inner LED 24 + j is probed at 60j + 210, which places LED 24 around 210, LED 27 around
        // 30 and LED 29 around 150.
        for (int j = 0; j < 6; ++j)
            QTest::addRow("inner LED %d", 24 + j) << 60.0 * j + 210 << 0.3 << 24 + j;
        QTest::newRow("inner straight above") << 0.0 << 0.3 << 27;
        // 179 and 181 straddle the boundary at 180 between LEDs 29 and 24.
        QTest::newRow("inner at 179 degrees") << 179.0 << 0.3 << 29;
        QTest::newRow("inner at 181 degrees") << 181.0 << 0.3 << 24;
        // Middle ring: 15 / 30 gives 12 + 0 and 345 gives 12 + 11 = 23; outer: 100 / 30 = 3.33
        // gives LED 3.
        QTest::newRow("middle at 15") << 15.0 << 0.6 << 12;
        QTest::newRow("middle at 345") << 345.0 << 0.6 << 23;
        QTest::newRow("outer at 100") << 100.0 << 0.92 << 3;
        QTest::newRow("between outer and middle") << 100.0 << 0.78 << -1;
        QTest::newRow("between middle and inner") << 100.0 << 0.45 << -1;
        QTest::newRow("logo") << 100.0 << 0.1 << -1;
    }
    void taichi30_rings()
    {
        QFETCH(double, angle);
        QFETCH(double, r);
        QFETCH(int, led);
        QCOMPARE(hit(RingMember::Ring30View, 390, angle, r), led);
    }

    // The LED count passes through hit into ring_shape; single rings of 12, 9 and 6 LEDs and the
    // 36-LED triad are probed.
    void taichi_and_triad_data()
    {
        QTest::addColumn<RingMember>("member");
        QTest::addColumn<int>("leds");
        QTest::addColumn<double>("angle");
        QTest::addColumn<double>("r");
        QTest::addColumn<int>("led");
        // 12 LEDs of 30 degrees with LED 0 centred on top: 20 + 15 = 35 gives LED 1, 350 wraps
        // into LED 0, and 340 gives 355 / 30 = 11.8, LED 11.
        QTest::newRow("12 LEDs, straight above") << RingMember::SingleRingView << 12 << 0.0 << 0.9 << 0;
        QTest::newRow("12 LEDs, 20 degrees") << RingMember::SingleRingView << 12 << 20.0 << 0.9 << 1;
        QTest::newRow("12 LEDs, 350 degrees") << RingMember::SingleRingView << 12 << 350.0 << 0.9 << 0;
        QTest::newRow("12 LEDs, 340 degrees") << RingMember::SingleRingView << 12 << 340.0 << 0.9 << 11;
        QTest::newRow("6 LEDs, 50 degrees") << RingMember::SingleRingView << 6 << 50.0 << 0.9 << 1;
        QTest::newRow("6 LEDs, 40 degrees") << RingMember::SingleRingView << 6 << 40.0 << 0.9 << 0;
        QTest::newRow("9 LEDs, 30 degrees") << RingMember::SingleRingView << 9 << 30.0 << 0.9 << 1;
        QTest::newRow("9 LEDs, 340 degrees") << RingMember::SingleRingView << 9 << 340.0 << 0.9 << 8;
        // Radius 0.75 lies inside the single ring.
        QTest::newRow("inside the ring scale") << RingMember::SingleRingView << 12 << 90.0 << 0.75 << -1;
        QTest::newRow("triad outer") << RingMember::TriadRingView << 36 << 15.0 << 0.92 << 0;
        QTest::newRow("triad middle") << RingMember::TriadRingView << 36 << 45.0 << 0.6 << 13;
        QTest::newRow("triad inner") << RingMember::TriadRingView << 36 << 345.0 << 0.3 << 35;
        // Radius 0.45 lies between the triad's middle and inner rings.
        QTest::newRow("triad between rings") << RingMember::TriadRingView << 36 << 45.0 << 0.45 << -1;
    }
    void taichi_and_triad()
    {
        QFETCH(RingMember, member);
        QFETCH(int, leds);
        QFETCH(double, angle);
        QFETCH(double, r);
        QFETCH(int, led);
        QCOMPARE(hit(member, 390, angle, r, leds), led);
    }

    // Angles about the centre (100, 100): clockwise from 12 o'clock and counter-clockwise from 3
    // o'clock, with y growing downwards.
    void angles_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<double>("clockwise");
        QTest::addColumn<double>("ccw");
        // Straight above yields clockwise 360 rather than 0.
        QTest::newRow("above") << 100 << 0 << 360.0 << 90.0;
        QTest::newRow("right") << 200 << 100 << 90.0 << 0.0;
        QTest::newRow("below") << 100 << 200 << 180.0 << 270.0;
        QTest::newRow("left") << 0 << 100 << 270.0 << 180.0;
        QTest::newRow("upper right") << 200 << 0 << 45.0 << 45.0;
        QTest::newRow("lower right") << 200 << 200 << 135.0 << 315.0;
    }
    void angles()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(double, clockwise);
        QFETCH(double, ccw);
        // Compared within 1e-9 rather than exactly.
        QVERIFY(std::abs(ring_clockwise_angle(x, y, 100) - clockwise) < 1e-9);
        QVERIFY(std::abs(ring_ccw_angle(x, y, 100) - ccw) < 1e-9);
    }

    // Every drawn sector, probed in the middle of its angle just inside its
    // ring's edge, hits the LED it is drawn for: drawing and hit test agree.
    void drawing_matches_hit_test_data()
    {
        // The leds column sets both the count given to ring_shape and the size of the tally in the
        // test.
        QTest::addColumn<RingMember>("member");
        QTest::addColumn<int>("leds");
        QTest::newRow("TaiChi 12") << RingMember::SingleRingView << 12;
        QTest::newRow("TaiChi 9") << RingMember::SingleRingView << 9;
        QTest::newRow("TaiChi 6") << RingMember::SingleRingView << 6;
        QTest::newRow("TaiChi_18") << RingMember::Ring18View << 18;
        QTest::newRow("TaiChi_30") << RingMember::Ring30View << 30;
        QTest::newRow("TaiChi_Triad20") << RingMember::TriadRingView << 36;
        QTest::newRow("TaiChi_54") << RingMember::QuadRingView << 54;
    }
    void drawing_matches_hit_test()
    {
        QFETCH(RingMember, member);
        QFETCH(int, leds);
        const int S = 390, c = S / 2;
        const RingShape shape = ring_shape(member, leds);
        QVector<int> drawn(leds, 0);
        // Pen and type are both 1; only Pies steps are probed, while pictures and outlines are
        // skipped.
        for (const RingStep &step : ring_plan(shape, S, 1, 1)) {
            if (step.kind != RingStep::Pies)
                continue;
            // step.size is the ring's diameter, so 0.96 of its half over c is a radius just inside
            // the outer edge: for the 388-pixel ring, 0.96 * 194 / 195 ≈ 0.955.
            const double r = 0.96 * (step.size / 2.0) / c;
            for (const LedSector &sec : step.sectors) {
                // Probes the middle of the sector in the clockwise-from-12 angles polar uses, so
                // the plan's start and span must share the hit test's convention.
                const QPoint p = polar(S, sec.start + sec.span / 2, r);
                QCOMPARE(ring_hit(shape, S, p.x(), p.y()), sec.led);
                // Tallies each LED drawn; the loop after it requires exactly one sector per LED,
                // catching both missing and repeated sectors.
                ++drawn[sec.led];
            }
        }
        for (int k = 0; k < leds; ++k)
            QVERIFY2(drawn[k] == 1, qPrintable(QString("LED %1 drawn %2 times").arg(k).arg(drawn[k])));
    }

    // The diameters match side × fraction less the optional third argument, fraction dropped: 390
    // × 0.88 = 343.2 → 343, 195 - 2 = 193, 140.4 - 2 → 138.
    void sizing()
    {
        // 400 = 390 + 10, and the inner extent 388 = 390 - 2 is what the centred offsets below
        // use.
        QCOMPARE(ring_widget_side(390), 400);
        QCOMPARE(ring_inner_extent(390), 388);
        QCOMPARE(ring_diameter(390, 0.88), 343);
        QCOMPARE(ring_diameter(390, 0.5, 2), 193);
        QCOMPARE(ring_diameter(390, 0.36, 2), 138);
        QCOMPARE(ring_centred_offset(390, 343), 23);   // (388 - 343) / 2 + 1
        QCOMPARE(ring_centred_offset(200, 176), 12);   // (198 - 176) / 2 + 1
        // 360 / 18 = 20 for the quad's outer rings; 360 / 9 = 40 for nine LEDs.
        QCOMPARE(sector_angle(ring_shape(RingMember::QuadRingView)), 20);
        QCOMPARE(sector_angle(ring_shape(RingMember::SingleRingView, 9)), 40);
    }

    void taichi54_plan()
    {
        // Side 390, 3 and type 17; the 3 comes back as the first ring's pen and offset, and the
        // type picks the pictures checked at the end.
        const auto plan = ring_plan(ring_shape(RingMember::QuadRingView), 390, 3, 17);
        std::vector<const RingStep *> rings;
        for (const RingStep &s : plan)
            if (s.kind == RingStep::Pies)
                rings.push_back(&s);
        QCOMPARE(int(rings.size()), 4);
        QCOMPARE(rings[0]->offset, 3);
        QCOMPARE(rings[0]->size, 388);
        QCOMPARE(rings[0]->pen, 3);
        // LED numbering continues across rings from 0, 18, 36 and 45, with 18, 18, 9 and 9
        // sectors.
        const int counts[4] = {18, 18, 9, 9}, firsts[4] = {0, 18, 36, 45};
        // Rings 1 and 3 start half a sector before 12 o'clock so their first LED is centred on
        // top; rings 2 and 4 start at 12 o'clock.
        const double starts[4] = {-10, 0, -20, 0}, spans[4] = {20, 20, 40, 40};
        // The two inner sizes equal ring_diameter(390, 0.5, 2) and ring_diameter(390, 0.36, 2)
        // from sizing; 312 equals 390 × 0.8.
        const int sizes[4] = {388, 312, 193, 138};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(int(rings[i]->sectors.size()), counts[i]);
            QCOMPARE(rings[i]->sectors.front().led, firsts[i]);
            QCOMPARE(rings[i]->sectors.front().start, starts[i]);
            QCOMPARE(rings[i]->sectors.front().span, spans[i]);
            QCOMPARE(rings[i]->size, sizes[i]);
        }
        // Last sector of ring 3: -20 + 8 × 40 = 300.
        QCOMPARE(rings[2]->sectors[8].start, 300.0);
        // Pictures come in drawing order, the fan picture before the logo.
        QCOMPARE(pictures(plan), QStringList({"Images/Orbix_b.png", "Images/VKLOGO.png"}));
        // The plan ends with the outline, sized from the same diameter function as the rings.
        QCOMPARE(plan.back().kind, RingStep::Outline);
        QCOMPARE(plan.back().size, ring_diameter(390, 0.23));
    }

    // Only the type varies the pictures here; the LED count 12, side 200 and 3 stay fixed.
    void pictures_by_type_data()
    {
        QTest::addColumn<RingMember>("member");
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("expected");
        const QString fan = "Images/Orbix_b.png", logo = "Images/VKLOGO.png";
        QTest::newRow("fan 1") << RingMember::SingleRingView << 1 << QStringList{fan, logo};
        QTest::newRow("fan 3") << RingMember::SingleRingView << 3 << QStringList{fan, logo};
        // Type 8 draws only the logo; types 9 and 12 share one block picture and 13 uses another.
        QTest::newRow("pump 8") << RingMember::SingleRingView << 8 << QStringList{logo};
        QTest::newRow("block 9") << RingMember::SingleRingView << 9 << QStringList{"Images/q5_b.png"};
        QTest::newRow("block 12") << RingMember::SingleRingView << 12 << QStringList{"Images/q5_b.png"};
        QTest::newRow("block 13") << RingMember::SingleRingView << 13 << QStringList{"Images/q6_b.png"};
        QTest::newRow("fitting 14") << RingMember::SingleRingView << 14 << QStringList{"Images/Glow Fitting.png"};
        QTest::newRow("duo") << RingMember::Ring18View << 4 << QStringList{fan, logo};
        QTest::newRow("triad") << RingMember::Ring30View << 5 << QStringList{fan, logo};
        QTest::newRow("triad 20") << RingMember::TriadRingView << 16 << QStringList{fan, logo};
    }
    void pictures_by_type()
    {
        QFETCH(RingMember, member);
        QFETCH(int, type);
        QFETCH(QStringList, expected);
        QCOMPARE(pictures(ring_plan(ring_shape(member, 12), 200, 3, type)), expected);
    }

    // In every row repaint_led is limit - 1 and limit equals the shape's LED total.
    void playback_rules_data()
    {
        QTest::addColumn<RingMember>("member");
        QTest::addColumn<int>("leds");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("repaint");
        // The single ring gives 12 and 11 with 6 LEDs as well as with 12, so its rule does not
        // follow the count passed in.
        QTest::newRow("TaiChi 6") << RingMember::SingleRingView << 6 << 12 << 11;
        QTest::newRow("TaiChi 12") << RingMember::SingleRingView << 12 << 12 << 11;
        // A count of 0 is passed; the multi-ring shapes keep their own totals.
        QTest::newRow("TaiChi_18") << RingMember::Ring18View << 0 << 18 << 17;
        QTest::newRow("TaiChi_30") << RingMember::Ring30View << 0 << 30 << 29;
        QTest::newRow("Triad20") << RingMember::TriadRingView << 0 << 36 << 35;
        QTest::newRow("TaiChi_54") << RingMember::QuadRingView << 0 << 54 << 53;
    }
    void playback_rules()
    {
        QFETCH(RingMember, member);
        QFETCH(int, leds);
        QFETCH(int, limit);
        QFETCH(int, repaint);
        const PlaybackRule rule = playback_rule(ring_shape(member, leds));
        QCOMPARE(rule.limit, limit);
        QCOMPARE(rule.repaint_led, repaint);
    }

    // For each host type: the host's size and the view's rectangle inside it, small and enlarged,
    // and whether the host gets a round mask.
    void host_layouts_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QSize>("small_host");
        QTest::addColumn<QRect>("small_view");
        QTest::addColumn<QSize>("big_host");
        QTest::addColumn<QRect>("big_view");
        QTest::addColumn<bool>("round");
        // Types 1, 8 and 17 share the small layout; enlarged, type 1 puts its view at 30 and the
        // others at 26.
        QTest::newRow("fan 1") << 1 << QSize(130, 130) << QRect(26, 26, 80, 80) << QSize(440, 440) << QRect(30, 30, 400, 400) << true;
        QTest::newRow("pump 8") << 8 << QSize(130, 130) << QRect(26, 26, 80, 80) << QSize(440, 440) << QRect(26, 26, 400, 400) << true;
        QTest::newRow("quad 17") << 17 << QSize(130, 130) << QRect(26, 26, 80, 80) << QSize(440, 440) << QRect(26, 26, 400, 400) << true;
        QTest::newRow("panel 6") << 6 << QSize(58, 116) << QRect(26, 26, 62, 88) << QSize(250, 460) << QRect(30, 30, 220, 430) << false;
        QTest::newRow("radiator 7") << 7 << QSize(150, 80) << QRect(26, 26, 122, 27) << QSize(522, 180) << QRect(30, 30, 492, 150) << false;
        QTest::newRow("radiator 10") << 10 << QSize(150, 94) << QRect(26, 11, 122, 230) << QSize(522, 312) << QRect(30, 12, 492, 300) << false;
        QTest::newRow("radiator 11") << 11 << QSize(150, 45) << QRect(26, 26, 122, 27) << QSize(522, 85) << QRect(30, 30, 492, 50) << false;
        QTest::newRow("memory 15") << 15 << QSize(58, 160) << QRect(26, 26, 42, 90) << QSize(197, 430) << QRect(27, 27, 170, 400) << false;
        QTest::newRow("keyboard") << 20 << QSize(710, 345) << QRect(26, 26, 640, 280) << QSize(2473, 460) << QRect(30, 30, 2433, 1100) << false;
    }
    void host_layouts()
    {
        QFETCH(int, type);
        QFETCH(QSize, small_host);
        QFETCH(QRect, small_view);
        QFETCH(QSize, big_host);
        QFETCH(QRect, big_view);
        QFETCH(bool, round);
        QCOMPARE(host_small_layout(type).host, small_host);
        QCOMPARE(host_small_layout(type).view, small_view);
        QCOMPARE(host_enlarged_layout(type).host, big_host);
        QCOMPARE(host_enlarged_layout(type).view, big_view);
        // Only the first three rows expect a round mask.
        QCOMPARE(host_has_round_mask(type), round);
    }

    // Every row is checked against an 800 x 570 area.
    void drop_rules_data()
    {
        QTest::addColumn<QRect>("dropped");
        QTest::addColumn<bool>("enlarged");
        QTest::addColumn<bool>("kept");
        QTest::newRow("inside") << QRect(100, 100, 130, 130) << false << true;
        QTest::newRow("x = -40") << QRect(-40, 100, 130, 130) << false << true;
        // A small host may hang up to 50 pixels off the left edge: -50 is kept, -51 is not.
        QTest::newRow("x = -50") << QRect(-50, 100, 130, 130) << false << true;
        QTest::newRow("x = -51") << QRect(-51, 100, 130, 130) << false << false;
        // 735 + 130 = 865 passes the right edge and is refused, while 670 + 130 = 800 ends on it
        // and is kept.
        QTest::newRow("half outside the right edge") << QRect(735, 100, 130, 130) << false << false;
        QTest::newRow("flush with the right edge") << QRect(670, 100, 130, 130) << false << true;
        // Above the top, -60 is refused.
        QTest::newRow("y = -60") << QRect(100, -60, 130, 130) << false << false;
        // 500 + 130 = 630 passes the 570 bottom.
        QTest::newRow("below the bottom") << QRect(100, 500, 130, 130) << false << false;
        // Enlarged hosts are kept even off every edge.
        QTest::newRow("enlarged anywhere") << QRect(735, -60, 440, 440) << true << true;
    }
    void drop_rules()
    {
        QFETCH(QRect, dropped);
        QFETCH(bool, enlarged);
        QFETCH(bool, kept);
        QCOMPARE(host_drop_allowed(dropped, QSize(800, 570), enlarged), kept);
    }

    void edit_positions()
    {
        // Types 17, 6 and 15 replace the given point with a position of their own; type 20 returns
        // (5, 10) unchanged.
        QCOMPARE(enlarged_host_position(17, {5, 10}), QPoint(180, 30));
        QCOMPARE(enlarged_host_position(6, {5, 10}), QPoint(250, 50));
        QCOMPARE(enlarged_host_position(15, {5, 10}), QPoint(280, 50));
        QCOMPARE(enlarged_host_position(20, {5, 10}), QPoint(5, 10));
        // Every box starts at (25, 25); only the size follows the type.
        QCOMPARE(mode_label_box(4), QRect(25, 25, 110, 110));
        QCOMPARE(mode_label_box(7), QRect(25, 25, 180, 50));
        QCOMPARE(mode_label_box(20), QRect(25, 25, 670, 310));
    }
};

// Runs the slots without constructing a QApplication.
QTEST_APPLESS_MAIN(TstViewsGeometry)
#include "tst_views_geometry.moc"
