// The headless player, run as the real binary without a display: what it
// says, what it sends to virtual boxes, how it stops, how it hands the boxes
// to the editor and takes them back, and how it refuses bad input.
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <set>
#include <map>
#include <sched.h>
#include <signal.h>

#include "companion/notification_sync_event.h"
#include "platform/single_instance.h"
#include "player_fixture.h"

using namespace player_fixture;

namespace {

// A port nobody listens on now (the kernel's choice), for one player.
quint16 free_port()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// One user's world: private runtime, config, temp and home folders.
struct World {
    QTemporaryDir dir;
    QString run, config, tmp, capture, project, layout;
    quint16 port = 0;
    World()
    {
        run = dir.filePath("run");
        config = dir.filePath("config");
        tmp = dir.filePath("tmp");
        QDir().mkpath(run);
        QFile(run).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(config + "/Vk/HaloDraft");
        QDir().mkpath(tmp);
        capture = dir.filePath("capture.txt");
        project = dir.filePath("effect.db");
        layout = config + "/Vk/HaloDraft/BoxInformatin.ini";
        port = free_port();
    }
    QProcessEnvironment env() const
    {
        QProcessEnvironment e = player_environment(run, config, dir.path(), tmp, capture, port);
        e.remove("HALODRAFT_VIRTUAL_BOXES");
        e.remove("HALODRAFT_VIRTUAL_FAULTS");
        return e;
    }
    std::unique_ptr<QProcess> start(const QStringList &args) const
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env());
        p->start(QStringLiteral(HALODRAFT_BINARY), args);
        return p;
    }
};

// Everything the process said on stdout so far, collected without blocking.
QByteArray said(QProcess &p)
{
    const QByteArray log = p.property("said").toByteArray() + p.readAllStandardOutput();
    p.setProperty("said", log);
    return log;
}

// The (box device, wire port) pairs the project drives.
std::set<std::pair<std::string, int>> driven_ports()
{
    std::set<std::pair<std::string, int>> s;
    for (const Place &p : places())
        s.insert({"box" + std::to_string(p.box), p.port + 1});
    return s;
}

bool dark(const QByteArray &report)
{
    for (int i = 5; i < report.size(); ++i)
        if (report[i] != 0)
            return false;
    return true;
}

}  // namespace

class TstPlayer : public QObject {
    Q_OBJECT

private slots:
    void plays_without_a_display_and_says_what()
    {
        World w;
        QVERIFY(write_project(w.project, w.layout));
        auto p = w.start({"--play", w.project, "--virtual=0,1"});
        QVERIFY(p->waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(said(*p).contains("\n") || p->state() != QProcess::Running, 15000);
        const QByteArray line = said(*p);
        QVERIFY2(line.contains("playing " + w.project.toUtf8() + " (4 rows) on boxes 0, 1"), line.constData());
        // Color reports reach both boxes.
        QTRY_VERIFY_WITH_TIMEOUT(reports_to(read_capture(w.capture), "box1").size() >= 10, 15000);
        QVERIFY(reports_to(read_capture(w.capture), "box0").size() >= 10);

        // Every thread, the writers' included, stays on one CPU and runs as
        // a batch task: the frame's hand-overs stay cheap.
        const QString tasks = QStringLiteral("/proc/%1/task").arg(p->processId());
        const QStringList ids = QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QVERIFY2(ids.size() >= 17, qPrintable(ids.join(' ')));  // the main thread and a writer per box
        QSet<QString> cpus;
        for (const QString &id : ids) {
            QFile stat(tasks + '/' + id + "/stat");
            QVERIFY(stat.open(QIODevice::ReadOnly));
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            QVERIFY(fields.size() > 38);
            QCOMPARE(fields[38].toInt(), SCHED_BATCH);  // field 41, the policy
            QFile status(tasks + '/' + id + "/status");
            QVERIFY(status.open(QIODevice::ReadOnly));
            for (const QByteArray &l : status.readAll().split('\n'))
                if (l.startsWith("Cpus_allowed_list:"))
                    cpus.insert(QString::fromLatin1(l.mid(18).trimmed()));
        }
        QCOMPARE(cpus.size(), 1);
        QVERIFY2(!cpus.begin()->contains(',') && !cpus.begin()->contains('-'), qPrintable(*cpus.begin()));
        p->terminate();
        QVERIFY(p->waitForFinished(10000));
    }

    // Each box has a writer thread of its own: a box whose USB writes are
    // slow (200 ms a report here) slows none of the others down, also none
    // that a few shared threads would have put beside it.
    void a_slow_box_holds_up_no_other()
    {
        World w;
        std::vector<Place> sixteen;
        for (int b = 0; b < 16; ++b)
            sixteen.push_back({b, 0});
        QVERIFY(write_project(w.project, w.layout, 0, sixteen));
        QProcessEnvironment e = w.env();
        e.insert("HALODRAFT_VIRTUAL_FAULTS", "slow:0@200");
        QProcess p;
        p.setProcessEnvironment(e);
        p.start(QStringLiteral(HALODRAFT_BINARY),
                {"--play", w.project, "--virtual=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15"});
        QTRY_VERIFY_WITH_TIMEOUT(!read_capture(w.capture).empty(), 15000);
        const long long start = read_capture(w.capture).front().ms;
        // One second to settle, then two seconds counted.
        const long long from = start + 1000, to = start + 3000;
        QTRY_VERIFY_WITH_TIMEOUT(read_capture(w.capture).back().ms >= to, 20000);
        std::map<std::string, int> counted;
        for (const Sent &s : read_capture(w.capture))
            if (s.ms >= from && s.ms < to)
                ++counted[s.device];
        // Rows 3 and beyond are lit throughout: a report a frame, 50 in two
        // seconds. Box 0 takes one in 200 ms.
        for (int b = 3; b < 16; ++b) {
            const std::string box = "box" + std::to_string(b);
            QVERIFY2(counted[box] >= 35, qPrintable(QString("%1: %2").arg(box.c_str()).arg(counted[box])));
        }
        QVERIFY2(counted["box0"] <= 11, qPrintable(QString::number(counted["box0"])));

        // Box 0's writer is seconds of frames behind by now. The stop does
        // not play them out: it waits for the report being written, then
        // switches every port dark, box 0's included.
        QElapsedTimer stopping;
        stopping.start();
        p.terminate();
        QVERIFY(p.waitForFinished(10000));
        qInfo("stopped in %lld ms", stopping.elapsed());
        QVERIFY2(stopping.elapsed() < 5000, qPrintable(QString::number(stopping.elapsed())));
        QCOMPARE(p.exitCode(), 0);
        const std::vector<QByteArray> box0 = reports_to(read_capture(w.capture), "box0");
        QVERIFY(!box0.empty());
        QVERIFY(dark(box0.back()));
    }

    void plays_the_project_named_in_the_settings()
    {
        World w;
        QVERIFY(write_project(w.project, w.layout));
        QSettings(w.config + "/Vk/HaloDraft/application.ini", QSettings::IniFormat)
            .setValue("Player/project", w.project);
        auto p = w.start({"--play", "--virtual=0,1"});
        QTRY_VERIFY_WITH_TIMEOUT(said(*p).contains("playing " + w.project.toUtf8()), 15000);
        p->terminate();
        QVERIFY(p->waitForFinished(10000));
        QCOMPARE(p->exitCode(), 0);
    }

    void sigterm_switches_every_port_dark_and_exits_0()
    {
        World w;
        QVERIFY(write_project(w.project, w.layout));
        auto p = w.start({"--play", w.project, "--virtual=0,1"});
        // Every driven port has been lit before the stop.
        const auto all_lit = [&w] {
            std::set<std::pair<std::string, int>> lit;
            for (const Sent &s : read_capture(w.capture))
                if (!dark(s.bytes))
                    lit.insert({s.device, int(quint8(s.bytes[3]))});
            return lit == driven_ports();
        };
        QTRY_VERIFY_WITH_TIMEOUT(all_lit(), 15000);
        p->terminate();  // SIGTERM
        QVERIFY(p->waitForFinished(10000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);

        std::map<std::pair<std::string, int>, std::vector<QByteArray>> per_port;
        for (const Sent &s : read_capture(w.capture))
            per_port[{s.device, int(quint8(s.bytes[3]))}].push_back(s.bytes);
        for (const auto &port : driven_ports()) {
            const std::vector<QByteArray> &sent = per_port[port];
            QVERIFY2(!sent.empty(), port.first.c_str());
            bool lit = false;
            for (const QByteArray &r : sent)
                lit = lit || !dark(r);
            QVERIFY2(lit, "the port was lit before the stop");
            QVERIFY2(dark(sent.back()), "the last report to the port is dark");
            QCOMPARE(sent.back().size(), 193);
        }
    }

    // A box that goes away is named once on stderr while the other plays on;
    // once it can be opened again it is greeted and played to again.
    void a_lost_box_is_told_and_taken_back_when_it_returns()
    {
        World w;
        QVERIFY(write_project(w.project, w.layout));
        QProcessEnvironment e = w.env();
        e.insert("HALODRAFT_VIRTUAL_FAULTS", "vanish:1@20,return:1@1000");
        QProcess p;
        p.setProcessEnvironment(e);
        p.start(QStringLiteral(HALODRAFT_BINARY), {"--play", w.project, "--virtual=0,1"});
        QByteArray errors;
        QTRY_VERIFY_WITH_TIMEOUT((errors += p.readAllStandardError()).contains("controller box 1 stopped answering"),
                                 15000);
        const qint64 lost = file_size(w.capture);
        QTRY_VERIFY_WITH_TIMEOUT(reports_to(read_capture(w.capture, lost), "box0").size() >= 25, 10000);
        QVERIFY(reports_to(read_capture(w.capture, lost), "box1").empty());

        // Looked for every 5 s, found once it is back.
        QTRY_VERIFY_WITH_TIMEOUT(said(p).contains("controller box 1 answers again"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(reports_to(read_capture(w.capture, lost), "box1").size() >= 10, 10000);
        const std::vector<QByteArray> back = reports_to(read_capture(w.capture, lost, true), "box1");
        QCOMPARE(quint8(back.front()[1]), quint8(0xFE));  // the greeting first
        QCOMPARE(quint8(back.front()[2]), quint8(0x33));

        p.terminate();
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        errors += p.readAllStandardError();
        QCOMPARE(errors.count("stopped answering"), 1);
        QCOMPARE(said(p).count("answers again"), 1);
        QVERIFY(dark(reports_to(read_capture(w.capture), "box1").back()));
    }

    void sigint_also_ends_with_dark_ports()
    {
        World w;
        QVERIFY(write_project(w.project, w.layout));
        auto p = w.start({"--play", w.project, "--virtual=0,1"});
        QTRY_VERIFY_WITH_TIMEOUT(read_capture(w.capture).size() >= 20, 15000);
        ::kill(pid_t(p->processId()), SIGINT);
        QVERIFY(p->waitForFinished(10000));
        QCOMPARE(p->exitCode(), 0);
        const std::vector<QByteArray> box1 = reports_to(read_capture(w.capture), "box1");
        QVERIFY(!box1.empty());
        QVERIFY(dark(box1.back()));
    }

    // The editor's release message, or its lock alone should the message get
    // lost: the player lets go of the boxes and plays again once the editor
    // has ended.
    void release_stops_output_within_a_frame_and_resumes_after_the_editor_data()
    {
        QTest::addColumn<bool>("message");
        QTest::newRow("release message") << true;
        QTest::newRow("lock alone, message lost") << false;
    }
    void release_stops_output_within_a_frame_and_resumes_after_the_editor()
    {
        QFETCH(bool, message);
        World w;
        QVERIFY(write_project(w.project, w.layout));
        // This test stands in for the editor: it holds the editor's lock in
        // the player's runtime folder and sends the editor's release.
        qputenv("XDG_RUNTIME_DIR", w.run.toLocal8Bit());
        auto p = w.start({"--play", w.project, "--virtual=0,1"});
        QTRY_VERIFY_WITH_TIMEOUT(read_capture(w.capture).size() >= 30, 15000);
        auto editor_lock = std::make_unique<hd::SingleInstance>("halodraft");
        QVERIFY(editor_lock->acquire());
        const std::vector<Sent> earlier = read_capture(w.capture);

        if (message) {
            const qint64 before = file_size(w.capture);
            hd::Notification_Sync_Event channel(nullptr, w.port);
            channel.switchSyncCommand(hd::Notification_Sync_Event::release_command());
            QTRY_VERIFY_WITH_TIMEOUT(said(*p).contains("the editor took the boxes"), 10000);

            // What was written after the release left: one frame at most, one
            // report per driven port, within 40 ms.
            const std::vector<Sent> after = read_capture(w.capture, before);
            qInfo("reports after the release was sent: %d", int(after.size()));
            QVERIFY2(after.size() <= driven_ports().size(), qPrintable(QString::number(after.size())));
            if (!after.empty())
                QVERIFY(after.back().ms - after.front().ms <= 40);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(said(*p).contains("the editor took the boxes"), 10000);
        }
        const qint64 released = file_size(w.capture);

        // While the editor runs, nothing is sent (two looks of the player).
        QTest::qWait(1200);
        QCOMPARE(file_size(w.capture), released);
        QCOMPARE(p->state(), QProcess::Running);

        // The editor ends: the player greets the boxes again and plays.
        editor_lock.reset();
        QTRY_VERIFY_WITH_TIMEOUT(said(*p).contains("taking the boxes back"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(read_capture(w.capture, released).size() >= 20, 10000);
        const std::vector<Sent> greetings = read_capture(w.capture, released, true);
        QVERIFY(quint8(greetings.front().bytes[1]) == 0xFE);
        QVERIFY(!earlier.empty());
        p->terminate();
        QVERIFY(p->waitForFinished(10000));
        QCOMPARE(p->exitCode(), 0);
        qunsetenv("XDG_RUNTIME_DIR");
    }

    void foreign_messages_are_ignored_and_closed()
    {
        World w;
        QVERIFY(write_project(w.project, w.layout));
        auto p = w.start({"--play", w.project, "--virtual=0,1"});
        QTRY_VERIFY_WITH_TIMEOUT(read_capture(w.capture).size() >= 10, 15000);

        const QByteArray release = hd::Notification_Sync_Event::payload(hd::Notification_Sync_Event::release_command());
        const QList<QByteArray> messages = {
            QByteArray("hello&"),
            release.left(release.size() - 1) + "x",  // almost the release
            release + "more",                          // the release with something after it
            QByteArray(256 * 1024, 'A'),               // a flood
        };
        for (const QByteArray &m : messages) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, w.port);
            QVERIFY(s.waitForConnected(5000));
            s.write(m);
            s.flush();
            // The player closes the connection.
            QTRY_VERIFY_WITH_TIMEOUT(s.state() == QAbstractSocket::UnconnectedState, 10000);
        }
        // Still playing, never released.
        const qint64 size = file_size(w.capture);
        QTRY_VERIFY_WITH_TIMEOUT(read_capture(w.capture, size).size() >= 10, 10000);
        QCOMPARE(p->state(), QProcess::Running);
        QVERIFY(!said(*p).contains("the editor took the boxes"));
        p->terminate();
        QVERIFY(p->waitForFinished(10000));
        QCOMPARE(p->exitCode(), 0);
    }

    void service_unit_is_installed()
    {
        QTemporaryDir prefix;
        QProcess install;
        install.start(QStringLiteral(CMAKE_COMMAND),
                      {"--install", QStringLiteral(CMAKE_BINARY_DIR), "--prefix", prefix.path()});
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
        const QString unit = prefix.filePath("lib/systemd/user/halodraft-player.service");
        QFile f(unit);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(unit));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.contains("\nExecStart=" + prefix.path() + "/bin/halodraft --play\n"));
        QVERIFY(text.contains("\nWantedBy=default.target\n"));
        QVERIFY(!text.contains('@'));
        QVERIFY(QFileInfo(prefix.filePath("bin/halodraft")).isExecutable());
        // systemd's own check of the unit, where systemd is installed.
        const QString analyze = QStandardPaths::findExecutable("systemd-analyze");
        if (!analyze.isEmpty()) {
            QProcess verify;
            verify.start(analyze, {"verify", unit});
            QVERIFY(verify.waitForFinished(30000));
            QVERIFY2(verify.exitCode() == 0, verify.readAllStandardError().constData());
        }
    }

    void bad_input_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file") << "missing" << 3 << "cannot play";
        QTest::newRow("not a project") << "garbage" << 3 << "cannot play";
        QTest::newRow("no file named") << "unnamed" << 3 << "no project to play";
        QTest::newRow("no stored layout") << "nolayout" << 4 << "no controller layout is stored";
        QTest::newRow("no box answers") << "nobox" << 5 << "no controller box";
        QTest::newRow("nothing on the layout") << "elsewhere" << 6 << "nothing of";
        QTest::newRow("second player") << "second" << 7 << "a player already runs";
        QTest::newRow("port taken") << "port" << 8 << "cannot listen on 127.0.0.1";
    }

    void bad_input()
    {
        QFETCH(QString, what);
        QFETCH(int, code);
        QFETCH(QString, message);
        World w;
        QVERIFY(write_project(w.project, w.layout));
        QStringList args = {"--play", w.project, "--virtual=0,1"};
        std::unique_ptr<QProcess> first;
        QTcpServer squatter;
        if (what == "missing") {
            args[1] = w.dir.filePath("nowhere.db");
        } else if (what == "garbage") {
            QFile f(w.project);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("this is no database\n");
        } else if (what == "unnamed") {
            args.removeAt(1);
        } else if (what == "nolayout") {
            QVERIFY(QFile::remove(w.layout));
        } else if (what == "nobox") {
            args[2] = "--virtual=7";
        } else if (what == "elsewhere") {
            QVERIFY(write_project(w.project, w.dir.filePath("unused.ini"), 2));  // rows on boxes 2 and 3
        } else if (what == "second") {
            first = w.start(args);
            QTRY_VERIFY_WITH_TIMEOUT(said(*first).contains("playing"), 15000);
        } else if (what == "port") {
            QVERIFY(squatter.listen(QHostAddress::LocalHost, w.port));
        }
        auto p = w.start(args);
        QVERIFY(p->waitForFinished(15000));
        const QByteArray err = p->readAllStandardError();
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QVERIFY2(p->exitCode() == code, err.constData());
        QVERIFY2(err.contains(message.toUtf8()), err.constData());
        if (first) {
            QCOMPARE(first->state(), QProcess::Running);
            first->terminate();
            QVERIFY(first->waitForFinished(10000));
        }
    }
};

QTEST_GUILESS_MAIN(TstPlayer)
#include "tst_player.moc"
