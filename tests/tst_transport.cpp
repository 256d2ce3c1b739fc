// Playback ticks, the wrap, the ruler's zoom and mouse, keyboard steps.
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

#include "timeline/ruler_zoom.h"
#include "timeline/time_ruler.h"
#include "timeline/time_bar.h"
#include "timeline_fixture.h"
#include "timeline/project.h"

using namespace hd;
using namespace hd::test;

// Each test gets a new TimeBar from init and loses it in cleanup. The Project member lives for the
// whole run, and reset_timeline is called with three rows before every test.
class TstTransport : public QObject {
    Q_OBJECT
    Project project;
    BlockTables &tables() { return project.tables(); }
    TimeBar *bar = nullptr;
    // Points into bar, which owns the editor, so it dangles between cleanup and the next init and
    // is only valid inside a test.
    TimelineEditor *ed = nullptr;

private slots:
    // The flags leave the editor stopped, idle, not dragging and with the end marked dirty, the
    // same flags start_and_stop sees after a stop. The first start or tick of each test therefore
    // works from the blocks that test lays down.
    void init()
    {
        bar = new TimeBar(project);
        ed = &bar->editor();
        reset_timeline(*ed, 3);
        ed->set_stopped(1);
        ed->set_playing(0);
        ed->set_end_dirty(1);
        ed->set_dragging(0);
    }
    void cleanup() { delete bar; }

    // Each tick advances by two pixels per zoom step: 2 at zoom 1 and 16 at zoom 8, matching
    // RulerZoom's default of two pixels per frame.
    void tick_moves_one_frame_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("step");
        QTest::newRow("zoom 1") << 1 << 2;
        QTest::newRow("zoom 8") << 8 << 16;
    }
    void tick_moves_one_frame()
    {
        QFETCH(int, zoom);
        QFETCH(int, step);
        // The block runs to 5 + 2000 × zoom, far past two ticks, so no wrap interferes. From 5 the
        // frames are 7 and 9 at zoom 1, and 21 and 37 at zoom 8.
        put_blocks(project, 0, {{5, 5 + 2000 * zoom}});
        ed->set_zoom(zoom);
        ed->set_has_content(1);
        QSignalSpy frames(bar, &TimeBar::send_frame);
        bar->frame_timer();
        bar->frame_timer();
        QCOMPARE(frames.count(), 2);
        QCOMPARE(frames.at(0).at(0).toInt(), 5 + step);
        QCOMPARE(frames.at(1).at(0).toInt(), 5 + 2 * step);
    }

    // Row 2's block puts the end at 105 across rows. From 5 the ticks give 7, 9, ..., 103, which
    // is 49 frames. The 50th would reach 105, so playback jumps back to 5 and the next tick
    // resumes at 7; the end frame itself is never sent.
    void playback_wraps_at_the_end_of_the_content()
    {
        put_blocks(project, 0, {{5, 55}});
        put_blocks(project, 2, {{55, 105}});
        ed->set_has_content(1);
        QSignalSpy frames(bar, &TimeBar::send_frame);
        for (int i = 0; i < 51; ++i)
            bar->frame_timer();
        QCOMPARE(frames.count(), 51);
        for (int i = 0; i < 49; ++i)
            QCOMPARE(frames.at(i).at(0).toInt(), 7 + 2 * i);  // 7 ... 103
        QCOMPARE(frames.at(49).at(0).toInt(), 5);           // instead of 105
        QCOMPARE(frames.at(50).at(0).toInt(), 7);
        QCOMPARE(ed->playhead_x(), 7);
    }

    // pushstart fixes the wrap point at 55, and the block added to row 1 afterwards does not move
    // it. The first tick gives 7, and 24 more reach 55 and wrap to 5. Only after pushstop and a
    // new pushstart is 205 taken as the end, so the tick from 99 goes on to 101 instead of
    // wrapping.
    void the_wrap_point_is_found_again_only_after_a_stop()
    {
        put_blocks(project, 0, {{5, 55}});
        ed->set_has_content(1);
        bar->pushstart();
        bar->frame_timer();
        put_blocks(project, 1, {{55, 205}});  // another row reaches further during playback
        QSignalSpy frames(bar, &TimeBar::send_frame);
        for (int i = 0; i < 24; ++i)
            bar->frame_timer();
        QCOMPARE(frames.last().at(0).toInt(), 5);  // still wrapped at 55
        bar->pushstop();
        ed->move_playhead(99);
        bar->pushstart();
        bar->frame_timer();
        QCOMPARE(ed->playhead_x(), 101);
        bar->pushstop();
    }

    // pushstart does nothing while there is no content and nothing on a second call while running;
    // pushstop likewise signals only once. The timer is precise and fires every 40 ms, which is 25
    // frames per second.
    void start_and_stop()
    {
        QSignalSpy starts(bar, &TimeBar::send_start_view);
        QSignalSpy stops(bar, &TimeBar::send_stop_view);
        bar->pushstart();  // empty timeline
        QVERIFY(!bar->playback_timer()->isActive());
        QCOMPARE(ed->playing(), 0);
        QCOMPARE(starts.count(), 0);

        put_blocks(project, 0, {{5, 55}});
        ed->set_has_content(1);
        bar->pushstart();
        QVERIFY(bar->playback_timer()->isActive());
        QCOMPARE(bar->playback_timer()->interval(), 40);
        QCOMPARE(bar->playback_timer()->timerType(), Qt::PreciseTimer);
        QCOMPARE(ed->playing(), 1);
        QCOMPARE(ed->stopped(), std::uint8_t(0));
        bar->pushstart();  // already running: nothing more
        QCOMPARE(starts.count(), 1);

        bar->frame_timer();
        bar->pushstop();
        QVERIFY(!bar->playback_timer()->isActive());
        QCOMPARE(ed->playing(), 0);
        QCOMPARE(ed->end_dirty(), std::uint8_t(1));
        QCOMPARE(ed->playhead_x(), 7);  // stays where it stopped
        bar->pushstop();
        QCOMPARE(stops.count(), 1);
        QCOMPARE(ed->next_x(), 5);
    }

    // The grid runs from 5 in steps of 2 × zoom: 5, 7, 9 at zoom 1 and 5, 9, 13 at zoom 2. A press
    // snaps to the nearest point and to the lower one on an equal distance. So 11 at zoom 2, 2
    // from 9 and 2 from 13, lands on 9, while 12 is only 1 from 13.
    void ruler_press_snaps_data()
    {
        QTest::addColumn<int>("press");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("playhead");
        QTest::newRow("6 goes down to 5") << 6 << 1 << 5;
        QTest::newRow("8 is a tie: down to 7") << 8 << 1 << 7;
        QTest::newRow("9 is on the grid") << 9 << 1 << 9;
        QTest::newRow("zoom 2: 12 goes up to 13") << 12 << 2 << 13;
        QTest::newRow("zoom 2: 11 is a tie: down to 9") << 11 << 2 << 9;
    }
    void ruler_press_snaps()
    {
        QFETCH(int, press);
        QFETCH(int, zoom);
        QFETCH(int, playhead);
        ed->set_zoom(zoom);
        // The playhead is parked at 301 first, so a pass shows the press itself placed it.
        ed->move_playhead(301);
        bar->receive_time_value(QPoint(press, 10));
        QCOMPARE(ed->playhead_x(), playhead);
        // The anchor equals the snapped position; a later drag is measured from it and a release
        // reports it.
        QCOMPARE(ed->playhead_anchor(), playhead);
        QCOMPARE(ed->dragging(), std::uint8_t(1));  // a press also starts a drag
    }

    // A press past the end lands on the end, like a drag; it still grabs
    // the playhead.
    void ruler_press_past_the_end_is_clamped_data()
    {
        QTest::addColumn<int>("press");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("playhead");
        QTest::newRow("2009 at zoom 1") << 2009 << 1 << 2005;
        QTest::newRow("2006 at zoom 1") << 2006 << 1 << 2005;
        QTest::newRow("far past the end") << 90000 << 1 << 2005;
        QTest::newRow("zoom 2: 4010") << 4010 << 2 << 4005;
        QTest::newRow("zoom 8: 16020") << 16020 << 8 << 16005;
        QTest::newRow("at the end") << 2005 << 1 << 2005;
        QTest::newRow("just inside") << 2003 << 1 << 2003;
    }
    // The expected end is 5 + 2000 × zoom, for example 16005 at zoom 8. Any press beyond it,
    // however far, lands exactly there, while a press at or inside the end is kept as given.
    void ruler_press_past_the_end_is_clamped()
    {
        QFETCH(int, press);
        QFETCH(int, zoom);
        QFETCH(int, playhead);
        ed->set_zoom(zoom);
        ed->move_playhead(301);
        bar->receive_time_value(QPoint(press, 10));
        QCOMPARE(ed->playhead_x(), playhead);
        QCOMPARE(ed->playhead_anchor(), playhead);
        QCOMPARE(ed->dragging(), std::uint8_t(1));
        QVERIFY(ed->playhead_x() <= timeline_end(zoom));
        QSignalSpy moves(bar, &TimeBar::send_move_frame);
        // Dragging 50 further right from the clamped anchor is clamped again and still sends
        // exactly one move, carrying the end.
        bar->receive_move(QPoint(50, 0));  // a drag from there stays at the end too
        QCOMPARE(ed->playhead_x(), timeline_end(zoom));
        QCOMPARE(moves.count(), 1);
        QCOMPARE(moves.at(0).at(0).toInt(), timeline_end(zoom));
    }

    // Drag offsets are added to the press anchor 101: +30 gives 131, and −500 would give −399,
    // which is clamped to the start at 5. The release sends the anchor 101, not the last drag
    // position, and ends the drag, so later moves change nothing.
    void ruler_drag_moves_the_playhead_on_the_grid()
    {
        bar->receive_time_value(QPoint(101, 10));
        QSignalSpy moves(bar, &TimeBar::send_move_frame);
        QSignalSpy lines(bar, &TimeBar::send_linepos);
        bar->receive_move(QPoint(30, 0));
        QCOMPARE(ed->playhead_x(), 131);
        bar->receive_move(QPoint(-500, 0));
        QCOMPARE(ed->playhead_x(), 5);
        QCOMPARE(moves.count(), 2);
        bar->receive_release(QPoint());
        QCOMPARE(lines.count(), 1);
        QCOMPARE(lines.at(0).at(0).toInt(), 101);  // the anchor of the press
        QCOMPARE(ed->dragging(), std::uint8_t(0));
        bar->receive_move(QPoint(30, 0));  // no drag: nothing moves
        QCOMPARE(moves.count(), 2);
    }

    // next goes to the nearest block edge to the right and previous to the nearest to the left,
    // start or end alike; with no edge that way the playhead stays. A playhead already on an edge
    // moves on: previous from 155, the second block's end, gives its start 105.
    void steps_and_edges_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("expected");
        // Row 0 blocks [25, 55) and [105, 155); zoom 1.
        QTest::newRow("right at the end stays") << 2005 << "right" << 2005;
        QTest::newRow("left at the start stays") << 5 << "left" << 5;
        QTest::newRow("right one frame") << 25 << "right" << 27;
        QTest::newRow("next edge from a gap") << 70 << "next" << 105;
        QTest::newRow("next edge inside a block") << 110 << "next" << 155;
        QTest::newRow("next edge after the last block") << 160 << "next" << 160;
        QTest::newRow("previous edge inside a block") << 155 << "previous" << 105;
        QTest::newRow("previous edge from a gap") << 90 << "previous" << 55;
        QTest::newRow("previous edge before the first") << 15 << "previous" << 15;
    }
    void steps_and_edges()
    {
        QFETCH(int, start);
        QFETCH(QString, op);
        QFETCH(int, expected);
        put_blocks(project, 0, {{25, 55}, {105, 155}});
        ed->move_playhead(start);
        QSignalSpy moves(bar, &TimeBar::send_move_frame);
        if (op == "right")
            bar->step_right();
        else if (op == "left")
            bar->step_left();
        else if (op == "next")
            bar->next_edge();
        else
            bar->previous_edge();
        QCOMPARE(ed->playhead_x(), expected);
        // Exactly one move is sent even when the playhead stays, as at the end, at the start or
        // past the last edge.
        QCOMPARE(moves.count(), 1);
        QCOMPARE(moves.at(0).at(0).toInt(), expected);
    }

    // A press 9 pixels from the playhead at 101 misses, and one 3 away grabs it. The drag keeps
    // the press offset: moving to 124 puts the playhead at 101 + (124 − 104) = 121, which release
    // returns and makes the new anchor.
    void timeline_press_near_the_playhead_drags_it()
    {
        put_blocks(project, 0, {{5, 55}});
        ed->move_playhead(101);
        QVERIFY(!ed->timeline_press_drag(110));
        QVERIFY(ed->timeline_press_drag(104));
        QCOMPARE(ed->timeline_drag_move(124), 121);
        QCOMPARE(ed->timeline_drag_release(), 121);
        QCOMPARE(ed->playhead_anchor(), 121);
    }

    // Each wheel step up doubles the zoom, read as second_spacing / 50, from 1 to 8 and stops
    // there. Only the three steps that changed it send send_change_size, and the third carries 1
    // and 8. At zoom 8 a second spans 400 px, so label 1 sits at 400 less 8. One step down then
    // sends 0 and 4.
    void five_wheel_ups_reach_zoom_8_with_three_signals()
    {
        TimeRuler ruler;
        QSignalSpy sizes(&ruler, &TimeRuler::send_change_size);
        QList<int> zooms;
        for (int i = 0; i < 5; ++i) {
            QWheelEvent up(QPointF(50, 10), QPointF(50, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                           Qt::NoScrollPhase, false);
            QApplication::sendEvent(&ruler, &up);
            zooms << ruler.zoom_state().second_spacing / 50;
        }
        QCOMPARE(zooms, (QList<int>{2, 4, 8, 8, 8}));
        QCOMPARE(sizes.count(), 3);
        QCOMPARE(sizes.at(2).at(0).toInt(), 1);
        QCOMPARE(sizes.at(2).at(1).toInt(), 8);
        QCOMPARE(ruler.second_label(1)->x(), -8 + 400);

        QWheelEvent down(QPointF(50, 10), QPointF(50, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(&ruler, &down);
        QCOMPARE(sizes.count(), 4);
        QCOMPARE(sizes.at(3).at(0).toInt(), 0);
        QCOMPARE(sizes.at(3).at(1).toInt(), 4);
    }

    // At zoom 1 a step out changes nothing and reports no change; the defaults stay at 2 pixels
    // per frame and 50 pixels per second.
    void zoom_out_at_zoom_1_changes_nothing()
    {
        RulerZoom z;
        const RulerZoom::Change c = z.wheel(-120);
        QVERIFY(!c.emitted);
        QCOMPARE(z.pixels_per_frame, 2);
        QCOMPARE(z.second_spacing, 50);
    }

    // The ruler's size signals feed change_block_size, which scales block positions about 5: at
    // zoom 8, x1 25 becomes 5 + (25 − 5) × 8 = 165. reset returns to zoom 1 and maps the block
    // back to 25 and 45, and a second reset at zoom 1 leaves it there.
    void ruler_reset_from_zoom_8_restores_the_positions()
    {
        put_blocks(project, 0, {{25, 45}});
        TimeRuler ruler;
        connect(&ruler, &TimeRuler::send_change_size, bar, &TimeBar::change_block_size);
        for (int i = 0; i < 3; ++i) {
            QWheelEvent up(QPointF(50, 10), QPointF(50, 10), QPoint(), QPoint(0, 120), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&ruler, &up);
        }
        QCOMPARE(ed->zoom(), 8);
        QCOMPARE(tables().block_x1[0][1], 165);
        ruler.reset();
        QCOMPARE(ed->zoom(), 1);
        QCOMPARE(tables().block_x1[0][1], 25);
        QCOMPARE(tables().block_x2[0][1], 45);
        ruler.reset();  // already at zoom 1: positions stay
        QCOMPARE(tables().block_x1[0][1], 25);
    }
};

// QTEST_MAIN starts a full application because these tests build widgets and send wheel events to
// them.
QTEST_MAIN(TstTransport)
#include "tst_transport.moc"
