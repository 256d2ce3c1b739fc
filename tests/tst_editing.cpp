// Hand editing of blocks: painting, inserting, selecting, sliding, resizing,
// the Motion flag and the rubber band.
#include <QMouseEvent>
#include <cstring>
#include <QSignalSpy>
#include <QtTest>

#include "timeline/color_block.h"
#include "timeline/timeline_editor.h"
#include "timeline/time_bar.h"
#include "timeline_fixture.h"

using namespace hd;
using namespace hd::test;

namespace {

// Plays what a 12-LED view sends when the user clicks one LED: the hit LED,
// then every LED with its color, each stored into the block the view edits.
struct FakeView {
    // The editor whose send_id tells the fake view which block its LEDs belong to; it outlives
    // every FakeView made from it.
    TimelineEditor &ed;
    // Updated from the first argument of each send_id, so save_color always stores into the block
    // the editor last announced.
    int block = 0;
    int box = 0, port = 0, kind = 4, type = 1, leds = 12;
    QMetaObject::Connection c;
    // The lambda captures this, so the connection must end before the FakeView does; the
    // destructor takes care of that.
    explicit FakeView(TimelineEditor &e) : ed(e)
    {
        c = QObject::connect(&ed, &TimelineEditor::send_id, [this](int b, int) { block = b; });
    }
    ~FakeView() { QObject::disconnect(c); }
    // One click calls newblock once for the hit LED and then once more per LED, each followed by
    // save_color. painting_twelve_leds_makes_one_pending_block shows that 12 clicks, that is 156
    // newblock calls, still leave one pending block, so repeated calls while a block is pending
    // reuse it.
    void click(int led, Rgb color)
    {
        ed.newblock(color.r, color.g, color.b, led, type);
        for (int k = 0; k < leds; ++k) {
            ed.newblock(color.r, color.g, color.b, k, type);
            ed.save_color(color.r, color.g, color.b, k, block, box, port, ed.current_row(), kind);
        }
    }
};

}  // namespace

// Both tests and fixtures share one Project. project is declared before ed, so it is built first
// and ed can take a reference to it in its initializer.
class TstEditing : public QObject {
    Q_OBJECT
    Project project;
    TimelineEditor ed{project};
    BlockTables &tables() { return project.tables(); }
    ProjectModel &model() { return project.model(); }


private slots:
    // Runs before every test slot. It resets the timeline to 4 rows, clears colors, rows and
    // routes, and gives row r box 0 and port r. Tests can then name rows and ports by the same
    // number.
    void init()
    {
        reset_timeline(ed, 4);
        model().clear_colors();
        model().reset_rows();
        ed.forget_routes();
        for (int r = 0; r < 4; ++r) {
            ed.set_row_device(r, 0, 1);
            model().rows[r].box = 0;
            model().rows[r].port = r;
        }
    }

    // Twelve clicks with colors {10+led, 20, 30} build one block [5, 55). block_count stays 1 and
    // slot 2 stays empty until commit. Undo and route each fire once for the whole run of calls.
    void painting_twelve_leds_makes_one_pending_block()
    {
        QSignalSpy undo(&ed, &TimelineEditor::send_save_undo_list);
        QSignalSpy routes(&ed, &TimelineEditor::send_row_route);
        FakeView view(ed);
        for (int led = 0; led < 12; ++led)
            view.click(led, {10 + led, 20, 30});

        QCOMPARE(tables().block_x1[0][1], 5);
        QCOMPARE(tables().block_x2[0][1], 55);
        QCOMPARE(tables().block_x1[0][2], 0);
        QCOMPARE(tables().block_count[0], 1);  // pending until the save press
        QCOMPARE(undo.count(), 1);
        QCOMPARE(routes.count(), 1);
        QCOMPARE(ed.has_content(), std::uint8_t(1));
        QCOMPARE(ed.unsaved_block(), std::uint8_t(1));
        for (int k = 0; k < 12; ++k)
            QCOMPARE(model().led(0, 0, 1, k).g, 20);
        // The twelfth click uses 10 + 11 = 21, and it overwrites every earlier red.
        QCOMPARE(model().led(0, 0, 1, 11).r, 21);  // last click's color
        // Box 0 and port 0 point back to row 0, as init set up.
        QCOMPARE(model().port_row[0][0], 0);

        // The pending flag is cleared by hand before commit. After commit, block_count reads 2
        // with one block, one past the last used slot.
        ed.set_unsaved_block(0);
        ed.commit(0);
        QCOMPARE(tables().block_count[0], 2);
        HD_EXPECT_CONSISTENT(ed);
    }

    void painting_inside_a_block_inserts_after_it()
    {
        put_blocks(project, 0, {{5, 55}, {85, 135}, {200, 250}});
        ed.set_block_length(25);  // 50 px
        ed.move_playhead(30);
        FakeView view(ed);
        view.click(0, {255, 0, 0});

        // The playhead jumped to 55; the new block [55, 105) overlapped the
        // next one by 20 px, so every later block moves right by 20, no more.
        QCOMPARE(ed.playhead_x(), 55);
        // The new block takes slot 2, and the old slots 2 and 3 move to 3 and 4. [85, 135) becomes
        // [105, 155) and [200, 250) becomes [220, 270).
        QCOMPARE(tables().block_x1[0][2], 55);
        QCOMPARE(tables().block_x2[0][2], 105);
        QCOMPARE(tables().block_x1[0][3], 105);
        QCOMPARE(tables().block_x2[0][3], 155);
        QCOMPARE(tables().block_x1[0][4], 220);
        QCOMPARE(tables().block_x2[0][4], 270);
        // The inserted block becomes the current one, and commit then counts 4 blocks as 5.
        QCOMPARE(ed.current_block(), 2);
        ed.commit(0);
        QCOMPARE(tables().block_count[0], 5);
        HD_EXPECT_CONSISTENT(ed);
    }

    // The gap from 55 to 305 holds a 50 px block at the playhead, [105, 155), so [305, 355) only
    // moves up a slot, from 2 to 3, and keeps its x.
    void inserting_into_a_wide_gap_pushes_nothing()
    {
        put_blocks(project, 0, {{5, 55}, {305, 355}});
        ed.move_playhead(105);
        FakeView view(ed);
        view.click(3, {0, 0, 255});
        QCOMPARE(tables().block_x1[0][2], 105);
        QCOMPARE(tables().block_x2[0][2], 155);
        QCOMPARE(tables().block_x1[0][3], 305);
        ed.commit(0);
        HD_EXPECT_CONSISTENT(ed);
    }

    // Insertion at 55 puts the new color 9 in slot 2. The old slot 2's color 2 and its Motion flag
    // move with it to slot 3, and the new slot 2 starts with Motion off.
    void inserted_block_moves_colors_up_with_the_blocks()
    {
        put_blocks(project, 0, {{5, 55}, {105, 155}});
        model().set_led(0, 0, 1, 0, 1, 1, 1);
        model().set_led(0, 0, 2, 0, 2, 2, 2);
        set_motion(project, 0, 2, 1);
        ed.move_playhead(55);
        FakeView view(ed);
        view.click(0, {9, 9, 9});
        QCOMPARE(model().led(0, 0, 1, 0).r, 1);
        QCOMPARE(model().led(0, 0, 2, 0).r, 9);
        QCOMPARE(model().led(0, 0, 3, 0).r, 2);
        QCOMPARE(tables().block_motion[0][3], std::uint8_t(1));
        QCOMPARE(tables().block_motion[0][2], std::uint8_t(0));
    }

    // From 1985 a 50 px block would end at 2035. It is cut to end at 2005, the row end, so it is
    // 20 px wide.
    void new_block_at_the_end_is_shortened()
    {
        ed.move_playhead(1985);
        FakeView view(ed);
        view.click(0, {1, 2, 3});
        QCOMPARE(tables().block_x1[0][1], 1985);
        QCOMPARE(tables().block_x2[0][1], 2005);
        ed.commit(0);
        HD_EXPECT_CONSISTENT(ed);

        // The playhead sits exactly on the end, so newblock returns false and slot 2 stays 0.
        ed.move_playhead(2005);  // nothing fits after the end
        QVERIFY(!ed.newblock(1, 2, 3, 0, 1));
        QCOMPARE(tables().block_x1[0][2], 0);
        HD_EXPECT_CONSISTENT(ed);
    }

    // Row 0 has only 55..60 free, and the following block already reaches 2005. Pushing it would
    // cross the end, so the new block shrinks into the gap instead.
    void insertion_that_would_push_past_the_end_gives_way()
    {
        put_blocks(project, 0, {{5, 55}, {60, 2005}});
        ed.move_playhead(55);
        FakeView view(ed);
        view.click(0, {1, 1, 1});
        // Only 5 px were free: the new block takes them and pushes nothing.
        QCOMPARE(tables().block_x1[0][2], 55);
        QCOMPARE(tables().block_x2[0][2], 60);
        QCOMPARE(tables().block_x1[0][3], 60);
        QCOMPARE(tables().block_x2[0][3], 2005);
        ed.commit(0);
        HD_EXPECT_CONSISTENT(ed);

        // In row 1 the blocks touch at 55 and the playhead is inside block 1, so there is no free
        // pixel to take. newblock refuses and leaves slot 3 empty.
        put_blocks(project, 1, {{5, 55}, {55, 2005}});
        ed.set_current_row(1);
        ed.move_playhead(30);
        QVERIFY(!ed.newblock(1, 1, 1, 0, 1));  // no room at all: refused, nothing moved
        QCOMPARE(tables().block_x1[1][2], 55);
        QCOMPARE(tables().block_x1[1][3], 0);
        HD_EXPECT_CONSISTENT(ed);
    }

    // Fills every slot with 2 px blocks, so block i spans [5 + 2(i-1), 5 + 2i). block_count is set
    // to 1000 by hand.
    void full_row_refuses_painting()
    {
        for (int i = 1; i <= kMaxBlocksPerRow; ++i) {
            tables().block_x1[0][i] = 5 + 2 * (i - 1);
            tables().block_x2[0][i] = 5 + 2 * i;
        }
        tables().block_count[0] = 1000;
        // Painting after the last block and inserting inside block 1 both fail. Slot 1000 and the
        // count are left untouched.
        ed.move_playhead(2003);
        QVERIFY(!ed.newblock(1, 1, 1, 0, 1));
        ed.move_playhead(6);  // inside block 1: an insertion would need slot 1000
        QVERIFY(!ed.newblock(1, 1, 1, 0, 1));
        QCOMPARE(tables().block_x1[0][1000], 0);
        QCOMPARE(tables().block_count[0], 1000);
        HD_EXPECT_CONSISTENT(ed);
    }

    // edit_block takes the block first and the row second: (2, 1) makes row 1 current and block 2
    // current.
    void pressing_a_block_selects_it_and_shows_its_colors()
    {
        put_blocks(project, 1, {{5, 55}, {105, 155}});
        model().set_led(0, 1, 2, 4, 7, 8, 9);
        QSignalSpy rgb(&ed, &TimelineEditor::send_rgb);
        QSignalSpy bars(&ed, &TimelineEditor::chnage_bar);
        ed.edit_block(2, 1);
        QCOMPARE(ed.current_row(), 1);
        QCOMPARE(ed.current_block(), 2);
        // block_edit_active is shared state outside the editor, and motion_flag_toggles writes it
        // directly.
        QCOMPARE(block_edit_active, std::uint8_t(1));
        QCOMPARE(ed.block_selected(1, 2), std::uint8_t(1));
        // The count of 113 emissions is pinned as it stands. The fifth one carries 7 and 9, the
        // values given to LED 4 just above.
        QCOMPARE(rgb.count(), 113);
        QCOMPARE(rgb.at(4).at(0).toInt(), 7);
        QCOMPARE(rgb.at(4).at(2).toInt(), 9);
        QCOMPARE(rgb.at(4).at(4).toInt(), 1);
        QCOMPARE(bars.count(), 1);

        // A plain press moves the single selection: block 2 is cleared and block 1 is set.
        ed.edit_block(1, 1);  // the previous block loses its selection
        QCOMPARE(ed.block_selected(1, 2), std::uint8_t(0));
        QCOMPARE(ed.block_selected(1, 1), std::uint8_t(1));
    }

    // While Ctrl is held each press toggles. Block 1 goes on, off and on again, block 3 goes on,
    // and block 2 is never pressed.
    void ctrl_clicks_toggle_and_recolor_every_selected_block()
    {
        put_blocks(project, 0, {{5, 55}, {105, 155}, {205, 255}});
        ed.edit_block(1, 0);
        ed.ctrl_pressed();
        ed.edit_block(3, 0);
        ed.edit_block(1, 0);  // toggles block 1 off again
        ed.edit_block(1, 0);  // and on
        ed.ctrl_released();
        QCOMPARE(ed.frameselection_mode(), std::uint8_t(1));
        QCOMPARE(ed.block_selected(0, 1), std::uint8_t(1));
        QCOMPARE(ed.block_selected(0, 2), std::uint8_t(0));
        QCOMPARE(ed.block_selected(0, 3), std::uint8_t(1));

        // Multi-selection ignores painting at the playhead ...
        QVERIFY(!ed.newblock(50, 60, 70, 2, 1));
        // ... while a band selection recolors all selected blocks.
        ed.set_frameselection_mode(0);
        // Position 400 lies past all three blocks, so a plain paint would have filled slot 4. Slot
        // 4 staying 0 shows the paint only recolored LED 2 of the selected blocks 1 and 3.
        ed.move_playhead(400);
        QVERIFY(ed.newblock(50, 60, 70, 2, 1));
        QCOMPARE(model().led(0, 0, 1, 2).g, 60);
        QCOMPARE(model().led(0, 0, 3, 2).g, 60);
        QCOMPARE(model().led(0, 0, 2, 2).g, 0);
        QCOMPARE(tables().block_x1[0][4], 0);  // no block was created
    }

    // Band x 100..305 holds left edges 105 and 205 strictly, while 305 lies on the border. Going
    // right to left, x 100..355 holds right edges 155 and 255 but not 355. A start at y 60 is
    // below row 1's 26..48. A band at 105..205 has both edges on its border.
    void rubber_band_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QList<int>>("selected");
        // Blocks [5,55) [105,155) [205,255) [305,355) in row 1 (y 26..48).
        QTest::newRow("left to right: left edges strictly inside") << QPoint(100, 10) << QPoint(305, 60) << QList<int>{2, 3};
        QTest::newRow("right to left: right edges strictly inside") << QPoint(355, 10) << QPoint(100, 60) << QList<int>{2, 3};
        QTest::newRow("start below the row selects nothing") << QPoint(100, 60) << QPoint(400, 10) << QList<int>{};
        QTest::newRow("edges on the band's border do not count") << QPoint(105, 10) << QPoint(205, 60) << QList<int>{};
    }
    // Block 1 is selected beforehand and no case expects it, so a band always replaces the earlier
    // selection. It also returns the number of blocks it selected.
    void rubber_band()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QList<int>, selected);
        put_blocks(project, 1, {{5, 55}, {105, 155}, {205, 255}, {305, 355}});
        ed.set_current_row(1);
        ed.set_block_selected(1, 1, 1);
        // Every start point in the data lies inside the pressable area, so the band test never
        // stops here.
        QVERIFY(ed.band_press_allowed(from.x(), from.y()));
        QCOMPARE(ed.select_band(from.x(), from.y(), to.x(), to.y()), selected.size());
        for (int i = 1; i <= 4; ++i)
            QCOMPARE(bool(ed.block_selected(1, i)), selected.contains(i));
        QCOMPARE(bool(ed.frameselection_mode()), !selected.isEmpty());
    }

    // Presses at x 5, at x 2000 and at y 480 are all refused. The clamp raises -20 to 5 and lowers
    // 3000 to 2000, and returns the corners ordered top-left first.
    void band_press_area_and_clamp()
    {
        QVERIFY(!ed.band_press_allowed(5, 10));
        QVERIFY(!ed.band_press_allowed(2000, 10));
        QVERIFY(!ed.band_press_allowed(100, 480));
        QCOMPARE(ed.clamp_band(300, 50, -20, 3000), QRect(QPoint(5, 50), QPoint(300, 2000)));
    }

    // Block 2 is 50 wide. Proposing 190 would reach 240, past the neighbour at 205, so it stops at
    // 205 - 50 = 155. Proposing 20 stops at the left neighbour's end, 55.
    void slide_limits_data()
    {
        QTest::addColumn<int>("proposed");
        QTest::addColumn<int>("expected");
        // Block 2 [105, 155) between [5, 55) and [205, 255).
        QTest::newRow("onto the right neighbour") << 190 << 155;
        QTest::newRow("onto the left neighbour") << 20 << 55;
        QTest::newRow("free, snapped down on a tie") << 120 << 119;
        QTest::newRow("free, on the grid") << 123 << 123;
    }
    // Whatever slide_target allows, release_block stores as x1 with the width of 50 kept.
    void slide_limits()
    {
        QFETCH(int, proposed);
        QFETCH(int, expected);
        put_blocks(project, 0, {{5, 55}, {105, 155}, {205, 255}});
        QCOMPARE(ed.slide_target(0, 2, proposed), expected);
        ed.release_block(0, 2, expected, 50, false);
        QCOMPARE(tables().block_x1[0][2], expected);
        QCOMPARE(tables().block_x2[0][2], expected + 50);
        HD_EXPECT_CONSISTENT(ed);
    }

    // With the row ending at 2005, a 50 px block can start no later than 1955.
    void slide_of_the_last_block_stops_at_the_end()
    {
        put_blocks(project, 0, {{5, 55}, {105, 155}});
        QCOMPARE(ed.slide_target(0, 2, 3000), 1955);
    }

    // The pointer is block-local. In every row the released width is even: 7 becomes 8, 71 becomes
    // 72 and 1 becomes 2. At 140 the width is cut to 100, since the next block starts at 105 and
    // 105 - 5 = 100. With the playhead at 33, the edge snaps to it, giving 33 - 5 = 28.
    void resize_steps_and_release_data()
    {
        QTest::addColumn<int>("pointer");
        QTest::addColumn<int>("playhead");
        QTest::addColumn<int>("during");
        QTest::addColumn<int>("released");
        // Block 1 [5, 55) at zoom 1, next block at 105.
        QTest::newRow("shrink to 7 releases at 8") << 7 << 500 << 7 << 8;
        QTest::newRow("within 3 px of the edge: nothing") << 48 << 500 << 50 << 50;
        QTest::newRow("attracted to the playhead") << 25 << 33 << 28 << 28;
        QTest::newRow("grow follows the pointer") << 71 << 500 << 71 << 72;
        QTest::newRow("grow past the neighbour is cut at release") << 140 << 500 << 140 << 100;
        QTest::newRow("shrink to the left edge keeps a frame") << 0 << 500 << 1 << 2;
    }
    // resize_step changes the stored block while the drag goes on. release_block then settles the
    // final width, with x1 kept at 5.
    void resize_steps_and_release()
    {
        QFETCH(int, pointer);
        QFETCH(int, playhead);
        QFETCH(int, during);
        QFETCH(int, released);
        put_blocks(project, 0, {{5, 55}, {105, 155}});
        ed.move_playhead(playhead);
        QCOMPARE(ed.resize_step(0, 1, pointer), during);
        const int w = tables().block_x2[0][1] - tables().block_x1[0][1];
        QCOMPARE(w, during);
        ed.release_block(0, 1, 5, w, true);
        QCOMPARE(tables().block_x2[0][1] - tables().block_x1[0][1], released);
        HD_EXPECT_CONSISTENT(ed);
    }

    // [5, 105) already touches 105, so growing stays at 100. A block already 506 wide cannot grow
    // further. A 2 px block cannot shrink.
    void growing_is_refused_at_the_neighbour_and_beyond_500()
    {
        put_blocks(project, 0, {{5, 105}, {105, 155}});
        QCOMPARE(ed.resize_step(0, 1, 120), 100);
        put_blocks(project, 1, {{5, 511}});
        QCOMPARE(ed.resize_step(1, 1, 600), 506);
        put_blocks(project, 2, {{5, 7}});
        QCOMPARE(ed.resize_step(2, 1, 0), 2);  // one frame wide: cannot shrink
    }

    // Block 2 is [105, 108), only 3 px wide, so its marker is the narrow one.
    void motion_flag_toggles()
    {
        put_blocks(project, 0, {{5, 55}, {105, 108}, {205, 255}});
        ed.set_current_block(2);
        // new_motion_mode reads the shared block_edit_active flag and does nothing while it is 0.
        block_edit_active = 0;
        ed.new_motion_mode();  // not editing: nothing
        QCOMPARE(tables().block_motion[0][2], std::uint8_t(0));
        block_edit_active = 1;
        ed.new_motion_mode();
        QCOMPARE(tables().block_motion[0][2], std::uint8_t(1));
        QCOMPARE(ed.marker_width(0, 2), std::uint8_t(2));  // narrower than 5 px
        ed.new_motion_mode();
        QCOMPARE(tables().block_motion[0][2], std::uint8_t(0));

        // In selection mode the toggle goes to the selected blocks 1 and 3, and the current block
        // 2 keeps its flag off.
        ed.set_frameselection_mode(1);
        ed.set_block_selected(0, 1, 1);
        ed.set_block_selected(0, 3, 1);
        ed.new_motion_mode();
        QCOMPARE(tables().block_motion[0][1], std::uint8_t(1));
        QCOMPARE(tables().block_motion[0][2], std::uint8_t(0));
        QCOMPARE(tables().block_motion[0][3], std::uint8_t(1));
        QCOMPARE(ed.marker_width(0, 1), std::uint8_t(5));
    }

    // row_up at row 0 and the fourth row_down at row 3 are refused. Only the three real moves emit
    // send_fannum.
    void rows_up_and_down_stay_inside()
    {
        QSignalSpy fannum(&ed, &TimelineEditor::send_fannum);
        ed.row_up();
        QCOMPARE(ed.current_row(), 0);
        ed.row_down();
        ed.row_down();
        ed.row_down();
        ed.row_down();
        QCOMPARE(ed.current_row(), 3);
        QCOMPARE(fannum.count(), 3);
        ed.row_up();
        QCOMPARE(ed.current_row(), 2);
    }

    // A block pending in row 1 is committed by row_up, which raises block_count from 1 to 2.
    void up_commits_a_pending_block()
    {
        ed.set_current_row(1);
        FakeView view(ed);
        view.click(0, {1, 1, 1});
        QCOMPARE(tables().block_count[1], 1);
        ed.row_up();
        QCOMPARE(tables().block_count[1], 2);
    }
};

// Gestures on the widgets end in the same rules.
class TstBlockGestures : public QObject {
    Q_OBJECT
    Project project;
    // Built in init and deleted in cleanup, so each test gets fresh widgets over the shared
    // Project. reset_timeline clears that Project again for the test.
    TimeBar *bar = nullptr;
    BlockTables &tables() { return project.tables(); }

private slots:
    void init()
    {
        bar = new TimeBar(project);
        bar->resize(2025, 175);
        reset_timeline(bar->editor(), 2);
        bar->editor().set_row_device(0, 0, 1);
    }
    void cleanup() { delete bar; }

    // childAt giving the block rather than the label shows that a press on the label, which covers
    // the grip corner, lands on the block.
    void a_press_on_the_duration_label_reaches_the_block()
    {
        put_blocks(project, 0, {{5, 105}});
        bar->openproject(0);
        ColorBlock *b = bar->block_widget(0, 1);
        QMouseEvent hover(QEvent::MouseMove, QPoint(30, 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(b, &hover);
        QVERIFY(!bar->duration_label()->isHidden());
        // The label lies over the block's lower right corner, where the grip is.
        const QPoint at = bar->duration_label()->geometry().center();
        QVERIFY(b->geometry().contains(at));
        QCOMPARE(bar->childAt(at), static_cast<QWidget *>(b));
    }

    // The press at 47 in the 50 px block catches the grip. After moves to 20 and 7, the release
    // gives width 8, so x2 = 5 + 8 = 13, with one undo step for the whole drag.
    void grip_drag_to_7_px_releases_at_8()
    {
        put_blocks(project, 0, {{5, 55}});
        bar->openproject(0);
        ColorBlock *b = bar->block_widget(0, 1);
        const int depth = bar->editor().undo().depth();
        QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, QPoint(47, 10));
        QMouseEvent move(QEvent::MouseMove, QPoint(20, 10), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(b, &move);
        QMouseEvent move2(QEvent::MouseMove, QPoint(7, 10), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(b, &move2);
        QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, QPoint(7, 10));
        QCOMPARE(tables().block_x2[0][1], 13);
        QCOMPARE(b->width(), 8);
        QCOMPARE(bar->editor().undo().depth(), depth + 1);  // one snapshot per gesture
    }

    // Dragging block 2 by 300 would reach 405, but the block at 305 stops it at 305 - 50 = 255.
    void ctrl_drag_slides_and_the_marker_follows()
    {
        put_blocks(project, 0, {{5, 55}, {105, 155}, {305, 355}});
        set_motion(project, 0, 2, 1);
        bar->openproject(0);
        ColorBlock *b = bar->block_widget(0, 2);
        b->set_selected(true);
        QTest::mousePress(b, Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
        QMouseEvent move(QEvent::MouseMove, QPoint(10 + 300, 10), Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
        QApplication::sendEvent(b, &move);
        QCOMPARE(b->x(), 255);  // stopped by the next block
        QCOMPARE(bar->motion_marker(0, 2).x(), 255);
        // The painted marker went along, over the row's top line of pixels.
        QImage img(bar->size(), QImage::Format_RGB32);
        bar->render(&img);
        QCOMPARE(img.pixel(256, 0), qRgb(140, 140, 140));  // white at 125/255 over the background
        // At its old place, x 106, only the 30, 30, 30 background is left.
        QCOMPARE(img.pixel(106, 0), qRgb(30, 30, 30));
        QTest::mouseRelease(b, Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
        QCOMPARE(tables().block_x1[0][2], 255);
        QCOMPARE(tables().block_x2[0][2], 305);
    }

    // After a band or Ctrl-clicks, a plain drag of one selected block takes
    // the whole selection along, 200 px to the right, spacing kept.
    void dragging_a_selected_block_moves_the_whole_selection_data()
    {
        QTest::addColumn<bool>("band");
        QTest::newRow("after a band") << true;
        QTest::newRow("after Ctrl-clicks") << false;
    }
    // Blocks A [5, 55), B [75, 105), C [145, 195) and D [405, 455). The 200 px drag moves A to C
    // to 205, 275 and 345. C then ends at 395, so D at 405 needs no push.
    void dragging_a_selected_block_moves_the_whole_selection()
    {
        QFETCH(bool, band);
        TimelineEditor &ed = bar->editor();
        put_blocks(project, 0, {{5, 55}, {75, 105}, {145, 195}, {405, 455}});
        bar->openproject(0);
        // The main window completes a dropped move, as receive_frameselectionmove does.
        connect(bar, &TimeBar::frameselectionmove, &ed, &TimelineEditor::move_selection_to);
        if (band) {
            // Right to left from behind C into A: the right edges of A, B and C lie inside.
            QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(200, 20));
            QMouseEvent move(QEvent::MouseMove, QPoint(50, 5), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(bar, &move);
            QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(50, 5));
        } else {
            ed.ctrl_pressed();  // the main window's Ctrl key
            for (int i : {1, 2, 3})
                QTest::mouseClick(bar->block_widget(0, i), Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
            ed.ctrl_released();
        }
        for (int i = 1; i <= 4; ++i)
            QCOMPARE(bool(ed.block_selected(0, i)), i <= 3);
        const int depth = ed.undo().depth();

        ColorBlock *b = bar->block_widget(0, 2);
        QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        for (int dx : {40, 200}) {
            QMouseEvent move(QEvent::MouseMove, QPoint(10 + dx, 10), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(b, &move);
        }
        QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, QPoint(210, 10));

        // Spacing is kept, with gaps of 20 and 40, and the selection survives the move.
        const int want[4][2] = {{205, 255}, {275, 305}, {345, 395}, {405, 455}};
        for (int i = 1; i <= 4; ++i) {
            QCOMPARE(tables().block_x1[0][i], want[i - 1][0]);
            QCOMPARE(tables().block_x2[0][i], want[i - 1][1]);
            QCOMPARE(bool(ed.block_selected(0, i)), i <= 3);
        }
        QCOMPARE(bar->block_widget(0, 1)->geometry(), QRect(205, 1, 50, 22));
        QCOMPARE(ed.undo().depth(), depth + 1);
        HD_EXPECT_CONSISTENT(ed);

        // A click without a drag takes up that block alone again.
        b = bar->block_widget(0, 3);
        // A click with no drag on block 3 clears blocks 1 and 2 and moves nothing: x1 stays 345.
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        for (int i = 1; i <= 4; ++i)
            QCOMPARE(bool(ed.block_selected(0, i)), i == 3);
        QCOMPARE(tables().block_x1[0][3], 345);
    }

    // 50 px reads "1s" and 10 px reads "0.2s", both in line with 50 px per second. Moving away to
    // x 600, outside every block, hides the label.
    void hover_shows_the_duration()
    {
        put_blocks(project, 0, {{5, 55}, {105, 115}});
        bar->openproject(0);
        QMouseEvent hover(QEvent::MouseMove, QPoint(20, 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(bar->block_widget(0, 1), &hover);
        QVERIFY(bar->duration_label()->isVisible() || !bar->duration_label()->isHidden());
        QCOMPARE(bar->duration_label()->text(), QString("1s"));
        QCOMPARE(bar->duration_label()->pos(), QPoint(30, 12));
        QMouseEvent hover2(QEvent::MouseMove, QPoint(2, 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(bar->block_widget(0, 2), &hover2);
        QCOMPARE(bar->duration_label()->text(), QString("0.2s"));
        QCOMPARE(bar->duration_label()->pos(), QPoint(105, 12));
        QMouseEvent away(QEvent::MouseMove, QPoint(600, 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &away);
        QVERIFY(bar->duration_label()->isHidden());
    }
};

// Both test classes run in one binary under a QApplication, since TimeBar is a widget. The exit
// codes are ORed, so a failure in either one makes the result nonzero.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int status = 0;
    {
        // Each test object lives in its own scope, so it is destroyed before the next class runs.
        TstEditing t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TstBlockGestures t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}
#include "tst_editing.moc"
