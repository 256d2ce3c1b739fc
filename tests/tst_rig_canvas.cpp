// The rig canvas: every LED where its picture sits in the device area,
// turned with the picture, the whole scaled so its longer side runs 0..1.
#include <QtTest>
#include <cmath>

#include "effects/rig_canvas.h"

using namespace hd::fx;

namespace {
bool near(float a, float b) { return std::fabs(a - b) < 1e-4f; }
}  // namespace

class TstRigCanvas : public QObject {
    Q_OBJECT

private slots:
    // A quarter turn clockwise, y downwards: the top goes right, the left
    // goes up; four turns come back; the box's sides swap.
    void turning_a_layout_data()
    {
        QTest::addColumn<int>("turn");
        QTest::addColumn<float>("x");  // where LED 0 (the line's left end) goes
        QTest::addColumn<float>("y");
        QTest::addColumn<bool>("upright");
        // line_layout(4): 4 cells side by side, width 1, height 1/4; LED 0 at (0.125, 0.125).
        QTest::newRow("none") << 0 << 0.125f << 0.125f << false;
        QTest::newRow("a quarter") << 90 << 0.125f << 0.125f << true;
        QTest::newRow("half") << 180 << 0.875f << 0.125f << false;
        QTest::newRow("three quarters") << 270 << 0.125f << 0.875f << true;
        QTest::newRow("a whole turn") << 360 << 0.125f << 0.125f << false;
    }
    void turning_a_layout()
    {
        QFETCH(int, turn);
        QFETCH(float, x);
        QFETCH(float, y);
        QFETCH(bool, upright);
        const LedLayout line = line_layout(4);
        const LedLayout t = rotated(line, turn);
        QVERIFY2(near(t.leds[0].x, x) && near(t.leds[0].y, y),
                 qPrintable(QString("LED 0 at %1,%2").arg(t.leds[0].x).arg(t.leds[0].y)));
        QCOMPARE(near(t.width, 0.25f), upright);
        QCOMPARE(near(t.height, 1.f), upright);
        // The line's order runs down a turned-up line (a quarter) and up for
        // three quarters.
        if (upright)
            QCOMPARE(t.leds[3].y > t.leds[0].y, turn == 90);
        QVERIFY(near(std::fmod(t.leds[0].angle - line.leds[0].angle + 720.f, 360.f), float(turn % 360)));
    }

    // Two strips side by side, the second 100 px to the right and turned up.
    void leds_sit_where_their_pictures_are()
    {
        RigCanvas canvas;
        QVERIFY(canvas.empty());
        PlacedDevice a, b;
        a.row = 0;
        a.type = 7;  // a 12-LED radiator strip, one row of cells
        a.left = 0;
        a.top = 0;
        a.width = 120;
        a.height = 40;
        b = a;
        b.row = 3;
        b.left = 300;
        b.rotation = 90;
        canvas.place({a, b});
        QVERIFY(!canvas.empty());
        const LedLayout &la = canvas.row_layout(0), &lb = canvas.row_layout(3);
        QCOMPARE(la.count(), 12);
        QCOMPARE(lb.count(), 12);
        QCOMPARE(canvas.row_layout(1).count(), 0);  // not placed
        // Row 0 runs left to right along one y; row 3 runs top to bottom
        // along one x, right of all of row 0.
        for (int k = 1; k < 12; ++k) {
            QVERIFY(la.leds[std::size_t(k)].x > la.leds[std::size_t(k - 1)].x);
            QVERIFY(near(la.leds[std::size_t(k)].y, la.leds[0].y));
            QVERIFY(lb.leds[std::size_t(k)].y > lb.leds[std::size_t(k - 1)].y);
            QVERIFY(near(lb.leds[std::size_t(k)].x, lb.leds[0].x));
            QVERIFY(lb.leds[std::size_t(k)].x > la.leds[11].x);
        }
        // The canvas is their extent: the first LED at 0, the farthest at 1.
        QVERIFY(near(la.leds[0].x, 0.f));
        QVERIFY(near(lb.leds[0].x, 1.f));
        QVERIFY(near(la.width, 1.f) && la.height < 1.f);
        QVERIFY(near(lb.width, la.width) && near(lb.height, la.height));
        // A point in the device area as % of the canvas.
        int px = -1, py = -1;
        canvas.to_percent(canvas.left() + canvas.extent() / 2, canvas.top(), &px, &py);
        QCOMPARE(px, 50);
        QCOMPARE(py, 0);
        canvas.to_percent(-1000, 5000, &px, &py);
        QCOMPARE(px, 0);
        QCOMPARE(py, 100);
    }
};

QTEST_APPLESS_MAIN(TstRigCanvas)
#include "tst_rig_canvas.moc"
