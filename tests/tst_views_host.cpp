// The EditFan host: set-up per type, sizes and mask, dragging in the device
// panel, its signals and relays, and the backdrop behind an enlarged host.
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <memory>

#include "timeline/timeline_editor.h"
#include "views/edit_fan.h"
#include "views/ring_view.h"
#include "views/vane360.h"
#include "timeline/project.h"

using namespace hd;

namespace {

// Builds a mouse event with the global point mapped from the widget-local one and delivers it
// straight to the widget, so its handlers see matching local and global positions without a real
// cursor.
void mouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Drags a host by `delta` and drops it; each event is given in the host's
// coordinates at the moment it arrives.
void drag(EditFan *host, QPoint delta)
{
    // The release is sent at the grip, not at grip plus delta, because the move has already
    // shifted the host by delta. The "inside" case shows this: 100 + 50 gives 150. So in the
    // host's new coordinates the grip is the same global spot as the move.
    const QPoint grip(20, 65);
    mouse(host, QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
    mouse(host, QEvent::MouseMove, grip + delta, Qt::NoButton, Qt::LeftButton);
    mouse(host, QEvent::MouseButtonRelease, grip, Qt::LeftButton, Qt::NoButton);
}

}  // namespace

// Every host made here is a child of the panel, so deleting the panel in cleanup also deletes the
// hosts the tests leave behind.
class TstViewsHost : public QObject {
    Q_OBJECT
    Project project;
    // Recreated by init for each test and released by cleanup; make_host parents every host to it.
    std::unique_ptr<QWidget> panel;

    // Runs the full set-up sequence: type, box 1, port 4, view of kind 2 on the given row,
    // position and panel size. The 800x570 panel size matches the panel's own size set in init,
    // which the drop rules depend on. It ends with a shrink, so every test starts from the small
    // state.
    EditFan *make_host(int type, int row = 3, QPoint at = {100, 100})
    {
        auto *h = new EditFan(project, panel.get());
        h->set_type(type);
        h->set_box(1);
        h->set_port(4);
        h->create_view(type, 1, 4, 2, row);
        h->move(at);
        h->set_row(row);
        h->set_panel_size(800, 570);
        h->shrink(kDeviceViewSize);
        return h;
    }

private slots:
    void init()
    {
        panel.reset(new QWidget);
        panel->resize(800, 570);
        // block_edit_active is a global that a press on a view sets to 1, so it is cleared before
        // each test to keep the checks independent.
        block_edit_active = 0;
    }
    void cleanup() { panel.reset(); }

    // A host with no parent and no view yet still has its default 100x100 size and its focus and
    // translucency settings.
    void construction()
    {
        EditFan h(project);
        QCOMPARE(h.size(), QSize(100, 100));
        QCOMPARE(h.focusPolicy(), Qt::WheelFocus);
        QVERIFY(h.testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(!h.view());
        QVERIFY(!h.is_enlarged());
        QVERIFY(!h.is_selected());
    }

    // Each device type maps to the class of the view the host builds, its LED count and the
    // geometry of the mode label. Only the keyboard's label is much larger than the rest.
    void view_per_type_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("view_class");
        QTest::addColumn<int>("leds");
        QTest::addColumn<QRect>("label");
        QTest::newRow("Orbix Plus") << 1 << "hd::SingleRingView" << 12 << QRect(25, 25, 110, 110);
        QTest::newRow("Glacio") << 2 << "hd::SingleRingView" << 6 << QRect(25, 25, 110, 110);
        QTest::newRow("Clara") << 3 << "hd::SingleRingView" << 9 << QRect(25, 25, 110, 110);
        QTest::newRow("Duo") << 4 << "hd::Ring18View" << 18 << QRect(25, 25, 110, 110);
        QTest::newRow("Triad") << 5 << "hd::Ring30View" << 30 << QRect(25, 25, 110, 110);
        QTest::newRow("Glow Fitting") << 14 << "hd::SingleRingView" << 6 << QRect(25, 25, 110, 110);
        QTest::newRow("Triad 20") << 16 << "hd::TriadRingView" << 36 << QRect(25, 25, 110, 110);
        QTest::newRow("Quad") << 17 << "hd::QuadRingView" << 54 << QRect(25, 25, 110, 110);
        QTest::newRow("Tessel") << 6 << "hd::PanelView" << 36 << QRect(25, 25, 90, 115);
        QTest::newRow("Vane360 Plus") << 7 << "hd::Vane360" << 12 << QRect(25, 25, 180, 50);
        QTest::newRow("AquaMem") << 15 << "hd::AquaMem" << 12 << QRect(25, 25, 60, 95);
        QTest::newRow("keyboard") << 20 << "hd::KeyboardView" << 113 << QRect(25, 25, 670, 310);
    }
    void view_per_type()
    {
        QFETCH(int, type);
        QFETCH(QString, view_class);
        QFETCH(int, leds);
        QFETCH(QRect, label);
        EditFan *h = make_host(type);
        // A missing view yields an empty class name, so the comparison fails instead of
        // dereferencing null.
        QCOMPARE(h->view() ? QString(h->view()->metaObject()->className()) : QString(), view_class);
        // The ring checks run only for views the host hands back as a RingView. For the other
        // types only the class and the label are checked.
        if (RingView *v = h->ring_view()) {
            QCOMPARE(v->led_count(), leds);
            QCOMPARE(v->type(), type);
            QCOMPARE(v->box(), 1);
            QCOMPARE(v->port(), 4);
            QCOMPARE(v->kind(), 2);
            QCOMPARE(v->row(), 3);
        }
        QLabel *l = h->mode_label();
        QVERIFY(l);
        QCOMPARE(l->objectName(), QString("modeview"));
        QCOMPARE(l->styleSheet(), QString("background-color:rgba(0,0,0,0)"));
        QCOMPARE(l->geometry(), label);
        // Qt keeps a widget's children in stacking order, so being last means the label is drawn
        // on top.
        QCOMPARE(h->children().last(), static_cast<QObject *>(l));  // raised above the view
        h->set_RGB(1, 2, 3);  // without a view this does nothing
        // These calls are made for every type with no check of their effect; they only have to
        // return.
        h->send_rgb(1, 2, 3, 0, 3);
        h->fill_all();
    }

    // Types 8 and 17 put the enlarged view at (26, 26), the same corner as in the small state. The
    // others move it to (30, 30).
    void small_and_enlarged_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QPoint>("big_view_at");
        QTest::newRow("fan") << 1 << QPoint(30, 30);
        QTest::newRow("pump keeps its corner") << 8 << QPoint(26, 26);
        QTest::newRow("duo") << 4 << QPoint(30, 30);
        QTest::newRow("quad keeps its corner") << 17 << QPoint(26, 26);
    }
    void small_and_enlarged()
    {
        QFETCH(int, type);
        QFETCH(QPoint, big_view_at);
        EditFan *h = make_host(type);
        RingView *v = h->ring_view();
        // In the small state the host is 130 square with an 80-pixel view inset at (26, 26) and a
        // 1-pixel pen. The mask covers the centre but not the corner at (2, 2).
        QCOMPARE(h->size(), QSize(130, 130));
        QCOMPARE(v->geometry(), QRect(26, 26, 80, 80));
        QCOMPARE(v->pen(), 1);
        QVERIFY(h->mask().contains(QPoint(65, 65)));
        QVERIFY(!h->mask().contains(QPoint(2, 2)));
        QVERIFY(!h->mode_label()->isHidden());

        // Enlarging grows the host to 440 and the view to 400, with a side of 390 and a 3-pixel
        // pen. The mask still leaves out the corner at (5, 435), and the mode label is hidden.
        h->enlarge();
        QVERIFY(h->is_enlarged());
        QCOMPARE(h->size(), QSize(440, 440));
        QCOMPARE(v->geometry(), QRect(big_view_at, QSize(400, 400)));
        QCOMPARE(v->side(), 390);
        QCOMPARE(v->pen(), 3);
        QVERIFY(h->mask().contains(QPoint(220, 220)));
        QVERIFY(!h->mask().contains(QPoint(5, 435)));
        QVERIFY(h->mode_label()->isHidden());

        // Calling shrink with no argument returns to the same 130 size that make_host's
        // shrink(kDeviceViewSize) gave.
        h->shrink();
        QVERIFY(!h->is_enlarged());
        QCOMPARE(h->size(), QSize(130, 130));
        QCOMPARE(v->size(), QSize(80, 80));
        QVERIFY(!h->mode_label()->isHidden());
    }

    void rectangular_mask_for_other_types()
    {
        // Type 6 gets a 58x116 host whose mask reaches the corner at (1, 1), unlike the round
        // masks above.
        EditFan *h = make_host(6);
        QCOMPARE(h->size(), QSize(58, 116));
        QVERIFY(h->mask().contains(QPoint(1, 1)));
        h->enlarge();
        QCOMPARE(h->size(), QSize(250, 460));
    }

    // A strip turned a quarter stands on its side: the host's sides swap,
    // its cells run top to bottom, and the LED editor shows it upright.
    void a_turned_strip_stands_on_its_side()
    {
        // Type 7 has 12 cells, laid out left to right on one line before any turn.
        EditFan *h = make_host(7);
        const QSize upright = h->size();
        CellView *cells = h->cell_view();
        QVERIFY(cells);
        const QPoint first = cells->cell(0)->pos(), last = cells->cell(11)->pos();
        QVERIFY(last.x() > first.x() && last.y() == first.y());
        // A quarter turn swaps the host's width and height, and it lines the cells up on one x
        // with y increasing.
        h->set_turn(90);
        QCOMPARE(h->size(), upright.transposed());
        QCOMPARE(cells->turn(), 90);
        for (int k = 1; k < 12; ++k) {
            QCOMPARE(cells->cell(k)->x(), cells->cell(0)->x());
            QVERIFY(cells->cell(k)->y() > cells->cell(k - 1)->y());
        }
        QVERIFY(h->drawing_rect().height() > h->drawing_rect().width());
        // While enlarged the cells are shown at turn 0 again. Shrinking restores both the turn and
        // the transposed size.
        h->enlarge();
        QCOMPARE(cells->turn(), 0);
        QVERIFY(cells->cell(11)->x() > cells->cell(0)->x());
        h->shrink();
        QCOMPARE(h->size(), upright.transposed());
        QCOMPARE(cells->turn(), 90);
    }

    // The host is type 17 at (100, 100), 130 square, in an 800x570 panel. Flush right means x =
    // 670, since 670 + 130 = 800. At x = 735 the right edge is 865, so it goes back. At y = 500
    // the bottom is 630, past 570, so it goes back. To the left x = -40 is kept but x = -60 is
    // not.
    void drop_rules_data()
    {
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<QPoint>("final_pos");
        QTest::addColumn<int>("position_signals");
        QTest::newRow("inside") << QPoint(50, 20) << QPoint(150, 120) << 1;
        QTest::newRow("to x = -40 stays") << QPoint(-140, 0) << QPoint(-40, 100) << 1;
        QTest::newRow("to x = -60 goes back") << QPoint(-160, 0) << QPoint(100, 100) << 0;
        QTest::newRow("half outside the right edge goes back") << QPoint(635, 0) << QPoint(100, 100) << 0;
        QTest::newRow("flush with the right edge stays") << QPoint(570, 0) << QPoint(670, 100) << 1;
        QTest::newRow("above the top goes back") << QPoint(0, -160) << QPoint(100, 100) << 0;
        QTest::newRow("below the bottom goes back") << QPoint(0, 400) << QPoint(100, 100) << 0;
        QTest::newRow("no move, no signal") << QPoint(0, 0) << QPoint(100, 100) << 0;
    }
    void drop_rules()
    {
        QFETCH(QPoint, delta);
        QFETCH(QPoint, final_pos);
        QFETCH(int, position_signals);
        EditFan *h = make_host(17);
        // One position signal per accepted drop. A rejected drop puts the host back at (100, 100)
        // without a signal.
        QSignalSpy moved(h, &EditFan::send_fannum_pos);
        drag(h, delta);
        QCOMPARE(h->pos(), final_pos);
        QCOMPARE(moved.count(), position_signals);
    }

    void enlarged_host_does_not_move()
    {
        // While enlarged the same drag neither moves the host nor signals.
        EditFan *h = make_host(17);
        h->enlarge();
        QSignalSpy moved(h, &EditFan::send_fannum_pos);
        drag(h, {60, 60});
        QCOMPARE(h->pos(), QPoint(100, 100));
        QCOMPARE(moved.count(), 0);
    }

    void press_and_double_click()
    {
        // Type 1 on row 6. The log records the order of the two signals.
        EditFan *h = make_host(1, 6);
        QStringList log;
        connect(h, &EditFan::change_fan_mode, [&log](int row, int mode) { log << QString("mode %1 %2").arg(row).arg(mode); });
        connect(h, &EditFan::send_fan_Num, [&log](int row) { log << QString("fan %1").arg(row); });
        QTest::mousePress(h, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
        // A press reports mode 0 for the row before it reports the row as the chosen fan.
        QCOMPARE(log, QStringList({"mode 6 0", "fan 6"}));
        QTest::mouseRelease(h, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
        log.clear();
        QTest::mouseDClick(h, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
        QVERIFY(log.contains("mode 6 1"));
        // A double-click reports mode 1 exactly once, whatever the press inside it reports.
        QCOMPARE(log.count("mode 6 1"), 1);
    }

    void relays_between_view_and_timeline()
    {
        // Type 17 on row 2, enlarged so the ring's side is 390, which sets the press point below.
        EditFan *h = make_host(17, 2);
        RingView *v = h->ring_view();
        h->enlarge();

        h->set_RGB(30, 40, 50);
        QCOMPARE(v->current_color().g, 40);

        // Emitting the host's own signal reaches the view, so the host forwards send_id to it;
        // choose_block_fancolor sets the block directly.
        emit h->send_id(9, 2);
        QCOMPARE(v->block(), 9);
        h->choose_block_fancolor(11, 2);
        QCOMPARE(v->block(), 11);

        QSignalSpy newblock(h, &EditFan::sendnewblock);
        QSignalSpy comput(h, &EditFan::send_comput_rgb);
        // A point straight above the centre at 0.92 of the radius: with side 390 that is x 195 and
        // y 195 - int(179.4) = 16.
        const QPoint top_of_ring1(v->side() / 2, v->side() / 2 - int(0.92 * (v->side() / 2)));
        QTest::mousePress(v, Qt::LeftButton, Qt::NoModifier, top_of_ring1);
        // The press gives 55 new-block reports and 54 stored colors, one per LED. The first report
        // carries red 30 from set_RGB and 0 as its fourth value, and the stored colors carry block
        // 11.
        QCOMPARE(newblock.count(), 55);
        QCOMPARE(newblock.first().at(0).toInt(), 30);
        QCOMPARE(newblock.first().at(3).toInt(), 0);
        QCOMPARE(comput.count(), 54);
        QCOMPARE(comput.first().at(4).toInt(), 11);
        QCOMPARE(block_edit_active, std::uint8_t(1));

        // After save_rgb_map LED 0 of row 2 reads red 0. fill_all then puts blue 50 on LED 53, and
        // save_edit_map(0, 2) takes it back to 0.
        emit h->save_rgb_map();
        QCOMPARE(v->led_color(2, 0).r, 0);
        h->fill_all();
        QCOMPARE(v->led_color(2, 53).b, 50);
        emit h->save_edit_map(0, 2);
        QCOMPARE(v->led_color(2, 53).b, 0);

        // LED 20 takes the color, but 54 is past the last of the 54 LEDs and changes nothing.
        h->send_rgb(7, 8, 9, 20, 2);
        QCOMPARE(v->led_color(2, 20).g, 8);
        h->send_rgb(7, 8, 9, 54, 2);
        QCOMPARE(v->led_color(2, 54).g, 0);

        QSignalSpy close(h, &EditFan::send_close_view);
        // send_close emits send_close_view with the host's row, 2.
        h->send_close();
        QCOMPARE(close.count(), 1);
        QCOMPARE(close.first().at(0).toInt(), 2);
    }

    void signatures_for_string_connections()
    {
        // Connections made with the SIGNAL and SLOT macros need these exact signatures. Rising
        // indices also prove that the signals are declared in this order.
        const QMetaObject *m = &EditFan::staticMetaObject;
        const char *signals_[] = {"sendnewblock(int,int,int,int,int)", "send_id(int,int)", "send_fan_Num(int)", "save_rgb_map()",
                                  "save_edit_map(int,int)", "send_comput_rgb(int,int,int,int,int,int,int,int,int)",
                                  "send_m_point(QPoint)", "send_close_view(int)", "change_fan_mode(int,int)",
                                  "send_select_cmd(int,int,int)", "send_fannum_pos()"};
        int last = -1;
        for (const char *s : signals_) {
            const int i = m->indexOfSignal(s);
            QVERIFY2(i > last, s);
            last = i;
        }
        for (const char *s : {"set_RGB(int,int,int)", "receive_location(QPoint,int)", "choose_block_fancolor(int,int)",
                              "send_rgb(int,int,int,int,int)", "send_close()"})
            QVERIFY2(m->indexOfSlot(s) >= 0, s);
    }

    // The backdrop has the panel's 800x570 size, and a click anywhere on it asks to close with the
    // row it was given.
    void backdrop()
    {
        EditorBackdrop w;
        QCOMPARE(w.objectName(), QString("devicewidget"));
        QCOMPARE(w.size(), QSize(800, 570));
        w.set_row(4);
        QSignalSpy close(&w, &EditorBackdrop::send_close);
        QTest::mouseClick(&w, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QCOMPARE(close.count(), 1);
        QCOMPARE(close.first().at(0).toInt(), 4);
        // The image starts transparent, so every alpha read back comes only from the backdrop's
        // own painting.
        QImage img(w.size(), QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        // The outline (alpha 225) lies over the fill (alpha 100).
        const QColor edge = img.pixelColor(2, 2), side = img.pixelColor(797, 300), inner = img.pixelColor(400, 300);
        // The edge's alpha lies strictly between 225 and 245, and the right side matches it.
        QVERIFY2(edge.alpha() > 225 && edge.alpha() < 245, qPrintable(QString::number(edge.alpha())));
        QCOMPARE(side.alpha(), edge.alpha());
        QCOMPARE(inner.alpha(), 100);
        QVERIFY(qAbs(inner.red() - 60) <= 1);  // premultiplied rounding
        QCOMPARE(img.pixelColor(12, 12).alpha(), 100);  // inside the 10-pixel outline
    }
};

QTEST_MAIN(TstViewsHost)
#include "tst_views_host.moc"
