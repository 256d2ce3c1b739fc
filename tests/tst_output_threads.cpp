// The device output with all its threads: the frame thread, twenty writers
// and the GUI thread editing the timeline at the same time, and boxes that
// fail while playback goes on. Meant to run under ThreadSanitizer too.
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>
#include <memory>

#include "output/frame_computer.h"
#include "tst_output_fixture.h"
#include "timeline/project.h"

using namespace hd;
using namespace hd::test;

// Stands in for the timeline's playhead signals.
class FrameSource : public QObject {
    Q_OBJECT
signals:
    void send_frame(int x);
};

namespace {

constexpr int kWait = 20000;  // ms; generous for sanitizer builds

struct RunningOutput {
    std::unique_ptr<FrameComputer> cc;
    FrameSource source;

    explicit RunningOutput(Project &project) : cc(new FrameComputer(project))
    {
        QObject::connect(&source, &FrameSource::send_frame, cc.get(), &FrameComputer::post_frame);
        cc->start_own_thread();
    }
};

// The newest report a box got for one port, or empty.
QByteArray last_report_for_port(int box, int port)
{
    const QList<QByteArray> all = reports_to(box);
    for (int k = all.size() - 1; k >= 0; --k)
        if (all[k].size() == kReport4Size && std::uint8_t(all[k][3]) == port + 1)
            return all[k];
    return {};
}

}  // namespace

class TstOutputThreads : public QObject {
    Q_OBJECT
    Project project;
    BlockTables &tables() { return project.tables(); }
private slots:
    void init() { reset_output(project, "0,1,2,3"); }

    void editing_while_frames_run()
    {
        constexpr int kRows = 20;  // boxes 0..3, five ports each
        for (int b = 0; b < 4; ++b)
            QVERIFY(open_present(b));
        for (int r = 0; r < kRows; ++r)
            put_row_blocks(project, r, {5, 45, 45, 85, 85, 125, 125, 165}, {0, 0, 1, 0});
        RunningOutput out(project);
        for (int r = 0; r < kRows; ++r)
            out.cc->set_row_route(r, r / 5, r % 5, 4);
        QSignalSpy shown(out.cc->preview_relay(), &PreviewRelay::send_rgb);

        // Frames are queued as fast as the loop runs while the GUI thread
        // edits like the timeline editor does.
        for (int k = 0; k < 600; ++k) {
            emit out.source.send_frame(5 + 2 * (k % 100));
            const int r = k % kRows, box = r / 5, port = r % 5;
            out.cc->set_led_color(k & 255, (3 * k) & 255, 255 - (k & 255), k % 54, 1 + k % 4, box, port, r, 4);
            if (k % 7 == 0)
                out.cc->shift_blocks_up(2, 4, box, port);
            if (k % 11 == 0)
                out.cc->shift_blocks_down(2, 4, box, port);
            if (k % 5 == 0) {
                WriteLock lock(project.guard());
                BlockTables &t = tables();
                t.block_x2[r][2] = 60 + k % 25;
                if (t.block_count[r] == 5) {
                    t.block_x1[r][5] = t.block_x2[r][5] = 0;
                    t.block_count[r] = 4;
                } else {
                    t.block_x1[r][5] = 165;
                    t.block_x2[r][5] = 205;
                    t.block_count[r] = 5;
                }
            }
            if (k % 50 == 0)
                out.cc->test_port(k, 3, 4, 4, 1);  // the identification light meanwhile
            QCoreApplication::processEvents();  // the preview drains here
        }

        // A last edit and a last frame: the box and the picture must end up
        // showing exactly that.
        out.cc->set_led_color(1, 2, 3, 0, 1, 0, 0, 0, 4);
        const int before = shown.size();
        emit out.source.send_frame(10);
        QTRY_COMPARE_WITH_TIMEOUT(last_report_for_port(0, 0).mid(5, 3).toHex(), QByteArray("020103"), kWait);
        const QList<QVariant> final_led{1, 2, 3, 0, 0};
        QTRY_VERIFY_WITH_TIMEOUT(std::find(shown.cbegin() + before, shown.cend(), final_led) != shown.cend(), kWait);
        // Frames queued by the loop may still be draining; the last one wins.
        int r[kMaxLeds], g[kMaxLeds], b[kMaxLeds];
        auto shown_now = [&] {
            return out.cc->preview_relay()->snapshot(0, r, g, b) == 54 ? r[0] * 65536 + g[0] * 256 + b[0] : -1;
        };
        QTRY_COMPARE_WITH_TIMEOUT(shown_now(), 0x010203, kWait);

        // Whatever raced, every report on the wire is whole.
        for (int box = 0; box < 4; ++box) {
            const QList<QByteArray> all = reports_to(box);
            QVERIFY(all.size() > 100);
            for (int k = 1; k < all.size(); ++k) {  // 0 is the greeting
                const QByteArray &rep = all[k];
                QCOMPARE(rep.size(), kReport4Size);
                QCOMPARE(rep.left(3).toHex(), QByteArray("003252"));
                QVERIFY(std::uint8_t(rep[3]) >= 1 && std::uint8_t(rep[3]) <= 5);
                QCOMPARE(std::uint8_t(rep[4]), std::uint8_t(0x24));
                QCOMPARE(rep.mid(167), QByteArray(26, '\0'));
            }
        }
        QCOMPARE(out.cc->dropped_commands(), 0);
    }

    void failing_boxes_do_not_stop_the_others()
    {
        reset_output(project, "0,1,2", "fail-write:1,vanish:2@6");
        for (int b = 0; b < 3; ++b)
            QVERIFY(open_present(b));  // box 1 stays silent, box 2 answers its greeting
        RunningOutput out(project);
        QSignalSpy lost(out.cc.get(), &FrameComputer::send_box_lost);
        for (int r = 0; r < 3; ++r) {
            put_row_blocks(project, r, {5, 2005});
            out.cc->set_led_color(40 + r, 0, 0, 0, 1, r, 0, r, 4);
        }
        constexpr int kFrames = 30;
        for (int k = 0; k < kFrames; ++k)
            emit out.source.send_frame(5 + 2 * k);

        QTRY_COMPARE_WITH_TIMEOUT(vbox::stats(0).accepted, 1 + kFrames, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(vbox::stats(1).failed, 1 + kFrames, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(vbox::stats(2).failed, kFrames - 5, kWait);
        QCOMPARE(vbox::stats(1).accepted, 0);
        QCOMPARE(vbox::stats(2).accepted, 6);
        QVERIFY(!vbox::stats(2).present);
        QCOMPARE(reports_to(0).last().mid(5, 3).toHex(), QByteArray("002800"));
        // The pictures of the broken boxes' rows still show what was sent.
        int r[kMaxLeds], g[kMaxLeds], b[kMaxLeds];
        for (int row = 0; row < 3; ++row)
            QTRY_VERIFY_WITH_TIMEOUT(out.cc->preview_relay()->snapshot(row, r, g, b) == 54 && r[0] == 40 + row, kWait);
        // Both broken boxes are told, once each.
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 2, kWait);
        QList<int> told{lost[0][0].toInt(), lost[1][0].toInt()};
        std::sort(told.begin(), told.end());
        QCOMPARE(told, (QList<int>{1, 2}));
    }

    void a_lost_box_is_told_once_per_loss()
    {
        reset_output(project, "0,1", "vanish:1@4");
        QVERIFY(open_present(0));
        QVERIFY(open_present(1));  // its greeting is the first of the four reports it takes
        RunningOutput out(project);
        QSignalSpy lost(out.cc.get(), &FrameComputer::send_box_lost);
        QList<QThread *> told_on;
        QObject::connect(out.cc.get(), &FrameComputer::send_box_lost, out.cc.get(),
                         [&told_on] { told_on << QThread::currentThread(); }, Qt::DirectConnection);
        for (int r = 0; r < 2; ++r) {
            put_row_blocks(project, r, {5, 2005});
            out.cc->set_led_color(40 + r, 0, 0, 0, 1, r, 0, r, 4);
        }
        constexpr int kFrames = 30;
        for (int k = 0; k < kFrames; ++k)
            emit out.source.send_frame(5 + k);

        QTRY_COMPARE_WITH_TIMEOUT(vbox::stats(0).accepted, 1 + kFrames, kWait);  // box 0 plays every frame
        QTRY_COMPARE_WITH_TIMEOUT(vbox::stats(1).failed, kFrames - 3, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, kWait);
        QTest::qWait(100);  // time for any further (wrong) notice to arrive
        QCOMPARE(lost.size(), 1);
        QCOMPARE(lost[0], QList<QVariant>{1});
        QCOMPARE(told_on, QList<QThread *>{QCoreApplication::instance()->thread()});

        // Plugged in again and opened by a rescan: the next loss is news again.
        vbox::configure("0,1", "vanish:1@3", nullptr);
        QVERIFY(open_present(1));
        for (int k = 0; k < kFrames; ++k)
            emit out.source.send_frame(5 + k);
        QTRY_COMPARE_WITH_TIMEOUT(vbox::stats(0).accepted, kFrames, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(vbox::stats(1).failed, kFrames - 2, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 2, kWait);
        QTest::qWait(100);
        QCOMPARE(lost.size(), 2);
        QCOMPARE(lost[1], QList<QVariant>{1});
        QCOMPARE(vbox::stats(0).failed, 0);
    }

    void rescans_while_frames_run()
    {
        reset_output(project, "0,1");
        QVERIFY(open_present(0));
        QVERIFY(open_present(1));
        RunningOutput out(project);
        QSignalSpy lost(out.cc.get(), &FrameComputer::send_box_lost);
        for (int r = 0; r < 2; ++r) {
            put_row_blocks(project, r, {5, 2005});
            out.cc->set_led_color(40 + r, 0, 0, 0, 1, r, 0, r, 4);
        }
        // The set-up's writer reopens the boxes on this thread, as a rescan
        // does, while the writers' threads send frames through the handles
        // being replaced.
        BoxWriter setup(project);
        constexpr int kFrames = 200;
        int reopens[2] = {0, 0};
        for (int k = 0; k < kFrames; ++k) {
            emit out.source.send_frame(5 + k);
            if (k % 3 == 0) {
                const int box = (k / 3) % 2;
                QVERIFY(setup.open_box(box));
                ++reopens[box];
            }
            if (k % 10 == 0)
                QCoreApplication::processEvents();
        }
        for (int box = 0; box < 2; ++box) {
            QTRY_COMPARE_WITH_TIMEOUT(vbox::stats(box).accepted, 1 + reopens[box] + kFrames, kWait);
            // Every replaced handle got closed, by the last transfer that
            // could still use it; only the one in the table stays open.
            QTRY_COMPARE_WITH_TIMEOUT(vbox::stats(box).closes, reopens[box], kWait);
            const vbox::BoxStats st = vbox::stats(box);
            QCOMPARE(st.opens, 1 + reopens[box]);
            QCOMPARE(st.closed_use, 0);  // no transfer ever met a closed handle
            QCOMPARE(st.failed, 0);
        }
        QCoreApplication::processEvents();
        QCOMPARE(lost.size(), 0);
        QCOMPARE(out.cc->dropped_commands(), 0);
    }
};

QTEST_GUILESS_MAIN(TstOutputThreads)
#include "tst_output_threads.moc"
