// Rules of the timeline model: locate, commit, rescale, clear, limits, colors.
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>

#include "timeline/timeline_editor.h"
#include "timeline/model.h"
#include "timeline/project.h"
#include "timeline_fixture.h"

using namespace hd;
using namespace hd::test;

// The tests drive a TimelineEditor bound to the shared project directly, with no widget; init
// calls reset_timeline on it before each test.
class TstTimelineModel : public QObject {
    Q_OBJECT
    Project project;
    TimelineEditor ed{project};
    BlockTables &tables() { return project.tables(); }
    ProjectModel &model() { return project.model(); }


private slots:
    void init() { reset_timeline(ed, 3); }

    void fresh_timeline_is_empty()
    {
        // Every row's count starts at 1, since slot 0 holds no block, so 1 means the row is empty.
        for (int r = 0; r < kMaxRows; ++r)
            QCOMPARE(tables().block_count[r], 1);
        // locate returns 0 anywhere on an empty row.
        QCOMPARE(ed.locate(5), 0);
        QCOMPARE(ed.locate(500), 0);
        QCOMPARE(ed.playhead_x(), 5);
        QCOMPARE(ed.has_content(), std::uint8_t(0));
        HD_EXPECT_CONSISTENT(ed);
    }

    void locate_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("playhead");
        // Blocks [5, 55) and [105, 155); the playhead starts at 5.
        QTest::newRow("gap starts at a right edge") << 55 << 1 << 2 << 5;
        QTest::newRow("inside the gap") << 80 << 1 << 2 << 5;
        QTest::newRow("at the first left edge") << 5 << 2 << 1 << 5;
        // Inside block 1, the playhead jumps to its right edge 55 and the insert slot becomes 2,
        // just after it; inside the last block, the same rule gives 155 and slot 3.
        QTest::newRow("inside block 1 jumps to its end") << 30 << 1 << 2 << 55;
        QTest::newRow("at the second left edge") << 105 << 2 << 2 << 5;
        QTest::newRow("inside the last block") << 120 << 1 << 3 << 155;
        // At or past the last right edge, locate returns 0 and leaves the insert index at the -1
        // the test set.
        QTest::newRow("at the last right edge") << 155 << 0 << -1 << 5;
        QTest::newRow("after the last block") << 200 << 0 << -1 << 5;
    }
    void locate()
    {
        QFETCH(int, x);
        QFETCH(int, result);
        QFETCH(int, index);
        QFETCH(int, playhead);
        put_blocks(project, 0, {{5, 55}, {105, 155}});
        // Presetting -1 shows which cases leave the insert index untouched.
        ed.set_insert_index(-1);
        QCOMPARE(ed.locate(x), result);
        // isnew mirrors locate's return value.
        QCOMPARE(ed.isnew(), result);
        QCOMPARE(ed.insert_index(), index);
        QCOMPARE(ed.playhead_x(), playhead);
    }

    void locate_uses_the_current_row()
    {
        put_blocks(project, 1, {{5, 55}});
        QCOMPARE(ed.locate(30), 0);  // row 0 is empty
        ed.set_current_row(1);
        QCOMPARE(ed.locate(30), 1);
    }

    void commit_counts_the_pending_block()
    {
        put_blocks(project, 0, {{5, 55}});
        // This pends a block in slot 2 spanning [105, 155).
        QVERIFY(ed.create_block(0, 2, 105, 50));
        ed.set_row_first(0, 0);
        QCOMPARE(tables().block_count[0], 2);  // pending, not counted yet
        QCOMPARE(ed.block_selected(0, 2), std::uint8_t(1));
        // block_edit_active is a global flag, and commit must clear it.
        block_edit_active = 1;
        // needs_shift starts at 0 so that commit's change to 1 can be seen.
        ed.set_needs_shift(0);
        QSignalSpy ids(&ed, &TimelineEditor::send_id);

        // The commit counts the pending block, deselects it, sets the row's first flag, resets
        // isnew and the global flag, and emits send_id once.
        ed.commit(0);

        QCOMPARE(tables().block_count[0], 3);
        QCOMPARE(ed.block_selected(0, 2), std::uint8_t(0));
        QCOMPARE(ed.row_first(0), std::uint8_t(1));
        QCOMPARE(ed.needs_shift(), std::uint8_t(1));
        QCOMPARE(ed.isnew(), 0);
        QCOMPARE(block_edit_active, std::uint8_t(0));
        QCOMPARE(ids.count(), 1);
        HD_EXPECT_CONSISTENT(ed);

        ed.commit(0);  // nothing pending: the count stays
        QCOMPARE(tables().block_count[0], 3);
    }

    void commit_of_an_edited_block_asks_views_to_store()
    {
        put_blocks(project, 0, {{5, 55}, {105, 155}});
        // Here an existing block is selected while editing is active, and nothing is pending.
        ed.set_current_block(2);
        ed.set_block_selected(0, 2, 1);
        block_edit_active = 1;
        QSignalSpy saves(&ed, &TimelineEditor::save_edit_map);
        ed.commit(0);
        QCOMPARE(saves.count(), 1);
        // save_edit_map carries the block index 2 first, then the row 0.
        QCOMPARE(saves.at(0).at(0).toInt(), 2);
        QCOMPARE(saves.at(0).at(1).toInt(), 0);
        QCOMPARE(ed.block_selected(0, 2), std::uint8_t(0));
        // The count stays at 3, because no block was added.
        QCOMPARE(tables().block_count[0], 3);
    }

    void commit_in_multi_selection_clears_every_selection()
    {
        put_blocks(project, 0, {{5, 55}, {105, 155}});
        // Multi-selection mode holds two selected blocks, and block 3 is pending as well.
        ed.set_frameselection_mode(1);
        ed.set_block_selected(0, 1, 1);
        ed.set_block_selected(0, 2, 1);
        QVERIFY(ed.create_block(0, 3, 205, 20));
        ed.commit(0);
        // The commit leaves multi-selection mode, clears every selection and counts the pending
        // block, bringing the count to 4.
        QCOMPARE(ed.frameselection_mode(), std::uint8_t(0));
        for (int i = 1; i <= 3; ++i)
            QCOMPARE(ed.block_selected(0, i), std::uint8_t(0));
        QCOMPARE(tables().block_count[0], 4);
        HD_EXPECT_CONSISTENT(ed);
    }

    void rescale_round_trip()
    {
        put_blocks(project, 0, {{25, 45}, {105, 155}});
        put_blocks(project, 2, {{7, 9}});
        // The playhead is placed at 31 to check that it scales along with the blocks.
        ed.move_playhead(31);
        // Zoom 2 doubles each distance from the origin 5: 25 becomes 45, 155 becomes 305, 7
        // becomes 9, and the playhead goes from 31 to 57.
        ed.rescale(1, 2);
        QCOMPARE(ed.zoom(), 2);
        QCOMPARE(tables().block_x1[0][1], 45);
        QCOMPARE(tables().block_x2[0][1], 85);
        QCOMPARE(tables().block_x1[0][2], 205);
        QCOMPARE(tables().block_x2[0][2], 305);
        QCOMPARE(tables().block_x1[2][1], 9);
        QCOMPARE(tables().block_x2[2][1], 13);
        QCOMPARE(ed.playhead_x(), 57);
        HD_EXPECT_CONSISTENT(ed);

        // Going back to zoom 1 halves the distances again, and it is exact because every doubled
        // distance is even.
        ed.rescale(0, 1);
        QCOMPARE(tables().block_x1[0][1], 25);
        QCOMPARE(tables().block_x2[0][1], 45);
        QCOMPARE(tables().block_x1[0][2], 105);
        QCOMPARE(tables().block_x2[0][2], 155);
        QCOMPARE(tables().block_x1[2][1], 7);
        QCOMPARE(tables().block_x2[2][1], 9);
        QCOMPARE(ed.playhead_x(), 31);
        HD_EXPECT_CONSISTENT(ed);
    }

    void rescale_includes_a_pending_block_and_skips_empty_slots()
    {
        put_blocks(project, 0, {{5, 55}});
        // The block pending in slot 2 is not yet counted, yet it is rescaled along with the
        // committed ones.
        QVERIFY(ed.create_block(0, 2, 105, 50));
        ed.set_row_first(0, 0);
        ed.rescale(1, 2);
        QCOMPARE(tables().block_x1[0][2], 205);
        QCOMPARE(tables().block_x2[0][2], 305);
        // Empty slots hold 0 and stay 0; they are not mapped as if they were an x.
        QCOMPARE(tables().block_x1[0][3], 0);
        QCOMPARE(tables().block_x2[0][3], 0);
        QCOMPARE(tables().block_x1[1][1], 0);  // empty row untouched
    }

    void rescale_keeps_every_grid_point_on_the_grid()
    {
        // f steps through frames 0, 37, ... up to 999, each as a two-pixel block at zoom 1.
        for (int f = 0; f < 1000; f += 37) {
            put_blocks(project, 0, {{5 + 2 * f, 5 + 2 * f + 2}});
            ed.set_zoom(1);
            ed.rescale(1, 2);
            ed.rescale(1, 4);
            ed.rescale(1, 8);
            // Three doublings give a factor of 8, taking 5 + 2f to 5 + 16f; for f = 37, 79 becomes
            // 597.
            QCOMPARE(tables().block_x1[0][1], 5 + 16 * f);
            QCOMPARE(tables().block_x2[0][1], 5 + 16 * f + 16);
            ed.rescale(0, 4);
            ed.rescale(0, 2);
            // Halving three times returns every edge exactly to where it started.
            ed.rescale(0, 1);
            QCOMPARE(tables().block_x1[0][1], 5 + 2 * f);
            QCOMPARE(tables().block_x2[0][1], 5 + 2 * f + 2);
        }
    }

    void clear_returns_to_the_empty_timeline()
    {
        put_blocks(project, 0, {{5, 55}, {105, 155}});
        put_blocks(project, 2, {{5, 9}});
        // A motion flag and an LED color are set so the test can show that clear resets the first
        // but not the second.
        tables().block_motion[0][2] = 1;
        model().rows[0].box = 1;
        model().set_led(1, 0, 1, 3, 9, 8, 7);
        ed.move_playhead(301);
        // clear sets every count back to 1, zeroes the slots and motion flags, and returns the
        // playhead to 5.
        ed.clear();
        for (int r = 0; r < kMaxRows; ++r)
            QCOMPARE(tables().block_count[r], 1);
        QCOMPARE(tables().block_x1[0][2], 0);
        QCOMPARE(tables().block_motion[0][2], std::uint8_t(0));
        QCOMPARE(ed.playhead_x(), 5);
        QCOMPARE(model().led(1, 0, 1, 3).g, 8);  // colors are only overwritten on reuse
        HD_EXPECT_CONSISTENT(ed);
    }

    void row_holds_at_most_999_blocks()
    {
        // 999 two-pixel blocks fill the 2000-pixel timeline exactly.
        for (int i = 1; i <= kMaxBlocksPerRow; ++i) {
            // Block i starts at 5 + 2(i-1), so block 999 spans 2001 to 2003.
            QVERIFY2(ed.create_block(0, i, 5 + 2 * (i - 1), 2), qPrintable(QString::number(i)));
            ed.commit(0);
        }
        // 1000 is the 999 blocks plus slot 0.
        QCOMPARE(tables().block_count[0], 1000);
        QCOMPARE(tables().block_x2[0][999], 2003);
        HD_EXPECT_CONSISTENT(ed);

        // A full row refuses any further block, whether in the next slot or over the last one, and
        // the tables stay unchanged.
        QVERIFY(!ed.can_create_block(0));
        QVERIFY(!ed.create_block(0, 1000, 2003, 2));
        QVERIFY(!ed.create_block(0, 999, 2003, 2));
        QCOMPARE(tables().block_x1[0][1000], 0);
        QCOMPARE(tables().block_count[0], 1000);
        HD_EXPECT_CONSISTENT(ed);
    }

    void new_block_never_runs_past_the_end()
    {
        // A 50-pixel block from 1995 would end at 2045, so it is clipped to 2005.
        QVERIFY(ed.create_block(0, 1, 1995, 50));
        QCOMPARE(tables().block_x2[0][1], 2005);
        // Starting at 2005 leaves no width, so creation fails and row 1 stays empty.
        QVERIFY(!ed.create_block(1, 1, 2005, 50));
        QCOMPARE(tables().block_x1[1][1], 0);
        HD_EXPECT_CONSISTENT(ed);
    }

    // The self-check the other tests lean on must itself see a broken table.
    void consistency_check_sees_broken_tables_data()
    {
        QTest::addColumn<QList<QPoint>>("blocks");  // (x1, x2) of row 1, from index 1
        QTest::addColumn<int>("stray");             // a used slot past the row, 0 for none
        QTest::addColumn<QString>("report");        // part of the answer; empty: consistent
        QTest::newRow("touching blocks are fine") << QList<QPoint>{{5, 55}, {55, 105}} << 0 << QString();
        // Touching edges, where x2 equals the next block's x1, are allowed; any overlap is
        // reported against the later block.
        QTest::newRow("left edge inside the predecessor")
            << QList<QPoint>{{5, 55}, {30, 80}} << 0 << QString("block 2: overlaps its predecessor");
        QTest::newRow("out of order") << QList<QPoint>{{105, 155}, {5, 55}} << 0
                                      << QString("block 2: overlaps its predecessor");
        QTest::newRow("left of the origin") << QList<QPoint>{{3, 55}} << 0 << QString("block 1: bad edges");
        QTest::newRow("past the end") << QList<QPoint>{{1995, 2007}} << 0 << QString("block 1: bad edges");
        QTest::newRow("no width") << QList<QPoint>{{55, 55}} << 0 << QString("block 1: bad edges");
        QTest::newRow("committed slot empty") << QList<QPoint>{{5, 55}, {0, 0}, {105, 155}} << 0
                                              << QString("committed slot 2 empty");
        // Here the count says one block, but slot 3 also holds 505 to 505.
        QTest::newRow("slot used past the row") << QList<QPoint>{{5, 55}} << 3 << QString("slot 3 beyond the row");
    }
    void consistency_check_sees_broken_tables()
    {
        QFETCH(QList<QPoint>, blocks);
        QFETCH(int, stray);
        QFETCH(QString, report);
        {
            WriteLock lock(project.guard());
            BlockTables &t = tables();
            for (int i = 0; i < blocks.size(); ++i) {
                t.block_x1[1][i + 1] = blocks[i].x();
                t.block_x2[1][i + 1] = blocks[i].y();
            }
            // The count is set to the block count plus one, so an explicit {0, 0} entry counts as
            // a committed slot that was left empty.
            t.block_count[1] = blocks.size() + 1;
            if (stray)
                t.block_x1[1][stray] = t.block_x2[1][stray] = 505;
        }
        // check_consistency returns an empty string when the tables are consistent, and otherwise
        // a report.
        const QString got = ed.check_consistency();
        if (report.isEmpty())
            QVERIFY2(got.isEmpty(), qPrintable(got));
        else
            QVERIFY2(got.startsWith("row 1") && got.contains(report), qPrintable(got));
    }

    void end_of_content_picks_the_furthest_row()
    {
        put_blocks(project, 0, {{5, 55}, {105, 305}});
        put_blocks(project, 1, {{5, 305}});
        put_blocks(project, 2, {{5, 105}});
        QCOMPARE(ed.find_end_row(), 1);  // tie at 305: the later row wins
        // The content end of row 1 is its last block's x2, 305.
        QCOMPARE(ed.content_end(1), 305);
        // Extending row 2 to 405 makes it the furthest row.
        put_blocks(project, 2, {{5, 405}});
        QCOMPARE(ed.find_end_row(), 2);
    }

    void playhead_anchor_follows_the_last_block()
    {
        put_blocks(project, 0, {{5, 55}, {105, 155}});
        // x 120 is inside the last block, so the playhead sits at 120 and the anchor at that
        // block's right edge 155.
        ed.move_playhead(120);
        QCOMPARE(ed.playhead_x(), 120);
        QCOMPARE(ed.playhead_anchor(), 155);
        // At 30, inside block 1 rather than the last block, the anchor is 30 itself.
        ed.move_playhead(30);
        QCOMPARE(ed.playhead_anchor(), 30);
        // While blocks are being dragged, move_playhead moves the white line and leaves the
        // playhead at 30.
        ed.set_blocks_dragging(true);
        ed.move_playhead(70);  // the white line moves instead
        QCOMPARE(ed.playhead_x(), 30);
        QCOMPARE(ed.white_line_x(), 70);
        ed.set_blocks_dragging(false);
    }

    void colors_read_zero_until_written_and_grow_with_use()
    {
        // clear_colors frees every color block, and reading a key that was never written returns
        // zero without allocating anything.
        model().clear_colors();
        QCOMPARE(model().allocated_blocks(), std::size_t(0));
        QCOMPARE(model().led(3, 4, 999, 179).r, 0);
        // The first write allocates one block, which holds that LED.
        model().set_led(3, 4, 7, 11, 1, 2, 3);
        QCOMPARE(model().allocated_blocks(), std::size_t(1));
        const Rgb c = model().led(3, 4, 7, 11);
        QCOMPARE(c.r, 1);
        QCOMPARE(c.g, 2);
        QCOMPARE(c.b, 3);
        QCOMPARE(model().led(3, 4, 7, 10).r, 0);
        // Out-of-range keys never write outside the storage.
        model().set_led(20, 0, 1, 0, 9, 9, 9);
        model().set_led(0, 5, 1, 0, 9, 9, 9);
        model().set_led(0, 0, 1000, 0, 9, 9, 9);
        model().set_led(0, 0, 1, 180, 9, 9, 9);
        // Each out-of-range key (box 20, port 5, block 1000, LED 180) is ignored, and the count
        // stays at 1.
        QCOMPARE(model().allocated_blocks(), std::size_t(1));
    }

    void shifting_colors_up_and_down()
    {
        model().clear_colors();
        // Blocks 1 to 3 on box 0 port 1 get red 10, 20 and 30 at LED 0.
        for (int k = 1; k <= 3; ++k)
            model().set_led(0, 1, k, 0, 10 * k, 0, 0);
        model().shift_up(0, 1, 1, 4);  // open a slot after block 1
        QCOMPARE(model().led(0, 1, 1, 0).r, 10);
        // Slot 2 now repeats block 1's colors, and each later block has moved up by one.
        QCOMPARE(model().led(0, 1, 2, 0).r, 10);
        QCOMPARE(model().led(0, 1, 3, 0).r, 20);
        QCOMPARE(model().led(0, 1, 4, 0).r, 30);
        model().shift_down(0, 1, 1, 4);  // and close it again
        QCOMPARE(model().led(0, 1, 1, 0).r, 10);
        QCOMPARE(model().led(0, 1, 2, 0).r, 20);
        QCOMPARE(model().led(0, 1, 3, 0).r, 30);
        QCOMPARE(model().led(0, 1, 4, 0).r, 30);  // the last slot keeps its own
        // Slots 1 to 4 all hold colors, so four blocks are allocated.
        QCOMPARE(model().allocated_blocks(), std::size_t(4));
        model().shift_up(0, 1, 0, 4);  // block 0 is empty: slot 1 reads black
        QCOMPARE(model().led(0, 1, 1, 0).r, 0);
        QCOMPARE(model().led(0, 1, 2, 0).r, 10);
        QCOMPARE(model().led(0, 1, 4, 0).r, 30);
        // Slot 1 now holds no colors, which leaves three blocks allocated.
        QCOMPARE(model().allocated_blocks(), std::size_t(3));
    }

    // A block's hold count is 16 bits: past its limit a share is a copy
    // with the same colors, never a count that wraps and frees a block in
    // use.
    void a_block_held_too_often_is_copied_instead()
    {
        // first holds a 54-LED block with red 200 at LED 53.
        ColorsRef first = ColorsRef::make(54);
        first.fill()->r()[53] = 200;
        // kMaxHolders - 1 further copies bring the holder count up to the maximum.
        std::vector<ColorsRef> holds(BlockColors::kMaxHolders - 1, first);
        QCOMPARE(int(first.get()->holders.load()), BlockColors::kMaxHolders);
        // One more copy would pass the limit, so it gets a fresh block with one holder and the
        // same colors, and first's count is unchanged.
        const ColorsRef more = first;
        QVERIFY(more.get() != first.get());
        QCOMPARE(int(more.get()->holders.load()), 1);
        QCOMPARE(more.get()->at(53).r, 200);
        QCOMPARE(int(first.get()->holders.load()), BlockColors::kMaxHolders);
        holds.clear();
        // Dropping the copies brings the count back down to 1.
        QCOMPARE(int(first.get()->holders.load()), 1);
    }

    void colors_are_sized_by_the_device_data()
    {
        QTest::addColumn<int>("leds");
        QTest::newRow("12-LED fan") << 12;
        QTest::newRow("quad fan") << 54;
        QTest::newRow("keyboard") << 113;
        QTest::newRow("largest") << kMaxLeds;
    }
    void colors_are_sized_by_the_device()
    {
        QFETCH(int, leds);
        model().clear_colors();
        model().reset_rows();
        // Row 2 names box 1 port 3 with this many LEDs, and port_row maps that port back to row 2.
        model().rows[2] = RowRecord{1, 3, 4, 17, "RGB_2", leds, {}};
        model().port_row[1][3] = 2;
        // LED k of each block gets red k, green equal to the block number, and blue 255 - k.
        for (int block = 1; block <= 10; ++block)
            for (int k = 0; k < leds; ++k)
                model().set_led(1, 3, block, k, k, block, 255 - k);
        // Ten blocks hold the device's LEDs each and nothing more.
        QCOMPARE(model().color_bytes(), 10 * (sizeof(BlockColors) + 3 * std::size_t(leds)));
        const BlockColors *c = model().block_colors(1, 3, 4);
        QVERIFY(c);
        QCOMPARE(c->count, leds);
        // The last LED's red equals its index.
        QCOMPARE(int(c->r()[leds - 1]), leds - 1);
        QCOMPARE(model().led(1, 3, 4, leds - 1).b, 255 - (leds - 1));
        // Past the device the block reads black, in every reader.
        QCOMPARE(model().led(1, 3, 4, leds).r + model().led(1, 3, 4, leds).g, 0);
        std::uint8_t channel[kMaxLeds];
        // Channel 1 is green: block 4 reads 4 at each of the device's LEDs and 0 past its count.
        c->copy_channel(1, channel, kMaxLeds);
        QCOMPARE(int(channel[leds - 1]), 4);
        QCOMPARE(std::count(channel + leds, channel + kMaxLeds, std::uint8_t(0)), std::ptrdiff_t(kMaxLeds - leds));
    }

    void a_block_widens_for_an_led_past_its_device_and_keeps_its_colors()
    {
        model().clear_colors();
        model().reset_rows();
        model().rows[0] = RowRecord{0, 0, 4, 1, "RGB_0", 12, {}};
        model().port_row[0][0] = 0;
        model().set_led(0, 0, 1, 11, 7, 8, 9);
        // The block is allocated at the device's size of 12, even though only LED 11 was written.
        QCOMPARE(model().block_colors(0, 0, 1)->count, 12);
        // The port now holds a larger device; its blocks follow when painted.
        model().rows[0].led_count = 54;
        // After the row grows to 54, writing LED 40 widens the block to 54 and keeps the old LEDs,
        // so LED 11's green is still 8.
        model().set_led(0, 0, 1, 40, 1, 2, 3);
        QCOMPARE(model().block_colors(0, 0, 1)->count, 54);
        QCOMPARE(model().led(0, 0, 1, 11).g, 8);
        QCOMPARE(model().led(0, 0, 1, 40).b, 3);
        // A port no row names yet gets room up to the LED written.
        model().set_led(4, 2, 9, 5, 1, 1, 1);
        // Box 4 port 2 is named by no row, so the count is the written index 5 plus 1, which is 6.
        QCOMPARE(model().block_colors(4, 2, 9)->count, 6);
    }

    void taken_colors_move_without_a_copy()
    {
        model().clear_colors();
        model().set_led(0, 1, 2, 0, 20, 0, 0);
        model().set_led(0, 1, 5, 0, 50, 0, 0);
        // The pointer is kept to prove that take_colors and put_colors move the block instead of
        // copying it.
        const BlockColors *was = model().block_colors(0, 1, 2);
        ProjectModel::TakenColors two = model().take_colors(0, 1, 2);
        // After the take, slot 2 is empty and reads zero.
        QVERIFY(!model().block_colors(0, 1, 2));
        QCOMPARE(model().led(0, 1, 2, 0).r, 0);
        model().put_colors(0, 1, 5, std::move(two));  // block 5's own are freed
        // Block 5 now holds the very same object, and its own colors were freed, leaving one block
        // allocated.
        QCOMPARE(model().block_colors(0, 1, 5), was);
        QCOMPARE(model().led(0, 1, 5, 0).r, 20);
        QCOMPARE(model().allocated_blocks(), std::size_t(1));
        // Putting nullptr frees the block.
        model().put_colors(0, 1, 5, nullptr);
        QCOMPARE(model().allocated_blocks(), std::size_t(0));
    }

    void duration_text_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QString>("text");
        // Each frame is 2 pixels times the zoom: 50 pixels at zoom 1 is 25 frames, which reads as
        // 1s, and one frame reads as 0.04s.
        QTest::newRow("25 frames at zoom 1") << 50 << 1 << "1s";
        QTest::newRow("one frame") << 2 << 1 << "0.04s";
        QTest::newRow("25 frames at zoom 8") << 400 << 8 << "1s";
        // 6 pixels at zoom 4 is 0.75 of a frame, which is 0.03s.
        QTest::newRow("odd width at zoom 4") << 6 << 4 << "0.03s";
    }
    void duration_text()
    {
        QFETCH(int, width);
        QFETCH(int, zoom);
        QFETCH(QString, text);
        // duration_text returns a std::string, which is converted here for the comparison.
        QCOMPARE(QString::fromStdString(hd::duration_text(width, zoom)), text);
    }
};

QTEST_GUILESS_MAIN(TstTimelineModel)
#include "tst_timeline_model.moc"
