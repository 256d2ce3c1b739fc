// The player's live mode, run as the real binary with virtual boxes: a live
// effect follows the desktop's sound (a private PulseAudio server here) or a
// sound file, waits for a sound server that is not there, refuses what it
// cannot run, and leaves the ports dark when stopped.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <map>
#include <memory>
#include <vector>

#include "platform/single_instance.h"
#include "player_fixture.h"
#include "private_pulse.h"
#include "sound_fixture.h"

using namespace player_fixture;

namespace {

// The click train played: 120 beats a minute for 4 s, the first click at
// 0.5 s, so seven clicks half a second apart.
constexpr int kRate = 44100;
constexpr double kBpm = 120.0, kSeconds = 4.0, kFirstClick = 0.5;
constexpr int kClicks = 7;
constexpr long long kBeatMs = 500;
// How far the mean gap between flashes may stray from kBeatMs on the
// capture's millisecond stamps.
constexpr long long kBeatSlackMs = 60;

// beat_pulse's default colour list in the order the beats take it, as the
// kind-4 report carries a LED: G, R, B.
struct Grb {
    quint8 g, r, b;
};
const Grb kPulseColors[] = {{0x00, 0xff, 0x30}, {0x60, 0x00, 0xff}, {0xff, 0xff, 0xff}};
const char *const kColorNames[] = {"red", "blue", "white"};

// The two fans every test drives: box 0, ports 0 and 1.
const std::vector<Place> &two_fans()
{
    static const std::vector<Place> p = {{0, 0}, {0, 1}};
    return p;
}

// One user's world with the stored layout of two fans, and no sound server
// unless a test names one.
struct World : PlayerHome {
    QString no_sound = dir.filePath("no-sound");
    World()
    {
        QDir().mkpath(no_sound);
        write_orbix_layout(layout, two_fans());
        // No autospawn: a player without a server must not start one.
        QFile conf(no_sound + "/client.conf");
        if (conf.open(QIODevice::WriteOnly))
            conf.write("autospawn = no\n");
    }
    QString settings() const { return config + "/Vk/HaloDraft/application.ini"; }
    // A socket nobody listens on: the user's own sound server is never reached.
    QString missing_server() const { return "unix:" + no_sound + "/native"; }

    // The player with these arguments; `pulse_server` replaces the missing one.
    std::unique_ptr<QProcess> start(const QStringList &args, const QString &pulse_server = QString()) const
    {
        QProcessEnvironment e = env();
        for (const char *name : {"PULSE_SINK", "PULSE_SOURCE", "DBUS_SESSION_BUS_ADDRESS"})
            e.remove(QString::fromLatin1(name));
        e.insert("PULSE_SERVER", pulse_server.isEmpty() ? missing_server() : pulse_server);
        e.insert("PULSE_CLIENTCONFIG", no_sound + "/client.conf");
        e.insert("PULSE_RUNTIME_PATH", no_sound);
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(e);
        // What it says to the user, on either stream, in one log.
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QStringLiteral(HALODRAFT_BINARY), args);
        return p;
    }
};

// Polls `done` until it holds or `ms` pass, keeping the event loop turning.
template <class Done>
bool wait_for(Done done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

// A colour report for box 0's `port` (0-based): 193 bytes, 00 32 52 <port+1> 24.
bool color_report(const Sent &s, int port)
{
    const QByteArray &b = s.bytes;
    return s.device == "box0" && b.size() == 193 && quint8(b[0]) == 0x00 && quint8(b[1]) == 0x32 &&
           quint8(b[2]) == 0x52 && quint8(b[3]) == port + 1 && quint8(b[4]) == 0x24;
}

bool dark(const QByteArray &report)
{
    for (int i = 5; i < report.size(); ++i)
        if (report[i] != 0)
            return false;
    return true;
}

// The list colour LED 0 shows at full brightness, or -1.
int full_color(const QByteArray &report)
{
    for (int c = 0; c < 3; ++c)
        if (quint8(report[5]) == kPulseColors[c].g && quint8(report[6]) == kPulseColors[c].r &&
            quint8(report[7]) == kPulseColors[c].b)
            return c;
    return -1;
}

// LED 0 of one report to a port jumping to a list colour at full brightness.
struct Flash {
    long long ms;
    int color;
};

std::vector<Flash> flashes(const std::vector<Sent> &sent, int port)
{
    std::vector<Flash> out;
    int before = -1;
    for (const Sent &s : sent) {
        if (!color_report(s, port))
            continue;
        const int now = full_color(s.bytes);
        if (now >= 0 && now != before)
            out.push_back({s.ms, now});
        before = now;
    }
    return out;
}

QString listed(const std::vector<Flash> &f)
{
    QStringList l;
    for (const Flash &x : f)
        l << QStringLiteral("%1 ms %2").arg(x.ms).arg(kColorNames[x.color]);
    return l.join(", ");
}

// What is wrong with these flashes as beats of the click train: the colours
// must go round the list from its first, and the flashes lie kBeatMs apart
// on average. Empty when nothing is.
QString judge_beats(const std::vector<Flash> &f)
{
    for (std::size_t i = 0; i < f.size(); ++i)
        if (f[i].color != int(i % 3))
            return QStringLiteral("flash %1 is %2, not %3: %4")
                .arg(i)
                .arg(kColorNames[f[i].color], kColorNames[i % 3], listed(f));
    if (f.size() < 2)
        return QStringLiteral("too few flashes: %1").arg(listed(f));
    const long long mean = (f.back().ms - f.front().ms) / (long long)(f.size() - 1);
    if (mean < kBeatMs - kBeatSlackMs || mean > kBeatMs + kBeatSlackMs)
        return QStringLiteral("flashes %1 ms apart on average: %2").arg(mean).arg(listed(f));
    return QString();
}

// Ends the player as the service manager does and checks it ended well.
QString terminate_player(QProcess &p)
{
    p.terminate();
    if (!p.waitForFinished(15000))
        return QStringLiteral("the player did not end after SIGTERM: ") + QString::fromUtf8(said(p));
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("the player ended with %1: %2").arg(p.exitCode()).arg(QString::fromUtf8(said(p)));
    return QString();
}

}  // namespace

class TstPlayerLive : public QObject {
    Q_OBJECT

private slots:
    // The desktop's sound: a click train played to the private server's
    // default output flashes both fans once per click, the colours going
    // round the list, and SIGTERM leaves them dark.
    void flashes_a_colour_per_click_of_the_desktops_sound()
    {
        hd::test::PrivatePulse pulse;
        HD_REQUIRE_PULSE(pulse);
        World w;
        const QString wav = w.dir.filePath("clicks.wav");
        QVERIFY(hd::test::write_wav(wav, hd::test::click_train(kRate, kSeconds, kBpm, kFirstClick), kRate));

        auto player = w.start({"--live", "beat_pulse", "--virtual=0"}, pulse.server());
        QProcess &p = *player;
        QVERIFY(p.waitForStarted(10000));
        QVERIFY2(wait_for([&p] { return said(p).contains("live: Beat pulse") || p.state() != QProcess::Running; }, 20000),
                 said(p).constData());
        QVERIFY2(said(p).contains("live: Beat pulse on 2 rows of box 0, following the desktop's sound"),
                 said(p).constData());
        // Live means listening: frames of silence go out, dark, before any click.
        QVERIFY(wait_for([&w] { return reports_to(read_capture(w.capture), "box0").size() >= 10; }, 10000));
        for (const QByteArray &r : reports_to(read_capture(w.capture), "box0"))
            QVERIFY2(dark(r), r.toHex().constData());

        QVERIFY(pulse.play(wav));
        QVERIFY2(pulse.wait_played(20000), qPrintable(pulse.server_log()));
        // The last click's frame may still be on its way to the box.
        wait_for([&w] { return int(flashes(read_capture(w.capture), 0).size()) >= kClicks; }, 5000);
        const QString ended = terminate_player(p);
        QVERIFY2(ended.isEmpty(), qPrintable(ended));

        const std::vector<Sent> sent = read_capture(w.capture);
        for (int port : {0, 1}) {
            const std::vector<Flash> f = flashes(sent, port);
            QVERIFY2(int(f.size()) == kClicks,
                     qPrintable(QStringLiteral("port %1: %2 flashes for %3 clicks: %4")
                                    .arg(port)
                                    .arg(f.size())
                                    .arg(kClicks)
                                    .arg(listed(f))));
            qInfo("port %d: %s", port, qPrintable(listed(f)));
            const QString wrong = judge_beats(f);
            QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("port %1: %2").arg(port).arg(wrong)));
            // The stop switched the port off: its last report is dark.
            std::vector<QByteArray> to_port;
            for (const Sent &s : sent)
                if (color_report(s, port))
                    to_port.push_back(s.bytes);
            QVERIFY(!to_port.empty());
            QVERIFY2(dark(to_port.back()), to_port.back().toHex().constData());
        }
        QVERIFY2(said(p).contains("stopped: every port is dark"), said(p).constData());
    }

    void refuses_what_it_cannot_run_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("words");
        const QStringList live_effects = {"spectrum_bars", "level_ring", "beat_pulse", "bass_glow", "rig_spectrum"};
        QTest::newRow("no such effect") << QStringList{"--live", "no_such_effect", "--virtual=0"} << 9
                                        << (QStringList{"\"no_such_effect\""} + live_effects);
        // An effect of the timeline does not follow the sound.
        QTest::newRow("not a live effect") << QStringList{"--live", "breathing", "--virtual=0"} << 9
                                           << (QStringList{"\"breathing\""} + live_effects);
        QTest::newRow("a project beside it") << QStringList{"--live", "beat_pulse", "some.db"} << 2
                                             << QStringList{"--live runs an effect from the sound, not a project",
                                                            "some.db", "Usage:"};
    }
    void refuses_what_it_cannot_run()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QStringList, words);
        World w;
        auto player = w.start(args);
        QProcess &p = *player;
        QVERIFY(p.waitForFinished(15000));
        const QByteArray log = said(p);
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == status, qPrintable(QStringLiteral("%1: %2").arg(p.exitCode()).arg(QString(log))));
        for (const QString &word : words)
            QVERIFY2(log.contains(word.toUtf8()), qPrintable(word + " not in: " + log));
        // Nothing was sent to any box.
        QVERIFY(read_capture(w.capture).empty());
    }

    // No sound server: the player keeps running, says it waits, looks again
    // every 5 s, sends nothing, and SIGTERM still ends it well.
    void waits_for_a_sound_server()
    {
        World w;
        auto player = w.start({"--live", "beat_pulse", "--virtual=0"});
        QProcess &p = *player;
        QVERIFY(p.waitForStarted(10000));
        // Said at the first try and again at the next, 5 s later.
        QVERIFY2(wait_for([&p] { return said(p).count("No sound server") >= 2 || p.state() != QProcess::Running; },
                          30000),
                 said(p).constData());
        QCOMPARE(p.state(), QProcess::Running);
        const QByteArray log = said(p);
        QCOMPARE(log.count("Trying again every 5 s."), 2);
        QVERIFY2(!log.contains("live: Beat pulse"), log.constData());
        QCOMPARE(read_capture(w.capture).size(), std::size_t(0));
        const QString ended = terminate_player(p);
        QVERIFY2(ended.isEmpty(), qPrintable(ended));
        QCOMPARE(read_capture(w.capture).size(), std::size_t(0));
    }

    // [Player] live= runs the live effect when no project is given, here
    // from a sound file (no sound server is there).
    void runs_the_live_effect_named_in_the_settings()
    {
        World w;
        const QString wav = w.dir.filePath("clicks.wav");
        // A whole number of beats, the first a half-beat in: the loop keeps the beat.
        QVERIFY(hd::test::write_wav(wav, hd::test::click_train(kRate, kSeconds, kBpm, kBeatMs / 2000.0), kRate));
        QSettings(w.settings(), QSettings::IniFormat).setValue("Player/live", "beat_pulse");
        auto player = w.start({"--play", "--virtual=0", "--audio-file", wav});
        QProcess &p = *player;
        QVERIFY(p.waitForStarted(10000));
        QVERIFY2(wait_for([&p] { return said(p).contains("live: Beat pulse") || p.state() != QProcess::Running; }, 20000),
                 said(p).constData());
        QVERIFY2(said(p).contains("live: Beat pulse on 2 rows of box 0, following " + wav.toUtf8()), said(p).constData());
        // The file is looped: its clicks go on flashing past its end.
        QVERIFY2(wait_for([&w] { return int(flashes(read_capture(w.capture), 0).size()) >= kClicks + 2; }, 20000),
                 qPrintable(listed(flashes(read_capture(w.capture), 0))));
        const QString ended = terminate_player(p);
        QVERIFY2(ended.isEmpty(), qPrintable(ended));

        const std::vector<Sent> sent = read_capture(w.capture);
        const std::vector<Flash> f = flashes(sent, 0);
        qInfo("file: %s", qPrintable(listed(f)));
        const QString wrong = judge_beats(f);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        // Both fans flash together.
        const std::vector<Flash> second = flashes(sent, 1);
        QCOMPARE(second.size(), f.size());
        for (std::size_t i = 0; i < f.size(); ++i)
            QCOMPARE(second[i].color, f[i].color);
        std::vector<QByteArray> to_port;
        for (const Sent &s : sent)
            if (color_report(s, 0))
                to_port.push_back(s.bytes);
        QVERIFY(!to_port.empty());
        QVERIFY2(dark(to_port.back()), to_port.back().toHex().constData());
    }

    // The editor takes the boxes from a live player as from one playing a
    // project: the live effect stops before the boxes are let go, and once
    // the editor has ended the player greets the boxes and follows the
    // sound again.
    void hands_the_boxes_to_the_editor_and_takes_them_back()
    {
        World w;
        const QString wav = w.dir.filePath("clicks.wav");
        QVERIFY(hd::test::write_wav(wav, hd::test::click_train(kRate, kSeconds, kBpm, kBeatMs / 2000.0), kRate));
        auto player = w.start({"--live", "beat_pulse", "--virtual=0", "--audio-file", wav});
        QProcess &p = *player;
        QVERIFY(p.waitForStarted(10000));
        QVERIFY2(wait_for([&w] { return !flashes(read_capture(w.capture), 0).empty(); }, 20000), said(p).constData());

        // The editor's lock, as a starting editor holds it.
        qputenv("XDG_RUNTIME_DIR", w.run.toLocal8Bit());
        auto editor_lock = std::make_unique<hd::SingleInstance>("halodraft");
        QVERIFY(editor_lock->acquire());
        QVERIFY2(wait_for([&p] { return said(p).contains("the editor took the boxes"); }, 10000), said(p).constData());
        const qint64 released = file_size(w.capture);

        editor_lock.reset();
        QVERIFY2(wait_for([&p] { return said(p).contains("taking the boxes back"); }, 10000), said(p).constData());
        QVERIFY2(wait_for([&w, released] { return !flashes(read_capture(w.capture, released), 0).empty(); }, 20000),
                 said(p).constData());
        // Nothing went to the boxes between the release and the greeting
        // that opens them again.
        const std::vector<Sent> after = read_capture(w.capture, released, true);
        QVERIFY(!after.empty());
        QCOMPARE(quint8(after.front().bytes[1]), quint8(0xFE));
        QVERIFY2(said(p).count("live: Beat pulse") >= 2, said(p).constData());
        const QString ended = terminate_player(p);
        QVERIFY2(ended.isEmpty(), qPrintable(ended));
        qunsetenv("XDG_RUNTIME_DIR");
    }
};

QTEST_GUILESS_MAIN(TstPlayerLive)
#include "tst_player_live.moc"
