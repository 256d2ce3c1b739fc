// The hardware boundary: which backend a run gets (command line, environment,
// neither), what happens to handles across a switch, and why no box could be
// opened, with the bus and the file system stood in for.
#include <QTemporaryDir>
#include <QtTest>

#include "output/hid_port.h"
#include "output/reports.h"
#include "platform/virtual_box/virtual_box.h"

using namespace hd;

// Lets BoxAccess serve as a QTest data column.
Q_DECLARE_METATYPE(BoxAccess)

namespace {

using Entries = QList<QPair<int, QString>>;  // product id, device path

// Product ids are narrowed to unsigned short to fill HidDeviceEntry.
std::vector<HidDeviceEntry> to_entries(const Entries &list)
{
    std::vector<HidDeviceEntry> out;
    for (const auto &e : list)
        out.push_back(HidDeviceEntry{static_cast<unsigned short>(e.first), e.second});
    return out;
}

// Boxes the current backend opens, 0..15.
QList<int> boxes_that_open()
{
    // Every handle that opens is closed again, so probing leaves no box held open.
    QList<int> found;
    for (int n = 0; n < kBoxNumbers; ++n) {
        if (HidHandle *h = hid_backend().open(kBoxVendorId, kBoxProductBase + n)) {
            found << n;
            hid_backend().close(h);
        }
    }
    return found;
}

// Clears the three variables that select and shape the backend. init and cleanup both call it, so
// no case inherits another case's environment.
void clear_environment()
{
    qunsetenv("HALODRAFT_VIRTUAL_BOXES");
    qunsetenv("HALODRAFT_VIRTUAL_FAULTS");
    qunsetenv("HALODRAFT_CAPTURE");
}

}  // namespace

class TstOutputHidPort : public QObject {
    Q_OBJECT
private slots:
    void init() { clear_environment(); }
    void cleanup()
    {
        clear_environment();
        // Every case ends on the virtual backend with a cleared configuration.
        vbox::configure(nullptr, nullptr, nullptr);
        use_virtual_boxes();
    }

    void the_backend_for_a_run_data()
    {
        // HALODRAFT_VIRTUAL_BOXES set or not, and its value; --virtual given
        // or not, and its list.
        QTest::addColumn<bool>("env_set");
        QTest::addColumn<QByteArray>("env");
        QTest::addColumn<bool>("option_set");
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("virtual_boxes");
        QTest::addColumn<QList<int>>("boxes");
        // Precedence: a --virtual list beats the environment, which beats the default boxes 0 and
        // 1. Neither one selects the real hidapi.
        QTest::newRow("neither: the real hidapi") << false << QByteArray() << false << QString() << false << QList<int>{};
        QTest::newRow("a list") << false << QByteArray() << true << QString("2,5") << true << QList<int>{2, 5};
        QTest::newRow("no list, no environment: 0 and 1")
            << false << QByteArray() << true << QString() << true << QList<int>{0, 1};
        QTest::newRow("no list: the environment's") << true << QByteArray("4") << true << QString() << true << QList<int>{4};
        QTest::newRow("the list wins over the environment")
            << true << QByteArray("4") << true << QString("7") << true << QList<int>{7};
        QTest::newRow("the environment alone")
            << true << QByteArray("3,15") << false << QString() << true << QList<int>{3, 15};
        // An empty environment value still selects the virtual backend, but with no box.
        QTest::newRow("the environment, empty: no box") << true << QByteArray("") << false << QString() << true << QList<int>{};
    }
    void the_backend_for_a_run()
    {
        QFETCH(bool, env_set);
        QFETCH(QByteArray, env);
        QFETCH(bool, option_set);
        QFETCH(QString, option);
        QFETCH(bool, virtual_boxes);
        QFETCH(QList<int>, boxes);
        // None of the expected lists contains 9, so a run that kept box 9 would fail.
        vbox::configure("9", nullptr, nullptr);  // a run's choice replaces what was before
        use_virtual_boxes();
        if (env_set)
            qputenv("HALODRAFT_VIRTUAL_BOXES", env);
        // A null pointer means --virtual was not given. An empty string means it was given without
        // a list.
        init_hid_backend(option_set ? &option : nullptr);
        QCOMPARE(using_virtual_boxes(), virtual_boxes);
        QCOMPARE(hid_backend().is_virtual(), virtual_boxes);
        // Virtual means exactly the vbox backend object, not merely one that reports itself as
        // virtual.
        QCOMPARE(&hid_backend() == &vbox::backend(), virtual_boxes);
        // Boxes are probed only on the virtual backend, because real hidapi results depend on the
        // machine.
        if (virtual_boxes)
            QCOMPARE(boxes_that_open(), boxes);
    }

    void faults_and_capture_come_from_the_environment()
    {
        QTemporaryDir dir;
        const QString capture = dir.filePath("capture.txt");
        // The writes below show the effect: box 3 fails while box 2 accepts.
        qputenv("HALODRAFT_VIRTUAL_FAULTS", "fail-write:3");
        qputenv("HALODRAFT_CAPTURE", capture.toLocal8Bit());
        const QString list("2,3");
        init_hid_backend(&list);
        std::uint8_t report[kReport4Size] = {0x00, 0x32, 0x52, 0x01, 0x24};
        HidHandle *two = hid_backend().open(kBoxVendorId, kBoxProductBase + 2);
        HidHandle *three = hid_backend().open(kBoxVendorId, kBoxProductBase + 3);
        QVERIFY(two && three);
        QCOMPARE(hid_backend().write(two, report, kReport4Size), kReport4Size);
        QCOMPARE(hid_backend().write(three, report, kReport4Size), -1);
        // The file must be closed before it is read back, or it may be incomplete.
        vbox::configure("", nullptr, nullptr);  // closes the capture file
        QFile f(capture);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        // Only box 2's accepted write is captured. The failed write to box 3 leaves no line.
        QCOMPARE(lines.size(), 2);  // one line and the empty rest
        QVERIFY2(lines[0].contains(" box2 out 0032520124"), lines[0].constData());
    }

    void an_empty_switch_keeps_the_configured_boxes()
    {
        vbox::configure("6,8", nullptr, nullptr);
        // With nothing in the environment, this selects the real hidapi.
        init_hid_backend(nullptr);
        QVERIFY(!using_virtual_boxes());
        // Without a list, switching back reuses the configured boxes 6 and 8. A list replaces
        // them.
        use_virtual_boxes();
        QVERIFY(using_virtual_boxes());
        QCOMPARE(boxes_that_open(), (QList<int>{6, 8}));
        use_virtual_boxes("1");
        QCOMPARE(boxes_that_open(), QList<int>{1});
    }

    void a_handle_from_before_a_switch_fails_instead_of_being_misread()
    {
        const QString list("0");
        init_hid_backend(&list);
        HidHandle *h = hid_backend().open(kBoxVendorId, kBoxProductBase);
        QVERIFY(h);
        std::uint8_t report[kReport4Size] = {};
        std::uint8_t answer[kAnswerSize];
        init_hid_backend(nullptr);  // the real hidapi: the virtual handle is not its own
        // The virtual handle is refused for both write and read, instead of being misread.
        QCOMPARE(hid_backend().write(h, report, kReport4Size), -1);
        QCOMPARE(hid_backend().read_timeout(h, answer, kAnswerSize, 0), -1);
        hid_backend().close(h);  // not its own either: left alone
        use_virtual_boxes();
        QCOMPARE(hid_backend().write(h, report, kReport4Size), kReport4Size);
        // Exactly one write was accepted, the one after switching back, and the earlier close left
        // the handle open.
        QCOMPARE(vbox::stats(0).accepted, 1);
        QCOMPARE(vbox::stats(0).closes, 0);
        hid_backend().close(h);
        QCOMPARE(vbox::stats(0).closes, 1);
    }

    void access_data()
    {
        QTest::addColumn<Entries>("bus");
        QTest::addColumn<QStringList>("refused");  // paths this user may not open
        QTest::addColumn<BoxAccess>("access");
        QTest::addColumn<QString>("path");
        // Any box that can be opened gives Available with an empty path. When every box is
        // refused, the first refused box's path is named. Products outside the box range are
        // skipped, even when refused.
        QTest::newRow("nothing on the bus") << Entries{} << QStringList{} << BoxAccess::NotConnected << QString();
        QTest::newRow("one box, refused")
            << Entries{{0x2263, "/dev/hidraw3"}} << QStringList{"/dev/hidraw3"} << BoxAccess::NoPermission
            << QString("/dev/hidraw3");
        QTest::newRow("one box, allowed") << Entries{{0x2260, "/dev/hidraw0"}} << QStringList{} << BoxAccess::Available
                                          << QString();
        QTest::newRow("refused and allowed: one is enough")
            << Entries{{0x2260, "/dev/hidraw1"}, {0x2261, "/dev/hidraw2"}} << QStringList{"/dev/hidraw1"}
            << BoxAccess::Available << QString();
        QTest::newRow("all refused: the first is named")
            << Entries{{0x226F, "/dev/hidraw5"}, {0x2262, "/dev/hidraw6"}}
            << QStringList{"/dev/hidraw5", "/dev/hidraw6"} << BoxAccess::NoPermission << QString("/dev/hidraw5");
        QTest::newRow("the vendor's other products are no boxes")
            << Entries{{0x2270, "/dev/hidraw8"}, {0x225F, "/dev/hidraw9"}} << QStringList{"/dev/hidraw8"}
            << BoxAccess::NotConnected << QString();
        QTest::newRow("a refused other product, an allowed box")
            << Entries{{0x2270, "/dev/hidraw8"}, {0x226A, "/dev/hidraw4"}} << QStringList{"/dev/hidraw8"}
            << BoxAccess::Available << QString();
    }
    void access()
    {
        QFETCH(Entries, bus);
        QFETCH(QStringList, refused);
        QFETCH(BoxAccess, access);
        QFETCH(QString, path);
        // Collects every path the checker was asked about, to prove that non-box nodes are never
        // examined.
        QStringList asked;
        const AccessReport report = diagnose_box_access([&] { return to_entries(bus); },
                                                        [&](const QString &p) {
                                                            asked << p;
                                                            return !refused.contains(p);
                                                        });
        QCOMPARE(int(report.access), int(access));
        QCOMPARE(report.device_path, path);
        for (const QString &p : asked)  // only boxes' nodes are looked at
            QVERIFY2(p != "/dev/hidraw8" && p != "/dev/hidraw9", qPrintable(p));
    }

    void access_rights_of_the_node_itself()
    {
        // Only the bus stood in for: the rights are checked on real files.
        // The missing node is refused to root too, which a mode bit is not.
        init_hid_backend(nullptr);
        QTemporaryDir dir;
        const QString node = dir.filePath("hidraw0");
        const QString missing = dir.filePath("hidraw1");
        QFile f(node);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // Builds a bus whose lambda always returns the same entries. Access then uses the built-in
        // check on the real files.
        auto bus = [](std::vector<HidDeviceEntry> entries) { return [entries] { return entries; }; };
        QCOMPARE(int(diagnose_box_access(bus({{0x2260, node}})).access), int(BoxAccess::Available));
        const AccessReport refused = diagnose_box_access(bus({{0x2261, missing}}));
        QCOMPARE(int(refused.access), int(BoxAccess::NoPermission));
        QCOMPARE(refused.device_path, missing);
        // One existing node is enough, even after a missing one.
        QCOMPARE(int(diagnose_box_access(bus({{0x2261, missing}, {0x2260, node}})).access), int(BoxAccess::Available));
    }

    void the_virtual_boxes_are_always_accessible_data()
    {
        QTest::addColumn<QByteArray>("boxes");
        QTest::addColumn<QByteArray>("faults");
        QTest::addColumn<BoxAccess>("access");
        QTest::newRow("boxes") << QByteArray("0,3") << QByteArray() << BoxAccess::Available;
        QTest::newRow("none") << QByteArray("") << QByteArray() << BoxAccess::NotConnected;
        // The single write below to box 2 triggers the vanish fault, so the box is gone before the
        // check.
        QTest::newRow("the only box gone") << QByteArray("2") << QByteArray("vanish:2@1") << BoxAccess::NotConnected;
    }
    void the_virtual_boxes_are_always_accessible()
    {
        QFETCH(QByteArray, boxes);
        QFETCH(QByteArray, faults);
        QFETCH(BoxAccess, access);
        vbox::configure(boxes.constData(), faults.constData(), nullptr);
        use_virtual_boxes();
        // In the "none" case, box 2 does not open and nothing is written.
        if (HidHandle *h = hid_backend().open(kBoxVendorId, kBoxProductBase + 2)) {
            std::uint8_t greeting[kReport4Size] = {0x00, 0xFE, 0x33};
            hid_backend().write(h, greeting, kReport4Size);
            hid_backend().close(h);
        }
        const AccessReport report = diagnose_box_access();
        QCOMPARE(int(report.access), int(access));
        // The virtual backend never names a device path.
        QCOMPARE(report.device_path, QString());
    }
};

QTEST_GUILESS_MAIN(TstOutputHidPort)
#include "tst_output_hid_port.moc"
