// Ring views: painting and erasing with the mouse, the signals they send,
// playback colors, fill all and the slots.
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <memory>

#include "timeline/timeline_editor.h"
#include "views/ring_view.h"
#include "paint_counter.h"

using namespace hd;

// Drives the ring views through synthetic mouse events and slot calls, then checks the signals
// they emit, the colors they store per row and LED, and when they repaint. Each test builds a
// fresh view with make_view, which enlarges it and sets its route, row and block. record turns
// every signal into a text line in arrival order, so whole sequences can be compared at once. The
// shared block_edit_active flag is cleared by init before each test and checked after presses and
// fill_all. Q_DECLARE_METATYPE lets RingMember serve as a QTest data column.
Q_DECLARE_METATYPE(hd::RingMember)

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSide = 390;  // enlarged drawing
constexpr int kRow = 5, kBlock = 7, kBox = 2, kPort = 3, kKind = 4;

// Turns a clockwise angle, measured from twelve o'clock, and a radius given as a fraction of half
// the side into widget pixels. For example, polar(30, 0.45) with side 390 has c = 195, x =
// lround(195 + 87.75 * 0.5) = 239 and y = lround(195 - 87.75 * 0.866) = 119.
QPoint polar(double clockwise, double r, int side = kSide)
{
    const int c = side / 2;
    const double a = clockwise * kPi / 180.0;
    return QPoint(int(std::lround(c + r * c * std::sin(a))), int(std::lround(c - r * c * std::cos(a))));
}

// Only SingleRingView takes the leds argument. The other members are built with fixed counts of
// 18, 30, 36 and 54, whatever leds is.
std::unique_ptr<RingView> make_view(RingMember m, int leds = 12)
{
    std::unique_ptr<RingView> v;
    switch (m) {
    case RingMember::SingleRingView: v.reset(new SingleRingView(leds, 0.8, 200)); break;
    case RingMember::Ring18View: v.reset(new Ring18View(18, 0.8, 200)); break;
    case RingMember::Ring30View: v.reset(new Ring30View(30, 0.85, 200)); break;
    case RingMember::TriadRingView: v.reset(new TriadRingView(36, 0.85, 200)); break;
    case RingMember::QuadRingView: v.reset(new QuadRingView(54, 0.85, 200)); break;
    }
    // Indexed by int(m), so the entries must follow the order of RingMember. QuadRingView gets 17,
    // which is the type every quad signal in these tests carries.
    const int types[] = {1, 4, 5, 16, 17};
    // Side 390 matches kSide, the side polar() assumes. The sizing test shows this gives a 400x400
    // widget.
    v->set_side(kSide);
    v->set_route(kBox, kPort, kKind, types[int(m)]);
    // Row kRow and block kBlock are the values the expected signal text and led_color checks rely
    // on.
    v->receive_fan_Num(kRow);
    v->receive_id(kBlock, kRow);
    return v;
}

// Sends a raw QMouseEvent synchronously, so the event's own button and the held buttons can be set
// separately. A drag move, for example, needs NoButton as its button while the pressed button is
// still held.
void mouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

QString rgb_text(int r, int g, int b) { return QString("%1,%2,%3").arg(r).arg(g).arg(b); }

// Records every signal of a view in arrival order.
QStringList *record(RingView *v)
{
    // Heap-allocated and deleted when the view is destroyed, so the log lives exactly as long as
    // the lambdas that append to it. Callers must not delete it.
    auto *log = new QStringList;
    QObject::connect(v, &QObject::destroyed, [log] { delete log; });
    // Each lambda writes a fixed text format, and press_signal_sequence builds its expected list
    // in the same format.
    QObject::connect(v, &RingView::sendnewblock, [log](int r, int g, int b, int led, int type) {
        *log << QString("new %1 led %2 type %3").arg(rgb_text(r, g, b)).arg(led).arg(type);
    });
    QObject::connect(v, &RingView::send_comput_rgb,
                     [log](int r, int g, int b, int led, int block, int box, int port, int row, int kind) {
                         *log << QString("comput %1 led %2 block %3 box %4 port %5 row %6 kind %7")
                                     .arg(rgb_text(r, g, b)).arg(led).arg(block).arg(box).arg(port).arg(row).arg(kind);
                     });
    QObject::connect(v, &RingView::send_mouse_press,
                     [log](QPoint p, int row) { *log << QString("press %1,%2 row %3").arg(p.x()).arg(p.y()).arg(row); });
    return log;
}

}  // namespace

class TstViewsRing : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, so a later check for 1 proves that the
    // current test set the flag.
    void init() { block_edit_active = 0; }

    // The whole sequence of a press on ring 3 of the quad fan: the hit LED
    // first, then every LED of the row with its route.
    void press_signal_sequence_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("led_color");
        QTest::newRow("left paints") << int(Qt::LeftButton) << "10,20,30";
        QTest::newRow("right erases") << int(Qt::RightButton) << "0,0,0";
    }
    void press_signal_sequence()
    {
        QFETCH(int, button);
        QFETCH(QString, led_color);
        auto v = make_view(RingMember::QuadRingView);
        v->fill_all();  // a lit row, so erasing is visible
        v->setRGB(10, 20, 30);
        // The log and spies are attached after fill_all, so the 54 + 54 signals that fill_all
        // emits are not counted.
        QStringList *log = record(v.get());
        QSignalSpy newblock(v.get(), &RingView::sendnewblock);
        QSignalSpy comput(v.get(), &RingView::send_comput_rgb);
        block_edit_active = 0;

        const QPoint p = polar(30, 0.45);  // ring 3, LED 37
        QTest::mousePress(v.get(), Qt::MouseButton(button), Qt::NoModifier, p);

        // Expected order is the press signal first, then one sendnewblock for the hit LED, then a
        // sendnewblock/send_comput_rgb pair for each of the 54 LEDs. That makes 55 newblock and 54
        // comput signals in total.
        QStringList expected;
        expected << QString("press %1,%2 row %3").arg(p.x()).arg(p.y()).arg(kRow);
        expected << QString("new %1 led 37 type 17").arg(led_color);
        for (int k = 0; k < 54; ++k) {
            const QString c = k == 37 ? led_color : QString("0,0,0");
            expected << QString("new %1 led %2 type 17").arg(c).arg(k);
            expected << QString("comput %1 led %2 block %3 box %4 port %5 row %6 kind %7")
                            .arg(c).arg(k).arg(kBlock).arg(kBox).arg(kPort).arg(kRow).arg(kKind);
        }
        QCOMPARE(*log, expected);
        QCOMPARE(newblock.count(), 55);
        QCOMPARE(comput.count(), 54);
        // Argument 4 of send_comput_rgb is the block, after r, g, b and led.
        QCOMPARE(comput.at(37).at(4).toInt(), kBlock);
        QCOMPARE(block_edit_active, std::uint8_t(1));
        // Only the hit LED becomes selected, not its neighbour.
        QVERIFY(v->selected(37));
        QVERIFY(!v->selected(36));
    }

    // At radius 0.82 the press falls between rings, so no LED changes. The press signal and the
    // editing flag still happen.
    void press_between_rings_hits_nothing_but_starts_editing()
    {
        auto v = make_view(RingMember::QuadRingView);
        QSignalSpy newblock(v.get(), &RingView::sendnewblock);
        QSignalSpy pressed(v.get(), &RingView::send_mouse_press);
        QTest::mousePress(v.get(), Qt::LeftButton, Qt::NoModifier, polar(45, 0.82));
        QCOMPARE(newblock.count(), 0);
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(block_edit_active, std::uint8_t(1));
    }

    // A middle press at the LED 37 spot neither paints nor erases, but it still starts editing.
    void middle_button_only_starts_editing()
    {
        auto v = make_view(RingMember::QuadRingView);
        QSignalSpy newblock(v.get(), &RingView::sendnewblock);
        QTest::mousePress(v.get(), Qt::MiddleButton, Qt::NoModifier, polar(30, 0.45));
        QCOMPARE(newblock.count(), 0);
        QCOMPARE(block_edit_active, std::uint8_t(1));
    }

    // The single-ring fans report the hit LED for every k of the loop.
    void taichi_repeats_the_hit_led()
    {
        auto v = make_view(RingMember::SingleRingView, 12);
        v->setRGB(1, 2, 3);
        QSignalSpy newblock(v.get(), &RingView::sendnewblock);
        QSignalSpy comput(v.get(), &RingView::send_comput_rgb);
        QTest::mousePress(v.get(), Qt::LeftButton, Qt::NoModifier, polar(75, 0.9));  // LED 3 with the +15 offset
        // 13 is one signal for the hit LED plus one per step of the 12-LED loop, and every one of
        // them carries LED 3 in argument 3.
        QCOMPARE(newblock.count(), 13);
        for (const QList<QVariant> &args : newblock)
            QCOMPARE(args.at(3).toInt(), 3);
        // send_comput_rgb takes the loop index instead. Its twelfth signal reports LED 11, and
        // only LED 3 carries the red value 1.
        QCOMPARE(comput.count(), 12);
        QCOMPARE(comput.at(11).at(3).toInt(), 11);
        QCOMPARE(comput.at(3).at(0).toInt(), 1);
        QCOMPARE(comput.at(4).at(0).toInt(), 0);
    }

    void drag_rules_data()
    {
        QTest::addColumn<RingMember>("member");
        QTest::addColumn<int>("press_button");
        QTest::addColumn<double>("press_angle");
        QTest::addColumn<double>("move_angle");
        QTest::addColumn<double>("r");
        QTest::addColumn<int>("moved_led");
        QTest::addColumn<bool>("moved_lit");
        // The row starts lit with (9, 9, 9) wherever a stroke does not reach.
        QTest::newRow("left drag paints") << RingMember::QuadRingView << int(Qt::LeftButton) << 0.0 << 30.0 << 0.45 << 37 << true;
        // Each row presses at one angle and moves to another at the same radius r. Only moved_led,
        // the LED under the move point, is checked.
        QTest::newRow("right drag erases ring 3") << RingMember::QuadRingView << int(Qt::RightButton) << 0.0 << 30.0 << 0.45 << 37 << false;
        QTest::newRow("right drag on the duo") << RingMember::Ring18View << int(Qt::RightButton) << 15.0 << 45.0 << 0.9 << 1 << false;
        QTest::newRow("left drag on the triad") << RingMember::Ring30View << int(Qt::LeftButton) << 15.0 << 45.0 << 0.6 << 13 << true;
    }
    void drag_rules()
    {
        QFETCH(RingMember, member);
        QFETCH(int, press_button);
        QFETCH(double, press_angle);
        QFETCH(double, move_angle);
        QFETCH(double, r);
        QFETCH(int, moved_led);
        QFETCH(bool, moved_lit);
        auto v = make_view(member);
        // The row is filled with (9, 9, 9) before the brush becomes (200, 100, 50). A painted LED
        // then reads red 200, an erased one 0, and an untouched one 9.
        v->setRGB(9, 9, 9);
        v->fill_all();
        v->setRGB(200, 100, 50);
        const auto b = Qt::MouseButton(press_button);
        // Raw events are used because the move must carry the held button b while its own button
        // is NoButton.
        mouse(v.get(), QEvent::MouseButtonPress, polar(press_angle, r), b, b);
        mouse(v.get(), QEvent::MouseMove, polar(move_angle, r), Qt::NoButton, b);
        const Rgb c = v->led_color(kRow, moved_led);
        QCOMPARE(c.r, moved_lit ? 200 : 0);
        // The release completes the press, move, release sequence after the color check.
        mouse(v.get(), QEvent::MouseButtonRelease, polar(move_angle, r), b, Qt::NoButton);
    }

    // A left click and a right drag over the same spot reach the same LED.
    void right_drag_erases_what_left_click_paints()
    {
        auto v = make_view(RingMember::QuadRingView);
        v->setRGB(50, 60, 70);
        // On the quad fan this spot, 200 degrees at radius 0.44, lands on LED 41, as the scan
        // below confirms.
        const QPoint spot = polar(200, 0.44);
        QTest::mouseClick(v.get(), Qt::LeftButton, Qt::NoModifier, spot);
        int painted = -1;
        // Keeps the last LED whose red is 50. Only one LED should be painted.
        for (int k = 0; k < 54; ++k)
            if (v->led_color(kRow, k).r == 50)
                painted = k;
        QCOMPARE(painted, 41);
        // The right press starts on a different spot at radius 0.92. The move over the clicked
        // spot then erases LED 41, showing that painting and erasing map the spot to the same LED.
        mouse(v.get(), QEvent::MouseButtonPress, polar(100, 0.92), Qt::RightButton, Qt::RightButton);
        mouse(v.get(), QEvent::MouseMove, spot, Qt::NoButton, Qt::RightButton);
        QCOMPARE(v->led_color(kRow, 41).r, 0);
    }

    void left_release_ends_painting()
    {
        auto v = make_view(RingMember::QuadRingView);
        v->setRGB(50, 60, 70);
        // mouseClick sends both a press and a release, so the later move runs with no stroke
        // active.
        QTest::mouseClick(v.get(), Qt::LeftButton, Qt::NoModifier, polar(0, 0.92));
        QSignalSpy newblock(v.get(), &RingView::sendnewblock);
        mouse(v.get(), QEvent::MouseMove, polar(100, 0.92), Qt::NoButton, Qt::NoButton);
        QCOMPARE(newblock.count(), 0);
        QCOMPARE(v->led_color(kRow, 5).r, 0);
    }

    // The single-ring fans erase on any move without the left button.
    void taichi_erases_on_move_without_left()
    {
        auto v = make_view(RingMember::SingleRingView, 12);
        v->setRGB(7, 7, 7);
        v->fill_all();
        // No press comes first. The move holds only the middle button, and the single-ring fan
        // erases LED 3 while LED 4 keeps its 7.
        mouse(v.get(), QEvent::MouseMove, polar(75, 0.9), Qt::NoButton, Qt::MiddleButton);
        QCOMPARE(v->led_color(kRow, 3).r, 0);
        QCOMPARE(v->led_color(kRow, 4).r, 7);
    }

    void playback_colors_data()
    {
        QTest::addColumn<RingMember>("member");
        QTest::addColumn<int>("leds");
        QTest::addColumn<int>("led");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("repaints");
        // The rows show which LEDs each member stores and which one triggers a repaint. A repaint
        // comes on the last LED, 53, 17 or 29. LED indices at the count and other rows are
        // ignored. A 6-LED single-ring fan still stores LED 11 and repaints there, while its LED 5
        // is stored without a repaint.
        QTest::newRow("quad, first LED") << RingMember::QuadRingView << 54 << 0 << kRow << true << false;
        QTest::newRow("quad, last LED") << RingMember::QuadRingView << 54 << 53 << kRow << true << true;
        QTest::newRow("quad, LED n ignored") << RingMember::QuadRingView << 54 << 54 << kRow << false << false;
        QTest::newRow("quad, other row ignored") << RingMember::QuadRingView << 54 << 53 << kRow + 1 << false << false;
        QTest::newRow("duo, last LED") << RingMember::Ring18View << 18 << 17 << kRow << true << true;
        QTest::newRow("duo, LED 18 ignored") << RingMember::Ring18View << 18 << 18 << kRow << false << false;
        QTest::newRow("triad, last LED") << RingMember::Ring30View << 30 << 29 << kRow << true << true;
        QTest::newRow("triad 20, LED 36 ignored") << RingMember::TriadRingView << 36 << 36 << kRow << false << false;
        QTest::newRow("6-LED fan keeps LED 11") << RingMember::SingleRingView << 6 << 11 << kRow << true << true;
        QTest::newRow("6-LED fan, LED 5 no repaint") << RingMember::SingleRingView << 6 << 5 << kRow << true << false;
        QTest::newRow("12-LED fan, LED 12 ignored") << RingMember::SingleRingView << 12 << 12 << kRow << false << false;
    }
    void playback_colors()
    {
        QFETCH(RingMember, member);
        QFETCH(int, leds);
        QFETCH(int, led);
        QFETCH(int, row);
        QFETCH(bool, stored);
        QFETCH(bool, repaints);
        auto v = make_view(member, leds);
        // Showing the view and processing events first lets its initial paint happen before the
        // counter is installed. Only paints caused by set_play_color are then counted.
        v->show();
        QCoreApplication::processEvents();
        PaintCounter counter;
        v->installEventFilter(&counter);
        v->set_play_color(11, 22, 33, led, row);
        // Flushes any update that set_play_color scheduled, so a pending repaint is counted.
        QCoreApplication::processEvents();
        // Checks green, which set_play_color sets to 22. An ignored call leaves it at 0.
        QCOMPARE(v->led_color(row, led).g, stored ? 22 : 0);
        QCOMPARE(counter.paints, repaints ? 1 : 0);
    }

    // A whole frame of the quad fan paints once, when LED 53 arrives.
    void a_frame_repaints_once_at_the_end()
    {
        auto v = make_view(RingMember::QuadRingView);
        v->show();
        QCoreApplication::processEvents();
        PaintCounter counter;
        v->installEventFilter(&counter);
        // LEDs 0 to 52 each get red k and must not cause a paint.
        for (int k = 0; k < 53; ++k)
            v->set_play_color(k, 0, 0, k, kRow);
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 0);
        v->set_play_color(53, 0, 0, 53, kRow);
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 1);
        // LED 40 still holds red 40 after the frame completes, so the earlier LEDs were kept.
        QCOMPARE(v->led_color(kRow, 40).r, 40);
    }

    void fill_all_data()
    {
        QTest::addColumn<RingMember>("member");
        QTest::addColumn<int>("leds");
        QTest::newRow("6-LED fan") << RingMember::SingleRingView << 6;
        QTest::newRow("duo") << RingMember::Ring18View << 18;
        QTest::newRow("triad") << RingMember::Ring30View << 30;
        QTest::newRow("triad 20") << RingMember::TriadRingView << 36;
        QTest::newRow("quad") << RingMember::QuadRingView << 54;
    }
    void fill_all()
    {
        QFETCH(RingMember, member);
        QFETCH(int, leds);
        auto v = make_view(member, leds);
        QCOMPARE(v->led_count(), leds);
        v->setRGB(4, 5, 6);
        QSignalSpy newblock(v.get(), &RingView::sendnewblock);
        QSignalSpy comput(v.get(), &RingView::send_comput_rgb);
        // Emits one sendnewblock and one send_comput_rgb per LED in index order. Argument 3 of
        // sendnewblock is the LED and argument 7 of send_comput_rgb is the row.
        v->fill_all();
        QCOMPARE(newblock.count(), leds);
        QCOMPARE(comput.count(), leds);
        for (int k = 0; k < leds; ++k) {
            QCOMPARE(v->led_color(kRow, k).b, 6);
            QCOMPARE(newblock.at(k).at(3).toInt(), k);
            QCOMPARE(comput.at(k).at(7).toInt(), kRow);
        }
        // The index just past the last LED and LED 0 of the next row stay dark, so fill_all
        // touches only the current row within led_count.
        QCOMPARE(v->led_color(kRow, leds).b, 0);
        QCOMPARE(v->led_color(kRow + 1, 0).b, 0);
        QCOMPARE(block_edit_active, std::uint8_t(1));
    }

    void slots_act_on_their_row()
    {
        auto v = make_view(RingMember::Ring30View);
        // Row 2 is filled with 1 and row 3 with 2. The current color is the last one set.
        v->receive_fan_Num(2);
        v->setRGB(1, 1, 1);
        v->fill_all();
        v->receive_fan_Num(3);
        v->setRGB(2, 2, 2);
        v->fill_all();
        QCOMPARE(v->current_color().r, 2);

        // save_editmap(99, 2) clears row 2 (LED 29 becomes 0) and leaves row 3 lit.
        v->save_editmap(99, 2);
        QCOMPARE(v->led_color(2, 29).r, 0);
        QCOMPARE(v->led_color(3, 29).r, 2);

        // Both set_fan_color and receive_id replace the block with their first argument.
        v->set_fan_color(12, 0);
        QCOMPARE(v->block(), 12);
        v->receive_id(13, 0);
        QCOMPARE(v->block(), 13);

        // save_map clears the current row, which is still 3.
        v->save_map();
        QCOMPARE(v->led_color(3, 0).r, 0);

        v->fill_all();
        // The row is refilled first, so set_black_color(3) is what turns LED 10 black.
        v->set_black_color(3);
        QCOMPARE(v->led_color(3, 10).r, 0);
        // set_rgb_map(0) leaves the row at 3.
        v->set_rgb_map(0);
        QCOMPARE(v->row(), 3);
    }

    void sizing()
    {
        // The widget is the side plus 10 square: 200 gives 210, 390 gives 400 and 70 gives 80. The
        // pen grows to 3 at side 390, and set_side(70, 1) gives pen 1.
        QuadRingView v(54, 0.85, 200);
        QCOMPARE(v.size(), QSize(210, 210));
        QCOMPARE(v.pen(), 1);
        v.set_side(390);
        QCOMPARE(v.size(), QSize(400, 400));
        QCOMPARE(v.pen(), 3);
        v.set_side(70, 1);
        QCOMPARE(v.size(), QSize(80, 80));
        QCOMPARE(v.pen(), 1);
        QCOMPARE(v.metaObject()->className(), "hd::QuadRingView");
        SingleRingView t(9, 0.8, 200);
        // Only SingleRingView has frameChanged(int) and the receive_default_color slot. The quad
        // view lacks the slot.
        QVERIFY(t.metaObject()->indexOfSignal("frameChanged(int)") >= 0);
        QVERIFY(t.metaObject()->indexOfSlot("receive_default_color()") >= 0);
        QVERIFY(v.metaObject()->indexOfSlot("receive_default_color()") < 0);
    }
};

// QTEST_MAIN creates a full QApplication, which the shown widgets and mouse events need.
QTEST_MAIN(TstViewsRing)
#include "tst_views_ring.moc"
