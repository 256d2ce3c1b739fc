// The player sends what the editor sends: the same project played by the
// editor's own window (virtual boxes in this process) and by `halodraft
// --play` (virtual boxes and a capture file in its process) gives the same
// report bytes to every box, frame after frame, fades, dark gaps and the
// wrap at the end included.
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include "app/globals.h"
#include "output/hid_port.h"
#include "platform/virtual_box/virtual_box.h"
#include "player_fixture.h"
#include "timeline/time_bar.h"
#include "ui/main_window.h"

using namespace hd;
using namespace player_fixture;

namespace {
// Reports compared per box: box 0 drives three ports, box 1 one; both
// counts reach past the first wrap (the content ends after 60 frames).
constexpr std::size_t kBox0Reports = 200;
constexpr std::size_t kBox1Reports = 80;

// Color reports to a box since index `from` (greetings left out).
std::vector<QByteArray> editor_reports(const std::string &device, std::size_t from)
{
    std::vector<QByteArray> out;
    const auto all = vbox::reports_to(device);
    for (std::size_t i = from; i < all.size(); ++i) {
        const auto &r = all[i];
        if (r.size() > 2 && r[1] == 0xFE && r[2] == 0x33)
            continue;
        out.emplace_back(reinterpret_cast<const char *>(r.data()), int(r.size()));
    }
    return out;
}
}  // namespace

class TstPlayerSame : public QObject {
    Q_OBJECT
    QTemporaryDir editor_home;
    QTemporaryDir player_home;

private slots:
    void player_sends_the_editors_reports()
    {
        // The editor's side: its window, its set-up, its open and its Play.
        const QString editor_config = editor_home.filePath("config");
        QDir().mkpath(editor_config + "/Vk/HaloDraft");
        qputenv("XDG_CONFIG_HOME", editor_config.toLocal8Bit());
        qputenv("HOME", editor_home.path().toLocal8Bit());
        const QString project = editor_home.filePath("effect.db");
        QVERIFY(write_project(project, editor_config + "/Vk/HaloDraft/BoxInformatin.ini"));
        dpi_factor = 1.0;
        vbox::configure("0,1", "", nullptr);
        use_virtual_boxes();

        std::vector<QByteArray> editor0, editor1;
        {
            MainWindow w;
            QCOMPARE(w.row_count(), int(places().size()));
            w.ask_open_path = [&](const QString &) { return project; };
            w.slotMenu_Open();
            QTRY_VERIFY_WITH_TIMEOUT(!w.busy(), 10000);
            QCOMPARE(w.current_file(), project);
            QCOMPARE(w.project().tables().block_count[0], 4);

            const std::size_t before0 = vbox::reports_to("box0").size();
            const std::size_t before1 = vbox::reports_to("box1").size();
            w.timebar()->pushstart();
            QCOMPARE(w.timebar()->editor().playing(), 1);
            QTRY_VERIFY_WITH_TIMEOUT(editor_reports("box0", before0).size() >= kBox0Reports &&
                                         editor_reports("box1", before1).size() >= kBox1Reports,
                                     30000);
            w.timebar()->pushstop();
            editor0 = editor_reports("box0", before0);
            editor1 = editor_reports("box1", before1);
        }

        // The player's side: the same files in a world of its own.
        const QString run = player_home.filePath("run");
        const QString config = player_home.filePath("config");
        const QString tmp = player_home.filePath("tmp");
        QDir().mkpath(run);
        QFile(run).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(config + "/Vk/HaloDraft");
        QDir().mkpath(tmp);
        QVERIFY(QFile::copy(editor_config + "/Vk/HaloDraft/BoxInformatin.ini",
                            config + "/Vk/HaloDraft/BoxInformatin.ini"));
        const QString capture = player_home.filePath("capture.txt");
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();

        const QProcessEnvironment e = player_environment(run, config, player_home.path(), tmp, capture, port);
        QProcess player;
        player.setProcessEnvironment(e);
        player.start(QStringLiteral(HALODRAFT_BINARY), {"--play", project, "--virtual=0,1"});
        QTRY_VERIFY_WITH_TIMEOUT(reports_to(read_capture(capture), "box0").size() >= kBox0Reports &&
                                     reports_to(read_capture(capture), "box1").size() >= kBox1Reports,
                                 30000);
        player.terminate();
        QVERIFY(player.waitForFinished(10000));
        QCOMPARE(player.exitCode(), 0);
        const std::vector<QByteArray> player0 = reports_to(read_capture(capture), "box0");
        const std::vector<QByteArray> player1 = reports_to(read_capture(capture), "box1");

        // Byte for byte, in order.
        bool faded = false, gap = false;
        for (std::size_t i = 0; i < kBox0Reports; ++i) {
            QVERIFY2(editor0[i] == player0[i], qPrintable(QString("box0 report %1: editor %2, player %3")
                                                               .arg(i)
                                                               .arg(QString(editor0[i].toHex()))
                                                               .arg(QString(player0[i].toHex()))));
            bool all_zero = true;
            for (int k = 5; k < editor0[i].size(); ++k)
                all_zero = all_zero && editor0[i].at(k) == char(0);
            gap = gap || all_zero;
        }
        for (std::size_t i = 0; i < kBox1Reports; ++i) {
            QVERIFY2(editor1[i] == player1[i], qPrintable(QString("box1 report %1").arg(i)));
            // A fading block: the first LED's green rises over several frames.
            if (i > 0 && editor1[i][5] != editor1[i - 1][5])
                faded = true;
        }
        QVERIFY2(faded, "the compared reports include a fade");
        QVERIFY2(gap, "the compared reports include a dark gap");
    }
};

QTEST_MAIN(TstPlayerSame)
#include "tst_player_same.moc"
