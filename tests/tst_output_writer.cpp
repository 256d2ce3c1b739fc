// The device writer against virtual boxes: what reaches a box, byte for byte,
// the fade state and the box filter.
#include <QSignalSpy>
#include <QtTest>
#include <memory>
#include <vector>

#include "effects/effect_blocks.h"
#include "output/preview_relay.h"
#include "output/box_writer.h"
#include "tst_output_fixture.h"
#include "timeline/project.h"

using namespace hd;
using namespace hd::test;

namespace {

// The colour bytes of LEDs 0–11 as paint_fan sets them, in green, red, blue order. These are the
// same bytes the report tests expect from pack_kind4.
const char *kTwelveLeds = "a01050a11151a21252a31353a41454a51555a61656a71757a81858a91959aa1a5aab1b5b";
QByteArray zeros(int n) { return QByteArray(n, '\0'); }




}  // namespace

// Each slot drives one or more BoxWriters on the test thread against virtual boxes. It reads back
// what each box received through reports_to and vbox::stats.
class TstOutputWriter : public QObject {
    Q_OBJECT
    Project project;
    ProjectModel &model() { return project.model(); }

    // A 12-LED fan: LED i is red 0x10+i, green 0xA0+i, blue 0x50+i.
    void paint_fan(int box, int port, int block)
    {
        // Model edits take the project's write lock. Only LEDs 0–11 are set; the absent-box test
        // expects slot 12 onward to be zero.
        WriteLock lock(project.guard());
        for (int i = 0; i < 12; ++i)
            model().set_led(box, port, block, i, 0x10 + i, 0xA0 + i, 0x50 + i);
    }

    void paint_led(int box, int port, int block, int led, int r, int g, int b)
    {
        WriteLock lock(project.guard());
        model().set_led(box, port, block, led, r, g, b);
    }

    void place_row(int row, int box, int port)
    {
        WriteLock lock(project.guard());
        // port_row maps a box's port to a timeline row. The writer passes that row with each
        // send_rgb, as the 4 and 9 in the preview asserts show.
        model().port_row[box][port] = row;
    }

private slots:
    // Gives every slot a fresh output set-up. Boxes used for transfers are then opened with
    // open_present.
    void init() { reset_output(project); }

    void kind4_report_reaches_the_box()
    {
        // open_present sends the greeting, so the box's list already holds one report before the
        // colour command.
        QVERIFY(open_present(3));
        paint_fan(3, 2, 5);
        place_row(7, 3, 2);
        BoxWriter w(project);
        w.box_index = 3;
        // The arguments are box, port, block, mode and fade. Mode 1 lights the port, and fade 0
        // takes the block's colours without stepping.
        w.send_Command_180(3, 2, 5, 1, 0);
        const QList<QByteArray> got = reports_to(3);
        QCOMPARE(got.size(), 2);  // greeting, then the color report
        QCOMPARE(got[1].toHex(), (hex("0032520324") + hex(kTwelveLeds) + zeros(3 * 42 + 26)).toHex());
        // The answer is read after the write.
        QCOMPARE(vbox::stats(3).answered, 2);
    }

    void absent_box_gets_nothing_but_the_preview_goes_out()
    {
        // Box 2 is never opened, so the writer sends it nothing, yet it still emits send_rgb for
        // every slot and fills the relay.
        paint_fan(2, 0, 1);
        place_row(4, 2, 0);
        PreviewRelay relay;
        BoxWriter w(project);
        w.box_index = 2;
        w.preview = &relay;
        QSignalSpy sent(&w, &BoxWriter::send_rgb);
        w.send_Command_180(2, 0, 1, 1, 0);
        QVERIFY(reports_to(2).isEmpty());
        // 54 signals, one per slot of a kind-4 port, though only 12 LEDs were painted. Each signal
        // carries red, green, blue, the LED index and the row.
        QCOMPARE(sent.size(), 54);
        QCOMPARE(sent[11], (QList<QVariant>{0x10 + 11, 0xA0 + 11, 0x50 + 11, 11, 4}));
        QCOMPARE(sent[12], (QList<QVariant>{0, 0, 0, 12, 4}));
        int r[kMaxLeds], g[kMaxLeds], b[kMaxLeds];
        // snapshot returns the LED count stored for row 4 and copies its channels into r, g and b.
        QCOMPARE(relay.snapshot(4, r, g, b), 54);
        QCOMPARE(r[3], 0x13);
    }

    void other_kinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<QByteArray>>("expected");
        // LED 0 with red 1, green 2 and blue 3, in green, red, blue order. The other painted LEDs,
        // 18, 19 and 37, follow the layout of the pack_kind12 tests.
        const QByteArray led0 = hex("020103");
        QTest::newRow("kind 0: one report")
            << 0 << QList<QByteArray>{hex("0032520118") + led0 + zeros(57)};
        QTest::newRow("kind 1: two reports")
            << 1 << QList<QByteArray>{hex("0032520124030100") + led0 + hex("00").repeated(51) + hex("050406"),
                                      hex("0032520124030200080709") + zeros(51) + hex("0b0a0c")};
        QTest::newRow("kind 2: two reports")
            << 2 << QList<QByteArray>{hex("003252010c030100") + led0 + zeros(51) + hex("050406"),
                                      hex("003252010c030200080709") + zeros(51) + hex("0b0a0c")};
    }
    void other_kinds()
    {
        QFETCH(int, kind);
        QFETCH(QList<QByteArray>, expected);
        // No scan ever marks these kinds present; here the table is set by
        // hand to see the bytes they would send.
        box_present[kind][1] = 1;
        // The handle goes straight into the kind's table through the backend with no greeting, so
        // the box's list holds only the command's reports.
        box_handle[kind][1] = hid_backend().open(kBoxVendorId, kBoxProductBase + 1);
        QVERIFY(box_handle[kind][1].load());
        paint_led(1, 0, 1, 0, 1, 2, 3);
        paint_led(1, 0, 1, 18, 4, 5, 6);
        paint_led(1, 0, 1, 19, 7, 8, 9);
        paint_led(1, 0, 1, 37, 10, 11, 12);
        BoxWriter w(project);
        w.box_index = 1;
        QSignalSpy sent(&w, &BoxWriter::send_rgb);
        switch (kind) {
        // Each kind has its own send method; kind 2 goes through send_Command_temp.
        case 0: w.send_Command(1, 0, 1, 1, 0); break;
        case 1: w.send_Command_36(1, 0, 1, 1, 0); break;
        default: w.send_Command_temp(1, 0, 1, 1, 0); break;
        }
        const QList<QByteArray> got = reports_to(1);
        QCOMPARE(got.size(), expected.size());
        for (int k = 0; k < got.size(); ++k)
            QCOMPARE(got[k].toHex(), expected[k].toHex());
        // One send_rgb per LED of the kind: 12, or 38 for kinds 1 and 2.
        QCOMPARE(sent.size(), leds_of_kind(kind));
        QCOMPARE(vbox::stats(1).answered, 1);  // one read after the last write
    }

    void mode_0_turns_the_port_off()
    {
        QVERIFY(open_present(0));
        paint_fan(0, 4, 1);
        place_row(9, 0, 4);
        BoxWriter w(project);
        w.box_index = 0;
        w.send_Command_180(0, 4, 1, 1, 0);
        // led_level is indexed by channel, port and LED. Lighting the port first leaves red of LED
        // 0 at 0x10, so the clearing by the off command can be observed.
        QCOMPARE(w.led_level[0][4][0], 0x10);
        QSignalSpy sent(&w, &BoxWriter::send_rgb);
        // Mode 0 sends an all-zero body for port 4 (header byte 05), whatever the painted block
        // holds.
        w.send_Command_180(0, 4, 1, 0, 0);
        const QByteArray off = reports_to(0).last();
        QCOMPARE(off.toHex(), (hex("0032520524") + zeros(188)).toHex());
        // Off also clears the stored levels of all 54 slots in every channel.
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < kReport4Leds; ++i)
                QCOMPARE(w.led_level[c][4][i], 0);
        QCOMPARE(sent.size(), 54);
        // The preview is told of the dark port too, on row 9 as placed above.
        for (int i = 0; i < 54; ++i)
            QCOMPARE(sent[i], (QList<QVariant>{0, 0, 0, i, 9}));
    }

    void light_port_data()
    {
        QTest::addColumn<int>("on");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("on") << 1 << hex("0032520224") + QByteArray::fromHex(QByteArray("00ff00").repeated(54)) + zeros(26);
        QTest::newRow("off") << 0 << hex("0032520224") + zeros(188);
        // Only on == 1 lights the port; 2 gives the same cleared report as 0.
        QTest::newRow("any other value clears") << 2 << hex("0032520224") + zeros(188);
    }
    void light_port()
    {
        QFETCH(int, on);
        QFETCH(QByteArray, expected);
        BoxWriter w(project);  // the set-up's writers have no box index of their own
        QVERIFY(w.open_box(5));
        // A marker level on port 1. The asserts below check that light_port leaves it as it is and
        // emits no preview signal.
        w.led_level[1][1][0] = 77;
        QSignalSpy sent(&w, &BoxWriter::send_rgb);
        w.light_port(5, 1, on);
        QCOMPARE(reports_to(5).last().toHex(), expected.toHex());
        // Two answers: one read after the greeting from open_box and one after the light report.
        QCOMPARE(vbox::stats(5).answered, 2);
        QCOMPARE(w.led_level[1][1][0], 77);
        QCOMPARE(sent.size(), 0);
    }

    void open_box_data()
    {
        QTest::addColumn<QString>("boxes");
        QTest::addColumn<QString>("faults");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("handle");
        QTest::addColumn<int>("answers");
        QTest::newRow("present box answers") << "6" << "" << true << true << 1;
        QTest::newRow("absent box") << "0,1" << "" << false << false << 0;
        // A box that never answers still counts as opened, since its greeting went out.
        QTest::newRow("silent box still counts") << "6" << "silent:6" << true << true << 0;
        // With box 6 vanishing, the handle is still stored, but open_box reports failure and no
        // answer is read.
        QTest::newRow("box gone before the answer") << "6" << "vanish:6@1" << false << true << 0;
    }
    void open_box()
    {
        QFETCH(QString, boxes);
        QFETCH(QString, faults);
        QFETCH(bool, opened);
        QFETCH(bool, handle);
        QFETCH(int, answers);
        // Sets which virtual boxes exist, and their faults, before anything is opened.
        vbox::configure(qPrintable(boxes), qPrintable(faults), nullptr);
        HidHandle stranger;  // no backend's: must be replaced, and closing it is a no-op
        // Row 4 is the table used here for the kind-4 boxes. The stranger pointer checks that
        // open_box replaces whatever was stored, even when it fails.
        box_handle[4][6] = &stranger;
        BoxWriter w(project);
        QCOMPARE(w.open_box(6), opened);
        QCOMPARE(box_handle[4][6].load() != nullptr, handle);
        QVERIFY(box_handle[4][6].load() != &stranger);
        // The greeting is looked for only when a handle was stored. value(0) gives an empty array
        // if nothing arrived.
        if (handle)
            QCOMPARE(reports_to(6).value(0).toHex(), (hex("00fe33") + zeros(190)).toHex());
        QCOMPARE(vbox::stats(6).answered, answers);
    }

    void reopening_a_box_data()
    {
        QTest::addColumn<QString>("boxes");
        QTest::addColumn<QString>("faults");
        QTest::addColumn<int>("busy");  // box with a transfer in progress during the reopen; -1: none
        QTest::addColumn<bool>("reopened");
        QTest::addColumn<int>("closes");  // right after the reopen, the transfer still in progress
        // With no transfer in progress, reopening closes the old handle at once.
        QTest::newRow("the replaced handle is closed") << "6" << "" << -1 << true << 1;
        QTest::newRow("a transfer in progress keeps it open") << "6" << "" << 6 << true << 0;
        QTest::newRow("a transfer on another box does not") << "5,6" << "" << 5 << true << 1;
        QTest::newRow("a box gone: its handle is closed, none replaces it") << "6" << "vanish:6@1" << -1 << false << 1;
        QTest::newRow("gone while in use: kept open") << "6" << "vanish:6@1" << 6 << false << 0;
        QTest::newRow("never there: nothing to close") << "0" << "" << -1 << false << 0;
    }
    void reopening_a_box()
    {
        QFETCH(QString, boxes);
        QFETCH(QString, faults);
        QFETCH(int, busy);
        QFETCH(bool, reopened);
        QFETCH(int, closes);
        vbox::configure(qPrintable(boxes), qPrintable(faults), nullptr);
        BoxWriter w(project);
        // The first open. Its handle, null if box 6 never exists, is what the reopen has to
        // retire.
        w.open_box(6);
        HidHandle *first = box_handle[4][6];
        std::uint8_t report[kReport4Size] = {};
        {
            // BoxUse marks a transfer on box busy for the length of this block, with -1 for none.
            // A busy box 5 must not delay closing box 6's handle.
            BoxUse in_progress(busy);
            QCOMPARE(w.open_box(6), reopened);
            QCOMPARE(vbox::stats(6).closes, closes);
            if (first && closes == 0) {  // still open for the transfer that may hold it
                // While it is marked in use, a write through the old handle must still find it
                // open.
                hid_backend().write(first, report, kReport4Size);
                QCOMPARE(vbox::stats(6).closed_use, 0);
            }
        }
        // Leaving the block ended the marked transfer, which is when a handle kept open for it
        // gets closed.
        QCOMPARE(box_handle[4][6].load() != nullptr, reopened);
        if (first && box_handle[4][6])
            QVERIFY(box_handle[4][6].load() != first);
        // Once the transfer ended, only the handle in the table is open.
        const vbox::BoxStats st = vbox::stats(6);
        // Every handle opened has been closed except the one still in the table. After a
        // successful reopen, for example, that is two opens and one close.
        QCOMPARE(st.closes, st.opens - (box_handle[4][6] ? 1 : 0));
        if (first) {
            // The old handle is closed now, so the backend returns -1 and counts one use of a
            // closed handle.
            QCOMPARE(hid_backend().write(first, report, kReport4Size), -1);
            QCOMPARE(vbox::stats(6).closed_use, 1);
        }
        if (box_handle[4][6])
            QCOMPARE(hid_backend().write(box_handle[4][6], report, kReport4Size), kReport4Size);
    }

    void a_command_for_box_7_moves_writer_7_only()
    {
        QVERIFY(open_present(7));
        QVERIFY(open_present(6));
        paint_fan(7, 0, 1);
        place_row(3, 7, 0);
        std::vector<std::unique_ptr<BoxWriter>> writers;
        QList<QSignalSpy *> spies;
        // One writer per box index, all on this thread, each watched by its own spy.
        for (int i = 0; i < kBoxes; ++i) {
            writers.push_back(std::make_unique<BoxWriter>(project));
            writers.back()->box_index = i;
            spies << new QSignalSpy(writers.back().get(), &BoxWriter::send_rgb);
        }
        for (auto &w : writers)
            w->send_Command_180(7, 0, 1, 1, 0);
        for (int i = 0; i < kBoxes; ++i)
            QCOMPARE(spies[i]->size(), i == 7 ? 54 : 0);
        QCOMPARE(reports_to(7).size(), 2);
        QCOMPARE(reports_to(6).size(), 1);  // its greeting only
        for (int i = 0; i < kBoxes; ++i)
            QCOMPARE(writers[std::size_t(i)]->led_level[0][0][0], i == 7 ? 0x10 : 0);
        qDeleteAll(spies);
    }

    void a_flooded_inbox_keeps_the_newest_commands()
    {
        QVERIFY(open_present(0));
        // Block k of box 0, port 0, gets red k & 0xFF on LED 0, so each report's red byte tells
        // which command produced it.
        for (int k = 1; k <= 300; ++k)
            paint_led(0, 0, k, 0, k & 0xFF, 0, 0);
        BoxWriter w(project);
        w.box_index = 0;
        int refused = 0;
        for (int k = 1; k <= 300; ++k) {
            // A kind-4 command with a[0] as box, a[2] as block and a[3] as mode, in the same order
            // as the send_Command_180 arguments.
            WriterCommand c;
            c.kind = 4;
            c.a[0] = 0;
            c.a[2] = k;
            c.a[3] = 1;
            // All 300 posts happen before any event runs, so none has been handled yet; post
            // returns false for each one the inbox reports as refused.
            refused += w.post(c) ? 0 : 1;
        }
        // The refusals number exactly the posts beyond capacity, and dropped_commands counts the
        // same.
        QCOMPARE(refused, 300 - BoxWriter::kInboxCapacity);
        QCOMPARE(w.dropped_commands(), refused);
        QCoreApplication::processEvents();  // one queued wake-up runs them all
        QList<int> reds;
        const QList<QByteArray> got = reports_to(0);
        // Index 0 is the greeting. Byte 6 of each later report is the red of LED 0.
        for (int k = 1; k < got.size(); ++k)
            reds << std::uint8_t(got[k][6]);
        QCOMPARE(reds.size(), BoxWriter::kInboxCapacity);
        // The commands that ran are the newest, in posting order: blocks 300 - capacity + 1 up to
        // 300.
        for (int k = 0; k < reds.size(); ++k)
            QCOMPARE(reds[k], (300 - BoxWriter::kInboxCapacity + 1 + k) & 0xFF);
    }

    void fade_data()
    {
        QTest::addColumn<int>("x1");
        QTest::addColumn<int>("x2");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("start");   // red shown before the fading block
        QTest::addColumn<int>("target");  // red of the fading block
        QTest::addColumn<QList<int>>("levels");
        // 40 px at zoom 1 gives d = 10, so red climbs 20 per frame from 0 and then holds at 200.
        QTest::newRow("0 to 200 over 40 px at zoom 1")
            << 5 << 45 << 1 << 0 << 200 << QList<int>{20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 200, 200};
        // Twice the width at zoom 2 gives the same d, so the first steps match the row above.
        QTest::newRow("the same block at zoom 2") << 5 << 85 << 2 << 0 << 200 << QList<int>{20, 40, 60};
        QTest::newRow("difference below d never moves") << 5 << 45 << 1 << 100 << 105 << QList<int>{100, 100, 100};
        QTest::newRow("narrower than 4 px reaches at once") << 5 << 7 << 1 << 0 << 200 << QList<int>{200, 200};
        // Fading down steps by (50 - 250) / 10 = -20 per frame.
        QTest::newRow("fading down") << 5 << 45 << 1 << 250 << 50 << QList<int>{230, 210, 190};
    }
    void fade()
    {
        QFETCH(int, x1);
        QFETCH(int, x2);
        QFETCH(int, zoom);
        QFETCH(int, start);
        QFETCH(int, target);
        QFETCH(QList<int>, levels);
        QVERIFY(open_present(2));
        // Row 6 gets two blocks with the first marked as motion: x1 to x2 fades, and x2 + 10 to x2
        // + 20 holds the start colour.
        put_row_blocks(project, 6, {x1, x2, x2 + 10, x2 + 20}, {1, 0});
        {
            WriteLock lock(project.guard());
            model().zoom = zoom;
        }
        place_row(6, 2, 3);
        // Block 1 holds the target red and block 2 the start red.
        paint_led(2, 3, 1, 0, target, 0, 0);
        paint_led(2, 3, 2, 0, start, 0, 0);
        BoxWriter w(project);
        w.box_index = 2;
        w.send_Command_180(2, 3, 2, 1, 0);  // the start level, without fading
        QCOMPARE(w.led_level[0][3][0], start);
        QList<int> seen, sent_red;
        for (int k = 0; k < levels.size(); ++k) {
            // Each call is one frame of block 1 with fade on, stepping the red of LED 0 from the
            // start level toward the target.
            w.send_Command_180(2, 3, 1, 1, 1);
            seen << w.led_level[0][3][0];
            sent_red << int(std::uint8_t(reports_to(2).last().at(6)));  // red of LED 0
        }
        // The stored and the sent levels must agree frame by frame.
        QCOMPARE(seen, levels);
        QCOMPARE(sent_red, levels);
    }

    // The effect library turns frames into Motion blocks by simulating the
    // fade; played on a writer, one on-command a frame as the frame
    // computation sends them, the blocks show exactly the simulated levels.
    void effect_blocks_play_on_the_writer_as_simulated()
    {
        QVERIFY(open_present(2));
        const int leds = 54;
        // Builds a block lasting the given number of frames. The seed makes each block's 54
        // colours differ, and % 256 keeps every channel within a byte.
        auto block = [&](int frames, bool motion, int seed) {
            fx::EffectRun::Block b;
            b.frames = frames;
            b.motion = motion;
            b.colors = ColorsRef::make(leds);
            BlockColors *c = b.colors.fill();
            for (int k = 0; k < leds; ++k) {
                c->r()[k] = std::uint8_t((seed * 37 + k * 11) % 256);
                c->g()[k] = std::uint8_t((seed * 91 + k * 5) % 256);
                c->b()[k] = std::uint8_t(255 - (seed * 13 + k * 7) % 256);
            }
            return b;
        };
        fx::EffectRun run;
        run.leds = leds;
        run.blocks.push_back(block(3, false, 1));
        run.blocks.push_back(block(10, true, 2));
        run.blocks.push_back(block(7, true, 3));
        run.blocks.push_back(block(1, true, 4));
        run.blocks.push_back(block(25, true, 5));
        run.blocks.push_back(block(2, false, 6));
        // play_blocks returns frames × leds colours in frame order, which the loop below compares
        // with the writer's levels after each frame.
        const std::vector<fx::Rgb8> expected = fx::play_blocks(run);

        QList<int> edges, motion;
        // Blocks are laid end to end from kOrigin, each 2 px per frame wide.
        int x = kOrigin;
        for (const auto &b : run.blocks) {
            edges << x << x + 2 * b.frames;
            motion << (b.motion ? 1 : 0);
            x += 2 * b.frames;
        }
        put_row_blocks(project, 6, edges, motion);
        place_row(6, 2, 3);
        {
            WriteLock lock(project.guard());
            // Timeline block i is model block i + 1, the numbering the commands below use.
            for (std::size_t i = 0; i < run.blocks.size(); ++i)
                model().put_colors(2, 3, int(i) + 1, run.blocks[i].colors);
        }
        BoxWriter w(project);
        w.box_index = 2;
        int f = 0;
        for (std::size_t i = 0; i < run.blocks.size(); ++i)
            for (int k = 0; k < run.blocks[i].frames; ++k, ++f) {
                // One command per frame, with fade on exactly for motion blocks.
                w.send_Command_180(2, 3, int(i) + 1, 1, run.blocks[i].motion ? 1 : 0);
                for (int led = 0; led < leds; ++led) {
                    // The expected colours of frame f start at index f * leds.
                    const fx::Rgb8 e = expected[std::size_t(f * leds + led)];
                    if (w.led_level[0][3][led] != e.r || w.led_level[1][3][led] != e.g ||
                        w.led_level[2][3][led] != e.b)
                        QFAIL(qPrintable(QString("frame %1 LED %2 differs").arg(f).arg(led)));
                }
            }
        // Every simulated frame was played: 3 + 10 + 7 + 1 + 25 + 2 = 48 frames of 54 LEDs.
        QCOMPARE(f * leds, int(expected.size()));
    }
};

// Runs without a GUI. The .moc include supplies the meta-object code for the Q_OBJECT class in
// this .cpp.
QTEST_GUILESS_MAIN(TstOutputWriter)
#include "tst_output_writer.moc"
