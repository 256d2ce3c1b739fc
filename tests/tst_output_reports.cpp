// The report builders and the fade rule as plain functions, byte for byte.
#include <QtTest>
#include <cstring>

#include "output/reports.h"
#include "tst_output_fixture.h"

using namespace hd;
using namespace hd::test;

namespace {

// LED i of the sample device: red 0x10+i, green 0xA0+i, blue 0x50+i.
PortLevels sample_levels(int leds)
{
    // Value-initialised, so every LED past the first leds stays 0; the zero tails in the expected
    // reports rely on this.
    PortLevels lv{};
    for (int i = 0; i < leds; ++i) {
        lv.r[i] = 0x10 + i;
        lv.g[i] = 0xA0 + i;
        lv.b[i] = 0x50 + i;
    }
    return lv;
}

// Four LEDs that show where the two halves of kinds 1 and 2 split.
PortLevels split_levels()
{
    PortLevels lv{};
    // Positions 0 and 18 are the first and last LED of the first half, and 19 and 37 of the
    // second, so each half's report has colour bytes only at its two ends. Entry k gets red 1+3k,
    // green 2+3k and blue 3+3k, so LED 37 is 10, 11, 12.
    const int at[4] = {0, 18, 19, 37};
    for (int k = 0; k < 4; ++k) {
        lv.r[at[k]] = 1 + 3 * k;
        lv.g[at[k]] = 2 + 3 * k;
        lv.b[at[k]] = 3 + 3 * k;
    }
    return lv;
}

QByteArray zeros(int n) { return QByteArray(n, '\0'); }

// The expected colour bytes of sample_levels(12), three per LED in green, red, blue order, which
// is the order the asserts in kind4_uses_all_54_slots_and_leaves_the_tail_zero also require.
const char *kTwelveLeds = "a01050a11151a21252a31353a41454a51555a61656a71757a81858a91959aa1a5aab1b5b";

}  // namespace

// Each slot checks one plain packing or fade function against literal bytes or values, with no
// device involved.
class TstOutputReports : public QObject {
    Q_OBJECT
private slots:
    void kind4_report_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("leds");
        QTest::addColumn<QByteArray>("expected");
        // Port is zero-based, while header byte 3 holds port + 1, here 03 for port 2. After 12
        // LEDs come 42 unused 3-byte slots and a 26-byte tail, all zero: 5 + 36 + 126 + 26 = 193
        // bytes.
        QTest::newRow("12-LED fan on port 3: slots 12..53 are 0")
            << 2 << 12 << hex("0032520324") + hex(kTwelveLeds) + zeros(3 * 42 + 26);
        // With no LED lit, the whole body after the 5 header bytes is zero: 5 + 188 = 193.
        QTest::newRow("dark port 1") << 0 << 0 << hex("0032520124") + zeros(188);
        QTest::newRow("port 5") << 4 << 1 << hex("0032520524a01050") + zeros(185);
    }
    void kind4_report()
    {
        QFETCH(int, port);
        QFETCH(int, leds);
        QFETCH(QByteArray, expected);
        std::uint8_t buf[kReport4Size];
        // No expected report here contains 0xEE, so any byte the packer skips fails the hex
        // comparison instead of matching by chance.
        std::memset(buf, 0xEE, sizeof buf);  // every byte must be written
        pack_kind4(buf, port, sample_levels(leds));
        // Checks the table row itself, so a wrongly built expected value fails here rather than as
        // a confusing byte diff.
        QCOMPARE(expected.size(), kReport4Size);
        QCOMPARE(to_bytes(buf, kReport4Size).toHex(), expected.toHex());
    }

    void kind4_uses_all_54_slots_and_leaves_the_tail_zero()
    {
        std::uint8_t buf[kReport4Size];
        pack_kind4(buf, 0, sample_levels(kReport4Leds));
        // LED i occupies bytes 5+3i to 7+3i in green, red, blue order, so LED 53, the last of 54,
        // ends at byte 166.
        QCOMPARE(int(buf[5 + 3 * 53]), 0xA0 + 53);  // green of LED 53
        QCOMPARE(int(buf[6 + 3 * 53]), 0x10 + 53);
        QCOMPARE(int(buf[7 + 3 * 53]), 0x50 + 53);
        // 167 = 5 + 3 * 54 is the first byte after the LED slots, and every byte from there to the
        // end must be zero.
        for (int i = 167; i < kReport4Size; ++i)
            QCOMPARE(int(buf[i]), 0);
    }

    void kind0_report()
    {
        std::uint8_t buf[kReport65Size];
        std::memset(buf, 0xEE, sizeof buf);
        // Passing 54 lit LEDs checks that kind 0 takes only the first 12: 5 header bytes, 36
        // colour bytes and 24 zeros make the 65-byte report.
        pack_kind0(buf, 0, sample_levels(kReport4Leds));  // only 12 LEDs fit
        QCOMPARE(to_bytes(buf, kReport65Size).toHex(), (hex("0032520118") + hex(kTwelveLeds) + zeros(24)).toHex());
    }

    void kind12_reports_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("part");
        QTest::addColumn<int>("port");
        QTest::addColumn<QByteArray>("expected");
        // LED 0 and 18 go in the first report, 19 and 37 in the second.
        QTest::newRow("kind 1, first half")
            << 1 << 0 << 1 << hex("0032520224030100020103") + zeros(51) + hex("050406");
        // Each half is 8 header bytes plus 19 LEDs of 3 bytes, which is 65. The halves differ in
        // header byte 6 (01, then 02) and carry LEDs 0–18 and 19–37.
        QTest::newRow("kind 1, second half")
            << 1 << 1 << 1 << hex("0032520224030200080709") + zeros(51) + hex("0b0a0c");
        // Kind 2 has the same layout as kind 1. It differs in header byte 4 (0c instead of 24) and
        // here in the port byte, 05 for port 4.
        QTest::newRow("kind 2, first half")
            << 2 << 0 << 4 << hex("003252050c030100020103") + zeros(51) + hex("050406");
        QTest::newRow("kind 2, second half")
            << 2 << 1 << 4 << hex("003252050c030200080709") + zeros(51) + hex("0b0a0c");
    }
    void kind12_reports()
    {
        QFETCH(int, kind);
        QFETCH(int, part);
        QFETCH(int, port);
        QFETCH(QByteArray, expected);
        std::uint8_t buf[kReport65Size];
        std::memset(buf, 0xEE, sizeof buf);
        // split_levels leaves all LEDs other than 0, 18, 19 and 37 dark, so the 51 zero bytes are
        // LEDs 1–17 or 20–36.
        pack_kind12(buf, kind, part, port, split_levels());
        QCOMPARE(expected.size(), kReport65Size);
        QCOMPARE(to_bytes(buf, kReport65Size).toHex(), expected.toHex());
    }

    void light_port_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QByteArray>("expected");
        // On fills all 54 slots with 00 ff 00, which is full red in green, red, blue order,
        // followed by the 26-byte tail. Port 1 gives header byte 02.
        QTest::newRow("on: 54 x red") << true << hex("0032520224") + QByteArray::fromHex(QByteArray("00ff00").repeated(54)) + zeros(26);
        QTest::newRow("off: all dark") << false << hex("0032520224") + zeros(188);
    }
    void light_port()
    {
        QFETCH(bool, on);
        QFETCH(QByteArray, expected);
        std::uint8_t buf[kReport4Size];
        pack_light_port(buf, 1, on);
        QCOMPARE(to_bytes(buf, kReport4Size).toHex(), expected.toHex());
    }

    void test_fill_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("part");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QByteArray>("expected");
        // 19 LEDs of full red fill a 65-byte report after its 8-byte header: 8 + 57 = 65.
        const QByteArray red = QByteArray::fromHex(QByteArray("00ff00").repeated(19));
        QTest::newRow("kind 0 fill, first") << 0 << 0 << true << hex("0032520118030100") + red;
        QTest::newRow("kind 0 fill, second") << 0 << 1 << true << hex("0032520118030200") + red;
        QTest::newRow("kind 1 clear, second") << 1 << 1 << false << hex("0032520118030200") + zeros(57);
        QTest::newRow("kind 2 fill, first") << 2 << 0 << true << hex("0032520118030100") + red;
        // The second part of kind 2 differs only in header byte 4 (0a instead of 18); its colour
        // bytes equal the other fills.
        QTest::newRow("kind 2 fill, second") << 2 << 1 << true << hex("003252010a030200") + red;
    }
    void test_fill()
    {
        QFETCH(int, kind);
        QFETCH(int, part);
        QFETCH(bool, on);
        QFETCH(QByteArray, expected);
        std::uint8_t buf[kReport65Size];
        pack_test_fill(buf, kind, part, 0, on);
        QCOMPARE(expected.size(), kReport65Size);
        QCOMPARE(to_bytes(buf, kReport65Size).toHex(), expected.toHex());
    }

    void greeting()
    {
        std::uint8_t buf[kReport4Size];
        std::memset(buf, 0xEE, sizeof buf);
        pack_greeting(buf);
        // The greeting is three fixed bytes followed by zeros, filling a whole kReport4Size
        // report.
        QCOMPARE(to_bytes(buf, kReport4Size).toHex(), (hex("00fe33") + zeros(190)).toHex());
    }

    void fade_divisor_data()
    {
        QTest::addColumn<int>("x1");
        QTest::addColumn<int>("x2");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("d");
        // The expected d is (x2 / zoom - x1 / zoom) / 4 in integer division. Here (45 - 5) / 4 =
        // 10, and at zoom 2 (42 - 2) / 4 = 10 again.
        QTest::newRow("20 frames at zoom 1") << 5 << 45 << 1 << 10;
        QTest::newRow("20 frames at zoom 2") << 5 << 85 << 2 << 10;
        QTest::newRow("each edge truncates on its own") << 7 << 50 << 4 << 2;  // 12 - 1 = 11 -> 2
        // Widths of 3 and 0 give 0 after dividing by 4, so these two rows pin the lower bound of
        // 1.
        QTest::newRow("narrower than 4 px") << 5 << 8 << 1 << 1;
        QTest::newRow("zero width") << 5 << 5 << 1 << 1;
    }
    void fade_divisor()
    {
        QFETCH(int, x1);
        QFETCH(int, x2);
        QFETCH(int, zoom);
        QFETCH(int, d);
        QCOMPARE(hd::fade_divisor(x1, x2, zoom), d);
    }

    void fade_step_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("d");
        QTest::addColumn<QList<int>>("levels");
        // The step is the difference on the first call divided by d, 200 / 10 = 20, and the level
        // holds at the target once reached.
        QTest::newRow("0 to 200, d 10") << 0 << 200 << 10 << QList<int>{20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 200, 200};
        QTest::newRow("200 down to 0, d 10") << 200 << 0 << 10 << QList<int>{180, 160, 140, 120, 100, 80, 60, 40, 20, 0, 0};
        // 5 / 10 truncates to a step of 0, so the level stays short of the target for good; the
        // next row is the same in the falling direction.
        QTest::newRow("difference below d never moves") << 100 << 105 << 10 << QList<int>{100, 100, 100};
        QTest::newRow("falling difference below d") << 105 << 100 << 10 << QList<int>{105, 105};
        QTest::newRow("d 1 reaches at once") << 0 << 200 << 1 << QList<int>{200, 200};
        // 100 / 3 gives a step of 33. The fourth step would reach 132, so the level is held at 100
        // instead.
        QTest::newRow("a step that overshoots stops at the target") << 0 << 100 << 3 << QList<int>{33, 66, 99, 100, 100};
        QTest::newRow("equal on the first frame keeps the level") << 50 << 50 << 4 << QList<int>{50, 50};
    }
    void fade_step()
    {
        QFETCH(int, level);
        QFETCH(int, target);
        QFETCH(int, d);
        QFETCH(QList<int>, levels);
        // step and recorded start zeroed, as for a block not yet seen. fade_step updates level,
        // step and recorded through its reference and array arguments on each frame of block 1.
        int step = 0;
        int recorded[2] = {0, 0};
        QList<int> seen;
        for (int k = 0; k < levels.size(); ++k) {
            hd::fade_step(level, step, recorded, target, 1, d);
            seen << level;
        }
        QCOMPARE(seen, levels);
        // After the frames of block 1, both entries of recorded are expected to hold that block
        // number.
        QCOMPARE(recorded[0], 1);
        QCOMPARE(recorded[1], 1);
    }

    void fade_step_is_computed_once_per_block()
    {
        // The step comes from the difference on the block's first frame; a
        // new target within the same block keeps the old step.
        int level = 0, step = 0;
        int recorded[2] = {0, 0};
        // First frame of block 1: step (100 - 0) / 10 = 10.
        hd::fade_step(level, step, recorded, 100, 1, 10);
        QCOMPARE(level, 10);
        // Same block with a new target of 200: the step stays 10, where a fresh computation would
        // give (200 - 10) / 10 = 19.
        hd::fade_step(level, step, recorded, 200, 1, 10);
        QCOMPARE(level, 20);
        // Another block starts: a new step from the current difference.
        hd::fade_step(level, step, recorded, 220, 2, 10);
        // Block 2 recomputes the step from level 20: (220 - 20) / 10 = 20. It is applied at once,
        // so the level reaches 40.
        QCOMPARE(step, 20);
        QCOMPARE(level, 40);
    }

    void leds_of_kind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("leds");
        QTest::newRow("0") << 0 << 12;
        QTest::newRow("1") << 1 << 38;
        QTest::newRow("2") << 2 << 38;
        // Kinds without a packed report, 3 and the keyboard value 10 here, are expected to give 0
        // LEDs.
        QTest::newRow("3 has no report") << 3 << 0;
        QTest::newRow("4") << 4 << 54;
        QTest::newRow("keyboard") << 10 << 0;
    }
    void leds_of_kind()
    {
        QFETCH(int, kind);
        QFETCH(int, leds);
        QCOMPARE(hd::leds_of_kind(kind), leds);
    }
};

// Runs without a GUI. The .moc include supplies the meta-object code for the Q_OBJECT class
// defined in this .cpp.
QTEST_GUILESS_MAIN(TstOutputReports)
#include "tst_output_reports.moc"
