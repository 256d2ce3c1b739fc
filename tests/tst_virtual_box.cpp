// The virtual controller boxes through their HidBackend: configuration,
// answers, faults, handles, capture and concurrent use.
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "output/hid_port.h"
#include "platform/virtual_box/virtual_box.h"

using namespace hd;

namespace {

// Exercises the virtual controller boxes through the generic HidBackend calls: open, write,
// read_timeout and close. Which boxes exist comes from HALODRAFT_VIRTUAL_BOXES when vbox::reset
// runs, or from the list given to vbox::configure. Faults, the capture file and the in-memory
// transfer limit come from the other HALODRAFT variables. A box answers each accepted 193-byte
// report with one 64-byte read, and vbox::stats, transfers and reports_to expose what each box
// saw. cleanup unsets every variable after each test, so settings do not leak from one test to the
// next.
constexpr unsigned short kVendor = 0x264A;
HidBackend &hid() { return hid_backend(); }
// Box n answers to product id 0x2260 + n. The test shows that only n from 0 to 15 can be opened,
// and opening an absent box returns nullptr.
HidHandle *open_box(int n) { return hid().open(kVendor, 0x2260 + n); }

QByteArray bytes_of(const std::vector<std::uint8_t> &v)
{
    return QByteArray(reinterpret_cast<const char *>(v.data()), int(v.size()));
}

// Builds a 193-byte colour report with report id 0, bytes 0x32 0x52, the port plus 1 and 0x24,
// followed by the fill byte. Varying the fill lets tests tell reports apart.
std::vector<std::uint8_t> color_report(int port, std::uint8_t fill)
{
    std::vector<std::uint8_t> r(193, fill);
    r[0] = 0x00;
    r[1] = 0x32;
    r[2] = 0x52;
    r[3] = static_cast<std::uint8_t>(port + 1);
    r[4] = 0x24;
    return r;
}

}  // namespace

class TstVirtualBox : public QObject {
    Q_OBJECT
private slots:
    // Switches the backend once for the whole run. From then on hid_backend() returns the vbox
    // backend.
    void initTestCase()
    {
        use_virtual_boxes();
        QVERIFY(using_virtual_boxes());
        QCOMPARE(&hid_backend(), &vbox::backend());
    }

    void cleanup()
    {
        qunsetenv("HALODRAFT_VIRTUAL_BOXES");
        qunsetenv("HALODRAFT_VIRTUAL_FAULTS");
        qunsetenv("HALODRAFT_CAPTURE");
        qunsetenv("HALODRAFT_VIRTUAL_MEMORY");
    }

    void boxes_from_the_environment_data()
    {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QList<int>>("present");
        // Unset means boxes 0 and 1, and an empty value means none. In a list, spaces are trimmed,
        // and non-numbers and values outside 0 to 15 (16 and -1) are skipped.
        QTest::newRow("unset: boxes 0 and 1") << false << QByteArray() << QList<int>{0, 1};
        QTest::newRow("empty: none") << true << QByteArray("") << QList<int>{};
        QTest::newRow("a list") << true << QByteArray("0,3") << QList<int>{0, 3};
        QTest::newRow("spaces and junk are skipped") << true << QByteArray(" 2 , 15,x,16,-1") << QList<int>{2, 15};
    }
    void boxes_from_the_environment()
    {
        QFETCH(bool, set);
        QFETCH(QByteArray, value);
        QFETCH(QList<int>, present);
        if (set)
            qputenv("HALODRAFT_VIRTUAL_BOXES", value);
        // reset reads the environment again, so the qputenv above takes effect.
        vbox::reset();
        QList<int> found;
        for (int n = 0; n < 16; ++n)
            if (open_box(n))
                found << n;
        QCOMPARE(found, present);
        QCOMPARE(hid().open(0x1234, 0x2260), nullptr);  // other vendors
        QCOMPARE(hid().open(kVendor, 0x2270), nullptr);  // box 16
    }

    void greeting_is_answered()
    {
        vbox::configure("4", nullptr, nullptr);
        HidHandle *h = open_box(4);
        QVERIFY(h);
        std::uint8_t greet[193] = {0x00, 0xFE, 0x33};
        QCOMPARE(hid().write(h, greet, sizeof greet), 193);
        std::uint8_t in[65];
        // Filling the buffer with 0xEE shows that a read into 65 bytes writes exactly 64. in[64]
        // keeps its 0xEE.
        std::memset(in, 0xEE, sizeof in);
        QCOMPARE(hid().read_timeout(h, in, 65, 1), 64);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(in), 5).toHex(), QByteArray("fe33040105"));
        QCOMPARE(int(in[63]), 0);
        QCOMPARE(int(in[64]), 0xEE);  // 64 bytes only
        // Nothing more to read: an immediate 0, not an error.
        QCOMPARE(hid().read_timeout(h, in, 65, 1), 0);
        QCOMPARE(hid().read_timeout(h, in, 65, 0), 0);
    }

    void color_reports_are_answered_in_order()
    {
        vbox::configure("2", nullptr, nullptr);
        HidHandle *h = open_box(2);
        // All three reports are written before any read, and their answers come back in the order
        // they were written.
        for (int port = 0; port < 3; ++port) {
            const auto r = color_report(port, 0);
            QCOMPARE(hid().write(h, r.data(), r.size()), 193);
        }
        std::uint8_t in[65];
        for (int port = 0; port < 3; ++port) {
            // A timeout of -1 waits for an answer. Here each answer is already queued.
            QCOMPARE(hid().read_timeout(h, in, sizeof in, -1), 64);
            // For port 0 the expected answer is 32 52 01 00, with the port plus 1 in the third
            // byte.
            const QByteArray want = QByteArray("3252") + QByteArray::number(port + 1).rightJustified(2, '0') + "00";
            QCOMPARE(QByteArray(reinterpret_cast<char *>(in), 4).toHex(), want);
        }
        const vbox::BoxStats st = vbox::stats(2);
        QCOMPARE(st.accepted, 3);
        QCOMPARE(st.answered, 3);
        QCOMPARE(st.opens, 1);
        QVERIFY(st.present);
    }

    void faults_data()
    {
        QTest::addColumn<QByteArray>("faults");
        QTest::addColumn<int>("writes");    // writes tried
        QTest::addColumn<QList<int>>("results");  // write results
        QTest::addColumn<int>("read");      // read_timeout after the last write
        QTest::addColumn<bool>("reopens");
        // Fault entries take the form kind:box, and vanish also needs @count. fail-write makes
        // every write return -1. silent accepts writes but never answers. vanish:1@2 accepts two
        // writes, then fails the third, makes the read return -1 and stops the box from opening
        // again. The last two rows expect faults on other boxes and malformed entries to have no
        // effect on box 1.
        QTest::newRow("none") << QByteArray("") << 2 << QList<int>{193, 193} << 64 << true;
        QTest::newRow("fail-write") << QByteArray("fail-write:1") << 2 << QList<int>{-1, -1} << 0 << true;
        QTest::newRow("silent") << QByteArray("silent:1") << 2 << QList<int>{193, 193} << 0 << true;
        QTest::newRow("vanish after 2") << QByteArray("vanish:1@2") << 3 << QList<int>{193, 193, -1} << -1 << false;
        QTest::newRow("fault on another box") << QByteArray("fail-write:0,vanish:3@1") << 1 << QList<int>{193} << 64 << true;
        QTest::newRow("junk is ignored") << QByteArray("explode:1,vanish:1,fail-write:x") << 1 << QList<int>{193} << 64 << true;
    }
    void faults()
    {
        QFETCH(QByteArray, faults);
        QFETCH(int, writes);
        QFETCH(QList<int>, results);
        QFETCH(int, read);
        QFETCH(bool, reopens);
        // Boxes 0, 1 and 3 are present. Faults are read at the reset below.
        qputenv("HALODRAFT_VIRTUAL_BOXES", "0,1,3");
        qputenv("HALODRAFT_VIRTUAL_FAULTS", faults);
        vbox::reset();
        HidHandle *h = open_box(1);
        QVERIFY(h);
        QList<int> got;
        for (int k = 0; k < writes; ++k) {
            const auto r = color_report(0, std::uint8_t(k));
            got << hid().write(h, r.data(), r.size());
        }
        QCOMPARE(got, results);
        std::uint8_t in[65];
        QCOMPARE(hid().read_timeout(h, in, 65, 1), read);
        // Reopening and the present flag both show whether the box vanished.
        QCOMPARE(open_box(1) != nullptr, reopens);
        QCOMPARE(vbox::stats(1).present, reopens);
    }

    void foreign_handles_are_refused()
    {
        vbox::configure("0", nullptr, nullptr);
        int not_a_box = 0;
        // A pointer to an int that never came from open. The backend refuses it on write and read,
        // and closing it changes no box's close count.
        auto *h = reinterpret_cast<HidHandle *>(&not_a_box);
        std::uint8_t b[4] = {};
        QCOMPARE(hid().write(h, b, 4), -1);
        QCOMPARE(hid().read_timeout(h, b, 4, 1), -1);
        QCOMPARE(hid().write(nullptr, b, 4), -1);
        QCOMPARE(hid().read_timeout(nullptr, b, 4, -1), -1);
        hid().close(h);  // ignored, and nothing of it is touched
        QCOMPARE(vbox::stats(0).closes, 0);
    }

    void each_open_has_its_own_handle_until_closed()
    {
        vbox::configure("0", nullptr, nullptr);
        HidHandle *first = open_box(0);
        HidHandle *second = open_box(0);
        // Two opens of the same box give distinct handles, and each counts in opens.
        QVERIFY(first && second && first != second);
        hid().close(first);
        // Closing the same handle again is not counted a second time, so closes stays 1.
        hid().close(first);  // twice is once
        const auto r = color_report(0, 7);
        std::uint8_t in[65];
        // The closed handle fails on both write and read. These failures count in closed_use,
        // while the other open handle keeps working.
        QCOMPARE(hid().write(first, r.data(), r.size()), -1);
        QCOMPARE(hid().read_timeout(first, in, sizeof in, 0), -1);
        QCOMPARE(hid().write(second, r.data(), r.size()), 193);
        QCOMPARE(hid().read_timeout(second, in, sizeof in, 0), 64);
        const vbox::BoxStats st = vbox::stats(0);
        QCOMPARE(st.opens, 2);
        QCOMPARE(st.closes, 1);
        QCOMPARE(st.closed_use, 2);
        QCOMPARE(st.accepted, 1);
        QCOMPARE(st.failed, 0);  // a closed handle is the caller's fault, not the box's
        // Only the write through the second handle reached the box.
        QCOMPARE(int(vbox::reports_to("box0").size()), 1);
    }

    void closing_ends_a_waiting_read()
    {
        vbox::configure("5", nullptr, nullptr);
        HidHandle *h = open_box(5);
        std::atomic<int> result{-2};
        std::uint8_t in[65] = {};
        // The reader thread waits with no timeout. Closing the handle must wake it with -1.
        std::thread reader([&] { result = hid().read_timeout(h, in, sizeof in, -1); });
        QTest::qWait(20);  // let it wait; a read that ends first returns -1 all the same
        hid().close(h);
        reader.join();
        QCOMPARE(result.load(), -1);
        QCOMPARE(vbox::stats(5).closes, 1);
    }

    void capture_file_lines()
    {
        // The temporary directory and its capture file are removed when the test ends.
        QTemporaryDir dir;
        const QString path = dir.filePath("capture.txt");
        qputenv("HALODRAFT_VIRTUAL_BOXES", "3");
        qputenv("HALODRAFT_CAPTURE", path.toLocal8Bit());
        vbox::reset();
        HidHandle *h = open_box(3);
        auto r = color_report(3, 0);
        // Bytes 5 and 6 become 00 and ff, so the first line reads 003252042400ff followed by 186
        // zero pairs, 193 bytes in all.
        r[5] = 0x00;
        r[6] = 0xFF;
        QCOMPARE(hid().write(h, r.data(), r.size()), 193);
        std::uint8_t in[65];
        QCOMPARE(hid().read_timeout(h, in, 65, 1), 64);
        const std::uint8_t kb[3] = {0x01, 0xAB, 0x00};
        // record adds a transfer from another device to the same capture. true shows up as "out"
        // in the file.
        vbox::record("keyboard", true, kb, 3);
        // An empty box list closes the capture file, so its full contents can be read back.
        vbox::configure("", nullptr, nullptr);  // closes the file

        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        // Each line ends in a newline, so splitting leaves an empty last piece.
        QCOMPARE(lines.size(), 4);  // three lines and the empty rest
        QCOMPARE(lines[3], QByteArray());
        const QRegularExpression line("^(\\d+) (\\S+) (out|in) ([0-9a-f]*)$");
        QStringList devices, dirs, data;
        for (int k = 0; k < 3; ++k) {
            const auto m = line.match(QString::fromLatin1(lines[k]));
            QVERIFY2(m.hasMatch(), lines[k].constData());
            devices << m.captured(2);
            dirs << m.captured(3);
            data << m.captured(4);
        }
        QCOMPARE(devices, (QStringList{"box3", "box3", "keyboard"}));
        QCOMPARE(dirs, (QStringList{"out", "in", "out"}));
        QCOMPARE(data[0], QString("003252042400ff") + QString("00").repeated(186));
        // The 64-byte answer gives 4 shown bytes plus 60 zero pairs.
        QCOMPARE(data[1], QString("32520400") + QString("00").repeated(60));
        QCOMPARE(data[2], QString("01ab00"));
    }

    void capture_line_format()
    {
        vbox::Transfer t;
        t.ms = 1520;
        t.device = "box3";
        t.out = true;
        t.bytes = {0x00, 0x32, 0x52, 0x04, 0x24, 0x00, 0xFF, 0x0A};
        // The format is the milliseconds, the device, the direction, and the bytes as lowercase
        // hex with no separators. With no bytes, the line ends in a space after the direction.
        QCOMPARE(QString::fromStdString(vbox::capture_line(t)), QString("1520 box3 out 003252042400ff0a"));
        t.out = false;
        t.ms = 0;
        t.bytes.clear();
        QCOMPARE(QString::fromStdString(vbox::capture_line(t)), QString("0 box3 in "));
    }

    void a_blocking_read_waits_for_the_answer()
    {
        vbox::configure("5", nullptr, nullptr);
        HidHandle *h = open_box(5);
        std::atomic<int> result{-2};
        std::uint8_t in[65] = {};
        // The read may start before or after the write. Either way it gets the 64-byte answer.
        std::thread reader([&] { result = hid().read_timeout(h, in, sizeof in, -1); });
        const auto r = color_report(4, 0);
        QCOMPARE(hid().write(h, r.data(), r.size()), 193);
        reader.join();
        QCOMPARE(result.load(), 64);
        // Answer byte 2 is the port plus 1 from the report, so port 4 gives 5.
        QCOMPARE(int(in[2]), 5);  // port byte of the report it answers
    }

    void many_threads_at_once()
    {
        // Eight boxes, each used by its own thread for 200 write/read pairs.
        vbox::configure("0,1,2,3,4,5,6,7", nullptr, nullptr);
        constexpr int kThreads = 8, kEach = 200;
        std::vector<std::thread> pool;
        for (int t = 0; t < kThreads; ++t) {
            pool.emplace_back([t] {
                HidHandle *h = open_box(t);
                std::uint8_t in[65];
                for (int k = 0; k < kEach; ++k) {
                    // The fill byte t marks which thread wrote the report. Checking r[192] shows
                    // that reports from different threads were not mixed.
                    const auto r = color_report(k % 5, std::uint8_t(t));
                    hid().write(h, r.data(), r.size());
                    hid().read_timeout(h, in, sizeof in, 1);
                }
            });
        }
        for (auto &th : pool)
            th.join();
        for (int t = 0; t < kThreads; ++t) {
            const auto reports = vbox::reports_to("box" + std::to_string(t));
            QCOMPARE(int(reports.size()), kEach);
            for (const auto &r : reports) {
                QCOMPARE(int(r.size()), 193);
                QCOMPARE(int(r[192]), t);  // nobody else's bytes in it
            }
            QCOMPARE(vbox::stats(t).answered, kEach);
        }
        // Both directions are recorded, so 2 * 8 * 200 = 3200 transfers. The test expects every
        // one of them to be kept.
        QCOMPARE(int(vbox::transfers().size()), 2 * kThreads * kEach);
    }

    void memory_keeps_the_newest_transfers_in_order_data()
    {
        QTest::addColumn<int>("written");
        QTest::newRow("fewer than it holds") << 3;
        QTest::newRow("exactly full") << 5;
        QTest::newRow("round and a half") << 13;
    }
    void memory_keeps_the_newest_transfers_in_order()
    {
        QFETCH(int, written);
        // A limit of 5 transfers, read when configure runs.
        qputenv("HALODRAFT_VIRTUAL_MEMORY", "5");
        vbox::configure("0", nullptr, nullptr);
        HidHandle *h = open_box(0);
        std::vector<QByteArray> sent;
        for (int n = 0; n < written; ++n) {
            const auto r = color_report(n % 5, n);
            QCOMPARE(hid().write(h, r.data(), r.size()), 193);
            sent.push_back(bytes_of(r));
        }
        const auto kept = vbox::transfers();
        // Only the newest min(written, 5) are kept, oldest first. With 13 written, these are
        // writes 8 to 12.
        const int n = std::min(written, 5);
        QCOMPARE(int(kept.size()), n);
        const auto to_box = vbox::reports_to("box0");
        QCOMPARE(int(to_box.size()), n);
        for (int k = 0; k < n; ++k) {
            // written - n + k maps kept slot k to its write: for 13 written, slot 0 is write 8.
            const QByteArray &want = sent[std::size_t(written - n + k)];
            QCOMPARE(bytes_of(kept[std::size_t(k)].bytes), want);
            QCOMPARE(bytes_of(to_box[std::size_t(k)]), want);
        }
        // Kept in memory or not, the box answers every report.
        QCOMPARE(vbox::stats(0).accepted, written);
    }

    // Each transfer carries the steady-clock instant it was made, the one
    // its milliseconds are counted from, in reused ring slots too.
    void transfers_carry_their_steady_clock_instant()
    {
        using Clock = std::chrono::steady_clock;
        using std::chrono::milliseconds;
        // With room for 2, the third write reuses a ring slot. The kept ones are writes 1 and 2,
        // whose port bytes are 2 and 3.
        qputenv("HALODRAFT_VIRTUAL_MEMORY", "2");
        // The two instants around configure bound the point that ms is counted from. The checks
        // below allow it to be anywhere inside configure.
        const Clock::time_point configure_from = Clock::now();
        vbox::configure("0", nullptr, nullptr);
        const Clock::time_point configure_to = Clock::now();
        HidHandle *h = open_box(0);
        std::vector<std::pair<Clock::time_point, Clock::time_point>> spans;
        for (int n = 0; n < 3; ++n) {
            const auto r = color_report(n, std::uint8_t(n));
            const Clock::time_point from = Clock::now();
            QCOMPARE(hid().write(h, r.data(), r.size()), 193);
            spans.emplace_back(from, Clock::now());
        }
        const auto kept = vbox::transfers();
        QCOMPARE(int(kept.size()), 2);
        for (int k = 0; k < 2; ++k) {
            const vbox::Transfer &t = kept[std::size_t(k)];
            const auto &span = spans[std::size_t(k + 1)];
            QCOMPARE(int(t.bytes[3]), k + 2);  // the port byte: the write it records
            // Each kept transfer's instant lies within the span of the write it records.
            QVERIFY(t.at >= span.first && t.at <= span.second);
            QVERIFY(t.ms >= std::chrono::duration_cast<milliseconds>(t.at - configure_to).count());
            QVERIFY(t.ms <= std::chrono::duration_cast<milliseconds>(t.at - configure_from).count());
        }
    }

    void reset_forgets_everything()
    {
        vbox::configure("0", nullptr, nullptr);
        HidHandle *h = open_box(0);
        const auto r = color_report(0, 1);
        hid().write(h, r.data(), r.size());
        QCOMPARE(vbox::stats(0).accepted, 1);
        // Configuring the same list again clears stats, kept transfers and pending answers. The
        // old handle still opens a working box.
        vbox::configure("0", nullptr, nullptr);
        QCOMPARE(vbox::stats(0).accepted, 0);
        QVERIFY(vbox::transfers().empty());
        std::uint8_t in[65];
        QCOMPARE(hid().read_timeout(h, in, 65, 0), 0);  // the old answer is gone
        const auto again = color_report(1, 2);
        QCOMPARE(hid().write(h, again.data(), again.size()), 193);
        QCOMPARE(int(vbox::transfers().size()), 1);
        // The one transfer after the reset is the new report, byte for byte.
        QCOMPARE(bytes_of(vbox::transfers()[0].bytes).toHex(), bytes_of(std::vector<std::uint8_t>(again.begin(), again.end())).toHex());
    }
};

// QTEST_GUILESS_MAIN runs these tests under a QCoreApplication without widgets.
QTEST_GUILESS_MAIN(TstVirtualBox)
#include "tst_virtual_box.moc"
