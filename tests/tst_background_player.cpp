// Background play against a stand-in for systemd's user manager on a
// private session bus: which calls turning on and off makes, in which order
// and with which arguments, the unit file written for a manager that knows
// none, the setting, and the one-line state following what the manager
// pushes and what the player writes to its state file. Each test has its
// own home, settings, runtime folder, bus and manager.
#include <QDBusConnection>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bus_fixture.h"
#include "companion/background_player.h"
#include "player/player_settings.h"
#include "player/player_state.h"
#include "timeline/project.h"

using namespace hd;
using bus_fixture::FakeManager;
using bus_fixture::PrivateBus;

// Tests BackgroundPlayer against a FakeManager on a private session bus, with a fresh home, bus
// and manager per test. initTestCase fixes XDG_CONFIG_HOME once; init empties its Vk and systemd
// folders and makes a new home with a private runtime folder and an empty project file. cleanup
// destroys manager, bus and home in that order. The tests check the calls the manager received
// (calls()), the subset that changed something (changes()), the unit file written for a manager
// that knows none, and the stored project. They also check the summary line, which follows both
// what the manager pushes and the state file written with write_player_state.
class TstBackgroundPlayer : public QObject {
    Q_OBJECT
    Project model;  // what the player object is given
    // Qt reads the settings' folder once per process: the configuration
    // home stays, and is emptied before every test.
    QTemporaryDir config;
    // Rebuilt in init for each test; held by unique_ptr so cleanup can destroy manager, bus and
    // home in a set order.
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<PrivateBus> bus;
    std::unique_ptr<FakeManager> manager;
    // An empty file named evening.db; summaries show only this file name.
    QString project;

    // The path sits under the configuration home that stays for the whole process, so init's
    // removal of the systemd folder deletes any unit a previous test wrote.
    QString unit_file() const { return config.path() + "/systemd/user/halodraft-player.service"; }
    // init checks that player_settings_folder() resolves to this path.
    QString settings() const { return config.path() + "/Vk/HaloDraft"; }

    // The bus and, unless `with_manager` is false, the stand-in with `args`.
    void start_bus(const QStringList &args, bool with_manager = true)
    {
        QString error;
        bus = std::make_unique<PrivateBus>();
        QVERIFY2(bus->start(home->path() + "/bus", &error), qPrintable(error));
        // The address is exported before the test builds its BackgroundPlayer, so the player
        // connects to this bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toLocal8Bit());
        if (!with_manager)
            return;
        manager = std::make_unique<FakeManager>();
        QVERIFY2(manager->start(*bus, home->path() + "/calls.log", args, &error), qPrintable(error));
    }

    // Waits until the player's first look at the manager is over: the unit's
    // state was asked last, and answered.
    void settle(BackgroundPlayer &player)
    {
        QTRY_VERIFY(!manager->calls().isEmpty() && manager->calls().last().startsWith("Get "));
        QTRY_VERIFY(!player.active_state().isEmpty());
    }

    // Returns false only when no finished signal came within 10 s. A signal emitted during turn_on
    // itself, before wait() ran, still counts because the spy is checked for emptiness. Otherwise
    // it returns the last emission's success flag and, when asked, copies its second argument, the
    // error text.
    static bool finish(QSignalSpy &spy, QString *error = nullptr)
    {
        if (!spy.wait(10000) && spy.isEmpty())
            return false;
        if (error)
            *error = spy.last().at(1).toString();
        return spy.last().at(0).toBool();
    }

    // The unit as it should be written: the installed one, starting `program`.
    static QString expected_unit(const QString &program)
    {
        // Reads the unit installed from the source tree and puts program followed by --play in its
        // ExecStart line.
        QFile f(QStringLiteral(HALODRAFT_SOURCE_DIR "/dist/linux/halodraft-player.service"));
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        int replaced = 0;
        for (QString &l : lines)
            if (l.startsWith("ExecStart=")) {
                l = "ExecStart=" + program + " --play";
                ++replaced;
            }
        // An empty result, when the file is missing or has zero or several ExecStart lines, makes
        // the comparison in the test fail.
        return replaced == 1 ? lines.join('\n') : QString();
    }

    static PlayerState state(const QString &s, const QString &project, const QString &message, qint64 pid)
    {
        PlayerState st;
        st.state = s;
        st.project = project;
        st.message = message;
        st.pid = pid;
        return st;
    }

    // A pid no process has any more.
    static qint64 dead_pid()
    {
        // The child exits at once and is reaped by waitpid, so its pid no longer names a running
        // process when it is returned.
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        int status = 0;
        ::waitpid(child, &status, 0);
        return child;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(config.isValid());
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    }

    void init()
    {
        // removeRecursively also returns true for a folder that does not exist, as before the
        // first test.
        for (const char *d : {"Vk", "systemd"})
            QVERIFY(QDir(config.path() + "/" + d).removeRecursively());
        home = std::make_unique<QTemporaryDir>();
        QVERIFY(home->isValid());
        for (const char *d : {"run", "bus", "Documents"})
            QVERIFY(QDir().mkpath(home->path() + "/" + d));
        // The runtime folder must be private for the state file to live there.
        QCOMPARE(::chmod(QFile::encodeName(home->path() + "/run").constData(), 0700), 0);
        qputenv("HOME", home->path().toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", (home->path() + "/run").toLocal8Bit());
        // Both checks prove the player's folders follow this test's environment; the state file's
        // name carries the user id.
        QCOMPARE(player_settings_folder(), settings());
        QCOMPARE(player_state_path(), QString("%1/run/halodraft-player-%2.json").arg(home->path()).arg(::getuid()));
        project = home->path() + "/Documents/evening.db";
        QFile f(project);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    void cleanup()
    {
        // Manager first, then the bus it runs on, then the home holding the bus socket and the
        // calls log.
        manager.reset();
        bus.reset();
        home.reset();
    }

    void turn_on_writes_the_unit_when_systemd_knows_none()
    {
        start_bus({"--unit-dir", config.path() + "/systemd/user"});
        BackgroundPlayer player;
        settle(player);
        QVERIFY(player.available());
        QCOMPARE(player.summary(), QString("Background: off"));
        // Calls made while settling are skipped, so the check below sees only those caused by
        // turn_on.
        const int before = manager->calls().size();

        QSignalSpy done(&player, &BackgroundPlayer::finished);
        player.turn_on(project);
        // turn_on returns before the manager has answered; busy stays true until finished is
        // emitted.
        QVERIFY(player.busy());
        QString error;
        QVERIFY2(finish(done, &error), qPrintable(error));
        QVERIFY(!player.busy());

        QCOMPARE(stored_player_project(settings()), project);
        // Reload comes first because a unit file was just written; with a unit the manager already
        // knows, the next test sees no Reload.
        QCOMPARE(manager->changes(),
                 QStringList({"Reload", "EnableUnitFiles [halodraft-player.service] false true",
                              "RestartUnit halodraft-player.service replace"}));
        // systemd was asked about the unit before anything was written or changed.
        const QStringList after = manager->calls().mid(before);
        QVERIFY(!after.isEmpty());
        QCOMPARE(after.first(), QString("GetUnitFileState halodraft-player.service"));

        QFile unit(unit_file());
        QVERIFY(unit.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(unit.readAll());
        // The written unit equals the installed one, except that ExecStart names this test binary.
        QCOMPARE(text, expected_unit(QCoreApplication::applicationFilePath()));
        QVERIFY(text.contains("\nExecStart=" + QCoreApplication::applicationFilePath() + " --play\n"));
        QVERIFY(text.contains("[Install]\nWantedBy=default.target"));

        // The manager now says enabled and active; no state file yet.
        QTRY_VERIFY(player.enabled());
        // Enabled and active with no state file yet reads as starting.
        QTRY_COMPARE(player.active_state(), QString("active"));
        QCOMPARE(player.summary(), QString("Background: starting"));
    }

    void turn_on_leaves_a_known_unit_alone()
    {
        start_bus({"--known"});
        BackgroundPlayer player;
        QSignalSpy done(&player, &BackgroundPlayer::finished);
        player.turn_on(project);
        QString error;
        QVERIFY2(finish(done, &error), qPrintable(error));
        QVERIFY(!QFile::exists(unit_file()));
        // Not even the systemd folder is created when the manager already knows the unit.
        QVERIFY(!QDir(config.path() + "/systemd").exists());
        QCOMPARE(manager->changes(), QStringList({"EnableUnitFiles [halodraft-player.service] false true",
                                                   "RestartUnit halodraft-player.service replace"}));
        QVERIFY(manager->calls().contains("GetUnitFileState halodraft-player.service"));
        QCOMPARE(stored_player_project(settings()), project);
    }

    void turn_on_again_restarts_with_the_new_project()
    {
        // The manager starts out with the unit active and enabled.
        start_bus({"--known", "--active", "active", "--file-state", "enabled"});
        QVERIFY(store_player_project(settings(), home->path() + "/Documents/morning.db"));
        // Adds an unrelated group to the same settings file to show that saving the project
        // rewrites only its own key.
        QFile other(settings() + "/application.ini");
        QVERIFY(other.open(QIODevice::Append));
        other.write("[Update]\ncheck=false\n");
        other.close();
        BackgroundPlayer player;
        QSignalSpy done(&player, &BackgroundPlayer::finished);
        player.turn_on(project);
        QVERIFY(finish(done));
        QCOMPARE(stored_player_project(settings()), project);
        // The rest of the settings file stays.
        QFile ini(settings() + "/application.ini");
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(ini.readAll().contains("[Update]\ncheck=false"));
        // A restart, so a player already running takes up the new project.
        QCOMPARE(manager->changes().last(), QString("RestartUnit halodraft-player.service replace"));
        // The check is case-sensitive, so "RestartUnit" does not match "StartUnit".
        QVERIFY(!manager->calls().join('\n').contains("StartUnit"));
    }

    void turn_off_stops_and_disables_and_keeps_the_setting()
    {
        start_bus({"--known", "--active", "active", "--file-state", "enabled"});
        QVERIFY(store_player_project(settings(), project));
        BackgroundPlayer player;
        // The player must have seen the unit active and enabled before it is turned off.
        QTRY_COMPARE(player.active_state(), QString("active"));
        QTRY_VERIFY(player.enabled());
        QSignalSpy done(&player, &BackgroundPlayer::finished);
        player.turn_off();
        QString error;
        QVERIFY2(finish(done, &error), qPrintable(error));
        // Stop comes before disable.
        QCOMPARE(manager->changes(), QStringList({"StopUnit halodraft-player.service replace",
                                                   "DisableUnitFiles [halodraft-player.service] false"}));
        // Turning off keeps the saved project.
        QCOMPARE(stored_player_project(settings()), project);
        QTRY_COMPARE(player.summary(), QString("Background: off"));
    }

    void summary_follows_the_manager_and_the_state_file()
    {
        start_bus({"--known"});
        BackgroundPlayer player;
        QSignalSpy changed(&player, &BackgroundPlayer::state_changed);
        QTRY_COMPARE(player.summary(), QString("Background: off"));
        QTRY_VERIFY(manager->calls().contains("Subscribe"));
        // Not loaded yet: its path comes from LoadUnit after GetUnit said no.
        QTRY_VERIFY(manager->calls().contains("LoadUnit halodraft-player.service"));
        QVERIFY(manager->calls().contains("GetUnit halodraft-player.service"));

        // Pushed by the manager: no poll is due within QTRY's five seconds.
        QVERIFY(manager->control("SetFileState", "enabled"));
        QVERIFY(manager->control("SetActiveState", "active"));
        QTRY_COMPARE(player.summary(), QString("Background: starting"));
        QVERIFY(!changed.isEmpty());

        // The state file names this test process, which is alive, so the player takes its state as
        // given.
        const qint64 me = QCoreApplication::applicationPid();
        const QString playing = "playing " + project + " (4 rows) on boxes 0, 1";
        QVERIFY(write_player_state(state("playing", project, playing, me)));
        QTRY_COMPARE(player.summary(), QString("Background: playing evening.db"));
        QCOMPARE(player.last_message(), playing);
        QCOMPARE(player.project(), project);

        QVERIFY(write_player_state(state("paused", project, "the editor took the boxes: waiting for it to end", me)));
        // A paused state is shown as paused for the editor, with the project's file name.
        QTRY_COMPARE(player.summary(), QString("Background: paused for the editor (evening.db)"));
        QCOMPARE(player.last_message(), QString("the editor took the boxes: waiting for it to end"));

        QVERIFY(write_player_state(state("waiting", project, "no controller box of the layout answered: trying again every 5 s", me)));
        QTRY_COMPARE(player.summary(), QString("Background: waiting (evening.db)"));

        // The manager goes inactive before the state file says stopped; together they read as
        // stopped, not off.
        QVERIFY(manager->control("SetActiveState", "inactive"));
        QVERIFY(write_player_state(state("stopped", project, "stopped", me)));
        QTRY_COMPARE(player.summary(), QString("Background: stopped"));
        QCOMPARE(player.active_state(), QString("inactive"));

        const QString why = "no box of the layout answers";
        QVERIFY(write_player_state(state("failed", project, why, me)));
        QVERIFY(manager->control("SetActiveState", "failed"));
        // A failed state shows the message from the state file after "failed:".
        QTRY_COMPARE(player.summary(), "Background: failed: " + why);
        QCOMPARE(player.last_message(), why);

        // A player killed without a word leaves "playing" with its pid behind.
        QVERIFY(manager->control("SetActiveState", "activating"));
        // The state says playing but its pid names no running process, so the summary reports
        // failure.
        QVERIFY(write_player_state(state("playing", project, playing, dead_pid())));
        QTRY_COMPARE(player.summary(), QString("Background: failed: the player ended without a word"));

        // Turned off elsewhere: an old failure is no longer shown.
        QVERIFY(manager->control("SetActiveState", "inactive"));
        QVERIFY(manager->control("SetFileState", "disabled"));
        QTRY_COMPARE(player.summary(), QString("Background: off"));
    }

    void no_session_bus()
    {
        // A socket path that does not exist makes the connection fail; building the player must
        // still take less than 2 s.
        qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + home->path() + "/bus/nothing-here").toLocal8Bit());
        QElapsedTimer t;
        t.start();
        BackgroundPlayer player;
        QVERIFY(t.elapsed() < 2000);
        QVERIFY(!player.available());
        QVERIFY(player.unavailable_reason().startsWith("Background play needs systemd's user manager"));
        // The reason fits on one line.
        QVERIFY(!player.unavailable_reason().contains('\n'));
        QCOMPARE(player.summary(), QString("Background: unavailable"));
        QSignalSpy done(&player, &BackgroundPlayer::finished);
        player.turn_on(project);
        QString error;
        // turn_on on an unavailable player still emits finished with false, and the error is the
        // same reason; finish counts it even if it came before waiting.
        QVERIFY(!finish(done, &error));
        QCOMPARE(error, player.unavailable_reason());
        QVERIFY(!QFile::exists(unit_file()));
    }

    void no_bus_at_all()
    {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");  // and the runtime folder has no bus socket
        BackgroundPlayer player;
        QVERIFY(!player.available());
        QVERIFY(player.unavailable_reason().startsWith("Background play needs systemd's user manager"));

        // A player started by hand is still shown, as its state file says.
        const qint64 me = QCoreApplication::applicationPid();
        QVERIFY(write_player_state(state("paused", project, "the editor took the boxes: waiting for it to end", me)));
        // Without any bus the state file alone drives the summary; the 5000 ms timeouts are given
        // explicitly.
        QTRY_COMPARE_WITH_TIMEOUT(player.summary(), QString("Background: paused for the editor (%1)")
                                                        .arg(QFileInfo(project).fileName()),
                                  5000);
        QVERIFY(write_player_state(state("stopped", project, "stopped: every port is dark", me)));
        // Once the player has stopped, the summary falls back to unavailable, not off.
        QTRY_COMPARE_WITH_TIMEOUT(player.summary(), QString("Background: unavailable"), 5000);
    }

    void bus_without_manager_then_manager_arrives()
    {
        // Only the bus: nobody owns the manager's name yet.
        start_bus({}, false);
        QElapsedTimer t;
        t.start();
        BackgroundPlayer player;
        QVERIFY(t.elapsed() < 2000);
        // A missing service answers at once.
        QTRY_VERIFY_WITH_TIMEOUT(!player.available(), 3000);
        QVERIFY(player.unavailable_reason().startsWith("Background play needs systemd's user manager"));
        QCOMPARE(player.summary(), QString("Background: unavailable"));

        QString error;
        // A manager started later on the same bus makes this same player available; it is not
        // rebuilt.
        manager = std::make_unique<FakeManager>();
        QVERIFY2(manager->start(*bus, home->path() + "/calls.log", {"--known"}, &error), qPrintable(error));
        QTRY_VERIFY(player.available());
        QTRY_COMPARE(player.summary(), QString("Background: off"));
    }

    void unit_text_quotes_what_systemd_would_split()
    {
        // A space in the path makes it quoted, % becomes %% and $ becomes $$, so systemd neither
        // splits the path nor expands specifiers or variables in it.
        const QString text = BackgroundPlayer::unit_text("/opt/my apps/halo%draft$1");
        QVERIFY(text.contains("\nExecStart=\"/opt/my apps/halo%%draft$$1\" --play\n"));
        QCOMPARE(text.count("ExecStart="), 1);
        // A path with nothing to escape is written as it is, without quotes.
        QVERIFY(BackgroundPlayer::unit_text("/usr/bin/halodraft").contains("\nExecStart=/usr/bin/halodraft --play\n"));
    }
};

QTEST_GUILESS_MAIN(TstBackgroundPlayer)
#include "tst_background_player.moc"
