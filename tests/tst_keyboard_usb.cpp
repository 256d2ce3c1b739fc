// The keyboard through writer 16 and the virtual keyboard: the start report
// and a frame's eight reports byte for byte, the LED codes, the writer
// filter, the ids from Keyboard.ini, a missing keyboard (virtual and real
// libusb), and a keyboard that fails, stalls or vanishes mid-frame.
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <set>

#include "output/keyboard_usb.h"
#include "output/preview_relay.h"
#include "output/box_writer.h"
#include "output/usb_port.h"
#include "platform/virtual_box/virtual_keyboard.h"
#include "tst_output_fixture.h"
#include "timeline/project.h"

using namespace hd;
using namespace hd::test;

namespace {

// The keyboard's LED code of each key, in the keyboard view's order.
const int kCodes[113] = {
    0,   8,   16,  24,  32,  40,  48,  56,  64,  72,  80,  88,  96,  1,   9,   17,  25,  33,  41,  49,
    57,  65,  73,  81,  89,  97,  113, 2,   10,  18,  26,  34,  42,  50,  58,  66,  74,  82,  90,  98,
    106, 3,   11,  19,  27,  35,  43,  51,  59,  67,  75,  83,  91,  107, 4,   20,  28,  36,  44,  52,
    60,  68,  76,  84,  92,  108, 5,   13,  21,  45,  77,  85,  93,  101, 104, 112, 120, 121, 114, 122,
    115, 123, 124, 116, 109, 117, 125, 6,   14,  22,  30,  7,   15,  23,  31,  38,  46,  54,  39,  47,
    55,  71,  62,  63,  95,  103, 111, 127, 102, 94,  86,  78,  70,
};
// The 15 codes in 0 to 127 that no key uses; together with the 113 used codes they make up all
// 128.
const std::set<int> kUnusedCodes{12, 29, 37, 53, 61, 69, 79, 87, 99, 100, 105, 110, 118, 119, 126};

// KeyboardWriter routes box 16, port 0, to this row, and the preview is read back from it.
constexpr int kRow = 6;  // the keyboard's device row in these tests

// Colors compared field by field; the default is black, which is what a key without a stored color
// is expected to send.
struct Rgb3 {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb3 &o) const { return r == o.r && g == o.g && b == o.b; }
};

// Block 4: every key painted; block 2: only keys 0 and 112.
Rgb3 painted(int block, int led)
{
    // Block 4 gives each key its own color, e.g. led 3 gives (3, 13, 252), so a key in the wrong
    // slot shows up.
    if (block == 4)
        return {led, (2 * led + 7) & 255, 255 - led};
    // Block 2 paints only the first and last key: led 0 gets red 0xC0 and led 112 gets 0xC2, since
    // 112/56 is 2.
    if (block == 2 && (led == 0 || led == 112))
        return {0xC0 + led / 56, 0x11, 0xEE};
    // Every other block and key is black, so block 9 stays wholly unpainted.
    return {};
}

void paint_keyboard(Project &project)
{
    // The write lock is held while the model changes, because writers read this same model.
    WriteLock lock(project.guard());
    for (int block : {2, 4})
        for (int led = 0; led < 113; ++led)
            if (block == 4 || led == 0 || led == 112) {
                const Rgb3 c = painted(block, led);
                project.model().set_led(16, 0, block, led, c.r, c.g, c.b);
            }
}

// The reports the virtual keyboard received, each turned into a byte array so whole reports
// compare with QCOMPARE; the tests rely on index 0 being the start report.
QList<QByteArray> keyboard_reports()
{
    QList<QByteArray> out;
    for (const auto &r : vbox::reports_to("keyboard"))
        out << to_bytes(r);
    return out;
}

// Two fixed leading bytes, then zero padding to 64 bytes in all.
QByteArray start_report() { return hex("4103") + QByteArray(62, '\0'); }

// Writer 16 as the frame computation sets it up, with the keyboard's row.
struct KeyboardWriter {
    // Receives what the writer shows, so tests can read a row's colors back.
    PreviewRelay relay;
    BoxWriter w;
    // box_index defaults to 16, the keyboard's writer; other values build writers that must stay
    // silent.
    explicit KeyboardWriter(Project &project, int box_index = 16) : w(project)
    {
        w.box_index = box_index;
        w.preview = &relay;
        // Routes the keyboard's box and port to kRow, so frames sent to box 16 appear on that
        // preview row.
        w.port_row[16][0] = kRow;
    }
    // Copies the row's colors into r, g and b and returns how many LEDs it holds: 113 after a
    // keyboard frame, 0 when nothing was shown.
    int shown(int *r, int *g, int *b) const { return relay.snapshot(kRow, r, g, b); }
};

void write_file(const QString &path, const QByteArray &text)
{
    QFile f(path);
    // Truncate makes each write replace the whole file.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

}  // namespace

// Each slot starts from a closed keyboard, virtual boxes 0 and 1 and no settings file, so the
// virtual keyboard's counters begin at zero.
class TstKeyboardUsb : public QObject {
    Q_OBJECT
    Project project;
    ProjectModel &model() { return project.model(); }
private:
    QTemporaryDir settings_;  // no Keyboard.ini unless a test writes one
    QString dir() const { return settings_.path(); }

private slots:
    void init()
    {
        keyboard_close();
        // Close first, then return to the virtual backend, undoing the switch made in
        // real_libusb_without_a_keyboard.
        keyboard_follows_boxes();
        reset_output(project, "0,1");
        keyboard_take_loss();  // a loss left from an earlier test is no news here
        // Without the file, keyboard_ids falls back to the built-in ids.
        QFile::remove(settings_.filePath(QLatin1String(kKeyboardSettingsFile)));
    }
    void cleanup()
    {
        // Leaves no open keyboard and the virtual backend in place for the next slot.
        keyboard_close();
        keyboard_follows_boxes();
    }

    void start_report_opens_the_keyboard()
    {
        // keyboard_connected finds the keyboard without starting it: keyboard_present stays false
        // and opens counts only the start below.
        QVERIFY(keyboard_connected(dir()));
        QVERIFY(!keyboard_present());
        QVERIFY(keyboard_start(dir()));
        QVERIFY(keyboard_present());
        QCOMPARE(keyboard_reports(), QList<QByteArray>{start_report()});
        QCOMPARE(vbox::keyboard_stats().opens, 1);
        // Starting again (a rescan) replaces the handle: the old one is closed.
        QVERIFY(keyboard_start(dir()));
        QCOMPARE(vbox::keyboard_stats().opens, 2);
        QCOMPARE(vbox::keyboard_stats().closes, 1);
        QCOMPARE(keyboard_reports(), (QList<QByteArray>{start_report(), start_report()}));
        std::uint8_t packed[kKeyboardReportSize];
        // pack_keyboard_start fills a caller's buffer with the same bytes that keyboard_start
        // sends.
        pack_keyboard_start(packed);
        QCOMPARE(to_bytes(packed, kKeyboardReportSize), start_report());
    }

    void led_codes()
    {
        std::set<int> used;
        for (int i = 0; i < 113; ++i) {
            // Each of the 113 keys must map to its table code.
            QCOMPARE(keyboard_led_code(i), kCodes[i]);
            used.insert(keyboard_led_code(i));
        }
        // As many distinct codes as keys means no two keys share one.
        QCOMPARE(int(used.size()), 113);  // one to one
        std::set<int> unused;
        for (int c = 0; c < 128; ++c)
            if (!used.count(c))
                unused.insert(c);
        QVERIFY(unused == kUnusedCodes);
        QCOMPARE(keyboard_led_code(26), 113);
        QCOMPARE(keyboard_led_code(112), 70);
        // Indices outside 0 to 112 give -1.
        QCOMPARE(keyboard_led_code(-1), -1);
        QCOMPARE(keyboard_led_code(113), -1);
    }

    void a_frame_in_eight_reports_data()
    {
        // Mode 1 sends the stored colors, mode 0 black for every key; block 2 has two keys painted
        // and block 9 none.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("block");
        QTest::newRow("mode 1: every key stored") << 1 << 4;
        QTest::newRow("mode 0: every key dark") << 0 << 4;
        QTest::newRow("mode 1: keys without a color go dark") << 1 << 2;
        QTest::newRow("mode 1: a block never painted") << 1 << 9;
    }
    void a_frame_in_eight_reports()
    {
        QFETCH(int, mode);
        QFETCH(int, block);
        paint_keyboard(project);
        QVERIFY(keyboard_start(dir()));
        KeyboardWriter kw(project);
        QSignalSpy sent(&kw.w, &BoxWriter::send_rgb);
        // The call sends the whole frame before it returns, so the reports can be checked right
        // after.
        kw.w.send_Command_k20GT(mode, block, 16);

        // What each key should carry: its painted color in mode 1, black in mode 0 whatever is
        // stored.
        auto expected = [&](int led) { return mode == 1 ? painted(block, led) : Rgb3{}; };
        const QList<QByteArray> got = keyboard_reports();
        QCOMPARE(got.size(), 1 + 8);
        QCOMPARE(got[0], start_report());
        for (int k = 0; k < 8; ++k) {
            const QByteArray &rep = got[1 + k];
            // 113 keys at 15 per report fill seven reports, 105 keys, and leave 8 for the last, so
            // report k = 7 holds keys 105 to 112.
            const int entries = k < 7 ? 15 : 8;
            QCOMPARE(rep.size(), 64);
            QCOMPARE(int(std::uint8_t(rep[0])), 0);
            QCOMPARE(int(std::uint8_t(rep[1])), 0);
            // Byte 2 holds the entry count; bytes 0, 1 and 3 stay zero.
            QCOMPARE(int(std::uint8_t(rep[2])), entries);
            QCOMPARE(int(std::uint8_t(rep[3])), 0);
            // Entry s sits at bytes 4s to 4s+3 as LED code, red, green, blue, for key 15k+s-1;
            // e.g. k = 1 and s = 12 give key 26.
            for (int s = 1; s <= entries; ++s) {
                const int led = 15 * k + s - 1;
                const Rgb3 c = expected(led);
                QCOMPARE(int(std::uint8_t(rep[4 * s])), kCodes[led]);
                QCOMPARE(int(std::uint8_t(rep[4 * s + 1])), c.r);
                QCOMPARE(int(std::uint8_t(rep[4 * s + 2])), c.g);
                QCOMPARE(int(std::uint8_t(rep[4 * s + 3])), c.b);
            }
            // Full reports end exactly at byte 64 (4 * 16); the last, with 8 entries, is followed
            // by 64 - 36 = 28 zero bytes.
            QCOMPARE(rep.mid(4 * (entries + 1)), QByteArray(64 - 4 * (entries + 1), '\0'));
        }
        // Key 26 is the 12th entry of the second report, key 112 the last
        // entry of the last.
        QCOMPARE(int(std::uint8_t(got[2][4 * 12])), 113);
        // Byte 32 is entry 8 of the last report, key 105 + 7 = 112.
        QCOMPARE(int(std::uint8_t(got[8][4 * 8])), 70);

        // The preview: every key with what was sent, on the keyboard's row.
        QCOMPARE(sent.size(), 113);
        int r[kMaxLeds], g[kMaxLeds], b[kMaxLeds];
        QCOMPARE(kw.shown(r, g, b), 113);
        for (int led = 0; led < 113; ++led) {
            const Rgb3 c = expected(led);
            QCOMPARE(sent[led], (QList<QVariant>{c.r, c.g, c.b, led, kRow}));
            QVERIFY((Rgb3{r[led], g[led], b[led]} == c));
        }
        // The report buffer is left clear for the next frame.
        QCOMPARE(to_bytes(keyboard_report, kKeyboardReportSize), QByteArray(64, '\0'));
    }

    // The writer's own port_row is left unset, so the row must come from box 16's entry in the
    // model.
    void the_row_comes_from_the_model_when_the_writer_has_none()
    {
        paint_keyboard(project);
        QVERIFY(keyboard_start(dir()));
        {
            WriteLock lock(project.guard());
            // Set under the write lock, like any model change.
            model().port_row[16][0] = 9;
        }
        PreviewRelay relay;
        BoxWriter w(project);
        w.box_index = 16;
        w.preview = &relay;
        w.send_Command_k20GT(1, 4, 16);
        int r[kMaxLeds], g[kMaxLeds], b[kMaxLeds];
        QCOMPARE(relay.snapshot(9, r, g, b), 113);
        // Block 4 gives led 112 red 112, showing row 9 got the painted frame.
        QCOMPARE(r[112], 112);
    }

    void only_writer_16_on_box_16_acts_data()
    {
        QTest::addColumn<int>("writer");
        QTest::addColumn<int>("box");
        QTest::newRow("writer 0, box 16") << 0 << 16;
        QTest::newRow("writer 15, box 16") << 15 << 16;
        QTest::newRow("writer 17, box 16") << 17 << 16;
        QTest::newRow("writer 19, box 16") << 19 << 16;
        QTest::newRow("writer 16, box 7") << 16 << 7;
        QTest::newRow("writer 7, box 7") << 7 << 7;
    }
    void only_writer_16_on_box_16_acts()
    {
        QFETCH(int, writer);
        QFETCH(int, box);
        paint_keyboard(project);
        QVERIFY(keyboard_start(dir()));
        KeyboardWriter kw(project, writer);
        QSignalSpy sent(&kw.w, &BoxWriter::send_rgb);
        kw.w.send_Command_k20GT(1, 4, box);
        // Only the start report: the keyboard got nothing from the frame.
        QCOMPARE(keyboard_reports(), QList<QByteArray>{start_report()});
        QCOMPARE(sent.size(), 0);
        int r[kMaxLeds], g[kMaxLeds], b[kMaxLeds];
        // The preview row stays empty as well.
        QCOMPARE(kw.shown(r, g, b), 0);
        // The same writer set up as 16 does send: the filter, not the set-up,
        // kept it quiet.
        kw.w.box_index = 16;
        kw.w.send_Command_k20GT(1, 4, 16);
        QCOMPARE(keyboard_reports().size(), 1 + 8);
    }

    void without_a_keyboard_only_the_preview_goes_out()
    {
        reset_output(project, "0,1,nokeyboard");
        paint_keyboard(project);
        // With nokeyboard in the device list, both the check and the start find no keyboard.
        QVERIFY(!keyboard_connected(dir()));
        QVERIFY(!keyboard_start(dir()));
        QVERIFY(!keyboard_present());
        KeyboardWriter kw(project);
        QSignalSpy sent(&kw.w, &BoxWriter::send_rgb);
        kw.w.send_Command_k20GT(1, 4, 16);
        QVERIFY(keyboard_reports().isEmpty());
        const vbox::KeyboardStats st = vbox::keyboard_stats();
        // No open and no use of a closed handle: the writer never tried the keyboard.
        QCOMPARE(st.opens, 0);
        QCOMPARE(st.closed_use, 0);
        QCOMPARE(sent.size(), 113);
        int r[kMaxLeds], g[kMaxLeds], b[kMaxLeds];
        QCOMPARE(kw.shown(r, g, b), 113);
        // g[3] is 2 * 3 + 7 = 13 from block 4, so the preview got the stored colors.
        QCOMPARE(g[3], 13);
    }

    void a_closed_keyboard_gets_nothing()
    {
        paint_keyboard(project);
        QVERIFY(keyboard_start(dir()));
        keyboard_close();
        QVERIFY(!keyboard_present());
        QCOMPARE(vbox::keyboard_stats().closes, 1);
        KeyboardWriter kw(project);
        kw.w.send_Command_k20GT(1, 4, 16);
        // The closed keyboard has still received only its start report.
        QCOMPARE(keyboard_reports(), QList<QByteArray>{start_report()});
        QCOMPARE(vbox::keyboard_stats().closed_use, 0);  // not even tried
    }

    void ids_from_the_settings_file_data()
    {
        QTest::addColumn<QByteArray>("file");  // null: no file
        QTest::addColumn<int>("vid");
        QTest::addColumn<int>("pid");
        QTest::newRow("no file") << QByteArray() << int(kKeyboardVendorId) << int(kKeyboardProductId);
        QTest::newRow("hex") << QByteArray("[Keyboard]\nvid=0x1234\npid=0xabcd\n") << 0x1234 << 0xABCD;
        QTest::newRow("decimal") << QByteArray("[Keyboard]\nvid=4660\npid=43981\n") << 0x1234 << 0xABCD;
        // The 0X prefix is read too, and a missing pid falls back alone: each id falls back on its
        // own.
        QTest::newRow("upper-case 0X, pid left out")
            << QByteArray("[Keyboard]\nvid=0X1A2B\n") << 0x1A2B << int(kKeyboardProductId);
        // 0x10000 and 70000 both exceed 65535, the largest 16-bit id, so both fall back to the
        // built-in values.
        QTest::newRow("out of range") << QByteArray("[Keyboard]\nvid=0x10000\npid=70000\n") << int(kKeyboardVendorId)
                                      << int(kKeyboardProductId);
        // junk and a bare 0x are not numbers, so both ids fall back.
        QTest::newRow("not numbers") << QByteArray("[Keyboard]\nvid=junk\npid=0x\n") << int(kKeyboardVendorId)
                                     << int(kKeyboardProductId);
        // Keys outside a [Keyboard] section are ignored.
        QTest::newRow("another section") << QByteArray("[Other]\nvid=0x1234\npid=0x5678\n") << int(kKeyboardVendorId)
                                         << int(kKeyboardProductId);
    }
    void ids_from_the_settings_file()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, vid);
        QFETCH(int, pid);
        // A null QByteArray keeps the file absent; an empty one would still be written.
        if (!file.isNull())
            write_file(settings_.filePath(QLatin1String(kKeyboardSettingsFile)), file);
        const KeyboardIds ids = keyboard_ids(dir());
        QCOMPARE(int(ids.vendor_id), vid);
        QCOMPARE(int(ids.product_id), pid);
    }

    void the_ids_decide_which_keyboard_opens_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("found");
        // The built-in ids written in decimal still open the virtual keyboard, so the ids read
        // from the file are the ones used to open it.
        QTest::newRow("the built-in ids, in decimal")
            << QString("[Keyboard]\nvid=%1\npid=%2\n").arg(kKeyboardVendorId).arg(kKeyboardProductId).toLatin1()
            << true;
        // Changing either id alone is enough to find nothing.
        QTest::newRow("another product") << QByteArray("[Keyboard]\npid=0x0001\n") << false;
        QTest::newRow("another vendor") << QByteArray("[Keyboard]\nvid=0x0001\n") << false;
    }
    void the_ids_decide_which_keyboard_opens()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, found);
        write_file(settings_.filePath(QLatin1String(kKeyboardSettingsFile)), file);
        QCOMPARE(keyboard_connected(dir()), found);
        QCOMPARE(keyboard_start(dir()), found);
        QCOMPARE(keyboard_present(), found);
        QCOMPARE(vbox::keyboard_stats().opens, found ? 1 : 0);
        // One start report when found, none otherwise.
        QCOMPARE(keyboard_reports().size(), found ? 1 : 0);
    }

    void real_libusb_without_a_keyboard()
    {
        // Ids nothing on a bus answers to, so the result does not depend on
        // what is plugged into the machine running the test.
        write_file(settings_.filePath(QLatin1String(kKeyboardSettingsFile)), "[Keyboard]\nvid=0xffff\npid=0xfffe\n");
        // Switches the keyboard to the real libusb backend.
        use_real_keyboard();
        QVERIFY(!usb_backend().is_virtual());
        QVERIFY(!keyboard_connected(dir()));
        QVERIFY(!keyboard_start(dir()));
        QVERIFY(!keyboard_present());
        paint_keyboard(project);
        KeyboardWriter kw(project);
        QSignalSpy sent(&kw.w, &BoxWriter::send_rgb);
        kw.w.send_Command_k20GT(1, 4, 16);
        // The preview still gets all 113 keys without a keyboard.
        QCOMPARE(sent.size(), 113);
        // Nothing went to the virtual keyboard either.
        QCOMPARE(vbox::keyboard_stats().opens, 0);
        QVERIFY(keyboard_reports().isEmpty());
        // Back to the virtual backend, which later slots expect.
        keyboard_follows_boxes();
        QVERIFY(usb_backend().is_virtual());  // the boxes are virtual here
    }

    // The keyboard fails during a frame: writer 16 gives it up after a few
    // failed transfers and returns; later frames do not try it again, the
    // preview keeps going, and a new start brings it back.
    void a_failing_keyboard_is_given_up_data()
    {
        QTest::addColumn<QByteArray>("faults");
        QTest::addColumn<int>("accepted");   // the start report included
        QTest::addColumn<int>("failed");
        QTest::addColumn<int>("timed_out");
        // The accepted count equals the number after @: @1 passes only the start report, @6 the
        // start and five frame reports; then three failed or timed-out transfers in a row end it.
        QTest::newRow("fail-write after the start") << QByteArray("fail-write:keyboard@1") << 1 << 3 << 0;
        QTest::newRow("stall after the start") << QByteArray("stall:keyboard@1") << 1 << 0 << 3;
        QTest::newRow("vanish after two reports") << QByteArray("vanish:keyboard@3") << 3 << 3 << 0;
        QTest::newRow("fail-write after five reports") << QByteArray("fail-write:keyboard@6") << 6 << 3 << 0;
    }
    void a_failing_keyboard_is_given_up()
    {
        QFETCH(QByteArray, faults);
        QFETCH(int, accepted);
        QFETCH(int, failed);
        QFETCH(int, timed_out);
        reset_output(project, "0,1", faults.constData());
        paint_keyboard(project);
        QVERIFY(keyboard_start(dir()));
        KeyboardWriter kw(project);
        QSignalSpy lost(&kw.w, &BoxWriter::box_lost);
        int r[kMaxLeds], g[kMaxLeds], b[kMaxLeds];

        kw.w.send_Command_k20GT(1, 4, 16);  // returns: the transfers are time-limited
        vbox::KeyboardStats st = vbox::keyboard_stats();
        QCOMPARE(st.accepted, accepted);
        QCOMPARE(st.failed, failed);
        QCOMPARE(st.timed_out, timed_out);
        // Given up: keyboard_present is false after the failures.
        QVERIFY(!keyboard_present());
        // box_lost is emitted once, with box 16.
        QCOMPARE(lost.size(), 1);
        QCOMPARE(lost[0], QList<QVariant>{16});  // box 16: the keyboard
        // The preview still got the whole frame despite the failures.
        QCOMPARE(kw.shown(r, g, b), 113);

        kw.w.send_Command_k20GT(0, 4, 16);
        st = vbox::keyboard_stats();
        QCOMPARE(st.accepted + st.failed + st.timed_out, accepted + failed + timed_out);  // not tried again
        QCOMPARE(lost.size(), 1);
        QCOMPARE(kw.shown(r, g, b), 113);
        QCOMPARE(r[50], 0);  // the dark frame still reached the picture

        // Replugged and started again: the frames reach it.
        reset_output(project, "0,1");
        QVERIFY(keyboard_start(dir()));
        kw.w.send_Command_k20GT(1, 4, 16);
        QCOMPARE(vbox::keyboard_stats().accepted, 1 + 8);
        QCOMPARE(keyboard_reports().size(), 1 + 8);
    }

    // Failures only count in a row: one failed report between good ones
    // never adds up to giving the keyboard up.
    void scattered_failures_keep_the_keyboard()
    {
        // Start report, then reports 2, 4, 6 and 8 of the frame fail.
        reset_output(project, "0,1", "fail-once:keyboard@2,fail-once:keyboard@3,fail-once:keyboard@4,fail-once:keyboard@5");
        paint_keyboard(project);
        QVERIFY(keyboard_start(dir()));
        KeyboardWriter kw(project);
        QSignalSpy lost(&kw.w, &BoxWriter::box_lost);

        kw.w.send_Command_k20GT(1, 4, 16);
        vbox::KeyboardStats st = vbox::keyboard_stats();
        // Four failures in all, more than kKeyboardFailureLimit, but never two in a row, so the
        // keyboard is kept.
        QCOMPARE(st.failed, 4);
        QVERIFY(st.failed > kKeyboardFailureLimit);
        // The start plus four of the eight frame reports; the failed ones were not sent again.
        QCOMPARE(st.accepted, 1 + 4);
        QVERIFY(keyboard_present());
        QCOMPARE(lost.size(), 0);

        kw.w.send_Command_k20GT(1, 4, 16);  // the next frame goes out whole
        // 1 + 4 from before, plus all 8 reports of this frame.
        QCOMPARE(vbox::keyboard_stats().accepted, 1 + 4 + 8);
    }
};

// A main without a GUI application is enough for these slots.
QTEST_GUILESS_MAIN(TstKeyboardUsb)
#include "tst_keyboard_usb.moc"
