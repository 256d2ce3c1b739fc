// Copy and paste, deletion, moves of the selection and the undo history.
#include <QSignalSpy>
#include <QtTest>
#include <cstring>

#include "timeline/timeline_editor.h"
#include "timeline_fixture.h"

using namespace hd;
using namespace hd::test;

using Edges = QList<QPair<int, int>>;

// Tests TimelineEditor's copy and paste, deletion, moves of the selection and undo history against
// a Project's block tables, mostly on row 0 of three rows. init resets the timeline to three rows,
// clears history, clipboards, routes, colours and rows, and sets zoom 1 with 12 LEDs on each row.
// Helpers read block edges from block_x1 and block_x2, and set LEDs through the model under the
// project's write lock. Most tests end with HD_EXPECT_CONSISTENT on the editor. Undo goes through
// take_snapshot and restore_snapshot, and undo().depth() counts the steps held.
class TstClipboardUndo : public QObject {
    Q_OBJECT
    Project project;
    // Declared after project, so the project is built before the editor that is bound to it.
    TimelineEditor ed{project};
    BlockTables &tables() { return project.tables(); }
    ProjectModel &model() { return project.model(); }

    // Sets the red value of one LED of a block, with green and blue 0, under the project's write
    // lock.
    void color(int block, int led, int r)
    {
        WriteLock lock(project.guard());
        model().set_led(0, 0, block, led, r, 0, 0);
    }
    int red(int block, int led) { return model().led(0, 0, block, led).r; }
    // Lists blocks from index 1 to block_count - 1 as (x1, x2); a pending block kept in the slot
    // just past block_count is left out.
    QList<QPair<int, int>> blocks(int row = 0)
    {
        QList<QPair<int, int>> out;
        for (int i = 1; i < tables().block_count[row]; ++i)
            out << qMakePair(tables().block_x1[row][i], tables().block_x2[row][i]);
        return out;
    }

private slots:
    void init()
    {
        reset_timeline(ed, 3);
        ed.clear_history();
        ed.clear_clipboards();
        ed.forget_routes();
        {
            WriteLock lock(project.guard());
            model().clear_colors();
            model().reset_rows();
            // Zoom 1: most tests' pixel numbers are at this zoom; a frame is 2 px here.
            model().zoom = 1;
            for (int r = 0; r < 3; ++r) {
                model().rows[r].box = 0;
                model().rows[r].port = r;
                model().rows[r].type = 1;
                model().rows[r].led_count = 12;
                ed.set_row_device(r, 0, 1);
            }
        }
    }

    void copied_block_pastes_at_the_new_zoom()
    {
        put_blocks(project, 0, {{5, 55}});
        color(1, 3, 77);
        ed.set_block_selected(0, 1, 1);
        ed.copy_selection();
        QCOMPARE(int(ed.copied_count()), 1);
        // Going from zoom 1 to zoom 2 doubles widths, so the copied 50 px block is pasted 100 px
        // wide: 205 to 305.
        ed.rescale(1, 2);
        ed.set_block_selected(0, 1, 0);
        ed.move_playhead(205);
        ed.paste();
        QCOMPARE(tables().block_x1[0][2], 205);
        QCOMPARE(tables().block_x2[0][2], 305);
        QCOMPARE(tables().block_count[0], 2);  // left pending
        QCOMPARE(ed.playhead_x(), 205);
        // The copy keeps the red value of the block it was taken from.
        QCOMPARE(red(2, 3), 77);
        HD_EXPECT_CONSISTENT(ed);
    }

    void pasted_blocks_keep_their_spacing_and_push_what_follows()
    {
        put_blocks(project, 0, {{5, 55}, {75, 105}, {440, 490}});
        color(2, 0, 22);
        ed.set_block_selected(0, 1, 1);
        ed.set_block_selected(0, 2, 1);
        ed.copy_selection();
        for (int i = 1; i <= 3; ++i)
            ed.set_block_selected(0, i, 0);
        ed.move_playhead(355);
        ed.paste();
        // 50 px, a 20 px gap, 30 px: the block at 440 moves just far enough.
        QCOMPARE(blocks(), (QList<QPair<int, int>>{{5, 55}, {75, 105}, {355, 405}, {425, 455}, {455, 505}}));
        // The copy of block 2 lands at index 4 and keeps its red value 22.
        QCOMPARE(red(4, 0), 22);
        HD_EXPECT_CONSISTENT(ed);
    }

    void delete_without_selection_changes_nothing()
    {
        put_blocks(project, 0, {{5, 55}, {105, 155}});
        // Frame selection mode is on, but no block is selected.
        ed.set_frameselection_mode(1);
        ed.delete_function();
        QCOMPARE(blocks(), (QList<QPair<int, int>>{{5, 55}, {105, 155}}));
        // The delete still turns frame selection mode off.
        QCOMPARE(ed.frameselection_mode(), std::uint8_t(0));
    }

    void deleting_a_block_moves_the_later_ones_down()
    {
        put_blocks(project, 0, {{5, 55}, {105, 155}, {205, 255}});
        // Motion flag on block 3, which must follow it to index 2.
        set_motion(project, 0, 3, 1);
        color(2, 0, 2);
        color(3, 0, 3);
        QSignalSpy rgb(&ed, &TimelineEditor::send_rgb);
        ed.set_current_block(2);
        ed.delete_function();
        QCOMPARE(blocks(), (QList<QPair<int, int>>{{5, 55}, {205, 255}}));
        QCOMPARE(tables().block_motion[0][2], std::uint8_t(1));
        // The last slot, freed by the delete, is zeroed.
        QCOMPARE(tables().block_x1[0][3], 0);
        // Colours move down with their blocks.
        QCOMPARE(red(2, 0), 3);
        QCOMPARE(rgb.count(), 113);  // the picture is cleared
        QCOMPARE(block_edit_active, std::uint8_t(0));
        HD_EXPECT_CONSISTENT(ed);
    }

    void deleting_a_pending_block_keeps_the_count()
    {
        put_blocks(project, 0, {{5, 55}});
        // A pending block at index 2, 105 px in and 50 px wide; block_count stays 2.
        QVERIFY(ed.create_block(0, 2, 105, 50));
        ed.set_row_first(0, 0);
        ed.set_frameselection_mode(1);
        ed.set_block_selected(0, 1, 0);
        ed.set_block_selected(0, 2, 1);
        ed.delete_function();
        // Deleting the pending block leaves the count as it was and zeroes its slot.
        QCOMPARE(tables().block_count[0], 2);
        QCOMPARE(tables().block_x1[0][2], 0);
        HD_EXPECT_CONSISTENT(ed);
    }

    void dropping_into_another_block_moves_behind_it()
    {
        put_blocks(project, 0, {{5, 55}, {105, 155}, {205, 255}});
        color(1, 0, 11);
        ed.set_current_block(1);
        ed.set_block_selected(0, 1, 1);
        ed.move_playhead(401);
        ed.move_selection_to(215);  // inside the last block
        ed.commit(0);  // a single pasted block stays pending until then
        // Block 1 leaves the front and lands right behind the block it was dropped into: 255 to
        // 305, keeping its red 11.
        QCOMPARE(blocks(), (QList<QPair<int, int>>{{105, 155}, {205, 255}, {255, 305}}));
        QCOMPARE(red(3, 0), 11);
        QCOMPARE(ed.playhead_x(), 401);
        HD_EXPECT_CONSISTENT(ed);
    }

    // Three selected blocks with gaps (20 and 40 px) move as one run; D and E
    // stay where they are unless the run needs their place, and then every
    // block after it moves on together, as for a paste.
    void moving_a_selection_data()
    {
        QTest::addColumn<int>("e");  // E's left edge; it is 100 px wide
        QTest::addColumn<int>("x");
        QTest::addColumn<Edges>("expected");  // empty: refused, nothing changes
        QTest::addColumn<QList<int>>("reds");  // red of LED 0, index 1 on
        using L = Edges;
        // A, B and C form a run from 5 to 195 with gaps of 20 and 40 px. Dropped at 505 it becomes
        // 505-555, 575-605, 645-695, and D at 405 comes first.
        QTest::newRow("past a block")
            << 1905 << 505 << L{{405, 455}, {505, 555}, {575, 605}, {645, 695}, {1905, 2005}}
            << QList<int>{44, 11, 22, 33, 55};
        // At 385 the run (385-435, 455-485, 525-575) covers D at 405, so D moves on by 170 px to
        // 575-625 and E moves with it from 1605 to 1775.
        QTest::newRow("onto a block in its way: the blocks after the run move on")
            << 1605 << 385 << L{{385, 435}, {455, 485}, {525, 575}, {575, 625}, {1775, 1875}}
            << QList<int>{11, 22, 33, 44, 55};
        // 415 lies inside D (405-455), so the run starts right behind D at 455.
        QTest::newRow("into a block: lands behind it")
            << 1905 << 415 << L{{405, 455}, {455, 505}, {525, 555}, {595, 645}, {1905, 2005}}
            << QList<int>{44, 11, 22, 33, 55};
        // At 1751 the run would reach E at 1905, which already ends at 2005 and cannot be pushed
        // further.
        QTest::newRow("would push the last block past the end: refused")
            << 1905 << 1751 << L{} << QList<int>{11, 22, 33, 44, 55};
        // 1960 lies inside E, and the run does not fit behind it.
        QTest::newRow("behind the last block there is no room: refused")
            << 1905 << 1960 << L{} << QList<int>{11, 22, 33, 44, 55};
    }
    void moving_a_selection()
    {
        QFETCH(int, e);
        QFETCH(int, x);
        QFETCH(Edges, expected);
        QFETCH(QList<int>, reds);
        put_blocks(project, 0, {{5, 55}, {75, 105}, {145, 195}, {405, 455}, {e, e + 100}});
        for (int i = 1; i <= 5; ++i)
            color(i, 0, 11 * i);
        // Only B carries the Motion flag.
        set_motion(project, 0, 2, 1);
        ed.set_frameselection_mode(1);  // a band took A, B and C
        for (int i = 1; i <= 3; ++i)
            ed.set_block_selected(0, i, 1);
        block_edit_active = 1;
        ed.set_current_block(2);
        const auto before = blocks();
        const bool moves = !expected.isEmpty();
        // For a refusal the blocks must stay exactly as they were.
        if (!moves)
            expected = before;

        QSignalSpy said(&ed, &TimelineEditor::move_reported);
        QCOMPARE(ed.move_selection_to(x), moves ? TimelineEditor::MoveResult::Moved : TimelineEditor::MoveResult::NoRoom);
        QCOMPARE(said.count(), 1);
        // A move that succeeds reports an empty message.
        QCOMPARE(said.at(0).at(0).toString().isEmpty(), moves);  // a refusal is said in the status line
        QCOMPARE(blocks(), expected);
        for (int i = 1; i <= 5; ++i)
            QCOMPARE(red(i, 0), reds[i - 1]);
        // B is found by its red value 22, wherever it landed.
        const int b_now = reds.indexOf(22) + 1;  // B's Motion flag went with it
        for (int i = 1; i <= 5; ++i)
            QCOMPARE(tables().block_motion[0][i], std::uint8_t(i == b_now));
        HD_EXPECT_CONSISTENT(ed);
        QCOMPARE(ed.undo().depth(), moves ? 1 : 0);
        // The run is still selected, wherever it went.
        QCOMPARE(ed.frameselection_mode(), std::uint8_t(1));
        for (int i = 1; i <= 5; ++i)
            QCOMPARE(bool(ed.block_selected(0, i)), reds[i - 1] < 44);

        if (moves) {
            // A single undo step holds the whole move, so one restore brings all three back.
            QVERIFY(ed.restore_snapshot());  // one step brings all three back
            QCOMPARE(blocks(), before);
            for (int i = 1; i <= 5; ++i)
                QCOMPARE(red(i, 0), 11 * i);
            QCOMPARE(tables().block_motion[0][2], std::uint8_t(1));
            HD_EXPECT_CONSISTENT(ed);
        }
    }

    // Wherever the pointer lets go, the moved block lands on the frame grid
    // (x - 5 a multiple of 2z) and keeps its width.
    void moves_land_on_the_frame_grid_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("landed");
        // At zoom 1 a frame is 2 px, so the grid points are 5 + 2n: 259 is one of them.
        QTest::newRow("zoom 1 at 260") << 1 << 260 << 259;
        QTest::newRow("zoom 1 at 480") << 1 << 480 << 479;
        QTest::newRow("zoom 2 at 482") << 2 << 482 << 481;
        QTest::newRow("zoom 2 at 700") << 2 << 700 << 701;
        // A frame is 8 px: 1005 - 5 = 1000 = 125 frames, and 1005 is the grid point nearest 1003.
        QTest::newRow("zoom 4 at 1003") << 4 << 1003 << 1005;
        // The first block spans 5 to 205 (25 frames of 8 px), so a drop at 102 lands behind it at
        // 205.
        QTest::newRow("zoom 4 inside the first block") << 4 << 102 << 205;
        // A frame is 16 px: 997 - 5 = 992 = 62 frames, and 997 is the grid point nearest 1000.
        QTest::newRow("zoom 8 at 1000") << 8 << 1000 << 997;
    }
    void moves_land_on_the_frame_grid()
    {
        QFETCH(int, zoom);
        QFETCH(int, x);
        QFETCH(int, landed);
        ed.set_zoom(zoom);
        // Block edges here are 25 frames wide with a 25-frame gap, all on the grid that starts at
        // x = 5.
        const int f = 2 * zoom;  // one frame
        {
            WriteLock lock(project.guard());
            BlockTables &t = tables();
            t.block_x1[0][1] = 5;
            t.block_x2[0][1] = 5 + 25 * f;
            t.block_x1[0][2] = 5 + 50 * f;
            t.block_x2[0][2] = 5 + 75 * f;
            t.block_count[0] = 3;
        }
        ed.edit_block(2, 0);
        ed.move_selection_to(x);
        ed.commit(0);
        // Depending on where it lands, the moved block can end up at index 1 or index 2.
        QVERIFY2(tables().block_x1[0][1] == landed || tables().block_x1[0][2] == landed,
                 qPrintable(QString("%1 %2").arg(tables().block_x1[0][1]).arg(tables().block_x1[0][2])));
        for (int i = 1; i <= 2; ++i) {
            const int x1 = tables().block_x1[0][i], x2 = tables().block_x2[0][i];
            QVERIFY2((x1 - 5) % f == 0 && (x2 - 5) % f == 0, qPrintable(QString("[%1, %2)").arg(x1).arg(x2)));
            QCOMPARE(x2 - x1, 25 * f);
        }
        HD_EXPECT_CONSISTENT(ed);
    }

    // A 1 s block dropped at 9.5 s, before a block that fills the row to the
    // end, would have to be cut to fit: the move is refused, nothing changes.
    void a_move_that_would_shorten_a_block_is_refused()
    {
        put_blocks(project, 0, {{5, 55}, {505, 2005}});
        color(1, 0, 11);
        ed.edit_block(1, 0);
        QSignalSpy said(&ed, &TimelineEditor::move_reported);
        QCOMPARE(ed.move_selection_to(480), TimelineEditor::MoveResult::NoRoom);
        QCOMPARE(said.count(), 1);
        QVERIFY(!said.at(0).at(0).toString().isEmpty());
        QCOMPARE(blocks(), (QList<QPair<int, int>>{{5, 55}, {505, 2005}}));
        QCOMPARE(red(1, 0), 11);
        // A refused move takes no snapshot.
        QCOMPARE(ed.undo().depth(), 0);
        HD_EXPECT_CONSISTENT(ed);
    }

    // A block 51 px wide (from an older project) pasted at the end of a
    // block, 30 px before the next one: the paste makes room for whole
    // frames and must not leave the odd pixel over the next block.
    void pasting_an_odd_width_block_into_a_tight_gap_leaves_no_overlap()
    {
        // The first block is 51 px wide; there is a 30 px gap from 155 to 185.
        put_blocks(project, 0, {{5, 56}, {105, 155}, {185, 235}});
        ed.set_block_selected(0, 1, 1);
        ed.copy_selection();
        ed.set_block_selected(0, 1, 0);
        ed.move_playhead(155);
        ed.paste();
        ed.commit(0);
        HD_EXPECT_CONSISTENT(ed);
        // Three blocks plus the committed paste.
        QCOMPARE(tables().block_count[0], 5);
        QCOMPARE(tables().block_x1[0][3], 155);
        QVERIFY(tables().block_x2[0][3] <= tables().block_x1[0][4]);
    }

    void the_gap_between_pasted_blocks_follows_the_zoom()
    {
        put_blocks(project, 0, {{5, 55}, {75, 125}});  // 20 px apart at zoom 1
        ed.set_block_selected(0, 1, 1);
        ed.set_block_selected(0, 2, 1);
        ed.copy_selection();
        ed.set_block_selected(0, 1, 0);
        ed.set_block_selected(0, 2, 0);
        ed.rescale(1, 2);
        ed.move_playhead(405);
        ed.paste();
        // At zoom 2 the blocks become 5-105 and 145-245, so their gap doubles to 40 px, and the
        // paste at 405 keeps that gap: 405-505 and 545-645.
        QCOMPARE(blocks(), (QList<QPair<int, int>>{{5, 105}, {145, 245}, {405, 505}, {545, 645}}));
        HD_EXPECT_CONSISTENT(ed);
    }

    void undo_restores_ten_states()
    {
        QList<QList<QPair<int, int>>> states;
        // Twelve snapshots are taken, but the history keeps only the last 10.
        for (int n = 0; n < 12; ++n) {
            states << blocks();
            ed.take_snapshot();
            QVERIFY(ed.create_block(0, n + 1, 5 + 20 * n, 20));
            ed.commit(0);
        }
        QCOMPARE(ed.undo().depth(), 10);
        // The restores go back through states 11 down to 2; states 0 and 1 fell out of the
        // history.
        for (int n = 11; n >= 2; --n) {
            QVERIFY(ed.restore_snapshot());
            QCOMPARE(blocks(), states[n]);
            HD_EXPECT_CONSISTENT(ed);
        }
        const auto last = blocks();
        // Further undo fails and leaves the blocks as they are, however often it is tried.
        QVERIFY(!ed.restore_snapshot());
        QVERIFY(!ed.restore_snapshot());
        QCOMPARE(blocks(), last);
    }

    void undo_with_an_empty_history_changes_nothing()
    {
        put_blocks(project, 0, {{5, 55}});
        QVERIFY(!ed.restore_snapshot());
        QCOMPARE(blocks(), (QList<QPair<int, int>>{{5, 55}}));
    }

    void restore_at_another_zoom_keeps_time_and_length()
    {
        put_blocks(project, 0, {{105, 155}});
        color(1, 5, 99);
        set_motion(project, 0, 1, 1);
        ed.take_snapshot();
        // The snapshot was taken at zoom 1; after rescaling, 105 maps to 205 and the 50 px width
        // to 100 px.
        ed.rescale(1, 2);
        {
            WriteLock lock(project.guard());
            model().zoom = 2;
        }
        // The timeline is cleared, so everything checked below comes from the snapshot.
        ed.clear();
        QVERIFY(ed.restore_snapshot());
        QCOMPARE(tables().block_x1[0][1], 205);
        QCOMPARE(tables().block_x2[0][1] - tables().block_x1[0][1], 100);
        QCOMPARE(tables().block_motion[0][1], std::uint8_t(1));
        QCOMPARE(red(1, 5), 99);
    }

    void painting_a_new_block_takes_one_snapshot()
    {
        QVERIFY(ed.newblock(1, 2, 3, 0, 1));
        // Painting the same pending block again takes no new snapshot.
        QVERIFY(ed.newblock(1, 2, 3, 1, 1));  // same pending block
        QCOMPARE(ed.undo().depth(), 1);
        ed.commit(0);
        QVERIFY(ed.restore_snapshot());
        // Undo brings back the empty row, so block_count is 1.
        QCOMPARE(tables().block_count[0], 1);
    }
};

QTEST_GUILESS_MAIN(TstClipboardUndo)
#include "tst_clipboard_undo.moc"
