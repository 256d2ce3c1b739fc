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
#include <cstring>
#include <memory>
#include <set>
#include <map>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "companion/companion_channel.h"
#include "platform/single_instance.h"
#include "player/player_state.h"
#include "player_fixture.h"

using namespace player_fixture;

namespace {

// One user's world, with the project file the player plays.
struct World : PlayerHome {
    QString project = dir.filePath("effect.db");
    QProcessEnvironment env() const
    {
        QProcessEnvironment e = PlayerHome::env();
        // Editors and players of one test share this clock.
        e.insert("HALODRAFT_CAPTURE_CLOCK", "monotonic");
        return e;
    }
    // The player with these arguments, and these virtual-box faults.
    std::unique_ptr<QProcess> start(const QStringList &args, const QString &faults = QString()) const
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment e = env();
        if (!faults.isEmpty())
            e.insert("HALODRAFT_VIRTUAL_FAULTS", faults);
        p->setProcessEnvironment(e);
        p->start(QStringLiteral(HALODRAFT_BINARY), args);
        return p;
    }
};

// The (box device, wire port) pairs the project drives.
std::set<std::pair<std::string, int>> driven_ports()
{
    std::set<std::pair<std::string, int>> s;
    for (const Place &p : places())
        s.insert({"box" + std::to_string(p.box), p.port + 1});
    return s;
}

// Milliseconds on the clock the captures use with HALODRAFT_CAPTURE_CLOCK=monotonic.
long long monotonic_ms()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// A stand-in for an editor: a child of this test that sends the release as
// the editor does, waits for the answer, and then runs, holding nothing,
// until it is killed, as an editor runs while it has the boxes. `as_user`
// other than ours needs root.
struct StandIn {
    pid_t pid = -1;
    bool answered = false;
    void end()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
    ~StandIn() { end(); }
};

std::unique_ptr<StandIn> start_stand_in(quint16 port, uid_t as_user = ::getuid())
{
    const QByteArray payload = hd::CompanionChannel::payload(hd::CompanionChannel::release_command());
    const QByteArray wanted = hd::CompanionChannel::released_answer();
    int result[2];
    if (::pipe(result) != 0)
        return nullptr;
    auto in = std::make_unique<StandIn>();
    in->pid = ::fork();
    if (in->pid == 0) {
        // Only system calls from here: the parent's other threads may hold
        // locks that the child would never see released.
        ::close(result[0]);
        if (as_user != ::getuid() && (::setgid(as_user) != 0 || ::setuid(as_user) != 0))
            ::_exit(3);
        char verdict = 'n';
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval limit{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
            ::write(fd, payload.constData(), size_t(payload.size())) == payload.size()) {
            char got[64];
            int n = 0;
            ssize_t r = 0;
            while (n < int(sizeof got) && (r = ::read(fd, got + n, sizeof got - size_t(n))) > 0)
                n += int(r);
            if (n == wanted.size() && std::memcmp(got, wanted.constData(), size_t(n)) == 0)
                verdict = 'y';
        }
        ::close(fd);
        [[maybe_unused]] ssize_t w = ::write(result[1], &verdict, 1);
        for (;;)
            ::pause();
    }
    ::close(result[1]);
    char verdict = 0;
    const ssize_t r = ::read(result[0], &verdict, 1);
    ::close(result[0]);
    in->answered = r == 1 && verdict == 'y';
    return in;
}

// The player's transfers within (from, to) on the shared clock.
std::vector<Sent> between(const std::vector<Sent> &sent, long long from, long long to)
{
    std::vector<Sent> out;
    for (const Sent &s : sent)
        if (s.ms > from && s.ms < to)
            out.push_back(s);
    return out;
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
        auto player = w.start({"--play", w.project, "--virtual=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15"}, "slow:0@200");
        QProcess &p = *player;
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
        auto player = w.start({"--play", w.project, "--virtual=0,1"}, "vanish:1@20,return:1@1000");
        QProcess &p = *player;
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
    void release_stops_output_before_the_answer_and_resumes_after_the_editor_data()
    {
        QTest::addColumn<bool>("message");
        QTest::newRow("release message") << true;
        QTest::newRow("lock alone, message lost") << false;
    }
    void release_stops_output_before_the_answer_and_resumes_after_the_editor()
    {
        QFETCH(bool, message);
        World w;
        QVERIFY(write_project(w.project, w.layout));
        auto p = w.start({"--play", w.project, "--virtual=0,1"});
        QTRY_VERIFY_WITH_TIMEOUT(read_capture(w.capture).size() >= 30, 15000);
        const std::vector<Sent> earlier = read_capture(w.capture);

        // The message comes from a process of its own, which the player
        // watches: no lock needed (an editor with another runtime folder
        // holds none the player could see).
        std::unique_ptr<StandIn> editor;
        std::unique_ptr<hd::SingleInstance> editor_lock;
        qint64 released = 0;
        if (message) {
            editor = start_stand_in(w.port);
            QVERIFY(editor && editor->answered);
            // Answered only once the boxes are closed: nothing after it.
            released = file_size(w.capture);
            QTRY_VERIFY_WITH_TIMEOUT(said(*p).contains("the editor took the boxes"), 10000);
        } else {
            qputenv("XDG_RUNTIME_DIR", w.run.toLocal8Bit());
            editor_lock = std::make_unique<hd::SingleInstance>("halodraft");
            QVERIFY(editor_lock->acquire());
            QTRY_VERIFY_WITH_TIMEOUT(said(*p).contains("the editor took the boxes"), 10000);
            released = file_size(w.capture);
        }
        // The line is said before the state file is written.
        qputenv("XDG_RUNTIME_DIR", w.run.toLocal8Bit());
        QTRY_COMPARE_WITH_TIMEOUT(hd::read_player_state().state, QStringLiteral("paused"), 5000);
        QCOMPARE(hd::read_player_state().project, w.project);

        // While the editor runs, nothing is sent (several looks of the player).
        QTest::qWait(1200);
        QCOMPARE(file_size(w.capture), released);
        QCOMPARE(p->state(), QProcess::Running);

        // The editor ends: the player greets the boxes again and plays.
        if (editor)
            editor->end();
        editor_lock.reset();
        QTRY_VERIFY_WITH_TIMEOUT(said(*p).contains("taking the boxes back"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(read_capture(w.capture, released).size() >= 20, 10000);
        const std::vector<Sent> greetings = read_capture(w.capture, released, true);
        QVERIFY(quint8(greetings.front().bytes[1]) == 0xFE);
        // It plays again on the ports it played before the release.
        const auto ports = [](const std::vector<Sent> &sent) {
            std::set<std::pair<std::string, int>> out;
            for (const Sent &s : sent)
                out.insert({s.device, int(quint8(s.bytes[3]))});
            return out;
        };
        QCOMPARE(ports(read_capture(w.capture, released)), ports(earlier));
        QCOMPARE(ports(earlier), driven_ports());
        QCOMPARE(hd::read_player_state().state, QStringLiteral("playing"));
        p->terminate();
        QVERIFY(p->waitForFinished(10000));
        QCOMPARE(p->exitCode(), 0);
        QCOMPARE(hd::read_player_state().state, QStringLiteral("stopped"));
        qunsetenv("XDG_RUNTIME_DIR");
    }

    // A release while a slow box's writer is seconds of frames behind: the
    // frames still waiting are dropped, so the boxes are free (and the
    // answer sent) after the report being written, not after the backlog.
    void a_release_drops_the_frames_still_waiting()
    {
        World w;
        QVERIFY(write_project(w.project, w.layout, 0, {{0, 0}, {0, 1}}));
        auto p = w.start({"--play", w.project, "--virtual=0,1"}, "slow:0@200");
        QTRY_VERIFY_WITH_TIMEOUT(!read_capture(w.capture).empty(), 15000);
        const long long first = read_capture(w.capture).front().ms;
        // Two reports a frame at 25 frames/s against five a second taken:
        // after two seconds dozens of reports wait.
        QTRY_VERIFY_WITH_TIMEOUT(read_capture(w.capture).back().ms >= first + 2000, 20000);
        const long long asked = monotonic_ms();
        auto editor = start_stand_in(w.port);
        const long long answered = monotonic_ms();
        QVERIFY(editor && editor->answered);
        int written = 0;
        for (const Sent &s : between(read_capture(w.capture), asked, answered))
            written += s.device == "box0";
        // The report on the wire when the release came, and no more.
        QVERIFY2(written <= 1, qPrintable(QString::number(written)));
        editor->end();
        p->terminate();
        QVERIFY(p->waitForFinished(10000));
        QCOMPARE(p->exitCode(), 0);
    }

    // The real editor beside the player, every transfer of both on one
    // clock: from the editor's first transfer to its end the player writes
    // nothing, and within a second of the end it plays again. The editor
    // closes, runs with a runtime folder of its own, and is killed.
    void the_editor_and_the_player_never_write_at_once()
    {
        World w;
        QVERIFY(write_project(w.project, w.layout));
        auto p = w.start({"--play", w.project, "--virtual=0,1"});
        QTRY_VERIFY_WITH_TIMEOUT(read_capture(w.capture).size() >= 20, 15000);
        const QStringList ways = {"closed", "own runtime folder", "kill -9", "closed"};
        for (int i = 0; i < ways.size(); ++i) {
            const QString &way = ways[i];
            const QString editor_capture = w.dir.filePath(QStringLiteral("editor-%1.txt").arg(i));
            QProcessEnvironment e = w.env();
            e.insert("HALODRAFT_CAPTURE", editor_capture);
            e.insert("QT_QPA_PLATFORM", "offscreen");
            if (way == "own runtime folder") {
                const QString own = w.dir.filePath("run-" + QString::number(i));
                QVERIFY(QDir().mkpath(own));
                QVERIFY(QFile(own).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
                e.insert("XDG_RUNTIME_DIR", own);
            }
            const int took_before = said(*p).count("the editor took the boxes");
            const int back_before = said(*p).count("taking the boxes back");
            QProcess editor;
            editor.setProcessEnvironment(e);
            editor.start(QStringLiteral(HALODRAFT_BINARY), {"--virtual=0,1"});
            QVERIFY(editor.waitForStarted(10000));
            QTRY_VERIFY_WITH_TIMEOUT(!read_capture(editor_capture, 0, true).empty(), 20000);
            QTRY_COMPARE_WITH_TIMEOUT(said(*p).count("the editor took the boxes"), took_before + 1, 10000);
            const long long first = read_capture(editor_capture, 0, true).front().ms;
            QTest::qWait(1000);
            if (way == "kill -9")
                editor.kill();
            else
                editor.terminate();
            QVERIFY(editor.waitForFinished(10000));
            const long long end = monotonic_ms();
            QTRY_COMPARE_WITH_TIMEOUT(said(*p).count("taking the boxes back"), back_before + 1, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!between(read_capture(w.capture, 0, true), end, end + 100000).empty(), 10000);
            // The editor's own transfers bound the time it wrote: a killed
            // editor is gone before waitForFinished returns, and the player
            // may rightly write in between.
            const long long last = read_capture(editor_capture, 0, true).back().ms;
            const std::vector<Sent> overlap = between(read_capture(w.capture, 0, true), first, last);
            QVERIFY2(overlap.empty(), qPrintable(QString("%1: %2 player transfers while the editor ran, the first %3 ms "
                                                         "after its first")
                                                     .arg(way)
                                                     .arg(overlap.size())
                                                     .arg(overlap.empty() ? 0 : overlap.front().ms - first)));
            const long long again = between(read_capture(w.capture, 0, true), end, end + 100000).front().ms;
            qInfo("%s: the player wrote again %lld ms after the editor's end", qPrintable(way), again - end);
            QVERIFY2(again - end <= 1000, qPrintable(QString::number(again - end)));
        }
        p->terminate();
        QVERIFY(p->waitForFinished(10000));
        QCOMPARE(p->exitCode(), 0);
    }

    // Another user's process may reach the loopback port; it must not turn
    // this user's lights off.
    void a_release_from_another_user_is_ignored()
    {
        if (::getuid() != 0)
            QSKIP("needs root, to send the release as another user");
        World w;
        QVERIFY(write_project(w.project, w.layout));
        auto p = w.start({"--play", w.project, "--virtual=0,1"});
        QTRY_VERIFY_WITH_TIMEOUT(read_capture(w.capture).size() >= 20, 15000);
        auto other = start_stand_in(w.port, 65534);
        QVERIFY(other);
        QVERIFY(!other->answered);
        const qint64 size = file_size(w.capture);
        QTRY_VERIFY_WITH_TIMEOUT(read_capture(w.capture, size).size() >= 20, 10000);
        QVERIFY(!said(*p).contains("the editor took the boxes"));
        // This user's release still works.
        auto mine = start_stand_in(w.port);
        QVERIFY(mine && mine->answered);
        p->terminate();
        QVERIFY(p->waitForFinished(10000));
    }

    // The project is gone, damaged or replaced while the editor has the
    // boxes: the player keeps what it played, or takes up the new file.
    void a_bad_project_at_the_hand_back_keeps_the_old_one_playing_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("deleted") << "deleted";
        QTest::newRow("replaced by junk") << "junk";
        QTest::newRow("replaced by another project") << "other";
    }
    void a_bad_project_at_the_hand_back_keeps_the_old_one_playing()
    {
        QFETCH(QString, change);
        World w;
        QVERIFY(write_project(w.project, w.layout));
        auto p = w.start({"--play", w.project, "--virtual=0,1"});
        QTRY_VERIFY_WITH_TIMEOUT(said(*p).contains("(4 rows)"), 15000);
        auto editor = start_stand_in(w.port);
        QVERIFY(editor && editor->answered);
        if (change == "deleted") {
            QVERIFY(QFile::remove(w.project));
        } else if (change == "junk") {
            QFile f(w.project);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray(4096, '\x17'));
        } else {
            // One row, on box 1; the stored layout stays as it is.
            QVERIFY(write_project(w.project, w.dir.filePath("unused.ini"), 0, {{1, 2}}));
        }
        const qint64 released = file_size(w.capture);
        editor->end();
        QTRY_VERIFY_WITH_TIMEOUT(reports_to(read_capture(w.capture, released), "box1").size() >= 20, 15000);
        QByteArray errors = p->readAllStandardError();
        if (change == "other") {
            QTRY_VERIFY_WITH_TIMEOUT(said(*p).contains("(1 row)"), 5000);
            QVERIFY2(!errors.contains("cannot"), errors.constData());
        } else {
            // Still all four rows, box 0 included, and said once.
            QVERIFY(reports_to(read_capture(w.capture, released), "box0").size() >= 20);
            QCOMPARE(errors.count("cannot read " + w.project.toUtf8()), 1);
            QCOMPARE(said(*p).count("(4 rows)"), 2);
            QCOMPARE(p->state(), QProcess::Running);

            // A second hand-over says nothing new; a good file then is taken up.
            auto second = start_stand_in(w.port);
            QVERIFY(second && second->answered);
            second->end();
            QTRY_COMPARE_WITH_TIMEOUT(said(*p).count("taking the boxes back"), 2, 10000);
            QTRY_COMPARE_WITH_TIMEOUT(said(*p).count("(4 rows)"), 3, 10000);
            errors += p->readAllStandardError();
            QCOMPARE(errors.count("cannot read"), 1);
            QVERIFY(write_project(w.project, w.dir.filePath("unused.ini"), 0, {{1, 2}}));
            auto third = start_stand_in(w.port);
            QVERIFY(third && third->answered);
            third->end();
            QTRY_VERIFY_WITH_TIMEOUT(said(*p).contains("reads again"), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(said(*p).contains("(1 row)"), 10000);
        }
        p->terminate();
        QVERIFY(p->waitForFinished(10000));
        QCOMPARE(p->exitCode(), 0);
    }

    // application.ini is UTF-8 and may name the project with "~".
    void a_project_path_with_letters_and_a_comma_from_the_settings()
    {
        World w;
        const QString name = QString::fromUtf8("Grün été, 1.db");
        const QString project = w.dir.filePath(name);
        QVERIFY(write_project(project, w.layout));
        QFile ini(w.config + "/Vk/HaloDraft/application.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Player]\nproject=~/" + name.toUtf8() + "\n");
        ini.close();
        auto p = w.start({"--play", "--virtual=0,1"});
        QVERIFY(p->waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(said(*p).contains("playing " + project.toUtf8() + " (4 rows)") ||
                                     p->state() != QProcess::Running,
                                 15000);
        QVERIFY2(said(*p).contains("playing " + project.toUtf8()), p->readAllStandardError().constData());
        p->terminate();
        QVERIFY(p->waitForFinished(10000));
    }

    // SIGHUP reads the layout and the project again and plays on: a port
    // lit in both is never switched off in between.
    void sighup_reads_the_files_again_without_a_dark_gap()
    {
        World w;
        QVERIFY(write_project(w.project, w.layout));
        auto p = w.start({"--play", w.project, "--virtual=0,1"});
        QTRY_VERIFY_WITH_TIMEOUT(said(*p).contains("(4 rows)"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(reports_to(read_capture(w.capture), "box1").size() >= 10, 10000);
        // Row 3 (box 1, port 3 on the wire, one block throughout) stays; the
        // others move to a box the layout does not have.
        QVERIFY(write_project(w.project, w.dir.filePath("unused.ini"), 0, {{9, 0}, {9, 1}, {9, 4}, {1, 2}}));
        const qint64 before = file_size(w.capture);
        ::kill(pid_t(p->processId()), SIGHUP);
        QTRY_VERIFY_WITH_TIMEOUT(said(*p).contains("(1 row)"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(reports_to(read_capture(w.capture, before), "box1").size() >= 25, 10000);
        QCOMPARE(p->state(), QProcess::Running);
        const std::vector<Sent> after = read_capture(w.capture, before, true);
        for (const Sent &s : after) {
            QVERIFY2(quint8(s.bytes[1]) != 0xFE, "no box is greeted again");
            if (s.device == "box1" && quint8(s.bytes[3]) == 3)
                QVERIFY2(!dark(s.bytes), "the port lit in both never goes dark");
        }
        // Box 0's ports are no longer in the project: dark.
        const std::vector<QByteArray> box0 = reports_to(after, "box0");
        QVERIFY(!box0.empty());
        QVERIFY(dark(box0.back()));
        p->terminate();
        QVERIFY(p->waitForFinished(10000));
        QCOMPARE(p->exitCode(), 0);
    }

    // A box that takes 2.5 s a report cannot take its dark reports within
    // the service's stop timeout: it is given up on, said so, and the
    // player ends in time with every other port dark.
    void a_stop_behind_a_very_slow_box_ends_in_time()
    {
        World w;
        QVERIFY(write_project(w.project, w.layout));
        auto player = w.start({"--play", w.project, "--virtual=0,1"}, "slow:0@2500");
        QProcess &p = *player;
        QTRY_VERIFY_WITH_TIMEOUT(reports_to(read_capture(w.capture), "box1").size() >= 10, 30000);
        QElapsedTimer stopping;
        stopping.start();
        p.terminate();
        QVERIFY(p.waitForFinished(15000));
        qInfo("stopped in %lld ms", stopping.elapsed());
        QVERIFY2(stopping.elapsed() < 9000, qPrintable(QString::number(stopping.elapsed())));
        QCOMPARE(p.exitCode(), 0);
        const QByteArray errors = p.readAllStandardError();
        QVERIFY2(errors.contains("controller box 0 did not take the dark report"), errors.constData());
        const std::vector<QByteArray> box1 = reports_to(read_capture(w.capture), "box1");
        QVERIFY(dark(box1.back()));
    }

    // A box that opens but whose writes keep failing is looked for every
    // 5 s; it is told once, not at every look.
    void a_box_whose_writes_keep_failing_is_told_once()
    {
        World w;
        QVERIFY(write_project(w.project, w.layout));
        // --verbose traces each look.
        auto player = w.start({"--play", w.project, "--virtual=0,1", "--verbose"}, "fail-write:1");
        QProcess &p = *player;
        QByteArray errors;
        QTRY_VERIFY_WITH_TIMEOUT((errors += p.readAllStandardError()).contains("controller box 1 stopped answering"),
                                 15000);
        QTRY_VERIFY_WITH_TIMEOUT((errors += p.readAllStandardError()).count("looking for controller box 1") >= 2, 15000);
        p.terminate();
        QVERIFY(p.waitForFinished(10000));
        errors += p.readAllStandardError();
        QCOMPARE(errors.count("stopped answering"), 1);
    }

    // Lines to the journal carry their priority.
    void lines_to_the_journal_carry_their_priority()
    {
        World w;
        QVERIFY(write_project(w.project, w.layout));
        const QString out = w.dir.filePath("out.txt"), err = w.dir.filePath("err.txt");
        QFile(out).open(QIODevice::WriteOnly);
        QFile(err).open(QIODevice::WriteOnly);
        struct stat so {}, se {};
        QVERIFY(::stat(out.toLocal8Bit().constData(), &so) == 0 && ::stat(err.toLocal8Bit().constData(), &se) == 0);
        int run = 0;
        for (const QString &which : {out, err}) {
            ++run;
            const struct stat &st = which == out ? so : se;
            QProcessEnvironment e = w.env();
            e.insert("JOURNAL_STREAM", QStringLiteral("%1:%2").arg(qulonglong(st.st_dev)).arg(qulonglong(st.st_ino)));
            e.insert("HALODRAFT_VIRTUAL_FAULTS", "vanish:1@5");
            QProcess p;
            p.setProcessEnvironment(e);
            p.setStandardOutputFile(out, QIODevice::Append);
            p.setStandardErrorFile(err, QIODevice::Append);
            p.start(QStringLiteral(HALODRAFT_BINARY), {"--play", w.project, "--virtual=0,1"});
            QVERIFY(p.waitForStarted(10000));
            QTRY_VERIFY_WITH_TIMEOUT([&] {
                QFile f(err);
                return f.open(QIODevice::ReadOnly) && f.readAll().count("stopped answering") == run;
            }(), 15000);
            p.terminate();
            QVERIFY(p.waitForFinished(10000));
        }
        QFile o(out), r(err);
        QVERIFY(o.open(QIODevice::ReadOnly) && r.open(QIODevice::ReadOnly));
        const QList<QByteArray> info = o.readAll().split('\n');
        const QList<QByteArray> warn = r.readAll().split('\n');
        // The first run's stdout went to the "journal", the second's not.
        QVERIFY2(info.first().startsWith("<6>halodraft: playing "), info.first().constData());
        QVERIFY(info.contains("halodraft: stopped: every port is dark"));
        QVERIFY2(warn.contains("halodraft: controller box 1 stopped answering: looking for it every 5 s"),
                 warn.first().constData());
        QVERIFY(warn.contains("<4>halodraft: controller box 1 stopped answering: looking for it every 5 s"));
    }

    void foreign_messages_are_ignored_and_closed()
    {
        World w;
        QVERIFY(write_project(w.project, w.layout));
        auto p = w.start({"--play", w.project, "--virtual=0,1"});
        QTRY_VERIFY_WITH_TIMEOUT(read_capture(w.capture).size() >= 10, 15000);

        const QByteArray release = hd::CompanionChannel::payload(hd::CompanionChannel::release_command());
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

    // Installed where `systemctl --user` finds it: under the user's data
    // home for an install in the home folder.
    void service_unit_is_installed_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("~/.local") << "home";
        QTest::newRow("another folder of the home") << "home/apps";
        QTest::newRow("outside the home") << "elsewhere";
    }
    void service_unit_is_installed()
    {
        QFETCH(QString, where);
        QTemporaryDir top;
        const QString home = top.filePath("home");
        QVERIFY(QDir().mkpath(home));
        const QString prefix = where == "home"        ? home + "/.local"
                               : where == "home/apps" ? home + "/apps"
                                                      : top.filePath("opt");
        QProcess install;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("HOME", home);
        e.remove("XDG_DATA_HOME");
        install.setProcessEnvironment(e);
        install.start(QStringLiteral(CMAKE_COMMAND),
                      {"--install", QStringLiteral(CMAKE_BINARY_DIR), "--prefix", prefix});
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
        const QString unit = (where == "elsewhere" ? prefix + "/share" : home + "/.local/share") +
                             "/systemd/user/halodraft-player.service";
        QFile f(unit);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(unit));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.contains("\nExecStart=" + prefix + "/bin/halodraft --play\n"));
        QVERIFY(text.contains("\nExecReload=/bin/kill -HUP $MAINPID\n"));
        QVERIFY(text.contains("\nWantedBy=default.target\n"));
        QVERIFY(!text.contains('@'));
        QVERIFY(QFileInfo(prefix + "/bin/halodraft").isExecutable());
        if (where == "elsewhere")
            QVERIFY(install.readAllStandardOutput().contains("copy it to ~/.config/systemd/user/"));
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
        QTest::newRow("a second file") << "second file" << 2 << "--play plays one project";
        QTest::newRow("an unknown option") << "unknown option" << 2 << "Unknown option 'bogus'";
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
        } else if (what == "second file") {
            args << w.dir.filePath("b.db");
        } else if (what == "unknown option") {
            args << "--bogus";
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
