// The virtual keyboard at the libusb boundary: what it takes and refuses,
// presence, its faults, closed handles and the capture lines.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <thread>
#include <vector>

#include "output/keyboard_usb.h"
#include "output/usb_port.h"
#include "platform/virtual_box/virtual_box.h"
#include "platform/virtual_box/virtual_keyboard.h"

using namespace hd;

namespace {

// Every helper goes through the virtual box's keyboard backend, so each test reaches the keyboard
// only through the UsbBackend interface: open, present, interrupt_out and close.
UsbBackend &usb() { return vbox::keyboard_backend(); }
// Opens the keyboard by its vendor id, product id and endpoint; the presence test expects nullptr
// exactly when the keyboard is configured away.
UsbHandle *open_keyboard() { return usb().open(kKeyboardVendorId, kKeyboardProductId, kKeyboardEndpoint); }

// Builds a zero-filled report of kKeyboardReportSize bytes with only the first byte set; the
// faults test passes the transfer's number there, so its four reports differ.
std::vector<std::uint8_t> report(std::uint8_t first)
{
    std::vector<std::uint8_t> r(kKeyboardReportSize, 0);
    r[0] = first;
    return r;
}

// The whole vector goes to kKeyboardEndpoint in one interrupt transfer. The faults test passes 20
// ms so its stalled transfers give up quickly, and the stall test passes 0 and relies on closing
// the handle to end the wait.
UsbStatus send(UsbHandle *h, const std::vector<std::uint8_t> &r, unsigned timeout_ms = kKeyboardTimeoutMs)
{
    return usb().interrupt_out(h, kKeyboardEndpoint, r.data(), r.size(), timeout_ms);
}

}  // namespace

// Needed so UsbStatus can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(hd::UsbStatus)

class TstKeyboardVirtual : public QObject {
    Q_OBJECT
private slots:
    // Resets the virtual box after every test: no box list, no faults and no capture path. The
    // per-row expectations of 0 or 1 accepted and refused transfers rely on each row starting
    // fresh.
    void cleanup() { vbox::configure(nullptr, nullptr, nullptr); }

    // "unset" rows pass a null list, which a QByteArray cannot express, so an unset list stays
    // distinct from an empty one. Only an item reading "nokeyboard", even with spaces around it,
    // takes the keyboard away.
    void presence_from_the_boxes_list_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<bool>("unset");
        QTest::addColumn<bool>("present");
        QTest::newRow("unset: there") << QByteArray() << true << true;
        QTest::newRow("no box: still there") << QByteArray("") << false << true;
        QTest::newRow("with boxes") << QByteArray("0,3") << false << true;
        QTest::newRow("nokeyboard") << QByteArray("0,nokeyboard") << false << false;
        QTest::newRow("nokeyboard alone") << QByteArray(" nokeyboard ") << false << false;
    }
    void presence_from_the_boxes_list()
    {
        QFETCH(QByteArray, list);
        QFETCH(bool, unset);
        QFETCH(bool, present);
        // The list only matters when the row does not ask for an unset list.
        vbox::configure(unset ? nullptr : list.constData(), nullptr, nullptr);
        // The backend's answer and the keyboard's own stats must agree on presence.
        QCOMPARE(usb().present(kKeyboardVendorId, kKeyboardProductId), present);
        QCOMPARE(vbox::keyboard_stats().present, present);
        UsbHandle *h = open_keyboard();
        // Opening succeeds exactly when the keyboard is present.
        QCOMPARE(h != nullptr, present);
        usb().close(h);
        // The boxes of the list are unaffected by the keyboard's item.
        if (list.contains("0,"))
            QVERIFY(vbox::stats(0).present);
        // Other ids and other endpoints are never this keyboard.
        QVERIFY(!usb().present(kKeyboardVendorId, kKeyboardProductId + 1));
        // Even a present keyboard is refused on an endpoint other than kKeyboardEndpoint.
        QCOMPARE(usb().open(kKeyboardVendorId, kKeyboardProductId, 0x05), nullptr);
    }

    // Only a transfer of exactly 64 bytes to endpoint 0x04 is taken. One byte short or over, the
    // IN direction of the same number (0x84), or another endpoint each give Failed.
    void takes_only_64_bytes_to_endpoint_4_data()
    {
        QTest::addColumn<int>("endpoint");
        QTest::addColumn<int>("length");
        QTest::addColumn<hd::UsbStatus>("status");
        QTest::newRow("64 bytes to 0x04") << 0x04 << 64 << UsbStatus::Ok;
        QTest::newRow("63 bytes") << 0x04 << 63 << UsbStatus::Failed;
        QTest::newRow("65 bytes") << 0x04 << 65 << UsbStatus::Failed;
        QTest::newRow("IN endpoint 0x84") << 0x84 << 64 << UsbStatus::Failed;
        QTest::newRow("endpoint 0x01") << 0x01 << 64 << UsbStatus::Failed;
    }
    void takes_only_64_bytes_to_endpoint_4()
    {
        QFETCH(int, endpoint);
        QFETCH(int, length);
        QFETCH(hd::UsbStatus, status);
        // A single box; with no "nokeyboard" item the keyboard is present too.
        vbox::configure("0", nullptr, nullptr);
        UsbHandle *h = open_keyboard();
        QVERIFY(h);
        std::vector<std::uint8_t> bytes(std::size_t(length), 0x5A);
        // The endpoint is cast from the int column, so 0x84 reaches the backend unchanged.
        QCOMPARE(usb().interrupt_out(h, std::uint8_t(endpoint), bytes.data(), bytes.size(), 100), status);
        const bool ok = status == UsbStatus::Ok;
        // Each transfer is counted exactly once, as accepted or refused. Only an accepted one is
        // recorded under "keyboard".
        QCOMPARE(vbox::keyboard_stats().accepted, ok ? 1 : 0);
        QCOMPARE(vbox::keyboard_stats().refused, ok ? 0 : 1);
        QCOMPARE(int(vbox::reports_to("keyboard").size()), ok ? 1 : 0);
        usb().close(h);
    }

    // Each fault after the start report: what the next transfers get.
    void faults_data()
    {
        // A comma-separated list of kind:target, optionally with @n; from the rows, @n lets n
        // transfers through before the fault applies.
        QTest::addColumn<QByteArray>("faults");
        // Expected statuses of the four transfers, in order. For example, "fail-once@1" fails only
        // transfer 2, and "fail-write@2" fails transfers 3 and 4.
        QTest::addColumn<QList<hd::UsbStatus>>("results");  // transfers 1..4
        // Only "vanish" leaves the keyboard absent afterwards.
        QTest::addColumn<bool>("present_after");
        QTest::newRow("none") << QByteArray("")
                              << QList<UsbStatus>{UsbStatus::Ok, UsbStatus::Ok, UsbStatus::Ok, UsbStatus::Ok} << true;
        QTest::newRow("fail-write") << QByteArray("fail-write:keyboard")
                                    << QList<UsbStatus>{UsbStatus::Failed, UsbStatus::Failed, UsbStatus::Failed,
                                                        UsbStatus::Failed}
                                    << true;
        QTest::newRow("fail-write after 2") << QByteArray("fail-write:keyboard@2")
                                            << QList<UsbStatus>{UsbStatus::Ok, UsbStatus::Ok, UsbStatus::Failed,
                                                                UsbStatus::Failed}
                                            << true;
        QTest::newRow("fail once after 1 and after 2")
            << QByteArray("fail-once:keyboard@1,fail-once:keyboard@2")
            << QList<UsbStatus>{UsbStatus::Ok, UsbStatus::Failed, UsbStatus::Ok, UsbStatus::Failed} << true;
        QTest::newRow("stall after 1") << QByteArray("stall:keyboard@1")
                                       << QList<UsbStatus>{UsbStatus::Ok, UsbStatus::TimedOut, UsbStatus::TimedOut,
                                                           UsbStatus::TimedOut}
                                       << true;
        QTest::newRow("vanish after 3") << QByteArray("vanish:keyboard@3")
                                        << QList<UsbStatus>{UsbStatus::Ok, UsbStatus::Ok, UsbStatus::Ok,
                                                            UsbStatus::NoDevice}
                                        << false;
        // Faults aimed at boxes 0, 1 and 2 must not reach the keyboard's transfers.
        QTest::newRow("a box's fault leaves it alone")
            << QByteArray("fail-write:0,vanish:1@1,stall:2")
            << QList<UsbStatus>{UsbStatus::Ok, UsbStatus::Ok, UsbStatus::Ok, UsbStatus::Ok} << true;
    }
    void faults()
    {
        QFETCH(QByteArray, faults);
        QFETCH(QList<hd::UsbStatus>, results);
        QFETCH(bool, present_after);
        // Three boxes are configured so the last row's box faults have targets.
        vbox::configure("0,1,2", faults.constData(), nullptr);
        UsbHandle *h = open_keyboard();
        QVERIFY(h);
        QList<UsbStatus> got;
        // A 20 ms timeout keeps the stall row short: three transfers time out there.
        for (int k = 0; k < results.size(); ++k)
            got << send(h, report(std::uint8_t(k)), 20);
        QCOMPARE(got, results);
        const vbox::KeyboardStats st = vbox::keyboard_stats();
        // NoDevice is counted under failed together with Failed. For "vanish@3": accepted 3,
        // timed_out 0, failed 1.
        QCOMPARE(st.accepted, int(results.count(UsbStatus::Ok)));
        QCOMPARE(st.timed_out, int(results.count(UsbStatus::TimedOut)));
        QCOMPARE(st.failed, int(results.count(UsbStatus::Failed) + results.count(UsbStatus::NoDevice)));
        QCOMPARE(st.present, present_after);
        QCOMPARE(usb().present(kKeyboardVendorId, kKeyboardProductId), present_after);
        // After a vanish, opening again fails as well.
        QCOMPARE(open_keyboard() != nullptr, present_after);
        // Only what was taken is on the record.
        QCOMPARE(int(vbox::reports_to("keyboard").size()), st.accepted);
    }

    void a_stall_without_limit_ends_when_the_handle_is_closed()
    {
        // With no @n the stall applies from the first transfer, and a timeout of 0 gives it no end
        // of its own.
        vbox::configure("0", "stall:keyboard", nullptr);
        UsbHandle *h = open_keyboard();
        QVERIFY(h);
        UsbStatus status = UsbStatus::Ok;
        // status is written by the sender thread and read only after join, so there is no
        // concurrent access.
        std::thread sender([&] { status = send(h, report(1), 0); });
        // The closing may come before or after the transfer starts waiting;
        // either way the transfer must end, as "no device".
        usb().close(h);
        sender.join();
        QCOMPARE(status, UsbStatus::NoDevice);
        // A closed handle keeps answering NoDevice rather than Failed.
        QCOMPARE(send(h, report(2)), UsbStatus::NoDevice);
        const vbox::KeyboardStats st = vbox::keyboard_stats();
        QCOMPARE(st.closes, 1);
        // If the close came first, the sender's transfer also counts as a use of a closed handle,
        // so the count is 1 or 2.
        QVERIFY(st.closed_use >= 1);
        QCOMPARE(st.accepted, 0);
    }

    void handles_of_others_are_refused()
    {
        vbox::configure("0", nullptr, nullptr);
        // The handle claims this backend as owner but was never opened by it, and it must still be
        // refused.
        UsbHandle stranger;
        stranger.owner = &usb();
        QCOMPARE(send(&stranger, report(1)), UsbStatus::Failed);
        QCOMPARE(send(nullptr, report(1)), UsbStatus::Failed);
        // Closing a handle the backend did not open leaves the close count at 0.
        usb().close(&stranger);  // ignored
        QCOMPARE(vbox::keyboard_stats().closes, 0);
        QCOMPARE(vbox::keyboard_stats().accepted, 0);
    }

    void transfers_go_to_the_capture_file()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("capture.txt"));
        // The third argument is the capture file path; each transfer is written there as one line.
        vbox::configure("0", nullptr, path.toLocal8Bit().constData());
        UsbHandle *h = open_keyboard();
        QVERIFY(h);
        std::vector<std::uint8_t> start(kKeyboardReportSize);
        // The start report's bytes come from pack_keyboard_start and are checked as hex below.
        pack_keyboard_start(start.data());
        QCOMPARE(send(h, start), UsbStatus::Ok);
        std::vector<std::uint8_t> leds = report(0);
        // Bytes 2, 4 and 5 show up in the capture as "01", "71" (113) and "ab", at characters 4, 8
        // and 10 of the hex.
        leds[2] = 1;
        leds[4] = 113;
        leds[5] = 0xAB;
        QCOMPARE(send(h, leds), UsbStatus::Ok);
        usb().close(h);
        // Reconfiguring closes the capture file, so both lines are written before it is read.
        vbox::configure("0", nullptr, nullptr);  // closes the file

        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        // Each line ends in a newline, so splitting leaves an empty piece after the second line.
        QCOMPARE(lines.size(), 3);  // two lines and the empty rest
        QCOMPARE(lines[2], QByteArray());
        // A decimal number, then "keyboard out", then 128 lowercase hex digits: two per byte of
        // the 64-byte report.
        const QRegularExpression form(QStringLiteral("^\\d+ keyboard out ([0-9a-f]{128})$"));
        // Each expected string is padded to 128 characters: 4 + 124 for the start report, and 16 +
        // 112 for the second report.
        const QByteArray expected[2] = {"4103" + QByteArray(124, '0'), "00000100" "71ab0000" + QByteArray(112, '0')};
        for (int k = 0; k < 2; ++k) {
            const QRegularExpressionMatch m = form.match(QString::fromLatin1(lines[k]));
            // On a mismatch the failure message shows the whole captured line.
            QVERIFY2(m.hasMatch(), lines[k].constData());
            QCOMPARE(m.captured(1).toLatin1(), expected[k]);
        }
    }
};

QTEST_GUILESS_MAIN(TstKeyboardVirtual)
#include "tst_keyboard_virtual.moc"
