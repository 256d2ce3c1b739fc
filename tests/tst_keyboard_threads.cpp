// The keyboard row in the running output: the frame thread and twenty writer
// threads, with a keyboard that works, fails, stalls or vanishes. Whatever
// the keyboard does, every box keeps getting a report per frame, and writer
// 16 keeps finishing its frames.
#include <QSignalSpy>
#include <QtTest>
#include <atomic>
#include <memory>

#include "output/frame_computer.h"
#include "output/keyboard_usb.h"
#include "output/usb_port.h"
#include "platform/virtual_box/virtual_keyboard.h"
#include "tst_output_fixture.h"
#include "timeline/project.h"

using namespace hd;
using namespace hd::test;

class FrameSource : public QObject {
    Q_OBJECT
signals:
    void send_frame(int x);
};

namespace {

constexpr int kWait = 30000;  // ms; generous for sanitizer builds
constexpr int kBoxRows = 3;   // boxes 0..2, port 0
constexpr int kKeyboardRow = 3;
constexpr int kFrames = 25;

}  // namespace

class TstKeyboardThreads : public QObject {
    Q_OBJECT
    Project project;
private slots:
    void init() { keyboard_close(); }
    void cleanup()
    {
        keyboard_close();
        keyboard_follows_boxes();
    }

    void the_boxes_play_whatever_the_keyboard_does_data()
    {
        QTest::addColumn<QByteArray>("faults");
        QTest::addColumn<int>("keyboard_reports");  // taken, the start report included
        QTest::addColumn<int>("keyboard_failures");  // failed or timed out
        QTest::newRow("working keyboard") << QByteArray("") << 1 + 8 * kFrames << 0;
        QTest::newRow("fail-write") << QByteArray("fail-write:keyboard@1") << 1 << kKeyboardFailureLimit;
        QTest::newRow("stall") << QByteArray("stall:keyboard@1") << 1 << kKeyboardFailureLimit;
        QTest::newRow("vanish") << QByteArray("vanish:keyboard@20") << 20 << kKeyboardFailureLimit;
    }
    void the_boxes_play_whatever_the_keyboard_does()
    {
        QFETCH(QByteArray, faults);
        QFETCH(int, keyboard_reports);
        QFETCH(int, keyboard_failures);
        reset_output(project, "0,1,2", faults.constData());
        for (int b = 0; b < kBoxRows; ++b)
            QVERIFY(open_present(b));
        QVERIFY(keyboard_start(QString()));  // no settings folder in this test: the built-in ids

        std::unique_ptr<FrameComputer> cc(new FrameComputer(project));
        FrameSource source;
        QObject::connect(&source, &FrameSource::send_frame, cc.get(), &FrameComputer::post_frame);
        // What the main window hears: a lost box, told on this thread.
        QSignalSpy lost(cc.get(), &FrameComputer::send_box_lost);
        std::atomic<int> keyboard_commands{0};
        QObject::connect(cc->writers[16], &BoxWriter::reports_written, cc->writers[16],
                         [&keyboard_commands](int n) { keyboard_commands += n; }, Qt::DirectConnection);
        cc->start_own_thread();

        for (int r = 0; r <= kKeyboardRow; ++r)
            put_row_blocks(project, r, {5, 2005});
        for (int r = 0; r < kBoxRows; ++r) {
            cc->set_row_route(r, r, 0, 4);
            cc->set_led_color(40 + r, 0, 0, 0, 1, r, 0, r, 4);
        }
        cc->set_row_route(kKeyboardRow, 16, 0, 10);
        cc->set_led_color(1, 2, 3, 112, 1, 16, 0, kKeyboardRow, 10);

        for (int k = 0; k < kFrames; ++k)
            emit source.send_frame(5 + 2 * k);

        // Every box took a report per frame, after its greeting.
        for (int b = 0; b < kBoxRows; ++b)
            QTRY_COMPARE_WITH_TIMEOUT(vbox::stats(b).accepted, 1 + kFrames, kWait);
        // Writer 16 ran every keyboard command to its end.
        QTRY_COMPARE_WITH_TIMEOUT(keyboard_commands.load(), kFrames, kWait);

        const vbox::KeyboardStats st = vbox::keyboard_stats();
        QCOMPARE(st.accepted, keyboard_reports);
        QCOMPARE(st.failed + st.timed_out, keyboard_failures);
        QCOMPARE(st.refused, 0);
        QCOMPARE(keyboard_present(), keyboard_failures == 0);
        // Told before writer 16 reported its commands done, so queued by now.
        QCoreApplication::processEvents();
        QCOMPARE(lost.size(), keyboard_failures ? 1 : 0);
        if (keyboard_failures)
            QCOMPARE(lost[0], QList<QVariant>{16});
        for (int b = 0; b < kBoxRows; ++b) {
            QCOMPARE(vbox::stats(b).failed, 0);
            QCOMPARE(reports_to(b).last().mid(5, 3).toHex(), "00" + QByteArray::number(40 + b, 16) + "00");
        }
        if (keyboard_failures == 0) {
            // The last report carries key 112 (code 70) as the 8th entry.
            const QByteArray last = to_bytes(vbox::reports_to("keyboard").back());
            QCOMPARE(last.mid(0, 4).toHex(), QByteArray("00000800"));
            QCOMPARE(last.mid(32, 4).toHex(), QByteArray("46010203"));
        }
        // The keyboard's picture shows the block whether or not it arrived.
        int r[kMaxLeds], g[kMaxLeds], b[kMaxLeds];
        QTRY_VERIFY_WITH_TIMEOUT(cc->preview_relay()->snapshot(kKeyboardRow, r, g, b) == 113 && r[112] == 1 &&
                                     g[112] == 2 && b[112] == 3,
                                 kWait);
        QCOMPARE(cc->dropped_commands(), 0);
        QCOMPARE(cc->writers[16]->dropped_commands(), 0);
    }
};

QTEST_MAIN(TstKeyboardThreads)
#include "tst_keyboard_threads.moc"
