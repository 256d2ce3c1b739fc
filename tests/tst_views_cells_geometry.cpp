// Cell views without widgets: where each LED cell lies in every layout,
// which cell a point hits, what a rubber band selects and where a band may
// start and end.
#include <QtTest>
#include <utility>
#include <vector>

#include "devices/cell_geometry.h"

using namespace hd;

// Registers the enum with Qt's meta-type system so it can be a QTest data column and be read back
// with QFETCH; addColumn<CellKind> needs it.
Q_DECLARE_METATYPE(hd::CellKind)

namespace {

constexpr int kInitial = -1;  // the layout before the host sizes the view

// For kInitial the type is ignored and the kind's initial layout is returned, so the type given in
// the "first" rows has no effect on the result.
CellLayout layout_of(CellKind kind, int type, int mode)
{
    return mode == kInitial ? cell_initial_layout(kind) : cell_layout(kind, type, mode);
}

// Copies the indices from cells_in_band into a QList in the order they arrive, so QCOMPARE can
// match them against an expected list and print both on failure; order therefore counts in every
// comparison made through this helper.
QList<int> band(CellKind kind, int type, int mode, QPoint a, QPoint b)
{
    QList<int> out;
    for (int k : cells_in_band(cell_layout(kind, type, mode), a, b))
        out << k;
    return out;
}

}  // namespace

// Each test fetches a kind, a type and usually a mode, builds a CellLayout with the free functions
// under test and checks its fields, hits or bands; the class holds no state between slots.
class TstViewsCellsGeometry : public QObject {
    Q_OBJECT

    // Every layout the views can take, for the checks that hold in all.
    void all_layouts()
    {
        // all_layouts sits outside the slot section, so QtTest never runs it as a test; the *_data
        // slots below call it to share one set of thirteen rows, each naming a kind, a type and a
        // mode.
        QTest::addColumn<CellKind>("kind");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("mode");
        // Initial rows use kInitial, so layout_of returns cell_initial_layout and the type (7
        // here) plays no part.
        QTest::newRow("radiator, first") << CellKind::Vane360 << 7 << kInitial;
        QTest::newRow("radiator, small") << CellKind::Vane360 << 7 << kCellSmall;
        QTest::newRow("radiator, enlarged") << CellKind::Vane360 << 7 << kCellEnlarged;
        QTest::newRow("GPU block, small") << CellKind::Vane360 << 10 << kCellSmall;
        QTest::newRow("GPU block, enlarged") << CellKind::Vane360 << 10 << kCellEnlarged;
        QTest::newRow("strip, small, never enlarged") << CellKind::Vane360 << 11 << kCellSmall;
        QTest::newRow("strip, enlarged") << CellKind::Vane360 << 11 << kCellEnlarged;
        QTest::newRow("panel, first") << CellKind::PanelView << 6 << kInitial;
        QTest::newRow("panel, small") << CellKind::PanelView << 6 << kCellSmall;
        QTest::newRow("panel, enlarged") << CellKind::PanelView << 6 << kCellEnlarged;
        QTest::newRow("memory, first") << CellKind::AquaMem << 15 << kInitial;
        QTest::newRow("memory, small") << CellKind::AquaMem << 15 << kCellSmall;
        QTest::newRow("memory, enlarged") << CellKind::AquaMem << 15 << kCellEnlarged;
    }

private slots:
    // Each row fixes one LED's top-left corner together with the layout's cell size, picture size
    // and factor; the factor sets the spacing, which the rows below work out.
    void cell_positions_data()
    {
        QTest::addColumn<CellKind>("kind");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("led");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QSize>("cell");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<double>("factor");
        const CellKind V = CellKind::Vane360, S = CellKind::PanelView, A = CellKind::AquaMem;
        // One line of 12; each next x is the previous + trunc(w * f).
        QTest::newRow("radiator first, LED 11") << V << 7 << kInitial << 11 << QPoint(120, 10) << QSize(8, 8) << QSize(200, 100) << 1.3;
        // Worked step for this layout: trunc(7 * 1.3) = trunc(9.1) = 9, so LED 0 at x 5 puts LED 1
        // at 14 and LED 11 at 5 + 11 * 9 = 104, as the next two rows expect.
        QTest::newRow("radiator small, LED 0") << V << 7 << kCellSmall << 0 << QPoint(5, 7) << QSize(7, 18) << QSize(122, 27) << 1.3;
        QTest::newRow("radiator small, LED 1") << V << 7 << kCellSmall << 1 << QPoint(14, 7) << QSize(7, 18) << QSize(122, 27) << 1.3;
        QTest::newRow("radiator small, LED 11") << V << 7 << kCellSmall << 11 << QPoint(104, 7) << QSize(7, 18) << QSize(122, 27) << 1.3;
        // Here the step is trunc(27 * 1.3) = 35, so LED 11 at x 395 puts LED 0 at 395 - 11 * 35 =
        // 10, the left edge the hit-test rows rely on.
        QTest::newRow("radiator enlarged, LED 11") << V << 7 << kCellEnlarged << 11 << QPoint(395, 28) << QSize(27, 78) << QSize(485, 115) << 1.3;
        // GPU block steps: small trunc(9 * 1.2) = 10, so LED 0 is at x 1; enlarged trunc(37 * 1.1)
        // = 40, so LED 0 is at x 4 and LED 5 at 204.
        QTest::newRow("GPU block small, LED 11") << V << 10 << kCellSmall << 11 << QPoint(111, 58) << QSize(9, 7) << QSize(122, 65) << 1.2;
        QTest::newRow("GPU block enlarged, LED 11") << V << 10 << kCellEnlarged << 11 << QPoint(444, 240) << QSize(37, 20) << QSize(485, 265) << 1.1;
        // The step trunc(8 * 1.3) = 10 puts LED 0 at x 2 and LED 1 at 12, leaving x 11 outside
        // both cells in the strip hit-test rows.
        QTest::newRow("strip small, factor of creation") << V << 11 << kCellSmall << 11 << QPoint(112, 4) << QSize(8, 7) << QSize(122, 15) << 1.3;
        QTest::newRow("strip enlarged, LED 1") << V << 11 << kCellEnlarged << 1 << QPoint(44, 15) << QSize(37, 20) << QSize(485, 50) << 1.1;
        // Four snaking columns of nine.
        QTest::newRow("panel first, LED 9") << S << 6 << kInitial << 9 << QPoint(31, 154) << QSize(15, 15) << QSize(200, 295) << 1.4;
        // Column steps follow trunc(w * f): trunc(5 * 1.4) = 7 gives x 2, 9, 16, 23 here and
        // trunc(20 * 1.65) = 33 gives 15, 48, 81, 114 when enlarged. Row spacing does not follow
        // that rule: 9 here (4 to 76 in eight steps) and 40 when enlarged.
        QTest::newRow("panel small, LED 0") << S << 6 << kCellSmall << 0 << QPoint(2, 4) << QSize(5, 8) << QSize(30, 88) << 1.4;
        // Columns alternate direction: LED 8 ends column one at the bottom, LED 9 starts column
        // two at that height, LED 17 ends it at the top, and LED 18 starts column three at the top
        // again.
        QTest::newRow("panel small, LED 8 at the bottom") << S << 6 << kCellSmall << 8 << QPoint(2, 76) << QSize(5, 8) << QSize(30, 88) << 1.4;
        QTest::newRow("panel small, LED 9 beside LED 8") << S << 6 << kCellSmall << 9 << QPoint(9, 76) << QSize(5, 8) << QSize(30, 88) << 1.4;
        QTest::newRow("panel small, LED 17 at the top") << S << 6 << kCellSmall << 17 << QPoint(9, 4) << QSize(5, 8) << QSize(30, 88) << 1.4;
        QTest::newRow("panel small, LED 18 at the top") << S << 6 << kCellSmall << 18 << QPoint(16, 4) << QSize(5, 8) << QSize(30, 88) << 1.4;
        QTest::newRow("panel small, LED 27 at the bottom") << S << 6 << kCellSmall << 27 << QPoint(23, 76) << QSize(5, 8) << QSize(30, 88) << 1.4;
        QTest::newRow("panel enlarged, LED 0") << S << 6 << kCellEnlarged << 0 << QPoint(15, 22) << QSize(20, 34) << QSize(150, 400) << 1.65;
        QTest::newRow("panel enlarged, LED 8") << S << 6 << kCellEnlarged << 8 << QPoint(15, 342) << QSize(20, 34) << QSize(150, 400) << 1.65;
        QTest::newRow("panel enlarged, LED 9") << S << 6 << kCellEnlarged << 9 << QPoint(48, 342) << QSize(20, 34) << QSize(150, 400) << 1.65;
        QTest::newRow("panel enlarged, LED 17") << S << 6 << kCellEnlarged << 17 << QPoint(48, 22) << QSize(20, 34) << QSize(150, 400) << 1.65;
        QTest::newRow("panel enlarged, LED 26") << S << 6 << kCellEnlarged << 26 << QPoint(81, 342) << QSize(20, 34) << QSize(150, 400) << 1.65;
        QTest::newRow("panel enlarged, LED 35") << S << 6 << kCellEnlarged << 35 << QPoint(114, 22) << QSize(20, 34) << QSize(150, 400) << 1.65;
        // Two columns of six: down, then up at x0 * g + w.
        QTest::newRow("memory first, LED 6") << A << 15 << kInitial << 6 << QPoint(38, 55) << QSize(8, 8) << QSize(100, 80) << 3.0;
        // With x0 = 2, g = 10 and w = 4 the second column lies at 2 * 10 + 4 = 24; enlarged it is
        // 5 * 23 + 15 = 130. Rows are 14 apart here (2 to 72 in five steps).
        QTest::newRow("memory small, LED 5") << A << 15 << kCellSmall << 5 << QPoint(2, 72) << QSize(4, 12) << QSize(30, 88) << 10.0;
        QTest::newRow("memory small, LED 6 beside LED 5") << A << 15 << kCellSmall << 6 << QPoint(24, 72) << QSize(4, 12) << QSize(30, 88) << 10.0;
        QTest::newRow("memory small, LED 11 at the top") << A << 15 << kCellSmall << 11 << QPoint(24, 2) << QSize(4, 12) << QSize(30, 88) << 10.0;
        // LEDs 0 and 11 share the top row and LEDs 5 and 6 the bottom row, so the second column is
        // numbered upwards.
        QTest::newRow("memory enlarged, LED 0") << A << 15 << kCellEnlarged << 0 << QPoint(5, 20) << QSize(15, 51) << QSize(150, 400) << 23.0;
        QTest::newRow("memory enlarged, LED 5") << A << 15 << kCellEnlarged << 5 << QPoint(5, 325) << QSize(15, 51) << QSize(150, 400) << 23.0;
        QTest::newRow("memory enlarged, LED 6") << A << 15 << kCellEnlarged << 6 << QPoint(130, 325) << QSize(15, 51) << QSize(150, 400) << 23.0;
        QTest::newRow("memory enlarged, LED 11") << A << 15 << kCellEnlarged << 11 << QPoint(130, 20) << QSize(15, 51) << QSize(150, 400) << 23.0;
    }
    // Compares every field of the layout with the row; QCOMPARE on doubles is fuzzy in QtTest, so
    // a factor such as 1.65 need not match bit for bit.
    void cell_positions()
    {
        QFETCH(CellKind, kind);
        QFETCH(int, type);
        QFETCH(int, mode);
        QFETCH(int, led);
        QFETCH(QPoint, at);
        QFETCH(QSize, cell);
        QFETCH(QSize, picture);
        QFETCH(double, factor);
        const CellLayout l = layout_of(kind, type, mode);
        // Checked first because a failing QCOMPARE returns from the test, so a layout with too few
        // cells stops here before the index below is used.
        QCOMPARE(int(l.cells.size()), cell_led_count(kind));
        QCOMPARE(l.cells[std::size_t(led)], at);
        QCOMPARE(l.cell, cell);
        QCOMPARE(l.picture, picture);
        QCOMPARE(l.factor, factor);
    }

    // Reuses the shared rows so this check runs for all thirteen layouts.
    void every_centre_hits_its_own_cell_data() { all_layouts(); }
    // Probes the middle of each cell and expects cell_hit to name that same cell, so cells must
    // not overlap and hit indices must follow the order of the cell vector.
    void every_centre_hits_its_own_cell()
    {
        QFETCH(CellKind, kind);
        QFETCH(int, type);
        QFETCH(int, mode);
        const CellLayout l = layout_of(kind, type, mode);
        for (int k = 0; k < int(l.cells.size()); ++k) {
            // Integer halving rounds down: the enlarged radiator's LED 0 at (10, 28) with a 27 x
            // 78 cell gives (23, 67), the first hit-test row.
            const QPoint centre = l.cells[std::size_t(k)] + QPoint(l.cell.width() / 2, l.cell.height() / 2);
            QCOMPARE(cell_hit(l, centre), k);
        }
    }

    // Every cell lies on the picture it was drawn for, in every layout.
    void cells_lie_on_their_picture_data() { all_layouts(); }
    void cells_lie_on_their_picture()
    {
        QFETCH(CellKind, kind);
        QFETCH(int, type);
        QFETCH(int, mode);
        const CellLayout l = layout_of(kind, type, mode);
        // QRect(QPoint, QSize) covers origin to origin + size - 1, so a cell ending exactly on the
        // picture's last pixel still counts as inside.
        const QRect picture(QPoint(0, 0), l.picture);
        for (const QPoint &c : l.cells)
            QVERIFY2(picture.contains(QRect(c, l.cell)),
                     qPrintable(QString("cell at %1,%2").arg(c.x()).arg(c.y())));
    }

    // Each row gives a point and the LED cell_hit must return, or -1 for a miss; the edge rows
    // show that a cell's hit area includes x + w and y + h, one pixel more than its QRect.
    void hit_test_data()
    {
        QTest::addColumn<CellKind>("kind");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("led");
        const CellKind V = CellKind::Vane360, S = CellKind::PanelView, A = CellKind::AquaMem;
        // Radiator enlarged: cell 0 spans x 10..37, cell 1 45..72, y 28..106.
        QTest::newRow("radiator, centre of LED 0") << V << 7 << kCellEnlarged << QPoint(23, 67) << 0;
        QTest::newRow("radiator, left edge included") << V << 7 << kCellEnlarged << QPoint(10, 67) << 0;
        QTest::newRow("radiator, just left of LED 0") << V << 7 << kCellEnlarged << QPoint(9, 67) << -1;
        // Cell 0 starts at x 10 and is 27 wide, so x 37 = 10 + 27 is its inclusive right edge and
        // 38 misses.
        QTest::newRow("radiator, right edge included") << V << 7 << kCellEnlarged << QPoint(37, 67) << 0;
        QTest::newRow("radiator, between LEDs 0 and 1") << V << 7 << kCellEnlarged << QPoint(40, 67) << -1;
        QTest::newRow("radiator, just right of LED 0") << V << 7 << kCellEnlarged << QPoint(38, 67) << -1;
        QTest::newRow("radiator, just left of LED 1") << V << 7 << kCellEnlarged << QPoint(44, 67) << -1;
        QTest::newRow("radiator, top edge included") << V << 7 << kCellEnlarged << QPoint(50, 28) << 1;
        QTest::newRow("radiator, just above") << V << 7 << kCellEnlarged << QPoint(50, 27) << -1;
        // 28 + 78 = 106 is the inclusive bottom edge; 107 misses.
        QTest::newRow("radiator, bottom edge included") << V << 7 << kCellEnlarged << QPoint(50, 106) << 1;
        QTest::newRow("radiator, just below") << V << 7 << kCellEnlarged << QPoint(50, 107) << -1;
        // LED 11 starts at 395, so 395 + 13 = 408 is its centre and 395 + 27 = 422 its last hit
        // pixel; 423 misses.
        QTest::newRow("radiator, centre of LED 11") << V << 7 << kCellEnlarged << QPoint(408, 67) << 11;
        QTest::newRow("radiator, right of LED 11") << V << 7 << kCellEnlarged << QPoint(423, 67) << -1;
        // Small radiator: LED 1 at (14, 7), 7 x 18, centre (17, 16); x 13 lies past LED 0's
        // inclusive edge at 5 + 7 = 12.
        QTest::newRow("radiator small, centre of LED 1") << V << 7 << kCellSmall << QPoint(17, 16) << 1;
        QTest::newRow("radiator small, between 0 and 1") << V << 7 << kCellSmall << QPoint(13, 16) << -1;
        // LED 5 starts at x 4 + 5 * 40 = 204 on the line at y 240, so (222, 250) is its centre and
        // y 239 lies above every cell.
        QTest::newRow("GPU block, centre of LED 5") << V << 10 << kCellEnlarged << QPoint(222, 250) << 5;
        QTest::newRow("GPU block, above the line") << V << 10 << kCellEnlarged << QPoint(222, 239) << -1;
        // Touching cells share an edge; the lower LED takes it.
        QTest::newRow("strip, right edge of LED 0") << V << 11 << kCellSmall << QPoint(10, 6) << 0;
        // Strip small: LED 0 covers x 2..10 with its edge included and LED 1 starts at 12, so x 11
        // belongs to neither.
        QTest::newRow("strip, gap between LEDs") << V << 11 << kCellSmall << QPoint(11, 6) << -1;
        QTest::newRow("strip, left edge of LED 1") << V << 11 << kCellSmall << QPoint(12, 6) << 1;
        // Panel enlarged: columns at 15, 48, 81, 114 (20 wide), rows 40 apart (34 high).
        QTest::newRow("panel, centre of LED 0") << S << 6 << kCellEnlarged << QPoint(25, 39) << 0;
        QTest::newRow("panel, centre of LED 8") << S << 6 << kCellEnlarged << QPoint(25, 359) << 8;
        QTest::newRow("panel, centre of LED 9 beside it") << S << 6 << kCellEnlarged << QPoint(58, 359) << 9;
        QTest::newRow("panel, centre of LED 17") << S << 6 << kCellEnlarged << QPoint(58, 39) << 17;
        QTest::newRow("panel, centre of LED 27") << S << 6 << kCellEnlarged << QPoint(124, 359) << 27;
        // x 40 falls between column one (15..35) and column two (48..68); y 58 falls between row
        // one (22..56) and row two (62..96).
        QTest::newRow("panel, between columns") << S << 6 << kCellEnlarged << QPoint(40, 39) << -1;
        QTest::newRow("panel, between rows") << S << 6 << kCellEnlarged << QPoint(25, 58) << -1;
        QTest::newRow("panel, just right of the last column") << S << 6 << kCellEnlarged << QPoint(135, 39) << -1;
        // x 134 = 114 + 20 is the last column's inclusive edge; at y 39 it is LED 35, the top of
        // the fourth column.
        QTest::newRow("panel, right edge of the last column") << S << 6 << kCellEnlarged << QPoint(134, 39) << 35;
        // Memory enlarged: columns at 5 and 130 (15 wide), rows 61 apart (51 high).
        QTest::newRow("memory, centre of LED 0") << A << 15 << kCellEnlarged << QPoint(12, 45) << 0;
        QTest::newRow("memory, centre of LED 6") << A << 15 << kCellEnlarged << QPoint(137, 350) << 6;
        QTest::newRow("memory, centre of LED 11") << A << 15 << kCellEnlarged << QPoint(137, 45) << 11;
        // x 129 is one pixel left of the second column at 130; y 75 lies between the first row
        // (20..71) and the second (81..132).
        QTest::newRow("memory, just left of LED 11") << A << 15 << kCellEnlarged << QPoint(129, 45) << -1;
        QTest::newRow("memory, between rows") << A << 15 << kCellEnlarged << QPoint(12, 75) << -1;
        // The space between the two columns holds no cell.
        QTest::newRow("memory, on the tube") << A << 15 << kCellEnlarged << QPoint(75, 200) << -1;
        QTest::newRow("memory small, centre of LED 6") << A << 15 << kCellSmall << QPoint(26, 78) << 6;
        // LED 5 at y 72 with height 12 ends at 84 inclusive, so y 85 misses.
        QTest::newRow("memory small, just below LED 5") << A << 15 << kCellSmall << QPoint(4, 85) << -1;
    }
    // Uses cell_layout directly, so only the small and enlarged modes are exercised here.
    void hit_test()
    {
        QFETCH(CellKind, kind);
        QFETCH(int, type);
        QFETCH(int, mode);
        QFETCH(QPoint, point);
        QFETCH(int, led);
        QCOMPARE(cell_hit(cell_layout(kind, type, mode), point), led);
    }

    // Bands are checked only in the enlarged mode. A cell is taken when its top-left corner lies
    // inside the band, edges included; the rows below show that covering a cell's body without its
    // corner takes nothing.
    void band_selection_data()
    {
        QTest::addColumn<CellKind>("kind");
        QTest::addColumn<int>("type");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QList<int>>("leds");
        const CellKind V = CellKind::Vane360, S = CellKind::PanelView, A = CellKind::AquaMem;
        // Cells start at x 10, 45 and 80 on y 28, so x 5..80 and y 20..100 hold exactly three
        // corners, the third on the band's right edge.
        QTest::newRow("radiator, three corners") << V << 7 << QPoint(5, 20) << QPoint(80, 100) << QList<int>{0, 1, 2};
        // A zero-height band along y 28 still takes the corners at x 10 and 45, so a flat band is
        // not refused.
        QTest::newRow("radiator, corner on the edge counts") << V << 7 << QPoint(10, 28) << QPoint(45, 28) << QList<int>{0, 1};
        // Starting at y 29 leaves every corner at y 28 just outside, though the band covers most
        // of each cell's body.
        QTest::newRow("radiator, below the corners") << V << 7 << QPoint(5, 29) << QPoint(400, 100) << QList<int>{};
        QTest::newRow("GPU block, all") << V << 10 << QPoint(0, 230) << QPoint(490, 250) << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        // Columns at x 15 and 48 with rows at 22 + 40k put y 302 and 342 in range, rows 7 and 8;
        // column one gives LEDs 7 and 8, and the upward column two gives 9 at row 8 and 10 at row
        // 7, reported in index order.
        QTest::newRow("panel, two columns, two rows") << S << 6 << QPoint(10, 300) << QPoint(50, 350) << QList<int>{7, 8, 9, 10};
        // y 5..25 catches only row 0 at y 22, which the alternating columns number 0, 17, 18 and
        // 35.
        QTest::newRow("panel, top row") << S << 6 << QPoint(5, 5) << QPoint(140, 25) << QList<int>{0, 17, 18, 35};
        QTest::newRow("memory, second column") << A << 15 << QPoint(125, 0) << QPoint(145, 400) << QList<int>{6, 7, 8, 9, 10, 11};
        // From (6, 21) the first column at x 5 and the top row at y 20 both lie outside, so only
        // LEDs 6 to 10 of the second column remain.
        QTest::newRow("memory, corners just outside are left") << A << 15 << QPoint(6, 21) << QPoint(145, 400) << QList<int>{6, 7, 8, 9, 10};
    }
    // Each row runs three times with the corners swapped or mirrored, so cells_in_band must accept
    // any two opposite corners in any order.
    void band_selection()
    {
        QFETCH(CellKind, kind);
        QFETCH(int, type);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QList<int>, leds);
        QCOMPARE(band(kind, type, kCellEnlarged, from, to), leds);
        // Drawn the other way round, or along the other diagonal: the same cells.
        QCOMPARE(band(kind, type, kCellEnlarged, to, from), leds);
        QCOMPARE(band(kind, type, kCellEnlarged, QPoint(from.x(), to.y()), QPoint(to.x(), from.y())), leds);
    }

    // The band's area follows the layout in use: the picture and the cells,
    // 10 pixels round them, nothing left of or above the view.
    void band_limits_data()
    {
        // Each row gives a point, whether a press there may start a band, and where a band end
        // there is clamped; in these rows the range is 0..picture width + 9 by 0..picture height +
        // 9.
        QTest::addColumn<CellKind>("kind");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("press_accepted");
        QTest::addColumn<QPoint>("clamped");
        const CellKind V = CellKind::Vane360, S = CellKind::PanelView, A = CellKind::AquaMem;
        const int small = kCellSmall, big = kCellEnlarged;
        // The GPU block's LEDs lie low in its enlarged picture (485 x 265, line at y 240).
        QTest::newRow("GPU block, on its LED line") << V << 10 << big << QPoint(100, 250) << true << QPoint(100, 250);
        // The enlarged GPU picture is 485 x 265, so the last accepted point is (485 + 9, 265 + 9)
        // = (494, 274); one pixel further is refused and clamped back to it.
        QTest::newRow("GPU block, lowest corner") << V << 10 << big << QPoint(494, 274) << true << QPoint(494, 274);
        QTest::newRow("GPU block, below it") << V << 10 << big << QPoint(100, 275) << false << QPoint(100, 274);
        QTest::newRow("GPU block, right of it") << V << 10 << big << QPoint(495, 10) << false << QPoint(494, 10);
        QTest::newRow("GPU block small, on its line") << V << 10 << small << QPoint(60, 60) << true << QPoint(60, 60);
        // The small GPU picture is 122 x 65, so a far point clamps to (121 + 10, 64 + 10) = (131,
        // 74).
        QTest::newRow("GPU block small, far away") << V << 10 << small << QPoint(500, 500) << false << QPoint(131, 74);
        QTest::newRow("radiator, top left corner") << V << 7 << big << QPoint(0, 0) << true << QPoint(0, 0);
        // Negative coordinates clamp to 0; the enlarged radiator picture is 115 high, giving the
        // limit 124.
        QTest::newRow("radiator, far left and down") << V << 7 << big << QPoint(-50, 500) << false << QPoint(0, 124);
        QTest::newRow("radiator, far right and up") << V << 7 << big << QPoint(2000, -9) << false << QPoint(494, 0);
        // The enlarged strip picture is 50 high, so y 60 clamps to 59.
        QTest::newRow("strip, below it") << V << 11 << big << QPoint(100, 60) << false << QPoint(100, 59);
        QTest::newRow("panel, inside") << S << 6 << big << QPoint(100, 300) << true << QPoint(100, 300);
        QTest::newRow("panel, right of it") << S << 6 << big << QPoint(160, 300) << false << QPoint(159, 300);
        // The enlarged panel and memory pictures are both 150 x 400, so both clamp to (159, 409).
        QTest::newRow("panel, far down") << S << 6 << big << QPoint(900, 900) << false << QPoint(159, 409);
        QTest::newRow("memory, corner") << A << 15 << big << QPoint(159, 409) << true << QPoint(159, 409);
        // The small memory picture is 30 x 88, giving the corner (39, 97).
        QTest::newRow("memory small, corner") << A << 15 << small << QPoint(39, 97) << true << QPoint(39, 97);
        QTest::newRow("memory small, far right") << A << 15 << small << QPoint(300, 0) << false << QPoint(39, 0);
    }
    // Acceptance and clamping are separate calls: a refused press still yields a clamped point,
    // which the out-of-range rows compare.
    void band_limits()
    {
        QFETCH(CellKind, kind);
        QFETCH(int, type);
        QFETCH(int, mode);
        QFETCH(QPoint, point);
        QFETCH(bool, press_accepted);
        QFETCH(QPoint, clamped);
        const CellLayout l = cell_layout(kind, type, mode);
        QCOMPARE(band_press_accepted(l, point), press_accepted);
        QCOMPARE(clamp_band_end(l, point), clamped);
    }

    // In every layout, a band from just above-left of the cells to just
    // below-right of them starts, is not cut short, and takes every cell;
    // drawn the other way round too.
    void a_band_over_the_cells_takes_them_all_data() { all_layouts(); }
    void a_band_over_the_cells_takes_them_all()
    {
        QFETCH(CellKind, kind);
        QFETCH(int, type);
        QFETCH(int, mode);
        const CellLayout l = layout_of(kind, type, mode);
        // Starts empty; uniting with an empty QRect yields the other rectangle, so the first cell
        // begins the bounding box.
        QRect cells;
        for (const QPoint &c : l.cells)
            cells |= QRect(c, l.cell);
        // One pixel above and left of the first corner, so the band must still reach the corners
        // from outside them.
        const QPoint above_left = cells.topLeft() - QPoint(1, 1);
        // QRect::bottomRight is x + w - 1, so +2 lands one past the inclusive hit edge x + w; the
        // point must still lie within the clamp range or the comparison below fails.
        const QPoint below_right = cells.bottomRight() + QPoint(2, 2);  // past the last cell's far edge
        // The second pair starts the band at the bottom right, so a press below-right of the cells
        // must be accepted too.
        for (auto [from, to] : {std::pair{above_left, below_right}, std::pair{below_right, above_left}}) {
            QVERIFY2(band_press_accepted(l, from), qPrintable(QString("press at %1,%2").arg(from.x()).arg(from.y())));
            // Clamping must leave the end unchanged, showing the band area reaches past every cell
            // in this layout.
            const QPoint end = clamp_band_end(l, to);
            QCOMPARE(end, to);
            // Every cell's corner lies inside the band, so the count must equal the number of
            // cells.
            QCOMPARE(cells_in_band(l, from, end).size(), l.cells.size());
        }
    }

    // Each row pairs a kind and type with its picture path and the kind's LED count; the three
    // Vane360 rows share a count of 12 but differ in picture.
    void pictures_data()
    {
        QTest::addColumn<CellKind>("kind");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<int>("leds");
        QTest::newRow("radiator") << CellKind::Vane360 << 7 << "Images/Vane360 Plus.png" << 12;
        QTest::newRow("GPU block") << CellKind::Vane360 << 10 << "Images/GFX Plus.png" << 12;
        QTest::newRow("strip") << CellKind::Vane360 << 11 << "Images/Glint Plus.png" << 12;
        QTest::newRow("panel") << CellKind::PanelView << 6 << "Images/Tessel.png" << 36;
        QTest::newRow("memory") << CellKind::AquaMem << 15 << "Images/AquaMem.png" << 12;
    }
    void pictures()
    {
        QFETCH(CellKind, kind);
        QFETCH(int, type);
        QFETCH(QString, picture);
        QFETCH(int, leds);
        // cell_picture's result is converted with fromLatin1 for comparison with the QString
        // column.
        QCOMPARE(QString::fromLatin1(cell_picture(kind, type)), picture);
        QCOMPARE(cell_led_count(kind), leds);
    }

    void initial_widget_sizes()
    {
        // For Vane360 and AquaMem these equal the picture sizes of the first layouts (200 x 100
        // and 100 x 80); the panel's first picture is 200 x 295, taller than this widget.
        QCOMPARE(cell_initial_widget(CellKind::PanelView), QSize(200, 250));
        QCOMPARE(cell_initial_widget(CellKind::Vane360), QSize(200, 100));
        QCOMPARE(cell_initial_widget(CellKind::AquaMem), QSize(100, 80));
    }
};

// Runs the slots without constructing a QApplication, so nothing tested here may need one.
QTEST_APPLESS_MAIN(TstViewsCellsGeometry)
#include "tst_views_cells_geometry.moc"
