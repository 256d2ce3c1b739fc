// Frame computation: which command each row gets per frame, the routing to
// the box's writer, the GUI-thread model operations and the preview relay.
#include <QMetaMethod>
#include <QSignalSpy>
#include <QtTest>
#include <random>
#include <vector>

#include "devices/catalogue.h"
#include "output/frame_computer.h"
#include "tst_output_fixture.h"
#include "timeline/project.h"

using namespace hd;
using namespace hd::test;

namespace {

// Records every command signal as "tick:name(args)".
struct CommandLog {
    // Entries are appended in emission order, and the whole list is compared, so both the order
    // and the tick prefix matter.
    QStringList lines;
    // The caller sets this before each frame. It stays 0 where nothing sets it, as in the
    // colour-mode case, which only checks for emptiness or a count.
    int tick = 0;

    // Only the five command signals are logged. send_rgb and send_box_lost never appear in the
    // lines, so cases that compare lines ignore them.
    void watch(FrameComputer &cc)
    {
        // The name is a string literal with static storage, so the pointer captured per signal
        // stays valid for as long as the connection lives.
        auto add5 = [this](const char *name) {
            // A functor connected without a context object is always called directly, so lines are
            // appended while receive_frame runs and can be compared right after the loop, without
            // processing events.
            return [this, name](int a, int b, int c, int d, int e) {
                // For example, tick 1 and send_cmd180(3,2,1,1,0) give "1:cmd180(3,2,1,1,0)".
                lines << QStringLiteral("%1:%2(%3,%4,%5,%6,%7)").arg(tick).arg(name).arg(a).arg(b).arg(c).arg(d).arg(e);
            };
        };
        QObject::connect(&cc, &FrameComputer::send_cmd, add5("cmd"));
        QObject::connect(&cc, &FrameComputer::send_cmd36, add5("cmd36"));
        QObject::connect(&cc, &FrameComputer::send_cmdtemp, add5("cmdtemp"));
        QObject::connect(&cc, &FrameComputer::send_cmd180, add5("cmd180"));
        // send_k20GT has only three arguments, so it gets its own lambda instead of add5.
        QObject::connect(&cc, &FrameComputer::send_k20GT, [this](int a, int b, int c) {
            lines << QStringLiteral("%1:k20GT(%2,%3,%4)").arg(tick).arg(a).arg(b).arg(c);
        });
    }
};

// Starts at methodOffset so inherited QObject and QThread methods are left out. The list follows
// the meta-object's own order.
QStringList methods_of(const QMetaObject &mo)
{
    QStringList out;
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
        const QMetaMethod m = mo.method(i);
        // Any method that is not a signal is labelled "slot ".
        out << QString::fromLatin1(m.methodType() == QMetaMethod::Signal ? "signal " : "slot ") +
                   QString::fromLatin1(m.methodSignature());
    }
    return out;
}

// What a frame sends when every block of every row is visited in order:
// the meaning of the row gates, written as plainly as possible, to hold the
// frame computer's shortcut against.
struct VisitingScan {
    // Mirrors the frame computer's per-row was_lit, row_gate and gate_counter. The random test
    // seeds both from the same values.
    struct Row {
        std::uint8_t was_lit = 0, gate = 0;
        int counter = 0;
    };
    // One entry per possible row. State carries over from one scan to the next, just as the frame
    // computer's does, so gate counting spans frames.
    std::vector<Row> rows = std::vector<Row>(kMaxRows);
    // Rebuilt on every scan: a kind and five arguments, in the order the frame computer must
    // produce them.
    std::vector<FrameComputer::Command> commands;

    void add(int kind, int a0, int a1, int a2, int a3, int a4)
    {
        FrameComputer::Command c{kind, {a0, a1, a2, a3, a4}};
        commands.push_back(c);
    }
    // Kinds 0, 1, 2 and 4 send (box, port, block, on, motion). The keyboard kind has its own
    // layout. Any other kind, such as 3 or -1, sends nothing, yet still closes the gate in off().
    static bool boxes(int kind) { return kind == 0 || kind == 1 || kind == 2 || kind == 4; }
    // Box kinds name the block argument. The keyboard names the visited block instead. The two
    // differ only after the last block, where box kinds name the last block.
    void off(const FrameComputer::Route &route, Row &row, int block, int visited)
    {
        if (boxes(route.kind))
            add(route.kind, route.box, route.port, block, 0, 0);
        else if (route.kind == kKeyboardKind)
            add(kKeyboardKind, 0, visited, kKeyboardBox, 0, 0);
        // Every off closes the row's gate, even for a kind that sent nothing. Later visits then
        // count toward reopening it.
        row.gate = 0;
    }
    void scan(const BlockTables &t, const FrameComputer::Route *routes, int x)
    {
        // Only the command list is reset here. Row state is kept across calls.
        commands.clear();
        // A negative row count scans no row, and a count above kMaxRows is capped. Rows past the
        // count keep their state untouched.
        for (int r = 0; r < std::clamp(t.device_row_count, 0, kMaxRows); ++r) {
            // Slot 0 is unused, so block_count is one more than the number of blocks. A count of 0
            // or 1 means the row has no committed block.
            if (t.block_count[r] <= 1)
                continue;
            Row &row = rows[std::size_t(r)];
            const FrameComputer::Route &route = routes[r];
            // Blocks are 1..last. For the last block, x1[b + 1] reads the slot after it, where a
            // pending block may start and end the gap.
            const int last = std::min(t.block_count[r] - 1, kBlockSlots - 1);
            const int *x1 = t.block_x1[r], *x2 = t.block_x2[r];
            for (int b = 1; b <= last; ++b) {
                // A closed gate counts every block visit, so a row with 2 blocks counts 2 per
                // frame. In the two-block gap case, tick 1 closes the gate at block 1 and block 2
                // counts 1. After tick 25 the count is 49. At tick 26, block 1 reaches the reopen
                // count that the receive_frame cases assume (50) and sends off again.
                if (!row.gate && ++row.counter >= FrameComputer::kGateReopenVisits) {
                    row.gate = 1;
                    row.counter = 0;
                }
                // Before the first block, each open-gate visit sends off for the visited block.
                // The first off closes the gate, so a frame sends at most one.
                if (x < x1[1]) {
                    if (row.gate)
                        off(route, row, b, b);
                } else if (x1[b] <= x && x < x2[b]) {
                    // Inside a block, the gate stays open, so a playhead resting there sends on
                    // for that block on every frame. The block's motion flag becomes the fifth
                    // argument.
                    row.was_lit = 1;
                    row.gate = 1;
                    if (boxes(route.kind))
                        add(route.kind, route.box, route.port, b, 1, t.block_motion[r][b]);
                    else if (route.kind == kKeyboardKind)
                        add(kKeyboardKind, 1, b, kKeyboardBox, 0, 0);
                } else if (x >= x2[b] && x < x1[b + 1] && row.gate) {
                    // In the gap between block b and b + 1, off names block b. When blocks touch,
                    // x1[b + 1] equals x2[b] and this range is empty.
                    off(route, row, b, b);
                } else if (x > x2[last] && row.was_lit && row.gate) {
                    // Past the last block, off is sent only for a row that was ever lit. Right
                    // edges are exclusive, so x equal to x2[last] does not count as past.
                    off(route, row, last, b);
                }
            }
        }
    }
};

// Joins the kind and five arguments so that failure messages can show both command lists side by
// side.
QString describe(const FrameComputer::Command &c)
{
    return QStringLiteral("%1(%2,%3,%4,%5,%6)").arg(c.kind).arg(c.a[0]).arg(c.a[1]).arg(c.a[2]).arg(c.a[3]).arg(c.a[4]);
}

}  // namespace

// One Project is shared by every case. init resets its output state before each test function and
// each data row.
class TstOutputFrame : public QObject {
    Q_OBJECT
    Project project;
    // Writes to these tables happen under a WriteLock on project.guard(), in a scope of their own.
    BlockTables &tables() { return project.tables(); }
    ProjectModel &model() { return project.model(); }
private slots:
    void init() { reset_output(project); }

    // Random consistent rows (few and many blocks, gaps, a pending block
    // after the last), random routes and gate states, and playheads before,
    // inside, between and after the blocks, on their edges and frame by
    // frame: the frame computer sends what visiting every block sends.
    void the_scan_sends_what_visiting_every_block_sends()
    {
        // A fixed seed makes a failure repeat. The round and x in each message locate it.
        std::mt19937 random(20261213);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
        // With WriterThreads::None, the writers' queued work runs only when this thread processes
        // events, which later cases rely on.
        FrameComputer cc(project, nullptr, FrameComputer::WriterThreads::None);
        VisitingScan reference;
        // Covers every box kind, the keyboard, and -1 for the branch that sends nothing.
        const int kinds[] = {0, 1, 2, 4, kKeyboardKind, -1};
        for (int round = 0; round < 60; ++round) {
            const int rows = pick(1, kMaxRows);
            {
                // The lock lives in its own scope, so it is released before any scan reads the
                // tables.
                WriteLock lock(project.guard());
                BlockTables &t = project.tables();
                t.reset();
                t.device_row_count = rows;
                for (int r = 0; r < rows; ++r) {
                    // One row in six gets 300 to kBlockSlots - 1 blocks to reach the slot limit.
                    // The others get 0 to 130.
                    const int wanted = pick(0, 5) == 0 ? pick(300, kBlockSlots - 1) : pick(0, 130);
                    // Edges, widths and gaps are all even. The frame-by-frame walk steps by 2, and
                    // the edge probes minus one reach the odd positions.
                    int x = kOrigin + (pick(0, 1) ? 0 : 2 * pick(1, 40)), n = 1;
                    // The loop stops once enough blocks are placed or space near timeline_end(1)
                    // runs out. n ends one past the last block.
                    for (; n <= wanted && x + 2 < timeline_end(1); ++n) {
                        // A width of 2 comes up a quarter of the time. Otherwise the width is 2 to
                        // 24.
                        const int width = 2 * (pick(0, 3) == 0 ? 1 : pick(1, 12));
                        t.block_x1[r][n] = x;
                        t.block_x2[r][n] = std::min(x + width, timeline_end(1));
                        t.block_motion[r][n] = std::uint8_t(pick(0, 1));
                        // A third of the gaps are zero, so adjacent blocks touch.
                        x = t.block_x2[r][n] + (pick(0, 2) == 0 ? 0 : 2 * pick(1, 6));
                    }
                    t.block_count[r] = n;
                    // The pending block sits at slot n, outside the committed count. It is read
                    // only as the next start that closes the last gap.
                    if (n < kBlockSlots && pick(0, 3) == 0 && x + 4 < timeline_end(1)) {
                        t.block_x1[r][n] = x;  // a pending block after the last
                        t.block_x2[r][n] = x + 4;
                    }
                }
            }
            // All kMaxRows rows are set, including those past the row count, so the per-row state
            // check also proves those rows stay untouched.
            for (int r = 0; r < kMaxRows; ++r) {
                cc.row_route[r] = FrameComputer::Route{pick(0, 15), pick(0, 4), kinds[pick(0, 5)]};
                // Both sides start from the same random state. The counter stays below
                // kGateReopenVisits so the state is one the scan can reach.
                reference.rows[std::size_t(r)] = {std::uint8_t(pick(0, 1)), std::uint8_t(pick(0, 1)),
                                                  pick(0, FrameComputer::kGateReopenVisits - 1)};
                cc.was_lit[r] = reference.rows[std::size_t(r)].was_lit;
                cc.row_gate[r] = reference.rows[std::size_t(r)].gate;
                cc.gate_counter[r] = reference.rows[std::size_t(r)].counter;
            }
            // Where the playhead goes: anywhere, onto the edges of one row's
            // blocks, then on frame by frame as playing does.
            std::vector<int> xs;
            // Positions can lie anywhere, including up to 10 past the timeline end.
            for (int k = 0; k < 6; ++k)
                xs.push_back(pick(0, timeline_end(1) + 10));
            const int r0 = pick(0, rows - 1);
            const BlockTables &t = project.tables();
            // b may also be the slot just after the last block, so a pending block's start or the
            // reset value gets probed.
            for (int k = 0; k < 6 && t.block_count[r0] > 1; ++k) {
                const int b = pick(1, t.block_count[r0]);
                xs.push_back(pick(0, 1) ? t.block_x1[r0][b] : t.block_x2[r0][b]);
                xs.push_back(xs.back() - 1);
            }
            // 120 consecutive even positions, as during playback. State carries across them, so
            // gates close, count and reopen.
            for (int x = pick(0, 200), k = 0; k < 120; ++k, x += 2)
                xs.push_back(x);
            for (int x : xs) {
                // scan returns how many commands commands() now holds for this frame.
                const int n = cc.scan(x);
                reference.scan(project.tables(), cc.row_route, x);
                QStringList got, want;
                for (int k = 0; k < n; ++k)
                    got << describe(cc.commands()[k]);
                for (const auto &c : reference.commands)
                    want << describe(c);
                // Each joined list is cut to 300 characters to keep the message readable.
                QVERIFY2(got == want, qPrintable(QStringLiteral("round %1, x %2: %3 instead of %4")
                                                     .arg(round).arg(x).arg(got.join(' ').left(300), want.join(' ').left(300))));
                // All rows' state must agree after every position, not only the commands, because
                // a state drift would show only in later frames.
                for (int r = 0; r < kMaxRows; ++r) {
                    const VisitingScan::Row &row = reference.rows[std::size_t(r)];
                    QVERIFY2(cc.was_lit[r] == row.was_lit && cc.row_gate[r] == row.gate && cc.gate_counter[r] == row.counter,
                             qPrintable(QStringLiteral("round %1, x %2, row %3: gate %4/%5, counter %6/%7, lit %8/%9")
                                            .arg(round).arg(x).arg(r).arg(cc.row_gate[r]).arg(row.gate)
                                            .arg(cc.gate_counter[r]).arg(row.counter).arg(cc.was_lit[r]).arg(row.was_lit)));
                }
            }
        }
        // Across all rounds, no command may have been dropped.
        QCOMPARE(cc.dropped_commands(), 0);
    }

    // Adding, removing or reordering a signal or slot in either class changes these lists and
    // fails this case.
    void meta_objects_keep_their_order()
    {
        QCOMPARE(methods_of(FrameComputer::staticMetaObject),
                 (QStringList{"signal send_cmd(int,int,int,int,int)", "signal send_cmd36(int,int,int,int,int)",
                              "signal send_cmdtemp(int,int,int,int,int)", "signal send_cmd180(int,int,int,int,int)",
                              "signal send_rgb(int,int,int,int,int)", "signal send_k20GT(int,int,int)",
                              "signal send_box_lost(int)", "slot receive_frame(int)", "slot change_color_mode()"}));
        QCOMPARE(methods_of(BoxWriter::staticMetaObject),
                 (QStringList{"signal send_rgb(int,int,int,int,int)", "signal box_lost(int)",
                              "signal reports_written(int)", "slot send_Command(int,int,int,int,int)",
                              "slot send_Command_36(int,int,int,int,int)", "slot send_Command_temp(int,int,int,int,int)",
                              "slot send_Command_180(int,int,int,int,int)", "slot send_Command_k20GT(int,int,int)"}));
        // Both classes must derive from QThread.
        QVERIFY(FrameComputer::staticMetaObject.inherits(&QThread::staticMetaObject));
        QVERIFY(BoxWriter::staticMetaObject.inherits(&QThread::staticMetaObject));
    }

    void receive_frame_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("blocks");  // x1, x2, motion per block
        QTest::addColumn<bool>("lit");           // was_lit before the first tick
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QStringList>("expected");
        // Two blocks, [10,50) and [60,90), with no motion. receive_frame routes row 0 to box 3,
        // port 2, so box commands read (3,2,block,on,motion).
        const QList<int> two{10, 50, 0, 60, 90, 0};
        QTest::newRow("inside block 1: on each tick, nothing for block 2")
            << 4 << two << false << 30 << 3 << QStringList{"1:cmd180(3,2,1,1,0)", "2:cmd180(3,2,1,1,0)", "3:cmd180(3,2,1,1,0)"};
        QTest::newRow("inside a fading block")
            << 4 << QList<int>{10, 50, 1, 60, 90, 0} << false << 10 << 1 << QStringList{"1:cmd180(3,2,1,1,1)"};
        QTest::newRow("at a right edge is outside")
            << 4 << two << true << 90 << 1 << QStringList{};
        // At 55, block 1 sends off and closes the gate. Two visits per tick reach the reopen count
        // at tick 26, as traced in VisitingScan.
        QTest::newRow("in the gap: off at once, again after 25 ticks with 2 blocks")
            << 4 << two << false << 55 << 27 << QStringList{"1:cmd180(3,2,1,0,0)", "26:cmd180(3,2,1,0,0)"};
        // Only 3 ticks run, far below the reopen count, so just the first off appears.
        QTest::newRow("before the first block: one off, then the gate shuts")
            << 4 << two << false << 5 << 3 << QStringList{"1:cmd180(3,2,1,0,0)"};
        // Past the end with was_lit set, a box kind names the last block, 2.
        QTest::newRow("after the last block, lit: off for the last block")
            << 4 << two << true << 100 << 1 << QStringList{"1:cmd180(3,2,2,0,0)"};
        // Even after the gate reopens during 30 ticks, nothing is sent, because off past the end
        // needs was_lit.
        QTest::newRow("after the last block, never lit: nothing")
            << 4 << two << false << 100 << 30 << QStringList{};
        // With one block, the gate closes during tick 1 before any count, so visits 1 to 50 fall
        // on ticks 2 to 51.
        QTest::newRow("one block: the gate re-opens after 50 ticks")
            << 4 << QList<int>{10, 50, 0} << true << 60 << 52 << QStringList{"1:cmd180(3,2,1,0,0)", "51:cmd180(3,2,1,0,0)"};
        // The kind picks the signal: 0 send_cmd, 1 send_cmd36, 2 send_cmdtemp, 4 send_cmd180.
        QTest::newRow("kind 0") << 0 << two << false << 30 << 1 << QStringList{"1:cmd(3,2,1,1,0)"};
        QTest::newRow("kind 1") << 1 << two << false << 55 << 1 << QStringList{"1:cmd36(3,2,1,0,0)"};
        // 65 lies inside block 2, so on names block 2.
        QTest::newRow("kind 2") << 2 << two << false << 65 << 1 << QStringList{"1:cmdtemp(3,2,2,1,0)"};
        QTest::newRow("kind 3 has no report family") << 3 << two << true << 30 << 1 << QStringList{};
        QTest::newRow("no route yet") << -1 << two << true << 30 << 1 << QStringList{};
        // Kind 10 is the keyboard. The third argument is 16 whatever box the route names.
        QTest::newRow("keyboard inside") << 10 << two << false << 70 << 1 << QStringList{"1:k20GT(1,2,16)"};
        QTest::newRow("keyboard in the gap, same gate")
            << 10 << two << false << 55 << 26 << QStringList{"1:k20GT(0,1,16)", "26:k20GT(0,1,16)"};
        QTest::newRow("keyboard after the end: visited block")
            << 10 << two << true << 95 << 1 << QStringList{"1:k20GT(0,1,16)"};
        // An empty list leaves the row with no committed block.
        QTest::newRow("no committed block") << 4 << QList<int>{} << true << 30 << 1 << QStringList{};
    }
    void receive_frame()
    {
        QFETCH(int, kind);
        QFETCH(QList<int>, blocks);
        QFETCH(bool, lit);
        QFETCH(int, x);
        QFETCH(int, ticks);
        QFETCH(QStringList, expected);
        QList<int> edges, motion;
        // Blocks come in triples. A trailing incomplete group is ignored.
        for (int k = 0; k + 2 < blocks.size(); k += 3) {
            edges << blocks[k] << blocks[k + 1];
            motion << blocks[k + 2];
        }
        put_row_blocks(project, 0, edges, motion);
        {
            WriteLock lock(project.guard());
            // Only row 0 is scanned.
            tables().device_row_count = 1;
        }
        FrameComputer cc(project, nullptr, FrameComputer::WriterThreads::None);
        // -1 skips set_row_route and leaves the default route, which sends nothing.
        if (kind != -1)
            cc.set_row_route(0, 3, 2, kind);
        cc.was_lit[0] = lit;
        CommandLog log;
        log.watch(cc);
        // The tick is set before each frame, so directly called handlers stamp their lines with
        // it.
        for (log.tick = 1; log.tick <= ticks; ++log.tick)
            cc.receive_frame(x);
        QCOMPARE(log.lines, expected);
    }

    void keyboard_after_the_end_visits_every_block()
    {
        // With the keyboard the off-command names the visited block, so the
        // first visit after the end closes the gate for the rest of the row.
        put_row_blocks(project, 0, {10, 20, 30, 40, 50, 60});
        FrameComputer cc(project, nullptr, FrameComputer::WriterThreads::None);
        cc.set_row_route(0, 16, 0, 10);
        cc.was_lit[0] = 1;
        CommandLog log;
        log.watch(cc);
        log.tick = 1;
        cc.receive_frame(70);
        QCOMPARE(log.lines, QStringList{"1:k20GT(0,1,16)"});
        QCOMPARE(cc.row_gate[0], std::uint8_t(0));
        // Blocks 2 and 3 were each visited with the gate closed, so the counter stands at 2.
        QCOMPARE(cc.gate_counter[0], 2);
    }

    void rows_are_scanned_up_to_the_row_count()
    {
        // Three rows get blocks, but the row count is 2, so row 2 must send nothing.
        put_row_blocks(project, 0, {10, 50});
        put_row_blocks(project, 1, {10, 50});
        put_row_blocks(project, 2, {10, 50});
        {
            WriteLock lock(project.guard());
            tables().device_row_count = 2;
        }
        FrameComputer cc(project, nullptr, FrameComputer::WriterThreads::None);
        // Row r goes to box r, port 0, kind 4.
        for (int r = 0; r < 3; ++r)
            cc.set_row_route(r, r, 0, 4);
        CommandLog log;
        log.watch(cc);
        log.tick = 1;
        cc.receive_frame(20);
        QCOMPARE(log.lines, (QStringList{"1:cmd180(0,0,1,1,0)", "1:cmd180(1,0,1,1,0)"}));
    }

    void change_color_mode_changes_nothing()
    {
        put_row_blocks(project, 0, {10, 50});
        FrameComputer cc(project, nullptr, FrameComputer::WriterThreads::None);
        cc.set_row_route(0, 0, 0, 4);
        CommandLog log;
        log.watch(cc);
        cc.change_color_mode();
        QVERIFY(log.lines.isEmpty());
        // The gate starts open and was_lit starts at 0. change_color_mode changes neither.
        QCOMPARE(cc.row_gate[0], std::uint8_t(1));
        QCOMPARE(cc.was_lit[0], std::uint8_t(0));
        cc.receive_frame(20);
        // The next frame at 20 is inside [10,50) and still sends one on.
        QCOMPARE(log.lines.size(), 1);
    }

    void commands_reach_the_writer_of_their_box()
    {
        QVERIFY(open_present(3));
        QVERIFY(open_present(4));
        put_row_blocks(project, 0, {10, 50});
        put_row_blocks(project, 1, {100, 150});
        FrameComputer cc(project, nullptr, FrameComputer::WriterThreads::None);
        // Argument order, as set_led_color_records_the_route_once shows: r, g, b, LED, block, box,
        // port, row, kind. This sets LED 0 of block 1 on box 3, port 1, for row 0.
        cc.set_led_color(9, 8, 7, 0, 1, 3, 1, 0, 4);
        cc.set_led_color(1, 2, 3, 0, 1, 4, 2, 1, 4);
        QList<QSignalSpy *> spies;
        for (BoxWriter *w : cc.writers)
            spies << new QSignalSpy(w, &BoxWriter::send_rgb);
        // Row 1's off comes from its first visit before block [100,150).
        cc.receive_frame(20);  // row 0 on, row 1 before its block: off
        // Commands are queued to the writers, so before events run each box has only the report
        // opened with it.
        QVERIFY(reports_to(3).size() == 1 && reports_to(4).size() == 1);  // greetings only
        QCoreApplication::processEvents();  // the writers run their inboxes
        for (int i = 0; i < kBoxes; ++i)
            QCOMPARE(spies[i]->size(), (i == 3 || i == 4) ? 54 : 0);
        // Both reports come out 193 bytes long, with zeros after their content.
        QCOMPARE(reports_to(3).last().toHex(), (hex("0032520224080907") + QByteArray(185, '\0')).toHex());
        QCOMPARE(reports_to(4).last().toHex(), (hex("0032520324") + QByteArray(188, '\0')).toHex());
        qDeleteAll(spies);
    }

    void set_led_color_records_the_route_once()
    {
        FrameComputer cc(project, nullptr, FrameComputer::WriterThreads::None);
        // Stores the colour under led(3, 4, 2, 5) and routes row 7 to box 3, port 4, kind 4.
        cc.set_led_color(10, 20, 30, 5, 2, 3, 4, 7, 4);
        {
            ReadLock lock(project.guard());
            QCOMPARE(model().led(3, 4, 2, 5).g, 20);
            QCOMPARE(model().rows[7].box, 3);
            QCOMPARE(model().rows[7].port, 4);
            QCOMPARE(model().rows[7].kind, 4);
            // Both the model and box 3's writer map (box, port) back to row 7.
            QCOMPARE(model().port_row[3][4], 7);
            QCOMPARE(cc.writers[3]->port_row[3][4], 7);
            QCOMPARE(cc.writers[3]->row_box_port[7][0], 3);
            QCOMPARE(cc.writers[3]->row_box_port[7][1], 4);
        }
        QCOMPARE(cc.row_route[7].box, 3);
        QCOMPARE(cc.row_route[7].kind, 4);
        // A route that is set stays: a later color with another kind only
        // stores the color and the row's (box, port).
        cc.set_led_color(1, 1, 1, 0, 1, 2, 0, 7, 1);
        QCOMPARE(cc.row_route[7].box, 3);
        QCOMPARE(cc.row_route[7].kind, 4);
        ReadLock lock(project.guard());
        // The model's row takes the new box but keeps its kind, and the new (box, port) gets no
        // row: port_row stays -1.
        QCOMPARE(model().rows[7].box, 2);
        QCOMPARE(model().rows[7].kind, 4);
        QCOMPARE(model().port_row[2][0], -1);
    }

    void set_row_route_replaces_the_route()
    {
        FrameComputer cc(project, nullptr, FrameComputer::WriterThreads::None);
        cc.set_led_color(1, 1, 1, 0, 1, 3, 4, 7, 4);
        // A route set through set_led_color is still replaced, and the new box's writer maps (5,1)
        // to row 7.
        cc.set_row_route(7, 5, 1, 0);
        QCOMPARE(cc.row_route[7].box, 5);
        QCOMPARE(cc.row_route[7].port, 1);
        QCOMPARE(cc.row_route[7].kind, 0);
        QCOMPARE(cc.writers[5]->port_row[5][1], 7);
        // Row 80 is out of range, which matches 80 rows from 16 boxes times 5 ports. The check is
        // only that nothing fails.
        cc.set_row_route(80, 1, 1, 1);  // out of range: ignored
        cc.set_row_route(-1, 1, 1, 1);
    }

    void shifts_move_block_colors()
    {
        FrameComputer cc(project, nullptr, FrameComputer::WriterThreads::None);
        for (int k = 1; k <= 3; ++k)
            cc.set_led_color(10 * k, 0, 0, 112, k, 1, 2, 0, 4);
        cc.shift_blocks_up(1, 4, 1, 2);  // opens slot 2 with a copy of block 1
        {
            ReadLock lock(project.guard());
            QCOMPARE(model().led(1, 2, 1, 112).r, 10);
            QCOMPARE(model().led(1, 2, 2, 112).r, 10);
            QCOMPARE(model().led(1, 2, 3, 112).r, 20);
            QCOMPARE(model().led(1, 2, 4, 112).r, 30);
        }
        cc.shift_blocks_down(1, 4, 1, 2);  // drops block 1
        ReadLock lock(project.guard());
        QCOMPARE(model().led(1, 2, 1, 112).r, 10);
        QCOMPARE(model().led(1, 2, 2, 112).r, 20);
        QCOMPARE(model().led(1, 2, 3, 112).r, 30);
    }

    void test_port_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("on");
        QTest::addColumn<QList<QByteArray>>("expected");
        // These are the exact expected byte sequences, built from a repeated three-byte group.
        const QByteArray red54 = QByteArray::fromHex(QByteArray("00ff00").repeated(54));
        const QByteArray red19 = QByteArray::fromHex(QByteArray("00ff00").repeated(19));
        // One 193-byte report: a 5-byte head, 54 groups and 26 zeros.
        QTest::newRow("kind 4 on lights the port") << 4 << 1 << QList<QByteArray>{hex("0032520324") + red54 + QByteArray(26, '\0')};
        QTest::newRow("kind 4 off sends nothing") << 4 << 0 << QList<QByteArray>{};
        // Kinds 1 and 2 send two 65-byte reports, with 19 groups for on and 57 zeros for off.
        QTest::newRow("kind 1 on: test fill")
            << 1 << 1 << QList<QByteArray>{hex("0032520318030100") + red19, hex("0032520318030200") + red19};
        QTest::newRow("kind 2 off: clear")
            << 2 << 0 << QList<QByteArray>{hex("0032520318030100") + QByteArray(57, '\0'), hex("003252030a030200") + QByteArray(57, '\0')};
        QTest::newRow("kind 3 sends nothing") << 3 << 1 << QList<QByteArray>{};
    }
    void test_port()
    {
        QFETCH(int, kind);
        QFETCH(int, on);
        QFETCH(QList<QByteArray>, expected);
        // Box 2 is entered for every controller kind, so test_port finds it whatever kind it looks
        // up.
        HidHandle *h = hid_backend().open(kBoxVendorId, kBoxProductBase + 2);
        for (int k = 0; k < kControllerKinds; ++k) {
            box_handle[k][2] = h;
            box_present[k][2] = 1;
        }
        FrameComputer cc(project, nullptr, FrameComputer::WriterThreads::None);
        cc.test_port(11, 2, 2, kind, on);
        // Everything box 2 received during test_port, in order.
        const QList<QByteArray> got = reports_to(2);
        QCOMPARE(got.size(), expected.size());
        for (int k = 0; k < got.size(); ++k)
            QCOMPARE(got[k].toHex(), expected[k].toHex());
    }

    void preview_reaches_the_gui_in_one_queued_call()
    {
        FrameComputer cc(project, nullptr, FrameComputer::WriterThreads::None);
        PreviewRelay *relay = cc.preview_relay();
        QSignalSpy relayed(relay, &PreviewRelay::send_rgb);
        QSignalSpy compat(&cc, &FrameComputer::send_rgb);
        int r[54], g[54], b[54];
        for (int i = 0; i < 54; ++i) {
            r[i] = i;
            g[i] = 2 * i;
            b[i] = 255 - i;
        }
        // Three publishes post a single drain. The later publish for row 5 replaces the earlier
        // one.
        relay->publish(5, r, g, b, 54);
        relay->publish(9, r, g, b, 12);
        r[0] = 99;
        relay->publish(5, r, g, b, 54);  // a newer frame of row 5 replaces the older
        QCOMPARE(relay->drains_posted(), 1);
        QCOMPARE(relayed.size(), 0);  // nothing before the GUI thread runs
        QCoreApplication::processEvents();
        QCOMPARE(relayed.size(), 54 + 12);
        // Rows come out in ascending order. Arguments are r, g, b, LED index and row.
        QCOMPARE(relayed[0], (QList<QVariant>{99, 0, 255, 0, 5}));
        QCOMPARE(relayed[53], (QList<QVariant>{53, 106, 202, 53, 5}));
        // Row 9 still has r 0, although r[0] changed after its publish, so publish kept the values
        // as they were at that time.
        QCOMPARE(relayed[54], (QList<QVariant>{0, 0, 255, 0, 9}));  // published before the change
        // The frame computer's own send_rgb repeats every relayed emission, one for one.
        QCOMPARE(compat.size(), relayed.size());
        QCOMPARE(compat[20], relayed[20]);
        // Drained rows are not emitted again, and a new publish queues anew.
        relay->drain();
        QCOMPARE(relayed.size(), 66);
        // After a drain, a new publish posts a new drain.
        relay->publish(1, r, g, b, 6);
        QCOMPARE(relay->drains_posted(), 2);
        QCoreApplication::processEvents();
        QCOMPARE(relayed.size(), 72);
    }

    void rows_are_handed_over_whole_once_per_drain()
    {
        PreviewRelay relay;
        struct Handed {
            int row, count;
            QByteArray r, g, b;
        };
        QList<Handed> handed;
        // A direct connection runs the lambda inside drain(). The bytes are copied there, so the
        // checks do not depend on the pointers after the signal returns.
        QObject::connect(
            &relay, &PreviewRelay::row_colors, &relay,
            [&handed](int row, const std::uint8_t *r, const std::uint8_t *g, const std::uint8_t *b, int count) {
                handed.append({row, count, QByteArray(reinterpret_cast<const char *>(r), count),
                               QByteArray(reinterpret_cast<const char *>(g), count),
                               QByteArray(reinterpret_cast<const char *>(b), count)});
            },
            Qt::DirectConnection);
        int r[54], g[54], b[54];
        for (int i = 0; i < 54; ++i) {
            r[i] = i;
            // Clamping turns 300 into 255 and -5 into 0.
            g[i] = 300;  // levels are clamped to a byte
            b[i] = -5;
        }
        relay.publish(9, r, g, b, 12);
        relay.publish(5, r, g, b, 54);
        r[53] = 77;
        relay.publish(5, r, g, b, 54);  // the newer frame of row 5 wins
        QCoreApplication::processEvents();
        QCOMPARE(handed.size(), 2);
        // Row 5 comes first even though row 9 was published first.
        QCOMPARE(handed[0].row, 5);  // ascending rows
        QCOMPARE(handed[0].count, 54);
        QCOMPARE(int(std::uint8_t(handed[0].r[0])), 0);
        // 77 comes from the second publish of row 5.
        QCOMPARE(int(std::uint8_t(handed[0].r[53])), 77);
        QCOMPARE(handed[0].g, QByteArray(54, char(255)));
        QCOMPARE(handed[0].b, QByteArray(54, '\0'));
        QCOMPARE(handed[1].row, 9);
        QCOMPARE(handed[1].count, 12);
        QCOMPARE(int(std::uint8_t(handed[1].r[11])), 11);
        // Nothing new, nothing handed; a row published again comes alone.
        relay.drain();
        QCOMPARE(handed.size(), 2);
        relay.publish(9, r, g, b, 12);
        QCoreApplication::processEvents();
        QCOMPARE(handed.size(), 3);
        QCOMPARE(handed[2].row, 9);
    }

    void a_frame_shows_every_led_of_every_row()
    {
        // 16 boxes x 5 ports: every view gets each of its 54 LEDs once per frame.
        {
            WriteLock lock(project.guard());
            tables().device_row_count = kMaxRows;
        }
        FrameComputer cc(project, nullptr, FrameComputer::WriterThreads::None);
        for (int row = 0; row < kMaxRows; ++row) {
            put_row_blocks(project, row, {10, 50});
            // Row r gets red level r at LED 0 of block 1, on box r / 5, port r % 5. For example,
            // row 37 maps to box 7, port 2.
            cc.set_led_color(row, 0, 0, 0, 1, row / 5, row % 5, row, 4);
        }
        QSignalSpy relayed(cc.preview_relay(), &PreviewRelay::send_rgb);
        cc.receive_frame(20);
        // The writers' work posts the relay's drain, so a second round of events is needed to emit
        // it.
        QCoreApplication::processEvents();  // writers, then the relay
        QCoreApplication::processEvents();
        QCOMPARE(relayed.size(), kMaxRows * 54);
        QVector<int> per_row(kMaxRows, 0);
        for (const auto &args : relayed) {
            ++per_row[args[4].toInt()];
            // LED 0 carries the row number as its red level, so this checks that each row received
            // its own colours.
            if (args[3].toInt() == 0)
                QCOMPARE(args[0].toInt(), args[4].toInt());
        }
        QCOMPARE(per_row, QVector<int>(kMaxRows, 54));
        QCOMPARE(cc.dropped_commands(), 0);
    }
};

QTEST_GUILESS_MAIN(TstOutputFrame)
#include "tst_output_frame.moc"
