// The timeline widget mirrors the model: block widgets, markers, playhead.
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include "timeline/colorblock.h"
#include "timeline/timebar.h"
#include "timeline_fixture.h"

using namespace hd;
using namespace hd::test;

class TstTimeBar : public QObject {
    Q_OBJECT
    TimeBar *bar = nullptr;

private slots:
    void init()
    {
        bar = new TimeBar;
        bar->resize(2025, 175);
        reset_timeline(bar->editor(), 3);
        bar->editor().row_device[0][0] = 1;
        bar->editor().row_device[1][0] = 17;
    }
    void cleanup() { delete bar; }

    void construction_places_the_elements()
    {
        QCOMPARE(bar->playhead()->geometry(), QRect(5, 0, 1, 10000));
        QVERIFY(bar->white_line()->isHidden());
        QVERIFY(bar->duration_label()->isHidden());
        QCOMPARE(bar->duration_label()->text(), QString("1.0s"));
        QCOMPARE(bar->duration_label()->size(), QSize(25, 10));
        QVERIFY(bar->rubber_band()->isHidden());
        QCOMPARE(bar->rubber_band()->size(), QSize(36000, 2000));
        QCOMPARE(bar->editor().playhead_x, 5);
    }

    void rebuilt_row_gets_widgets_and_markers()
    {
        put_blocks(0, {{5, 55}, {105, 108}});
        set_motion(0, 2, 1);
        model().rows[0].box = 0;
        model().rows[0].port = 2;
        bar->openproject(0);

        ColorBlock *b1 = bar->block_widget(0, 1);
        ColorBlock *b2 = bar->block_widget(0, 2);
        QVERIFY(b1 && b2);
        QCOMPARE(b1->geometry(), QRect(5, 1, 50, 22));
        QCOMPARE(b2->geometry(), QRect(105, 1, 3, 22));
        QCOMPARE(b1->type(), 1);
        QVERIFY(!b1->selected());
        QVERIFY(!bar->motion_marker(0, 1));
        QLabel *m = bar->motion_marker(0, 2);
        QVERIFY(m);
        QCOMPARE(m->geometry(), QRect(105, 0, 2, 25));  // narrow block: 2-pixel marker
        QCOMPARE(bar->editor().row_device[0][2], 2);
        QCOMPARE(bar->editor().has_content, std::uint8_t(1));
        QVERIFY(!bar->block_widget(0, 3));
    }

    void zoom_moves_the_widgets_and_playhead()
    {
        put_blocks(1, {{25, 45}});
        bar->openproject(1);
        bar->change_block_size(1, 2);
        QCOMPARE(bar->block_widget(1, 1)->geometry(), QRect(45, 26, 40, 22));
        QCOMPARE(bar->block_widget(1, 1)->zoom(), 2);
        QCOMPARE(bar->playhead()->x(), 5);
        bar->change_block_size(0, 1);
        QCOMPARE(bar->block_widget(1, 1)->geometry(), QRect(25, 26, 20, 22));
    }

    void clear_removes_every_widget()
    {
        put_blocks(0, {{5, 55}, {105, 155}});
        set_motion(0, 1, 1);
        bar->openproject(0);
        bar->editor().move_playhead(99);
        bar->editor().clear();
        QVERIFY(!bar->block_widget(0, 1));
        QVERIFY(!bar->block_widget(0, 2));
        QVERIFY(!bar->motion_marker(0, 1));
        QCOMPARE(bar->playhead()->x(), 5);
    }

    void new_block_widget_is_selected_until_commit()
    {
        QVERIFY(bar->editor().create_block(0, 1, 5, 50));
        bar->editor().row_first[0] = 0;
        QVERIFY(bar->block_widget(0, 1));
        QVERIFY(bar->block_widget(0, 1)->selected());
        bar->pushsave();
        QVERIFY(!bar->block_widget(0, 1)->selected());
        QCOMPARE(tables().block_count[0], 2);
    }

    void block_paints_its_led_colors()
    {
        put_blocks(0, {{5, 55}});
        model().rows[0].box = 1;
        model().rows[0].port = 3;
        model().clear_colors();
        for (int k = 0; k < 12; ++k)
            model().set_led(1, 3, 1, k, 0, 0, 255);
        bar->openproject(0);
        QImage img(bar->block_widget(0, 1)->size(), QImage::Format_ARGB32);
        img.fill(Qt::black);
        bar->block_widget(0, 1)->render(&img);
        // Inside the gradient every stop is blue.
        const QColor mid = img.pixelColor(25, 11);
        QCOMPARE(mid.blue(), 255);
        QCOMPARE(mid.red(), 0);
    }
};

QTEST_MAIN(TstTimeBar)
#include "tst_timebar.moc"
