// The effect generators and the color rotations.
#include <QtTest>
#include <algorithm>
#include <cstring>

#include "timeline/timeline_editor.h"
#include "timeline/generators.h"
#include "timeline_fixture.h"

using namespace hd;
using namespace hd::test;

namespace {
// Channel-by-channel equality of two Rgb values; every colour check in these tests goes through
// it.
bool same(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

using Status = TimelineEditor::EffectOutcome::Status;

// x of a frame at zoom 1.
int frame_x(int frame) { return kOrigin + 2 * frame; }

// Blocks [from, to) in frames.
using Spans = QList<QPair<int, int>>;

// A snapshot of one row's block count and edges, taken before a run so a refused run can be shown
// to leave the row exactly as it was.
struct RowEdges {
    int count = 0;
    QList<QPair<int, int>> edges;
    bool operator==(const RowEdges &o) const { return count == o.count && edges == o.edges; }
};
// Copies edges from slot 1 upward, because slot 0 is not a block: a row with 12 blocks has a count
// of 13. The loop also stops at kBlockSlots so it never reads past the table. Entry n of edges
// holds slot n + 1.
RowEdges row_edges(const BlockTables &t, int r)
{
    RowEdges e;
    e.count = t.block_count[r];
    for (int i = 1; i < e.count + 1 && i < kBlockSlots; ++i)
        e.edges << qMakePair(t.block_x1[r][i], t.block_x2[r][i]);
    return e;
}
}  // namespace

// Registers Spans with the meta-type system so it can serve as a QTest data column through
// addColumn and QFETCH.
Q_DECLARE_METATYPE(Spans)

class TstGenerators : public QObject {
    Q_OBJECT
    Project project;
    // Members are built in declaration order, so project exists before the editor that is handed a
    // reference to it.
    TimelineEditor ed{project};
    BlockTables &tables() { return project.tables(); }
    ProjectModel &model() { return project.model(); }

    // Writes row 0's box, port, type and LED count under the write lock, then tells the editor the
    // row's device type.
    void setup_row(int type, int leds)
    {
        WriteLock lock(project.guard());
        model().rows[0].box = 0;
        model().rows[0].port = 0;
        model().rows[0].type = type;
        model().rows[0].led_count = leds;
        ed.set_row_device(0, 0, type);
    }
    // Reads LED l of the given block in row 0 from the model; the first two arguments stay at 0.
    Rgb led(int block, int l) { return model().led(0, 0, block, l); }
    // Width in pixels. At zoom 1 a frame is 2 pixels, so a width of 50 is a 25-frame block.
    int width(int block) { return tables().block_x2[0][block] - tables().block_x1[0][block]; }

private slots:
    // QtTest calls this before every test function, so each test starts from an empty timeline, no
    // undo history, a fresh generator state, no routes, cleared colours and default rows. The draw
    // is fixed at 2 so random colours are predictable.
    void init()
    {
        reset_timeline(ed, 1);
        ed.clear_history();
        ed.set_generator_state(GeneratorState());
        ed.set_random_draw([] { return 2; });  // yellow every time
        ed.forget_routes();
        WriteLock lock(project.guard());
        model().clear_colors();
        model().reset_rows();
    }

    // A 12-LED strip gets 12 blocks of 50 pixels placed end to end from x 5. Block k starts at 5 +
    // 50(k - 1), so block 3 starts at 105.
    void wave_travels_one_led_per_block()
    {
        setup_row(1, 12);
        QVERIFY(ed.run_effect(TimelineEditor::Effect::Wave));
        QCOMPARE(tables().block_count[0], 13);
        for (int k = 1; k <= 12; ++k) {
            QCOMPARE(tables().block_x1[0][k], 5 + 50 * (k - 1));
            QCOMPARE(width(k), 50);
        }
        QVERIFY(same(led(1, 0), kColorWheel12[0]));
        QVERIFY(same(led(2, 0), Rgb{255, 0, 127}));  // the second block: shifted by one
        QVERIFY(same(led(2, 1), Rgb{255, 0, 0}));
        // The expected wheel index ((l - (k - 1)) % 12 + 12) % 12 keeps C++'s negative remainder
        // in range. For block 2, LED 0 this gives (-1 + 12) % 12 = 11.
        for (int k = 1; k <= 12; ++k)
            for (int l = 0; l < 12; ++l)
                QVERIFY(same(led(k, l), kColorWheel12[((l - (k - 1)) % 12 + 12) % 12]));
        // The playhead goes back to the run's start. The whole run is a single undo entry.
        QCOMPARE(ed.playhead_x(), 5);  // returns to where it started
        QCOMPARE(ed.undo().depth(), 1);
        // After n steps the palette is back where it started.
        for (int i = 0; i < 12; ++i)
            QVERIFY(same(ed.generator_state().wave[i], kColorWheel12[i]));
    }

    // With red as the palette colour, LED 5 climbs 21 per step to 252 (12 × 21) at step 12, then
    // falls by 21 to 0 at step 24. That is 24 blocks plus slot 0.
    void pulse_rises_and_falls()
    {
        setup_row(1, 12);
        ed.set_palette_color({255, 0, 0});
        QVERIFY(ed.run_effect(TimelineEditor::Effect::Pulse));
        QCOMPARE(tables().block_count[0], 25);
        QList<int> reds;
        for (int k = 1; k <= 24; ++k)
            reds << led(k, 5).r;
        QCOMPARE(reds, (QList<int>{21, 42, 63, 84, 105, 126, 147, 168, 189, 210, 231, 252,
                                   231, 210, 189, 168, 147, 126, 105, 84, 63, 42, 21, 0}));
    }

    // With 1-frame blocks (2 pixels), Tempo 2 makes 11 plain steps, four steps 2, 3, 4 and 5 times
    // as long, and three plain steps. That totals 56 pixels over 18 blocks, and the playhead ends
    // at the last block's right edge.
    void tempo2_slows_down()
    {
        setup_row(17, 54);
        ed.set_block_length(1);
        QVERIFY(ed.run_effect(TimelineEditor::Effect::Tempo2));
        QList<int> widths;
        for (int k = 1; k <= 18; ++k)
            widths << width(k);
        QCOMPARE(widths, (QList<int>{2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 4, 6, 8, 10, 2, 2, 2}));
        QCOMPARE(ed.playhead_x(), tables().block_x2[0][18]);
        // The yellow comes from the draw of 2 fixed in init. LED 5 is dark in block 1 and lit in
        // block 2.
        QVERIFY(same(led(1, 0), Rgb{255, 255, 0}));
        QVERIFY(same(led(1, 5), Rgb{0, 0, 0}));
        QVERIFY(same(led(2, 5), Rgb{255, 255, 0}));  // the segment moved on
    }

    // Each row gives an effect, a row type, an LED count and the number of steps the effect should
    // make on that row.
    void step_counts_data()
    {
        QTest::addColumn<int>("effect");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("leds");
        QTest::addColumn<int>("blocks");
        QTest::newRow("wave on 54 LEDs") << int(TimelineEditor::Effect::Wave) << 17 << 54 << 17;
        QTest::newRow("wave on 6 LEDs") << int(TimelineEditor::Effect::Wave) << 2 << 6 << 6;
        QTest::newRow("pulse") << int(TimelineEditor::Effect::Pulse) << 1 << 12 << 24;
        QTest::newRow("tempo 1") << int(TimelineEditor::Effect::Tempo1) << 17 << 54 << 18;
        QTest::newRow("tempo 2") << int(TimelineEditor::Effect::Tempo2) << 17 << 54 << 18;
        QTest::newRow("motion") << int(TimelineEditor::Effect::Motion) << 17 << 54 << 9;
        QTest::newRow("heap up") << int(TimelineEditor::Effect::HeapUp) << 17 << 54 << 90;
    }
    // wanted is the step count planned before writing and made is what was written; both must
    // match the table. The block count is one higher because of slot 0.
    void step_counts()
    {
        QFETCH(int, effect);
        QFETCH(int, type);
        QFETCH(int, leds);
        QFETCH(int, blocks);
        setup_row(type, leds);
        ed.set_block_length(1);
        const TimelineEditor::EffectOutcome out = ed.run_effect(TimelineEditor::Effect(effect));
        QVERIFY(out);
        // The steps counted before the run are the steps it made.
        QCOMPARE(out.wanted, blocks);
        QCOMPARE(out.made, blocks);
        QCOMPARE(tables().block_count[0], blocks + 1);
        HD_EXPECT_CONSISTENT(ed);
    }

    // A run writes every step or none, and says which: near the end of the
    // timeline, before blocks it would push past the end, in a nearly full
    // row, on the keyboard row. Zoom 1: a frame is 2 pixels.
    void runs_are_whole_or_refused_data()
    {
        // The data rows imply a timeline that ends at frame 1000 and 25 frames per second: heap up
        // at frame 700 finds 300 frames, which is 12 s, free.
        QTest::addColumn<int>("effect");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("leds");
        QTest::addColumn<int>("block_length");  // frames
        QTest::addColumn<int>("playhead");      // frame
        QTest::addColumn<Spans>("blocks");      // already in the row, in frames
        QTest::addColumn<int>("tiny");          // 1-pixel blocks from the origin, before those
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("made");
        QTest::addColumn<QString>("words");     // in the status line's text
        using E = TimelineEditor::Effect;
        // Statuses go through the table as ints and are compared with int(out.status).
        const int done = int(Status::Done), no_room = int(Status::NoRoom);
        QTest::newRow("wave at 0") << int(E::Wave) << 1 << 12 << 25 << 0 << Spans{} << 0 << done << 12 << "";
        QTest::newRow("heap up at 28 s") << int(E::HeapUp) << 17 << 54 << 25 << 700 << Spans{} << 0 << no_room << 0
                                         << "Heap Up was not written: it needs 90.0 s from the playhead, only 12.0 s "
                                            "are free";
        // With 1-frame blocks the 90 heap-up steps need only 90 frames (3.6 s), so the same
        // playhead succeeds.
        QTest::newRow("heap up at 28 s, short blocks") << int(E::HeapUp) << 17 << 54 << 1 << 700 << Spans{} << 0
                                                       << done << 90 << "";
        // Nine 25-frame steps need 225 frames (9 s), but from frame 975 only 25 frames (1 s)
        // remain.
        QTest::newRow("motion at 39 s") << int(E::Motion) << 17 << 54 << 25 << 975 << Spans{} << 0 << no_room << 0
                                        << "needs 9.0 s from the playhead, only 1.0 s are free";
        QTest::newRow("motion at the end") << int(E::Motion) << 17 << 54 << 1 << 1000 << Spans{} << 0 << no_room
                                           << 0 << "needs 0.36 s from the playhead, only 0.0 s are free";
        // 14 plain steps and four of 2, 3, 4 and 5 lengths: 28 s.
        QTest::newRow("tempo 2 ending at the end") << int(E::Tempo2) << 17 << 54 << 25 << 300 << Spans{} << 0
                                                   << done << 18 << "";
        // Tempo 2 needs 28 units of 25 frames, which is 700 frames. From frame 300 that ends
        // exactly at frame 1000. From 301 only 699 frames (27.96 s) remain.
        QTest::newRow("tempo 2 a frame later") << int(E::Tempo2) << 17 << 54 << 25 << 301 << Spans{} << 0 << no_room
                                               << 0 << "needs 28.0 s from the playhead, only 27.96 s are free";
        QTest::newRow("tempo 2 pushing a block") << int(E::Tempo2) << 17 << 54 << 1 << 0 << Spans{{1, 10}} << 0
                                                 << done << 18 << "";
        // The run covers frames 125 to 425, so the block at 250–625 is pushed to 425–800 and still
        // fits.
        QTest::newRow("wave pushing a block") << int(E::Wave) << 1 << 12 << 25 << 125 << Spans{{250, 625}} << 0
                                              << done << 12 << "";
        // Pushed blocks move as a whole and keep their gaps, so only the 125 frames before the
        // first block and the 50 after the last one count: 175 frames, 7 s.
        QTest::newRow("wave before blocks reaching the end") << int(E::Wave) << 1 << 12 << 25 << 125
                                                             << Spans{{250, 625}, {700, 950}} << 0 << no_room << 0
                                                             << "needs 12.0 s from the playhead, only 7.0 s are free";
        // With the playhead inside a block, only the 250 frames after that block's end at 750
        // count: 10 s.
        QTest::newRow("playhead inside a block") << int(E::Pulse) << 1 << 12 << 25 << 250 << Spans{{0, 750}} << 0
                                                 << no_room << 0 << "needs 24.0 s from the playhead, only 10.0 s";
        // 995 one-pixel blocks leave room for 4 more, and Wave on 6 LEDs needs 6.
        QTest::newRow("nearly full row") << int(E::Wave) << 2 << 6 << 1 << 500 << Spans{} << 995
                                         << int(Status::RowFull) << 0
                                         << "Wave was not written: it makes 6 blocks, this row has room for 4 more";
        QTest::newRow("keyboard row") << int(E::Wave) << 20 << 113 << 1 << 0 << Spans{} << 0
                                      << int(Status::NotForRow) << 0 << "Wave was not written: effects are made for "
                                                                        "fans and strips";
    }
    // Builds the row by hand, runs one effect, then checks the status, the report and either an
    // untouched state or an exact layout.
    void runs_are_whole_or_refused()
    {
        QFETCH(int, effect);
        QFETCH(int, type);
        QFETCH(int, leds);
        QFETCH(int, block_length);
        QFETCH(int, playhead);
        QFETCH(Spans, blocks);
        QFETCH(int, tiny);
        QFETCH(int, status);
        QFETCH(int, made);
        QFETCH(QString, words);
        setup_row(type, leds);
        ed.set_block_length(block_length);
        ed.set_palette_color({255, 0, 0});
        {
            WriteLock lock(project.guard());
            // Slots start at 1. Tiny blocks come first, then the spans, and the count is left one
            // past the last slot written. For example, tiny 2 with one span fills slots 1 to 3 and
            // sets the count to 4.
            int i = 1;
            for (; i <= tiny; ++i) {
                tables().block_x1[0][i] = kOrigin + i - 1;
                tables().block_x2[0][i] = kOrigin + i;
            }
            for (auto [from, to] : blocks) {
                tables().block_x1[0][i] = frame_x(from);
                tables().block_x2[0][i] = frame_x(to);
                ++i;
            }
            tables().block_count[0] = i;
        }
        HD_EXPECT_CONSISTENT(ed);
        ed.move_playhead(frame_x(playhead));
        const RowEdges before = row_edges(tables(), 0);
        const int count_before = before.count;
        const GeneratorState state_before = ed.generator_state();
        int draws = 0;
        // A counting draw replaces the fixed one, so a refused run can be shown to have drawn
        // nothing.
        ed.set_random_draw([&draws] { return ++draws; });
        // Every run reports exactly once. The text must be empty on success and contain the given
        // words otherwise.
        QSignalSpy said(&ed, &TimelineEditor::effect_reported);

        const TimelineEditor::EffectOutcome out = ed.run_effect(TimelineEditor::Effect(effect));
        QCOMPARE(int(out.status), status);
        QCOMPARE(out.made, made);
        QCOMPARE(bool(out), status == int(Status::Done));
        QCOMPARE(said.count(), 1);
        const QString text = said.at(0).at(0).toString();
        if (words.isEmpty())
            QVERIFY2(text.isEmpty(), qPrintable(text));
        else
            QVERIFY2(text.contains(words), qPrintable(text));
        HD_EXPECT_CONSISTENT(ed);

        // A refused run must leave no trace: the same edges, the same playhead, no undo entry, no
        // draw, and the wave palette and pulse colour unchanged.
        if (made == 0) {
            // Refused: nothing changed, not even the wave's palette or a draw.
            QVERIFY(row_edges(tables(), 0) == before);
            QCOMPARE(ed.playhead_x(), frame_x(playhead));
            QCOMPARE(ed.undo().depth(), 0);
            QCOMPARE(draws, 0);
            for (int k = 0; k < 60; ++k)
                QVERIFY(same(ed.generator_state().wave[k], state_before.wave[k]));
            QVERIFY(same(ed.generator_state().pulse, state_before.pulse));
            return;
        }
        QCOMPARE(out.wanted, made);
        QCOMPARE(tables().block_count[0], count_before + made);
        // The new blocks stand side by side from the start of the run, each
        // as wide as its step asks (Tempo 2's slow steps included); none was
        // shortened to fit.
        int first = 1;
        // Finds the first existing slot whose right edge lies past the playhead. The run's blocks
        // are expected from that slot on, and the later blocks shift by made.
        while (first < count_before && tables().block_x2[0][first] <= frame_x(playhead))
            ++first;
        int x = frame_x(playhead);
        for (int k = 0; k < made; ++k) {
            const int i = first + k;
            // tempo2_width_factor(k) is the length multiple of step k. A block is factor ×
            // block_length frames, which is twice that in pixels.
            const int factor = effect == int(TimelineEditor::Effect::Tempo2) ? tempo2_width_factor(k) : 1;
            QCOMPARE(tables().block_x1[0][i], x);
            QCOMPARE(width(i), factor * block_length * 2);
            x += width(i);
        }
        QVERIFY(x <= timeline_end(1));
        // The blocks that were after the start moved right as a whole, as
        // far as the run overlapped them, and kept their widths.
        int push = 0;
        // The push is worked out once, at the first moved block, as max(0, end of run − its old
        // left edge), then applied to every later block. In "wave pushing a block" the run ends at
        // frame 425 and the block started at 250, so the push is 350 pixels.
        for (int j = first; j < count_before; ++j) {
            // edges is indexed from 0 for slot 1, hence j - 1.
            const auto [x1, x2] = before.edges[j - 1];
            if (j == first)
                push = std::max(0, x - x1);
            QCOMPARE(tables().block_x1[0][j + made], x1 + push);
            QCOMPARE(tables().block_x2[0][j + made], x2 + push);
        }
    }

    // Calls make_heapup directly on 54 LEDs and checks that it makes 90 steps. By step 8 the
    // second colour sits on LED 16 and the first colour trails on LED 0. LED 0 is dark again by
    // step 16, and the last step is all dark.
    void heap_up_builds_a_heap_and_clears_it()
    {
        const auto steps = make_heapup({255, 0, 0}, {0, 0, 255}, 54);
        QCOMPARE(int(steps.size()), 90);
        // The first layer's last step puts the heap top at 16, 17, 34, 35.
        QVERIFY(same(steps[8].leds[16], Rgb{0, 0, 255}));
        QVERIFY(same(steps[8].leds[0], Rgb{255, 0, 0}));  // the trail
        QVERIFY(same(steps[16].leds[0], Rgb{0, 0, 0}));   // cleared again
        for (const Rgb &c : steps.back().leds)
            QVERIFY(same(c, Rgb{0, 0, 0}));
    }

    // While block_edit_active is set the run is refused and the row keeps only slot 0. After it is
    // cleared, the keyboard row is refused as well.
    void generators_wait_while_a_block_is_edited()
    {
        setup_row(1, 12);
        block_edit_active = 1;
        QVERIFY(!ed.run_effect(TimelineEditor::Effect::Wave));
        QCOMPARE(tables().block_count[0], 1);
        block_edit_active = 0;
        setup_row(20, 113);  // the keyboard row has no generators
        QVERIFY(!ed.run_effect(TimelineEditor::Effect::Wave));
    }

    // LED i starts with red = i. With these arguments rotate_rings moves LEDs 0–11 and 12–17
    // separately, each last LED to its ring's front. It is undone by direction 0. cycle_leds with
    // 3 then 2 moves LED 17 to the front and back again.
    void ring_rotation_keeps_each_ring()
    {
        std::vector<Rgb> leds(18);
        for (int i = 0; i < 18; ++i)
            leds[std::size_t(i)] = {i, 0, 0};
        rotate_rings(leds, 4, 1);
        QCOMPARE(leds[0].r, 11);
        QCOMPARE(leds[1].r, 0);
        QCOMPARE(leds[12].r, 17);
        QCOMPARE(leds[13].r, 12);
        rotate_rings(leds, 4, 0);
        for (int i = 0; i < 18; ++i)
            QCOMPARE(leds[std::size_t(i)].r, i);
        cycle_leds(leds, 3);
        QCOMPARE(leds[0].r, 17);
        cycle_leds(leds, 2);
        QCOMPARE(leds[0].r, 0);
    }

    // With add_object set, rotating block 1 and committing appends a new block at x 55 whose
    // colours are shifted by one LED. With add_object cleared, cycling recolours block 1 in place
    // and adds no block.
    void rotation_appends_or_recolors()
    {
        setup_row(1, 12);
        put_blocks(project, 0, {{5, 55}});
        {
            WriteLock lock(project.guard());
            model().set_led(0, 0, 1, 0, 200, 0, 0);
        }
        ed.set_current_block(1);
        ed.set_add_object(1);
        ed.rotate_color(1);
        ed.commit(0);
        QCOMPARE(tables().block_count[0], 3);
        QCOMPARE(tables().block_x1[0][2], 55);
        QCOMPARE(led(2, 1).r, 200);
        QCOMPARE(led(1, 0).r, 200);  // the original is untouched

        ed.set_add_object(0);
        ed.set_current_block(1);
        ed.cycle_color(2);  // "Rotate -": LED 0 goes to the last LED
        QCOMPARE(tables().block_count[0], 3);
        QCOMPARE(led(1, 11).r, 200);
        QCOMPARE(led(1, 0).r, 0);
    }

    // The draws map as n % 5 into kRandomColors: 7 gives entry 2, and 1 << 29 gives entry 4.
    void random_colors_come_from_the_first_five()
    {
        QVERIFY(same(random_color(0), kRandomColors[0]));
        QVERIFY(same(random_color(7), kRandomColors[2]));
        QVERIFY(same(random_color(1 << 29), kRandomColors[(1 << 29) % 5]));
    }
};

// Builds main without a GUI application object. The moc include that follows is needed because
// this Q_OBJECT class lives in a .cpp file.
QTEST_GUILESS_MAIN(TstGenerators)
#include "tst_generators.moc"
