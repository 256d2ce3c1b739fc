// Copy and paste, deletion, moves of the selection and the undo history.
#include <QSignalSpy>
#include <QtTest>
#include <cstring>

#include "timeline/editor.h"
#include "timeline_fixture.h"

using namespace hd;
using namespace hd::test;

class TstClipboardUndo : public QObject {
    Q_OBJECT
    TimelineEditor ed;

    void color(int block, int led, int r)
    {
        WriteLock lock(timeline_guard);
        model().set_led(0, 0, block, led, r, 0, 0);
    }
    int red(int block, int led) { return model().led(0, 0, block, led).r; }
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
            WriteLock lock(timeline_guard);
            model().clear_colors();
            model().reset_rows();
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
        put_blocks(0, {{5, 55}});
        color(1, 3, 77);
        ed.set_block_selected(0, 1, 1);
        ed.copy_selection();
        QCOMPARE(int(ed.copied_count()), 1);
        ed.rescale(1, 2);
        ed.set_block_selected(0, 1, 0);
        ed.move_playhead(205);
        ed.paste();
        QCOMPARE(tables().block_x1[0][2], 205);
        QCOMPARE(tables().block_x2[0][2], 305);
        QCOMPARE(tables().block_count[0], 2);  // left pending
        QCOMPARE(ed.playhead_x(), 205);
        QCOMPARE(red(2, 3), 77);
        HD_EXPECT_CONSISTENT(ed);
    }

    void pasted_blocks_keep_their_spacing_and_push_what_follows()
    {
        put_blocks(0, {{5, 55}, {75, 105}, {440, 490}});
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
        QCOMPARE(red(4, 0), 22);
        HD_EXPECT_CONSISTENT(ed);
    }

    void delete_without_selection_changes_nothing()
    {
        put_blocks(0, {{5, 55}, {105, 155}});
        ed.set_frameselection_mode(1);
        ed.delete_function();
        QCOMPARE(blocks(), (QList<QPair<int, int>>{{5, 55}, {105, 155}}));
        QCOMPARE(ed.frameselection_mode(), std::uint8_t(0));
    }

    void deleting_a_block_moves_the_later_ones_down()
    {
        put_blocks(0, {{5, 55}, {105, 155}, {205, 255}});
        set_motion(0, 3, 1);
        color(2, 0, 2);
        color(3, 0, 3);
        QSignalSpy rgb(&ed, &TimelineEditor::send_rgb);
        ed.set_current_block(2);
        ed.delete_function();
        QCOMPARE(blocks(), (QList<QPair<int, int>>{{5, 55}, {205, 255}}));
        QCOMPARE(tables().block_motion[0][2], std::uint8_t(1));
        QCOMPARE(tables().block_x1[0][3], 0);
        QCOMPARE(red(2, 0), 3);
        QCOMPARE(rgb.count(), 113);  // the picture is cleared
        QCOMPARE(block_edit_active, std::uint8_t(0));
        HD_EXPECT_CONSISTENT(ed);
    }

    void deleting_a_pending_block_keeps_the_count()
    {
        put_blocks(0, {{5, 55}});
        QVERIFY(ed.create_block(0, 2, 105, 50));
        ed.set_row_first(0, 0);
        ed.set_frameselection_mode(1);
        ed.set_block_selected(0, 1, 0);
        ed.set_block_selected(0, 2, 1);
        ed.delete_function();
        QCOMPARE(tables().block_count[0], 2);
        QCOMPARE(tables().block_x1[0][2], 0);
        HD_EXPECT_CONSISTENT(ed);
    }

    void dropping_into_another_block_moves_behind_it()
    {
        put_blocks(0, {{5, 55}, {105, 155}, {205, 255}});
        color(1, 0, 11);
        ed.set_current_block(1);
        ed.set_block_selected(0, 1, 1);
        ed.move_playhead(401);
        ed.move_selection_to(215);  // inside the last block
        ed.commit(0);  // a single pasted block stays pending until then
        QCOMPARE(blocks(), (QList<QPair<int, int>>{{105, 155}, {205, 255}, {255, 305}}));
        QCOMPARE(red(3, 0), 11);
        QCOMPARE(ed.playhead_x(), 401);
        HD_EXPECT_CONSISTENT(ed);
    }

    void undo_restores_ten_states()
    {
        QList<QList<QPair<int, int>>> states;
        for (int n = 0; n < 12; ++n) {
            states << blocks();
            ed.take_snapshot();
            QVERIFY(ed.create_block(0, n + 1, 5 + 20 * n, 20));
            ed.commit(0);
        }
        QCOMPARE(ed.undo().depth(), 10);
        for (int n = 11; n >= 2; --n) {
            QVERIFY(ed.restore_snapshot());
            QCOMPARE(blocks(), states[n]);
            HD_EXPECT_CONSISTENT(ed);
        }
        const auto last = blocks();
        QVERIFY(!ed.restore_snapshot());
        QVERIFY(!ed.restore_snapshot());
        QCOMPARE(blocks(), last);
    }

    void undo_with_an_empty_history_changes_nothing()
    {
        put_blocks(0, {{5, 55}});
        QVERIFY(!ed.restore_snapshot());
        QCOMPARE(blocks(), (QList<QPair<int, int>>{{5, 55}}));
    }

    void restore_at_another_zoom_keeps_time_and_length()
    {
        put_blocks(0, {{105, 155}});
        color(1, 5, 99);
        set_motion(0, 1, 1);
        ed.take_snapshot();
        ed.rescale(1, 2);
        {
            WriteLock lock(timeline_guard);
            model().zoom = 2;
        }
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
        QVERIFY(ed.newblock(1, 2, 3, 1, 1));  // same pending block
        QCOMPARE(ed.undo().depth(), 1);
        ed.commit(0);
        QVERIFY(ed.restore_snapshot());
        QCOMPARE(tables().block_count[0], 1);
    }
};

QTEST_GUILESS_MAIN(TstClipboardUndo)
#include "tst_clipboard_undo.moc"
