// Cell views (radiator, GPU block, strip, panel, memory): painting and
// erasing with the mouse, the rubber band, the signals they send, playback
// colors, fill all, the slots, and the views inside their EditFan host.
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "app/globals.h"
#include "timeline/timeline_editor.h"
#include "timeline/model.h"
#include "views/aqua_mem.h"
#include "views/edit_fan.h"
#include "devices/host_geometry.h"
#include "views/panel_view.h"
#include "views/vane360.h"
#include "paint_counter.h"
#include "timeline/project.h"

using namespace hd;

// Registering the types lets addColumn and QFETCH carry CellKind and Qt::MouseButton.
Q_DECLARE_METATYPE(hd::CellKind)
Q_DECLARE_METATYPE(Qt::MouseButton)

namespace {

// Routing values given to every view; the signals are checked to carry them back unchanged.
constexpr int kRow = 5, kBlock = 7, kBox = 2, kPort = 3, kKind = 4;
// The drawing color set on every view by make_view.
const Rgb kCurrent{10, 20, 30};

// Panel and memory views have the fixed types 6 and 15, whatever is passed; Vane360 keeps its
// type. For example type_of(PanelView, 7) gives 6.
int type_of(CellKind kind, int type) { return kind == CellKind::PanelView ? 6 : kind == CellKind::AquaMem ? 15 : type; }


// Adds half the cell's size to the cell's corner in the layout, giving a point that always hits
// that cell.
QPoint centre(const CellView &v, int led)
{
    const CellLayout &l = v.layout();
    return l.cells[std::size_t(led)] + QPoint(l.cell.width() / 2, l.cell.height() / 2);
}

// sendEvent delivers the event directly instead of posting it, so the view has handled it before
// the call returns.
void mouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A press both changes button b and holds it, a move changes no button and only reports what is
// held, and a release leaves nothing held.
void press(QWidget *w, QPoint p, Qt::MouseButton b = Qt::LeftButton) { mouse(w, QEvent::MouseButtonPress, p, b, b); }
void move(QWidget *w, QPoint p, Qt::MouseButtons held = Qt::LeftButton) { mouse(w, QEvent::MouseMove, p, Qt::NoButton, held); }
void release(QWidget *w, QPoint p, Qt::MouseButton b = Qt::LeftButton) { mouse(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton); }

QString rgb_text(const Rgb &c) { return QString("%1,%2,%3").arg(c.r).arg(c.g).arg(c.b); }

// Every signal of a view in arrival order.
struct Recorder {
    // Holds one line of text per signal, in the same wording that report_of builds, so the two
    // lists can be compared directly.
    QStringList log;
    explicit Recorder(CellView *v)
    {
        QObject::connect(v, &CellView::sendnewblock, [this](int r, int g, int b, int led, int type) {
            log << QString("new %1 led %2 type %3").arg(rgb_text({r, g, b})).arg(led).arg(type);
        });
        QObject::connect(v, &CellView::send_comput_rgb,
                         [this](int r, int g, int b, int led, int block, int box, int port, int row, int kind) {
                             log << QString("comput %1 led %2 block %3 box %4 port %5 row %6 kind %7")
                                        .arg(rgb_text({r, g, b})).arg(led).arg(block).arg(box).arg(port).arg(row).arg(kind);
                         });
        QObject::connect(v, &CellView::send_fan_Num, [this](int row) { log << QString("fan %1").arg(row); });
    }
};

// What a view reports after painting: every cell in order, with its colors.
QStringList report_of(const CellView &v)
{
    QStringList out;
    // For each cell in LED order, the sendnewblock line comes first and then the send_comput_rgb
    // line; this is the order a full report must follow.
    for (int k = 0; k < v.led_count(); ++k) {
        const QString c = rgb_text(v.cell_color(k));
        out << QString("new %1 led %2 type %3").arg(c).arg(k).arg(v.type());
        out << QString("comput %1 led %2 block %3 box %4 port %5 row %6 kind %7")
                   .arg(c).arg(k).arg(v.block()).arg(kBox).arg(kPort).arg(kRow).arg(kKind);
    }
    return out;
}

bool same(const Rgb &a, const Rgb &b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// LEDs whose cells carry color c.
QList<int> leds_with(const CellView &v, const Rgb &c)
{
    // Returns LEDs in ascending order, so the result can be compared with a list written in order.
    QList<int> out;
    for (int k = 0; k < v.led_count(); ++k)
        if (same(v.cell_color(k), c))
            out << k;
    return out;
}

QList<int> all_leds(int n)
{
    QList<int> out;
    for (int k = 0; k < n; ++k)
        out << k;
    return out;
}

// Five rows; the radiator, GPU block and strip all use Vane360 and differ only in type: 7, 10 and
// 11.
void add_kinds()
{
    QTest::addColumn<CellKind>("kind");
    QTest::addColumn<int>("type");
    QTest::newRow("radiator") << CellKind::Vane360 << 7;
    QTest::newRow("GPU block") << CellKind::Vane360 << 10;
    QTest::newRow("strip") << CellKind::Vane360 << 11;
    QTest::newRow("panel") << CellKind::PanelView << 6;
    QTest::newRow("memory") << CellKind::AquaMem << 15;
}

}  // namespace

class TstViewsCells : public QObject {
    Q_OBJECT
    Project project;
    // The block tables and colour model live in one Project shared by every test; init clears both
    // under a write lock.
    BlockTables &tables() { return project.tables(); }
    ProjectModel &model() { return project.model(); }

    // Builds a view of the given kind in the same state for each test: route, row, block, layout
    // mode, host size and current color. Enlarged mode is the default.
    std::unique_ptr<CellView> make_view(CellKind kind, int type = 7, int mode = kCellEnlarged)
    {
        std::unique_ptr<CellView> v;
        switch (kind) {
        case CellKind::Vane360: v.reset(new Vane360(project)); break;
        case CellKind::PanelView: v.reset(new PanelView(project)); break;
        case CellKind::AquaMem: v.reset(new AquaMem(project)); break;
        }
        type = type_of(kind, type);
        v->set_route(kBox, kPort, kKind, type);
        v->set_row(kRow);
        v->receive_id(kBlock, kRow);
        v->set_layout_mode(mode);
        const HostLayout host = mode == kCellEnlarged ? host_enlarged_layout(type) : host_small_layout(type);
        // The view is given the size the host would give it in this mode, so the cell positions
        // match the layout.
        v->resize(host.view.size());
        v->setRGB(kCurrent.r, kCurrent.g, kCurrent.b);
        return v;
    }


private slots:
    // Points resource_base at the build directory before any view is made.
    void initTestCase() { resource_base = QStringLiteral(HALODRAFT_BUILD_DIR "/"); }
    void init()
    {
        // A global flag that an edit must set to 1; it is reset here so each test sees its own
        // edit.
        block_edit_active = 0;
        WriteLock lock(project.guard());
        model().clear_colors();
        tables().reset();
    }

    void press_sends_every_cell_data()
    {
        QTest::addColumn<CellKind>("kind");
        QTest::addColumn<int>("type");
        QTest::addColumn<Qt::MouseButton>("button");
        // Rows: a left press paints only the pressed cell, and a right press on lit cells erases
        // only that cell. A press between cells changes nothing but still sends a full report,
        // while the middle button does nothing and sends nothing.
        QTest::addColumn<int>("led");        // cell pressed; -1 presses `elsewhere`
        QTest::addColumn<QPoint>("elsewhere");
        QTest::addColumn<bool>("lit_before");  // every cell lit before the press
        QTest::addColumn<QList<int>>("black_after");
        QTest::addColumn<bool>("reports");
        const CellKind V = CellKind::Vane360, S = CellKind::PanelView, A = CellKind::AquaMem;
        const Qt::MouseButton L = Qt::LeftButton, R = Qt::RightButton;
        // The panel has 36 cells, and the other views have 12.
        QList<int> all_but_3 = all_leds(12), all_but_9 = all_leds(36), all_but_6 = all_leds(12);
        all_but_3.removeAll(3);
        all_but_9.removeAll(9);
        all_but_6.removeAll(6);
        QList<int> all_but_11 = all_leds(12);
        all_but_11.removeAll(11);
        QList<int> all_but_0 = all_leds(12);
        all_but_0.removeAll(0);
        QTest::newRow("radiator, left on LED 3") << V << 7 << L << 3 << QPoint() << false << all_but_3 << true;
        QTest::newRow("GPU block, left on LED 11") << V << 10 << L << 11 << QPoint() << false << all_but_11 << true;
        QTest::newRow("strip, left on LED 0") << V << 11 << L << 0 << QPoint() << false << all_but_0 << true;
        QTest::newRow("panel, left on LED 9") << S << 6 << L << 9 << QPoint() << false << all_but_9 << true;
        QTest::newRow("memory, left on LED 6") << A << 15 << L << 6 << QPoint() << false << all_but_6 << true;
        QTest::newRow("radiator, right erases LED 3") << V << 7 << R << 3 << QPoint() << true << QList<int>{3} << true;
        QTest::newRow("panel, right erases LED 9") << S << 6 << R << 9 << QPoint() << true << QList<int>{9} << true;
        QTest::newRow("memory, right erases LED 6") << A << 15 << R << 6 << QPoint() << true << QList<int>{6} << true;
        QTest::newRow("radiator, between cells still reports") << V << 7 << L << -1 << QPoint(40, 67) << false << all_leds(12) << true;
        QTest::newRow("radiator, right between cells") << V << 7 << R << -1 << QPoint(40, 67) << true << QList<int>{} << true;
        QTest::newRow("panel, between columns") << S << 6 << L << -1 << QPoint(40, 39) << false << all_leds(36) << true;
        QTest::newRow("memory, on the tube") << A << 15 << L << -1 << QPoint(75, 200) << false << all_leds(12) << true;
        QTest::newRow("radiator, middle button does nothing") << V << 7 << Qt::MiddleButton << 3 << QPoint() << false << all_leds(12) << false;
        QTest::newRow("memory, middle on lit cells") << A << 15 << Qt::MiddleButton << 6 << QPoint() << true << QList<int>{} << false;
    }
    void press_sends_every_cell()
    {
        QFETCH(CellKind, kind);
        QFETCH(int, type);
        QFETCH(Qt::MouseButton, button);
        QFETCH(int, led);
        QFETCH(QPoint, elsewhere);
        QFETCH(bool, lit_before);
        QFETCH(QList<int>, black_after);
        QFETCH(bool, reports);
        auto v = make_view(kind, type);
        if (lit_before)
            v->fill_all();
        // fill_all sets the flag, so it is cleared again before the press.
        block_edit_active = 0;
        // The recorder and spies are attached after the fill, so only the press's signals are
        // counted.
        Recorder rec(v.get());
        QSignalSpy fresh(v.get(), &CellView::sendnewblock);
        QSignalSpy stored(v.get(), &CellView::send_comput_rgb);

        press(v.get(), led >= 0 ? centre(*v, led) : elsewhere, button);

        QCOMPARE(leds_with(*v, Rgb{}), black_after);
        if (lit_before)  // the rest keep their color
            QCOMPARE(leds_with(*v, kCurrent).size(), v->led_count() - black_after.size());
        else if (led >= 0 && button == Qt::LeftButton)
            QCOMPARE(leds_with(*v, kCurrent), QList<int>{led});
        QCOMPARE(rec.log, reports ? report_of(*v) : QStringList());
        QCOMPARE(fresh.count(), reports ? v->led_count() : 0);
        QCOMPARE(stored.count(), reports ? v->led_count() : 0);
        // Reports come in LED order, so entry led is the pressed cell's report. Its arguments are
        // r, g, b, led and block, in that order.
        if (reports && led >= 0) {
            const QList<QVariant> args = stored.at(led);
            const Rgb want = button == Qt::LeftButton ? kCurrent : Rgb{};
            QCOMPARE(args.at(0).toInt(), want.r);
            QCOMPARE(args.at(2).toInt(), want.b);
            QCOMPARE(args.at(3).toInt(), led);
            QCOMPARE(args.at(4).toInt(), kBlock);
        }
        QCOMPARE(int(block_edit_active), reports ? 1 : 0);
    }

    void moves_without_left_button_paint_nothing_data() { add_kinds(); }
    // A right press erases cell 0. Moves with only the right button held must neither erase cells
    // 1 and 2 nor draw a band.
    void moves_without_left_button_paint_nothing()
    {
        QFETCH(CellKind, kind);
        QFETCH(int, type);
        auto v = make_view(kind, type);
        v->fill_all();
        press(v.get(), centre(*v, 0), Qt::RightButton);
        QSignalSpy fresh(v.get(), &CellView::sendnewblock);
        move(v.get(), centre(*v, 1), Qt::RightButton);
        move(v.get(), centre(*v, 2), Qt::RightButton);
        release(v.get(), centre(*v, 2), Qt::RightButton);
        QCOMPARE(fresh.count(), 0);
        QCOMPARE(leds_with(*v, Rgb{}), QList<int>{0});
        QVERIFY(!v->band_visible());
    }

    void band_paints_the_cells_inside_data()
    {
        QTest::addColumn<CellKind>("kind");
        QTest::addColumn<int>("type");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QList<int>>("leds");
        const CellKind V = CellKind::Vane360, S = CellKind::PanelView, A = CellKind::AquaMem;
        // Presses land between cells, so only the band paints.
        QTest::newRow("radiator, left to right") << V << 7 << QPoint(40, 20) << QPoint(110, 80) << QList<int>{1, 2};
        QTest::newRow("radiator, right to left") << V << 7 << QPoint(110, 80) << QPoint(40, 20) << QList<int>{1, 2};
        QTest::newRow("radiator, end clamped below") << V << 7 << QPoint(40, 20) << QPoint(120, 200) << QList<int>{1, 2, 3};
        // The GPU block's line lies low in its enlarged picture (y 240); the
        // band reaches it like any other.
        QTest::newRow("GPU block, the whole line") << V << 10 << QPoint(2, 235) << QPoint(490, 270)
                                                   << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        QTest::newRow("GPU block, from above the line") << V << 10 << QPoint(30, 50) << QPoint(130, 270) << QList<int>{1, 2, 3};
        QTest::newRow("strip, right to left") << V << 11 << QPoint(490, 10) << QPoint(3, 40) << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        QTest::newRow("panel, top to bottom") << S << 6 << QPoint(40, 300) << QPoint(100, 380) << QList<int>{9, 10, 25, 26};
        QTest::newRow("panel, bottom to top") << S << 6 << QPoint(100, 380) << QPoint(40, 300) << QList<int>{9, 10, 25, 26};
        QTest::newRow("memory, second column") << A << 15 << QPoint(125, 10) << QPoint(160, 390) << QList<int>{6, 7, 8, 9, 10, 11};
        QTest::newRow("memory, up the first column") << A << 15 << QPoint(60, 150) << QPoint(4, 15) << QList<int>{0, 1, 2};
    }
    void band_paints_the_cells_inside()
    {
        QFETCH(CellKind, kind);
        QFETCH(int, type);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QList<int>, leds);
        auto v = make_view(kind, type);
        // The press must land outside every cell, or it would paint a cell itself.
        QCOMPARE(cell_hit(v->layout(), from), -1);
        Recorder rec(v.get());

        press(v.get(), from);
        QVERIFY(!v->band_visible());
        move(v.get(), (from + to) / 2);
        move(v.get(), to);
        QVERIFY(v->band_visible());
        // The band runs from the press to the clamped end and is normalized, so a drag up or to
        // the left gives the same rectangle.
        QCOMPARE(v->band_rect(), QRect(from, clamp_band_end(v->layout(), to)).normalized());
        QVERIFY(leds_with(*v, kCurrent).isEmpty());  // only the release paints

        block_edit_active = 0;
        rec.log.clear();
        release(v.get(), to);
        QVERIFY(!v->band_visible());
        QCOMPARE(leds_with(*v, kCurrent), leds);
        QCOMPARE(rec.log, report_of(*v));
        QCOMPARE(int(block_edit_active), 1);
        // The release must also keep each cell's color for this block; a neighbouring block keeps
        // nothing.
        for (int k = 0; k < v->led_count(); ++k) {
            Rgb kept;
            QVERIFY(v->kept_color(kRow, kBlock, k, &kept));
            QVERIFY(same(kept, v->cell_color(k)));
        }
        QVERIFY(!v->kept_color(kRow, kBlock + 1, 0, nullptr));
    }

    void release_without_move_changes_nothing_more_data() { add_kinds(); }
    void release_without_move_changes_nothing_more()
    {
        QFETCH(CellKind, kind);
        QFETCH(int, type);
        auto v = make_view(kind, type);
        // The press paints cell 2 at once. The release then sends nothing more and keeps no color,
        // unlike a band release, and clears the press state.
        press(v.get(), centre(*v, 2));
        QSignalSpy fresh(v.get(), &CellView::sendnewblock);
        release(v.get(), centre(*v, 2));
        QCOMPARE(fresh.count(), 0);
        QCOMPARE(leds_with(*v, kCurrent), QList<int>{2});
        QVERIFY(!v->kept_color(kRow, kBlock, 2, nullptr));
        QVERIFY(!v->band_visible());
        // The press state is gone: a later move draws no band.
        move(v.get(), centre(*v, 5));
        QVERIFY(!v->band_visible());
    }

    void band_needs_a_press_in_the_drag_area_data()
    {
        QTest::addColumn<CellKind>("kind");
        QTest::addColumn<int>("type");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        const CellKind V = CellKind::Vane360, S = CellKind::PanelView, A = CellKind::AquaMem;
        // The area is the layout's picture and cells and 10 pixels round
        // them; the enlarged views are larger than that.
        QTest::newRow("radiator, below the area") << V << 7 << QPoint(100, 130) << QPoint(480, 140);
        QTest::newRow("GPU block, below the area") << V << 10 << QPoint(100, 285) << QPoint(480, 290);
        QTest::newRow("panel, right of the area") << S << 6 << QPoint(180, 100) << QPoint(10, 400);
        QTest::newRow("memory, right of the area") << A << 15 << QPoint(165, 75) << QPoint(10, 390);
    }
    void band_needs_a_press_in_the_drag_area()
    {
        QFETCH(CellKind, kind);
        QFETCH(int, type);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        auto v = make_view(kind, type);
        press(v.get(), from);
        QSignalSpy fresh(v.get(), &CellView::sendnewblock);
        move(v.get(), to);
        QVERIFY(!v->band_visible());
        release(v.get(), to);
        QCOMPARE(fresh.count(), 0);
        QVERIFY(leds_with(*v, kCurrent).isEmpty());
    }

    void band_end_is_clamped_data()
    {
        QTest::addColumn<CellKind>("kind");
        QTest::addColumn<int>("type");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QRect>("band");
        // The radiator's band end is clamped from (2000, 300) to (494, 124). The QRect corners are
        // inclusive.
        QTest::newRow("radiator") << CellKind::Vane360 << 7 << QPoint(40, 20) << QPoint(2000, 300) << QRect(QPoint(40, 20), QPoint(494, 124));
        QTest::newRow("GPU block") << CellKind::Vane360 << 10 << QPoint(40, 20) << QPoint(2000, 2000) << QRect(QPoint(40, 20), QPoint(494, 274));
        // Dragging the panel's band left to x -30 clamps it at 0, so the band spans from (0, 20)
        // to (40, 409).
        QTest::newRow("panel") << CellKind::PanelView << 6 << QPoint(40, 20) << QPoint(-30, 1000) << QRect(QPoint(0, 20), QPoint(40, 409));
        QTest::newRow("memory") << CellKind::AquaMem << 15 << QPoint(60, 150) << QPoint(900, -4) << QRect(QPoint(60, 0), QPoint(159, 150));
    }
    void band_end_is_clamped()
    {
        QFETCH(CellKind, kind);
        QFETCH(int, type);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QRect, band);
        auto v = make_view(kind, type);
        press(v.get(), from);
        move(v.get(), to);
        QCOMPARE(v->band_rect(), band);
        release(v.get(), to);
        // Cells whose corner lies between the press and the clamped end are painted.
        QList<int> inside;
        // The cells that cells_in_band finds for the clamped band are exactly the ones the release
        // must paint.
        for (int k : cells_in_band(v->layout(), band.topLeft(), band.bottomRight()))
            inside << k;
        QVERIFY(!inside.isEmpty());
        QCOMPARE(leds_with(*v, kCurrent), inside);
    }

    void playback_colors_data()
    {
        QTest::addColumn<CellKind>("kind");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("led");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("repaints");
        const CellKind V = CellKind::Vane360, S = CellKind::PanelView, A = CellKind::AquaMem;
        // Rows: an LED outside the view, or a different row, is ignored. A stored LED repaints the
        // view only when it is the view's last, 11 for a 12-cell view or 35 for the panel, so one
        // frame costs one repaint.
        QTest::newRow("radiator, first LED") << V << 7 << 0 << kRow << true << false;
        QTest::newRow("radiator, last LED") << V << 7 << 11 << kRow << true << true;
        QTest::newRow("radiator, LED 12 ignored") << V << 7 << 12 << kRow << false << false;
        QTest::newRow("radiator, other row ignored") << V << 7 << 11 << kRow + 1 << false << false;
        QTest::newRow("strip, last LED") << V << 11 << 11 << kRow << true << true;
        QTest::newRow("panel, LED 11 is not the last") << S << 6 << 11 << kRow << true << false;
        QTest::newRow("panel, last LED") << S << 6 << 35 << kRow << true << true;
        QTest::newRow("panel, LED 36 ignored") << S << 6 << 36 << kRow << false << false;
        QTest::newRow("panel, negative LED ignored") << S << 6 << -1 << kRow << false << false;
        QTest::newRow("memory, last LED") << A << 15 << 11 << kRow << true << true;
        QTest::newRow("memory, LED 179 ignored") << A << 15 << 179 << kRow << false << false;
        QTest::newRow("memory, other row ignored") << A << 15 << 3 << 0 << false << false;
    }
    void playback_colors()
    {
        QFETCH(CellKind, kind);
        QFETCH(int, type);
        QFETCH(int, led);
        QFETCH(int, row);
        QFETCH(bool, stored);
        QFETCH(bool, repaints);
        auto v = make_view(kind, type);
        // The view is shown and its first paint is processed before counting starts, so only the
        // playback's own paint is counted.
        v->show();
        QCoreApplication::processEvents();
        PaintCounter counter;
        v->installEventFilter(&counter);
        QSignalSpy fresh(v.get(), &CellView::sendnewblock);
        // Arguments are r, g, b, LED and row; the color 11, 22, 33 marks the LED that was stored.
        v->set_play_color(11, 22, 33, led, row);
        QCoreApplication::processEvents();
        QCOMPARE(leds_with(*v, Rgb{11, 22, 33}), stored ? QList<int>{led} : QList<int>{});
        QCOMPARE(counter.paints, repaints ? 1 : 0);
        QCOMPARE(fresh.count(), 0);  // playback is not an edit
    }

    void a_frame_repaints_once_data() { add_kinds(); }
    void a_frame_repaints_once()
    {
        QFETCH(CellKind, kind);
        QFETCH(int, type);
        auto v = make_view(kind, type);
        v->show();
        QCoreApplication::processEvents();
        PaintCounter counter, first_cell, last_cell;
        v->installEventFilter(&counter);
        v->cell(0)->installEventFilter(&first_cell);
        v->cell(v->led_count() - 1)->installEventFilter(&last_cell);
        // The writers send up to 180 LEDs per row; the rest are ignored.
        for (int led = 0; led < kMaxLeds; ++led)
            v->set_play_color(led, 2, 3, led, kRow);
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 1);
        // The view's repaint shows the cells' new colors too.
        QCOMPARE(first_cell.paints, 1);
        QCOMPARE(last_cell.paints, 1);
        for (int k = 0; k < v->led_count(); ++k)
            QCOMPARE(v->cell_color(k).r, k);
    }

    void fill_all_data() { add_kinds(); }
    void fill_all()
    {
        // fill_all must paint every cell, send a full report of two signals per cell, and set the
        // edit flag.
        QFETCH(CellKind, kind);
        QFETCH(int, type);
        auto v = make_view(kind, type);
        Recorder rec(v.get());
        v->fill_all();
        QCOMPARE(leds_with(*v, kCurrent), all_leds(v->led_count()));
        QCOMPARE(rec.log, report_of(*v));
        QCOMPARE(rec.log.size(), 2 * v->led_count());
        QCOMPARE(int(block_edit_active), 1);
    }

    void current_color_belongs_to_the_row()
    {
        auto v = make_view(CellKind::Vane360);
        v->set_row(kRow + 1);
        v->setRGB(1, 2, 3);
        press(v.get(), centre(*v, 4));
        QVERIFY(same(v->cell_color(4), {1, 2, 3}));
        v->set_row(kRow);
        QVERIFY(same(v->current_color(), kCurrent));
        press(v.get(), centre(*v, 5));
        QVERIFY(same(v->cell_color(5), kCurrent));
    }

    void block_colors_come_from_the_model_data() { add_kinds(); }
    void block_colors_come_from_the_model()
    {
        QFETCH(CellKind, kind);
        QFETCH(int, type);
        auto v = make_view(kind, type);
        // The fill is overwritten when the block is chosen, so only the cells the model lit keep a
        // color.
        v->fill_all();
        const int last = v->led_count() - 1;
        {
            WriteLock lock(project.guard());
            // Arguments are box, port, block, LED, then r, g, b. Entries for another port or
            // another block must not reach the view.
            model().set_led(kBox, kPort, 12, 0, 200, 100, 50);
            model().set_led(kBox, kPort, 12, last, 1, 2, 3);
            model().set_led(kBox, kPort + 1, 12, 1, 9, 9, 9);  // another port
            model().set_led(kBox, kPort, 13, 1, 9, 9, 9);      // another block
        }
        // set_fan_color must switch to block 12 and load its cells from the model; presses after
        // it report block 12.
        v->set_fan_color(12, kRow);
        QCOMPARE(v->block(), 12);
        QVERIFY(same(v->cell_color(0), {200, 100, 50}));
        QVERIFY(same(v->cell_color(last), {1, 2, 3}));
        QCOMPARE(leds_with(*v, Rgb{}).size(), v->led_count() - 2);
        // Edits now go to that block.
        QSignalSpy stored(v.get(), &CellView::send_comput_rgb);
        press(v.get(), centre(*v, 1));
        QCOMPARE(stored.count(), v->led_count());
        QCOMPARE(stored.at(1).at(4).toInt(), 12);
    }

    void receive_id_only_sets_the_block()
    {
        // receive_id must change only the block number; the colors already shown stay.
        auto v = make_view(CellKind::PanelView);
        v->fill_all();
        v->receive_id(40, kRow);
        QCOMPARE(v->block(), 40);
        QCOMPARE(leds_with(*v, kCurrent), all_leds(36));
    }

    void saved_maps_data()
    {
        QTest::addColumn<CellKind>("kind");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("keeps");
        QTest::newRow("radiator keeps nothing") << CellKind::Vane360 << 7 << false;
        QTest::newRow("panel keeps nothing") << CellKind::PanelView << 6 << false;
        QTest::newRow("memory keeps its cells") << CellKind::AquaMem << 15 << true;
    }
    void saved_maps()
    {
        // Only the memory view keeps saved maps. save_map stores under the block count of the row,
        // here 4, and save_editmap under the block given, here 9.
        QFETCH(CellKind, kind);
        QFETCH(int, type);
        QFETCH(bool, keeps);
        auto v = make_view(kind, type);
        press(v.get(), centre(*v, 3));
        {
            WriteLock lock(project.guard());
            tables().block_count[kRow] = 4;
        }
        v->save_map();
        Rgb kept;
        QCOMPARE(v->kept_color(kRow, 4, 3, &kept), keeps);
        if (keeps) {
            QVERIFY(same(kept, kCurrent));
            // A cell that was never painted is kept as black.
            QVERIFY(v->kept_color(kRow, 4, 0, &kept));
            QVERIFY(same(kept, Rgb{}));
        }
        v->save_editmap(9, kRow);
        QCOMPARE(v->kept_color(kRow, 9, 3, nullptr), keeps);
        QVERIFY(!v->kept_color(kRow, 5, 3, nullptr));
        // Saving keeps the cells as they are.
        QCOMPARE(leds_with(*v, kCurrent), QList<int>{3});
    }

    // --- in the host ------------------------------------------------------

    void host_sizes_data()
    {
        // Columns: the label's geometry, then for the small and the enlarged host the host size,
        // the view's geometry in the host, and the cell size.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("view_class");
        QTest::addColumn<QString>("object_name");
        QTest::addColumn<QRect>("label");
        QTest::addColumn<QSize>("small_host");
        QTest::addColumn<QRect>("small_view");
        QTest::addColumn<QSize>("small_cell");
        QTest::addColumn<QSize>("big_host");
        QTest::addColumn<QRect>("big_view");
        QTest::addColumn<QSize>("big_cell");
        // For example the panel, type 6, has a small host of 58 × 116 with the view at (26, 26)
        // and cells of 5 × 8; enlarged, the host is 250 × 460 with cells of 20 × 34.
        QTest::newRow("Tessel") << 6 << "hd::PanelView" << "" << QRect(25, 25, 90, 115) << QSize(58, 116) << QRect(26, 26, 62, 88)
                                << QSize(5, 8) << QSize(250, 460) << QRect(30, 30, 220, 430) << QSize(20, 34);
        QTest::newRow("Vane360 Plus") << 7 << "hd::Vane360" << "Vane360Plus" << QRect(25, 25, 180, 50) << QSize(150, 80)
                                      << QRect(26, 26, 122, 27) << QSize(7, 18) << QSize(522, 180) << QRect(30, 30, 492, 150) << QSize(27, 78);
        QTest::newRow("GFX Plus") << 10 << "hd::Vane360" << "Vane360Plus" << QRect(25, 25, 180, 50) << QSize(150, 94)
                                  << QRect(26, 11, 122, 230) << QSize(9, 7) << QSize(522, 312) << QRect(30, 12, 492, 300) << QSize(37, 20);
        QTest::newRow("Glint Plus") << 11 << "hd::Vane360" << "Vane360Plus" << QRect(25, 25, 180, 50) << QSize(150, 45)
                                    << QRect(26, 26, 122, 27) << QSize(8, 7) << QSize(522, 85) << QRect(30, 30, 492, 50) << QSize(37, 20);
        QTest::newRow("AquaMem") << 15 << "hd::AquaMem" << "Aqua_Mem" << QRect(25, 25, 60, 95) << QSize(58, 160)
                                 << QRect(26, 26, 42, 90) << QSize(4, 12) << QSize(197, 430) << QRect(27, 27, 170, 400) << QSize(15, 51);
    }
    void host_sizes()
    {
        QFETCH(int, type);
        QFETCH(QString, view_class);
        QFETCH(QString, object_name);
        QFETCH(QRect, label);
        QFETCH(QSize, small_host);
        QFETCH(QRect, small_view);
        QFETCH(QSize, small_cell);
        QFETCH(QSize, big_host);
        QFETCH(QRect, big_view);
        QFETCH(QSize, big_cell);
        QWidget panel;
        auto *h = new EditFan(project, &panel);
        // The host must build the view class for the type and pass on the whole route. Shrinking
        // to kDeviceViewSize then gives the small sizes.
        h->create_view(type, kBox, kPort, kKind, kRow);
        h->shrink(kDeviceViewSize);
        CellView *v = h->cell_view();
        QVERIFY(v);
        QCOMPARE(h->view(), static_cast<QWidget *>(v));
        QVERIFY(!h->ring_view());
        QCOMPARE(QString(v->metaObject()->className()), view_class);
        QCOMPARE(v->objectName(), object_name);
        QCOMPARE(v->type(), type);
        QCOMPARE(v->box(), kBox);
        QCOMPARE(v->port(), kPort);
        QCOMPARE(v->kind(), kKind);
        QCOMPARE(v->row(), kRow);
        QCOMPARE(h->mode_label()->geometry(), label);
        // The label is the host's last child, so it stacks above the view.
        QCOMPARE(h->children().last(), static_cast<QObject *>(h->mode_label()));

        QCOMPARE(h->size(), small_host);
        QCOMPARE(v->geometry(), small_view);
        QCOMPARE(v->cell(0)->size(), small_cell);
        QCOMPARE(v->cell(0)->key_width(), small_cell.width());
        // The mask is the whole host rectangle in both sizes, so no part of the host is cut away.
        QCOMPARE(h->mask(), QRegion(QRect(QPoint(0, 0), small_host)));
        // The label is shown over the small view and hidden when the view is enlarged.
        QVERIFY(!h->mode_label()->isHidden());

        h->enlarge();
        QCOMPARE(h->size(), big_host);
        QCOMPARE(v->geometry(), big_view);
        // The host holds its whole view: a press anywhere on the view, up to
        // its last pixel, lands on the view and never on what lies behind.
        const QPoint corner = big_view.bottomRight();
        QVERIFY(h->rect().contains(corner));
        QWidget *under = h->childAt(corner);
        QVERIFY(under && (under == v || v->isAncestorOf(under)));
        QCOMPARE(v->cell(v->led_count() - 1)->size(), big_cell);
        QCOMPARE(h->mask(), QRegion(QRect(QPoint(0, 0), big_host)));
        QVERIFY(h->mode_label()->isHidden());

        // Shrinking again must restore the small sizes exactly.
        h->shrink(kDeviceViewSize);
        QCOMPARE(h->size(), small_host);
        QCOMPARE(v->geometry(), small_view);
        QCOMPARE(v->cell(0)->size(), small_cell);
    }

    // Made small again after editing, every view puts its cells back where
    // they were (the strip and the panel once kept the enlarged spacing, and
    // their cells ran off their pictures).
    void small_again_lines_up_as_before_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("led");
        QTest::addColumn<QPoint>("at");
        QTest::newRow("strip") << 11 << 11 << QPoint(112, 4);
        QTest::newRow("panel") << 6 << 27 << QPoint(23, 76);
        QTest::newRow("radiator") << 7 << 11 << QPoint(104, 7);
        QTest::newRow("memory") << 15 << 6 << QPoint(24, 72);
    }
    void small_again_lines_up_as_before()
    {
        QFETCH(int, type);
        QFETCH(int, led);
        QFETCH(QPoint, at);
        EditFan h(project);
        // For example the strip's cell 11 sits at (112, 4) when small; two rounds of enlarging and
        // shrinking must put it back there.
        h.create_view(type, kBox, kPort, kKind, kRow);
        h.shrink();
        QCOMPARE(h.cell_view()->cell(led)->pos(), at);
        for (int n = 0; n < 2; ++n) {
            h.enlarge();
            h.shrink();
            QCOMPARE(h.cell_view()->cell(led)->pos(), at);
        }
    }

    // A small view shows its picture and nothing under it: its box is taller
    // than the GPU block's and the strip's pictures.
    void small_views_draw_no_band_under_the_picture_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("GFX Plus") << 10;
        QTest::newRow("Glint Plus") << 11;
    }
    void small_views_draw_no_band_under_the_picture()
    {
        QFETCH(int, type);
        // The panel is filled with a flat magenta, so any pixel the view paints stands out against
        // it.
        QWidget panel;
        panel.setAutoFillBackground(true);
        QPalette pal;
        pal.setColor(QPalette::Window, QColor(200, 0, 200));
        panel.setPalette(pal);
        panel.resize(300, 300);
        auto *h = new EditFan(project, &panel);
        h->create_view(type, kBox, kPort, kKind, kRow);
        h->shrink(kDeviceViewSize);
        CellView *v = h->cell_view();
        // Two pixels below the picture, still inside the host, the grab must show only the panel's
        // color, and it must again after an enlarge and shrink.
        const int below = v->layout().picture.height() + 2;
        QVERIFY(v->y() + below < h->height());  // inside the host, so it shows
        const QImage shot = panel.grab().toImage();
        const QPoint at = v->mapTo(&panel, QPoint(v->layout().picture.width() / 2, below));
        QCOMPARE(shot.pixelColor(at), QColor(200, 0, 200));
        h->enlarge();
        h->shrink(kDeviceViewSize);
        QCOMPARE(panel.grab().toImage().pixelColor(at), QColor(200, 0, 200));
    }

    void host_relays_data() { add_kinds(); }
    // Everything sent to the host must reach the view and everything the view emits must reappear
    // on the host: color, block id, press reports, fill, playback, block colors, map saves and
    // row.
    void host_relays()
    {
        QFETCH(CellKind, kind);
        QFETCH(int, type);
        type = type_of(kind, type);
        EditFan h(project);
        h.create_view(type, kBox, kPort, kKind, kRow);
        h.enlarge();
        CellView *v = h.cell_view();
        QSignalSpy fresh(&h, &EditFan::sendnewblock);
        QSignalSpy stored(&h, &EditFan::send_comput_rgb);

        h.set_RGB(7, 8, 9);
        QVERIFY(same(v->current_color(), {7, 8, 9}));
        emit h.send_id(21, kRow);
        QCOMPARE(v->block(), 21);
        press(v, centre(*v, 1));
        release(v, centre(*v, 1));
        QCOMPARE(fresh.count(), v->led_count());
        QCOMPARE(stored.count(), v->led_count());
        // Host reports use the same argument order as the view's: r, g, b, LED and type, then r,
        // g, b, LED, block, box, port, row and kind.
        QCOMPARE(fresh.at(1), (QList<QVariant>{7, 8, 9, 1, type}));
        QCOMPARE(stored.at(1), (QList<QVariant>{7, 8, 9, 1, 21, kBox, kPort, kRow, kKind}));

        h.fill_all();
        QCOMPARE(fresh.count(), 2 * v->led_count());
        QCOMPARE(leds_with(*v, {7, 8, 9}), all_leds(v->led_count()));

        h.send_rgb(1, 1, 1, 0, kRow);
        // Playback for another row must leave cell 0 at 1, 1, 1.
        h.send_rgb(2, 2, 2, 0, kRow + 1);
        QVERIFY(same(v->cell_color(0), {1, 1, 1}));

        {
            WriteLock lock(project.guard());
            model().set_led(kBox, kPort, 30, 2, 90, 80, 70);
        }
        h.choose_block_fancolor(30, kRow);
        QCOMPARE(v->block(), 30);
        QVERIFY(same(v->cell_color(2), {90, 80, 70}));
        // Choosing block 30 loads its colors from the model, so cell 0, which the model leaves
        // unset, goes back to black.
        QVERIFY(same(v->cell_color(0), {}));

        // Map saves reach the view; only the memory view keeps them.
        emit h.save_edit_map(30, kRow);
        QCOMPARE(v->kept_color(kRow, 30, 2, nullptr), kind == CellKind::AquaMem);
        {
            WriteLock lock(project.guard());
            tables().block_count[kRow] = 6;
        }
        emit h.save_rgb_map();
        QCOMPARE(v->kept_color(kRow, 6, 2, nullptr), kind == CellKind::AquaMem);

        // A new row number reaches the view.
        h.set_row(kRow + 2);
        QCOMPARE(v->row(), kRow + 2);
    }

    void small_view_moves_the_host_data() { add_kinds(); }
    void small_view_moves_the_host()
    {
        QFETCH(CellKind, kind);
        QFETCH(int, type);
        type = type_of(kind, type);
        QWidget panel;
        panel.resize(800, 570);
        auto *h = new EditFan(project, &panel);
        h->create_view(type, kBox, kPort, kKind, kRow);
        h->set_panel_size(800, 570);
        h->shrink();
        h->move(100, 100);
        QSignalSpy fresh(h, &EditFan::sendnewblock);
        QSignalSpy picked(h, &EditFan::send_fan_Num);
        // The transparent label lies over the small view and passes presses to the host.
        QLabel *label = h->mode_label();
        // A drag on the label over the small view must move the host by the drag, from (100, 100)
        // to (120, 110). It must emit send_fan_Num once and paint nothing.
        press(label, QPoint(10, 10));
        move(label, QPoint(30, 20));
        release(label, QPoint(30, 20));
        QCOMPARE(fresh.count(), 0);
        QCOMPARE(picked.count(), 1);
        QCOMPARE(h->pos(), QPoint(120, 110));
    }

    void band_is_drawn_over_the_cells_data() { add_kinds(); }
    void band_is_drawn_over_the_cells()
    {
        QFETCH(CellKind, kind);
        QFETCH(int, type);
        auto v = make_view(kind, type);
        // The band's end is clamped the same way the view clamps it, so the grab shows the band
        // the view draws.
        const QPoint from(40, 8), to = clamp_band_end(v->layout(), QPoint(300, 200));
        const QImage before = v->grab().toImage();
        press(v.get(), from);
        move(v.get(), to);
        const QImage during = v->grab().toImage();
        if (qEnvironmentVariableIsSet("HD_VIEWS_PNG_DIR"))
            during.save(QDir(qEnvironmentVariable("HD_VIEWS_PNG_DIR")).filePath(QString("band_%1.png").arg(type_of(kind, type))));
        // Inside the band everything is lightened by the translucent white.
        const QPoint inside = (from + to) / 2;
        // Inside the band the pixel must be lighter, with a higher gray value, than before.
        QVERIFY(qGray(during.pixel(inside)) > qGray(before.pixel(inside)));
        // Outside it nothing changes.
        const QPoint outside(from.x() - 10, from.y());
        QCOMPARE(during.pixel(outside), before.pixel(outside));
        release(v.get(), to);
        const QImage after = v->grab().toImage();
        // After release, a point just inside the band's left edge must have the gray it had
        // before, so the band has been wiped.
        QCOMPARE(qGray(after.pixel(QPoint(from.x() + 2, inside.y()))), qGray(before.pixel(QPoint(from.x() + 2, inside.y()))));
    }

    // Renders every view small and enlarged with a few LEDs lit and checks
    // the pixels; HD_VIEWS_PNG_DIR keeps the pictures for a look.
    void rendering_data()
    {
        // Each type is rendered twice, small and enlarged.
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("enlarged");
        for (int type : {6, 7, 10, 11, 15}) {
            QTest::addRow("type %d small", type) << type << false;
            QTest::addRow("type %d enlarged", type) << type << true;
        }
    }
    void rendering()
    {
        QFETCH(int, type);
        QFETCH(bool, enlarged);
        EditFan h(project);
        h.create_view(type, kBox, kPort, kKind, kRow);
        if (enlarged)
            h.enlarge();
        else
            h.shrink();
        CellView *v = h.cell_view();
        const int n = v->led_count();
        for (int k = 0; k < n; ++k)
            h.send_rgb(k % 3 == 0 ? 255 : 0, k % 3 == 1 ? 255 : 0, k % 3 == 2 ? 255 : 0, k, kRow);
        h.send_rgb(0, 0, 0, 1, kRow);  // one LED off
        const QImage img = h.grab().toImage();
        if (qEnvironmentVariableIsSet("HD_VIEWS_PNG_DIR"))
            img.save(QDir(qEnvironmentVariable("HD_VIEWS_PNG_DIR"))
                         .filePath(QString("cells_%1_%2.png").arg(type).arg(enlarged ? "big" : "small")));
        QCOMPARE(img.size(), h.size());
        const QPoint at = v->pos();
        QCOMPARE(QColor(img.pixel(at + centre(*v, 0))), QColor(255, 0, 0));
        QCOMPARE(QColor(img.pixel(at + centre(*v, 1))), QColor(0, 0, 0));
        QCOMPARE(QColor(img.pixel(at + centre(*v, 2))), QColor(0, 0, 255));
        // The last cell is LED n − 1, so its color follows from n: with 12 cells, n % 3 is 0 and
        // LED 11 is blue, 0, 0, 255.
        QCOMPARE(QColor(img.pixel(at + centre(*v, n - 1))), QColor(n % 3 == 1 ? 255 : 0, n % 3 == 2 ? 255 : 0, n % 3 == 0 ? 255 : 0));
        // The picture lies under the cells: around them the view shows many
        // shades, not the flat grey background alone.
        const CellLayout &l = v->layout();
        // The picture's area at the view's position is clipped to the grab, and the distinct
        // colors outside the cells are counted there; more than ten shows the picture is drawn.
        const QRect shown = QRect(at, l.picture).intersected(img.rect());
        QSet<QRgb> shades;
        for (int y = shown.top(); y <= shown.bottom(); ++y)
            for (int x = shown.left(); x <= shown.right(); ++x)
                if (cell_hit(l, QPoint(x, y) - at) < 0)
                    shades.insert(img.pixel(x, y));
        QVERIFY2(shades.size() > 10, qPrintable(QString::number(shades.size())));
    }
};

QTEST_MAIN(TstViewsCells)
#include "tst_views_cells.moc"
