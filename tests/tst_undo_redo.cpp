// Every edit of blocks or their colors is one undo step: Ctrl+Z brings back
// exactly the tables and colors before it, redo brings the edit back, and the
// user stays on the row and at the playhead where they were. Blocks being
// painted are committed as soon as the user turns to another block.
#include <QSignalSpy>
#include <QtTest>
#include <cstring>
#include <functional>

#include "timeline/timeline_editor.h"
#include "timeline_fixture.h"

using namespace hd;
using namespace hd::test;

namespace {

// The rows init sets up and the LEDs per row; state() compares exactly these.
constexpr int kRows = 3;
constexpr int kLeds = 12;

// What a row shows: every block on screen, pending or committed, in order.
struct BlockState {
    // Edges, motion flag and colors of one block. rgb holds the kLeds triples flattened into 36
    // values, so equality compares every LED.
    int x1 = 0, x2 = 0, motion = 0;
    std::vector<int> rgb;
    bool operator==(const BlockState &o) const
    {
        return x1 == o.x1 && x2 == o.x2 && motion == o.motion && rgb == o.rgb;
    }
};
using State = std::vector<std::vector<BlockState>>;

// Reads every row under the project's read lock. Slots start at 1 and run to block_count
// inclusive, capped by kBlockSlots. Init stores a count of 4 for three blocks, and the zero-x1
// test skips that spare slot and any emptied one. Two states therefore match when their blocks
// agree in slot order, whatever empty slots lie between.
State state(const Project &project)
{
    State s(kRows);
    ReadLock lock(project.guard());
    const BlockTables &t = project.tables();
    for (int r = 0; r < kRows; ++r) {
        const RowRecord &rec = project.model().rows[r];
        for (int i = 1; i <= t.block_count[r] && i < kBlockSlots; ++i) {
            if (t.block_x1[r][i] == 0)
                continue;
            BlockState b{t.block_x1[r][i], t.block_x2[r][i], t.block_motion[r][i], {}};
            for (int k = 0; k < kLeds; ++k) {
                const Rgb c = project.model().led(rec.box, rec.port, i, k);
                b.rgb.insert(b.rgb.end(), {c.r, c.g, c.b});
            }
            s[std::size_t(r)].push_back(b);
        }
    }
    return s;
}

// Builds failure text such as "[5,55) [105,155)m [305,355) | [5,105) | " from edges and the motion
// mark; colors are left out.
QString describe(const State &s)
{
    QStringList rows;
    for (const auto &row : s) {
        QStringList blocks;
        for (const BlockState &b : row)
            blocks << QString("[%1,%2)%3").arg(b.x1).arg(b.x2).arg(b.motion ? "m" : "");
        rows << blocks.join(' ');
    }
    return rows.join(" | ");
}

// Wave through HeapUp must stay consecutive and in the order of the effects table in perform,
// which indexes it by distance from Wave.
enum class Edit {
    PaintNew,
    PaintInserted,
    RecolorSelection,
    FillAll,
    GradualOn,
    GradualOff,
    Slide,
    Resize,
    Move,
    Paste,
    Delete,
    Wave,
    Pulse,
    Tempo1,
    Tempo2,
    Motion,
    HeapUp,
    RotateInPlace,
    RotateAdding,
};

}  // namespace

// Needed so Edit can be a QFETCH column.
Q_DECLARE_METATYPE(Edit)

class TstUndoRedo : public QObject {
    Q_OBJECT
    Project project;
    // The editor works on the project with no widget around it, so the test runs without a GUI.
    TimelineEditor ed{project};
    BlockTables &tables() { return project.tables(); }
    ProjectModel &model() { return project.model(); }

    // newblock must accept the LED, then save_color writes the color into the current block using
    // the row's box, port and kind. A failing QVERIFY here returns only from this helper.
    void paint(int row, int led, Rgb c)
    {
        QVERIFY(ed.newblock(c.r, c.g, c.b, led, 1));
        const RowRecord rec = model().rows[row];
        ed.save_color(c.r, c.g, c.b, led, ed.current_block(), rec.box, rec.port, row, rec.kind);
    }

    // Row 1: 399 short blocks, each with its own colors.
    void fill_row_one_with_399_blocks()
    {
        // Block i spans [5 + 4(i − 1), 7 + 4(i − 1)), so block 399 is [1597, 1599). LED k gets (k,
        // i % 256, 1), so the blocks' colors differ. The count is set one past the last slot.
        WriteLock lock(project.guard());
        for (int i = 1; i < 400; ++i) {
            tables().block_x1[1][i] = 5 + 4 * (i - 1);
            tables().block_x2[1][i] = 7 + 4 * (i - 1);
            for (int k = 0; k < kLeds; ++k)
                model().set_led(0, 1, i, k, k, i % 256, 1);
        }
        tables().block_count[1] = 400;
    }

    // Everything a case does, selection and playhead moves included, must leave exactly one undo
    // step, as the main test checks.
    void perform(Edit e)
    {
        switch (e) {
        case Edit::PaintNew:
            // 405 lies past row 0's last block, which ends at 355, so the LEDs paint a new block
            // there.
            ed.move_playhead(405);
            for (int k = 0; k < kLeds; ++k)
                paint(0, k, {200, 10 * k, 5});
            break;
        case Edit::PaintInserted:
            ed.move_playhead(205);  // in the gap before the third block
            for (int k = 0; k < 3; ++k)
                paint(0, k, {1, 2, 3 + k});
            break;
        case Edit::RecolorSelection:
            // Selects block 1 of row 0 so the color goes onto it.
            ed.edit_block(1, 0);
            paint(0, 4, {9, 99, 199});
            break;
        case Edit::FillAll:
            ed.edit_block(2, 0);
            ed.begin_gesture();  // the palette's apply-to-all
            for (int k = 0; k < kLeds; ++k)
                paint(0, k, {40, 50, 60});
            break;
        case Edit::GradualOn:
            ed.edit_block(1, 0);
            // Block 1 starts without motion, so this turns it on. Block 2 has motion from init,
            // and GradualOff turns it off.
            ed.new_motion_mode();
            break;
        case Edit::GradualOff:
            ed.edit_block(2, 0);
            ed.new_motion_mode();
            break;
        case Edit::Slide:
            ed.edit_block(3, 0);
            ed.release_block(0, 3, ed.slide_target(0, 3, 255), 50, false);
            break;
        case Edit::Resize:
            ed.edit_block(1, 0);
            ed.begin_gesture();  // the grip is taken
            ed.resize_step(0, 1, 60);
            ed.resize_step(0, 1, 80);
            // Releases block 1 at x 5 with the width the two grip steps left, x2 − 5.
            ed.release_block(0, 1, 5, tables().block_x2[0][1] - 5, true);
            break;
        case Edit::Move:
            ed.edit_block(1, 0);
            ed.move_selection_to(405);
            break;
        case Edit::Paste:
            ed.edit_block(1, 0);
            ed.copy_selection();
            ed.move_playhead(405);
            ed.paste();
            break;
        case Edit::Delete:
            ed.edit_block(2, 0);
            ed.delete_function();
            break;
        case Edit::Wave:
        case Edit::Pulse:
        case Edit::Tempo1:
        case Edit::Tempo2:
        case Edit::Motion:
        case Edit::HeapUp: {
            static const TimelineEditor::Effect effects[] = {
                TimelineEditor::Effect::Wave,   TimelineEditor::Effect::Pulse,  TimelineEditor::Effect::Tempo1,
                TimelineEditor::Effect::Tempo2, TimelineEditor::Effect::Motion, TimelineEditor::Effect::HeapUp};
            ed.set_current_row(1);
            ed.move_playhead(205);
            ed.set_block_length(1);  // short blocks: Heap Up's 90 fit before the end too
            // int(e) − int(Edit::Wave) maps Wave..HeapUp onto 0..5 of the table.
            QVERIFY(ed.run_effect(effects[int(e) - int(Edit::Wave)]));
            break;
        }
        case Edit::RotateInPlace:
            // The two rotation cases differ in this flag: 0 for the one in place, 1 for the one
            // that adds a block.
            ed.set_add_object(0);
            ed.edit_block(1, 0);
            ed.rotate_color(1);
            break;
        case Edit::RotateAdding:
            ed.set_add_object(1);
            ed.edit_block(3, 0);
            ed.cycle_color(3);
            break;
        }
    }

private slots:
    // Every test starts with an empty history and clipboard and a random draw fixed at 5, so
    // effects come out the same each run. The three rows sit on box 0, port r, with 12 LEDs.
    void init()
    {
        reset_timeline(ed, kRows);
        ed.clear_history();
        ed.clear_clipboards();
        ed.set_add_object(1);
        ed.set_generator_state(GeneratorState());
        ed.set_random_draw([] { return 5; });
        ed.forget_routes();
        WriteLock lock(project.guard());
        model().clear_colors();
        model().reset_rows();
        model().zoom = 1;
        for (int r = 0; r < kRows; ++r) {
            model().rows[r].box = 0;
            model().rows[r].port = r;
            model().rows[r].type = 1;
            model().rows[r].led_count = kLeds;
            ed.set_row_device(r, 0, 1);
        }
        BlockTables &t = tables();
        // Row 0 holds [5,55), [105,155) and [305,355). LED k of block i is (10i + k, 2k, 3i), for
        // example (23, 6, 6) for block 2, LED 3.
        const int edges[3][2] = {{5, 55}, {105, 155}, {305, 355}};
        for (int i = 1; i <= 3; ++i) {
            t.block_x1[0][i] = edges[i - 1][0];
            t.block_x2[0][i] = edges[i - 1][1];
            for (int k = 0; k < kLeds; ++k)
                model().set_led(0, 0, i, k, 10 * i + k, 2 * k, 3 * i);
        }
        t.block_motion[0][2] = 1;
        // Block 2 alone has motion. Each count is one past the last block, as state() expects; row
        // 1 has one block [5,105) with LED 0 at 7,7,7, and row 2 stays empty.
        t.block_count[0] = 4;
        t.block_x1[1][1] = 5;
        t.block_x2[1][1] = 105;
        model().set_led(0, 1, 1, 0, 7, 7, 7);
        t.block_count[1] = 2;
    }

    void every_edit_is_one_step_back_and_forth_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::newRow("paint a new block") << Edit::PaintNew;
        QTest::newRow("paint an inserted block") << Edit::PaintInserted;
        QTest::newRow("recolor the selection") << Edit::RecolorSelection;
        QTest::newRow("fill all") << Edit::FillAll;
        QTest::newRow("Gradual on") << Edit::GradualOn;
        QTest::newRow("Gradual off") << Edit::GradualOff;
        QTest::newRow("slide") << Edit::Slide;
        QTest::newRow("resize") << Edit::Resize;
        QTest::newRow("move") << Edit::Move;
        QTest::newRow("paste") << Edit::Paste;
        QTest::newRow("delete") << Edit::Delete;
        QTest::newRow("Wave") << Edit::Wave;
        QTest::newRow("Pulse") << Edit::Pulse;
        QTest::newRow("Tempo 1") << Edit::Tempo1;
        QTest::newRow("Tempo 2") << Edit::Tempo2;
        QTest::newRow("Motion") << Edit::Motion;
        QTest::newRow("Heap Up") << Edit::HeapUp;
        QTest::newRow("ring rotation in place") << Edit::RotateInPlace;
        QTest::newRow("whole rotation adding a block") << Edit::RotateAdding;
    }
    // The edit must change the state and leave one step. Undo brings the tables and colors back
    // exactly, and redo brings the edited state back. A second redo fails, and a last undo lands
    // on the before state again.
    void every_edit_is_one_step_back_and_forth()
    {
        QFETCH(Edit, edit);
        ed.move_playhead(5);
        const State before = state(project);
        perform(edit);
        // A QVERIFY failing inside perform or paint returns only from that helper, so the test
        // stops itself here.
        if (QTest::currentTestFailed())
            return;
        HD_EXPECT_CONSISTENT(ed);
        const State after = state(project);
        QVERIFY2(!(after == before), "the edit changed nothing");
        QCOMPARE(ed.undo().depth(), 1);
        // Row and playhead are taken after the edit: undo and redo keep the user where the edit
        // left them, not where it began.
        const int row = ed.current_row(), playhead = ed.playhead_x();

        QVERIFY(ed.restore_snapshot());
        HD_EXPECT_CONSISTENT(ed);
        QVERIFY2(state(project) == before, qPrintable(describe(state(project)) + " instead of " + describe(before)));
        QCOMPARE(ed.current_row(), row);
        QCOMPARE(ed.playhead_x(), playhead);
        QCOMPARE(ed.undo().depth(), 0);
        QCOMPARE(ed.undo().redo_depth(), 1);

        QVERIFY(ed.redo_snapshot());
        HD_EXPECT_CONSISTENT(ed);
        QVERIFY2(state(project) == after, qPrintable(describe(state(project)) + " instead of " + describe(after)));
        QCOMPARE(ed.current_row(), row);
        QCOMPARE(ed.playhead_x(), playhead);
        QVERIFY(!ed.redo_snapshot());

        // And back once more: undo after redo lands on the same state.
        QVERIFY(ed.restore_snapshot());
        QVERIFY(state(project) == before);
        HD_EXPECT_CONSISTENT(ed);
    }

    void refused_edits_take_no_step_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("effect on a full row") << 0;
        QTest::newRow("paste with an empty clipboard") << 1;
        QTest::newRow("Gradual without a block") << 2;
        QTest::newRow("delete with nothing there") << 3;
        QTest::newRow("resize that changes nothing") << 4;
        QTest::newRow("slide back onto itself") << 5;
    }
    // Each case is turned down by the editor and must leave neither a step nor any change.
    void refused_edits_take_no_step()
    {
        QFETCH(int, which);
        // Row 2 is filled with kMaxBlocksPerRow two-pixel blocks and its count set to kBlockSlots,
        // so an effect finds no room.
        if (which == 0) {
            WriteLock lock(project.guard());
            BlockTables &t = tables();
            for (int i = 1; i <= kMaxBlocksPerRow; ++i) {
                t.block_x1[2][i] = 5 + 2 * (i - 1);
                t.block_x2[2][i] = 7 + 2 * (i - 1);
            }
            t.block_count[2] = kBlockSlots;
        }
        const State before = state(project);
        switch (which) {
        case 0:
            ed.set_current_row(2);
            ed.move_playhead(2003);
            ed.run_effect(TimelineEditor::Effect::Wave);
            break;
        case 1:
            ed.move_playhead(405);
            ed.paste();
            break;
        case 2:
            ed.set_current_row(2);
            ed.new_motion_mode();
            break;
        case 3:
            ed.set_current_row(2);
            ed.set_current_block(1);
            ed.delete_function();
            break;
        case 4:
            ed.edit_block(1, 0);
            ed.begin_gesture();
            ed.resize_step(0, 1, 50);  // the grip where it is
            break;
        case 5:
            ed.edit_block(3, 0);
            // 305 and 50 are block 3's own position and width, so the slide moves nothing.
            ed.release_block(0, 3, 305, 50, false);
            break;
        }
        QCOMPARE(ed.undo().depth(), 0);
        QVERIFY(state(project) == before);
        HD_EXPECT_CONSISTENT(ed);
    }

    // After the undo one redo step waits, and the new edit drops it.
    void a_new_edit_drops_the_redo_steps()
    {
        perform(Edit::GradualOn);
        QVERIFY(ed.restore_snapshot());
        QCOMPARE(ed.undo().redo_depth(), 1);
        perform(Edit::Delete);
        QCOMPARE(ed.undo().redo_depth(), 0);
        QVERIFY(!ed.redo_snapshot());
    }

    void history_keeps_ten_steps_each_way()
    {
        // Twelve toggles of block 1's motion, each one step, against a history capped at
        // UndoList::kDepth.
        for (int n = 0; n < 12; ++n) {
            ed.edit_block(1, 0);
            ed.new_motion_mode();
        }
        QCOMPARE(ed.undo().depth(), UndoList::kDepth);
        int undone = 0;
        while (ed.restore_snapshot())
            ++undone;
        QCOMPARE(undone, UndoList::kDepth);
        QCOMPARE(ed.undo().redo_depth(), UndoList::kDepth);
        // Twelve toggles, ten undone: two toggles remain, so the flag is back as it was.
        QCOMPARE(int(tables().block_motion[0][1]), 0);
    }

    // The painted block stays pending with the count still at 1. Taking a block of row 1 commits
    // it into slot 1, unselected and with its colors, and makes row 1 current.
    void painting_in_one_row_then_taking_a_block_of_another_commits_it()
    {
        ed.set_current_row(2);
        ed.move_playhead(5);
        for (int k = 0; k < 3; ++k)
            paint(2, k, {0, 255, 0});
        QVERIFY(ed.pending_holds_block(2));
        QCOMPARE(tables().block_count[2], 1);
        ed.edit_block(1, 1);  // a block of row 1
        QVERIFY(!ed.pending_holds_block(2));
        QCOMPARE(tables().block_count[2], 2);  // counted: the frame scan and the save see it
        QCOMPARE(int(ed.block_selected(2, 1)), 0);
        QCOMPARE(model().led(0, 2, 1, 2).g, 255);
        QCOMPARE(ed.current_row(), 1);
        QCOMPARE(int(ed.block_selected(1, 1)), 1);
        HD_EXPECT_CONSISTENT(ed);
    }

    // The pending block at 405 is committed as slot 4 behind init's three, raising the count to 5.
    // The chosen block 2 becomes selected and current.
    void painting_then_taking_a_block_of_the_same_row_selects_it()
    {
        ed.move_playhead(405);
        paint(0, 0, {0, 0, 255});
        QVERIFY(ed.pending_holds_block(0));
        ed.edit_block(2, 0);
        QVERIFY(!ed.pending_holds_block(0));
        QCOMPARE(tables().block_count[0], 5);
        QCOMPARE(int(ed.block_selected(0, 4)), 0);
        QCOMPARE(int(ed.block_selected(0, 2)), 1);
        QCOMPARE(ed.current_block(), 2);
        HD_EXPECT_CONSISTENT(ed);
    }

    // Three ways off a row each commit the pending block: row_up, a device picture of another row,
    // and starting playback. Each raises row 2's count by one, from 1 to 4.
    void changing_rows_commits_what_was_painted()
    {
        ed.set_current_row(2);
        ed.move_playhead(5);
        paint(2, 0, {255, 0, 0});
        ed.row_up();
        QCOMPARE(tables().block_count[2], 2);
        ed.set_current_row(2);
        ed.move_playhead(105);
        paint(2, 0, {255, 0, 0});
        ed.receive_fan_Num(0);  // a device picture of another row
        QCOMPARE(tables().block_count[2], 3);
        ed.set_current_row(2);
        ed.move_playhead(205);
        paint(2, 0, {255, 0, 0});
        QVERIFY(ed.pushstart());  // playing commits as well
        ed.pushstop();
        QCOMPARE(tables().block_count[2], 4);
        HD_EXPECT_CONSISTENT(ed);
    }

    // Row 1 is emptied, the zoom goes to 2, and a block is placed at [402, 502). Undo at the same
    // zoom restores 402 and 502 exactly. After rescaling to 4, undo scales the recorded edges
    // about 5: 5 + (402 − 5) × 2 = 799 and 5 + (502 − 5) × 2 = 999.
    void an_off_grid_block_comes_back_exactly_at_any_zoom()
    {
        {
            WriteLock lock(project.guard());
            tables().block_x1[1][1] = 0;
            tables().block_x2[1][1] = 0;
            tables().block_count[1] = 1;
        }
        ed.rescale(1, 2);
        {
            WriteLock lock(project.guard());
            tables().block_x1[1][1] = 402;  // dropped between two frames
            tables().block_x2[1][1] = 502;
            tables().block_count[1] = 2;
        }
        ed.set_current_row(1);
        ed.edit_block(1, 1);
        ed.new_motion_mode();
        QVERIFY(ed.restore_snapshot());
        QCOMPARE(tables().block_x1[1][1], 402);
        QCOMPARE(tables().block_x2[1][1], 502);
        QVERIFY(ed.redo_snapshot());
        ed.rescale(1, 4);  // and undone at a higher zoom
        QVERIFY(ed.restore_snapshot());
        QCOMPARE(tables().block_x1[1][1], 799);
        QCOMPARE(tables().block_x2[1][1], 999);
    }

    // Only row 0 is edited. Undo and redo keep row 1's color block as the same object, and
    // row_changed fires once each time, for row 0 on undo.
    void a_step_writes_back_only_the_rows_that_differ()
    {
        const BlockColors *untouched = model().block_colors(0, 1, 1);
        QVERIFY(untouched);
        ed.edit_block(1, 0);
        ed.new_motion_mode();  // an edit of row 0 only
        const State after = state(project);
        QSignalSpy repainted(&ed, &TimelineEditor::row_changed);
        QVERIFY(ed.restore_snapshot());
        // Row 1 was not rewritten: its very color block is still there.
        QCOMPARE(model().block_colors(0, 1, 1), untouched);
        QCOMPARE(model().led(0, 1, 1, 0).g, 7);
        QCOMPARE(repainted.size(), 1);
        QCOMPARE(repainted.at(0).at(0).toInt(), 0);
        repainted.clear();
        QVERIFY(ed.redo_snapshot());
        QVERIFY(state(project) == after);
        QCOMPARE(model().block_colors(0, 1, 1), untouched);
        QCOMPARE(repainted.size(), 1);
        HD_EXPECT_CONSISTENT(ed);
    }

    // Row 1's 399 blocks dwarf row 0. If ten steps together stay under twice the cost of one, the
    // steps share row 1 rather than each holding a copy.
    void unchanged_rows_are_shared_between_steps()
    {
        fill_row_one_with_399_blocks();
        ed.edit_block(1, 0);
        ed.new_motion_mode();
        const std::size_t one = ed.undo().memory();
        for (int n = 0; n < 9; ++n) {
            ed.edit_block(1, 0);
            ed.new_motion_mode();
        }
        QCOMPARE(ed.undo().depth(), 10);
        // Row 1 is held once; each further step adds only the small row 0.
        QVERIFY2(ed.undo().memory() < 2 * one, qPrintable(QString("%1 vs %2").arg(ed.undo().memory()).arg(one)));
    }

    // The first step of a history keeps the blocks by reference: it costs
    // what any step costs, not a copy of every color. The block the edit
    // writes is copied then, and only it.
    void the_first_step_keeps_the_colors_without_copying_them()
    {
        // Block 200 is left alone by the edit, and block 3 is the one paint changes.
        fill_row_one_with_399_blocks();
        const BlockColors *untouched = model().block_colors(0, 1, 200);
        const BlockColors *written = model().block_colors(0, 1, 3);
        ed.edit_block(3, 1);
        paint(1, 0, {9, 8, 7});  // takes the first step, then writes block 3
        QCOMPARE(ed.undo().depth(), 1);
        QCOMPARE(model().led(0, 1, 3, 0).r, 9);
        // The step holds the model's own blocks; the written one was copied
        // for the edit, and the step keeps the original.
        QCOMPARE(untouched->holders.load(), 2);
        QVERIFY(model().block_colors(0, 1, 3) != written);
        QCOMPARE(written->holders.load(), 1);
        // Less than the colors a copy of the row would hold on their own.
        const std::size_t colors = 399 * 3 * std::size_t(kLeds);
        QVERIFY2(ed.undo().memory() < colors, qPrintable(QString("%1 of %2").arg(ed.undo().memory()).arg(colors)));
        // Undo puts the original objects back, including block 3's, whose green is 3 % 256 = 3
        // from the fill.
        QVERIFY(ed.restore_snapshot());
        QCOMPARE(model().block_colors(0, 1, 200), untouched);
        QCOMPARE(model().block_colors(0, 1, 3), written);
        QCOMPARE(model().led(0, 1, 3, 0).g, 3);
    }
};

// Runs with a core application only, since nothing here needs widgets.
QTEST_GUILESS_MAIN(TstUndoRedo)
#include "tst_undo_redo.moc"
