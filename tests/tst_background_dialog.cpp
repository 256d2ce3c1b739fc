// The background play dialog in one process, against the stand-in manager
// on a private bus: which project it offers, when its buttons may be
// pressed, and what it says after turning on and off.
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <sys/stat.h>

#include "bus_fixture.h"
#include "companion/background_player.h"
#include "player/player_settings.h"
#include "ui/background_play_dialog.h"
#include "timeline/project.h"

using namespace hd;
using bus_fixture::FakeManager;
using bus_fixture::PrivateBus;

// Tests the background play dialog in one process against a FakeManager on a private session bus
// that initTestCase starts once and every test shares. initTestCase builds a temporary home with
// run, bus and Documents folders and points HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR and the session
// bus address at it. It creates two empty project files and saves "stored" as the player's
// project. That setting is shared: play_needs_a_saved_project clears it and puts it back, and
// play_then_turn_off replaces it with "current". cleanupTestCase stops the manager before the bus
// it runs on.
class TstBackgroundDialog : public QObject {
    Q_OBJECT
    Project project;
    // Removed when the test object is destroyed, after cleanupTestCase has stopped the manager and
    // bus that use folders inside it.
    QTemporaryDir home;
    PrivateBus bus;
    FakeManager manager;
    // Paths of two empty project files in Documents; stored is the one saved in the player
    // settings at start.
    QString stored, current;

    // Creates or truncates an empty file and returns its path, or an empty string when it cannot
    // be opened, which initTestCase checks.
    static QString make_file(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) ? path : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        for (const char *d : {"run", "bus", "Documents"})
            QVERIFY(QDir().mkpath(home.path() + "/" + d));
        // Mode 0700 makes the runtime folder private to the user before XDG_RUNTIME_DIR points at
        // it.
        QCOMPARE(::chmod(QFile::encodeName(home.path() + "/run").constData(), 0700), 0);
        // The environment is set before any BackgroundPlayer exists or any settings folder is
        // looked up, so both resolve under the temporary home.
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", (home.path() + "/run").toLocal8Bit());
        QString error;
        QVERIFY2(bus.start(home.path() + "/bus", &error), qPrintable(error));
        // Exported so that every BackgroundPlayer built later connects to this private bus rather
        // than the user's session.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toLocal8Bit());
        // Started with --known, the option under which the player tests expect turning on to write
        // no unit file.
        QVERIFY2(manager.start(bus, home.path() + "/calls.log", {"--known"}, &error), qPrintable(error));
        stored = make_file(home.path() + "/Documents/stored.db");
        current = make_file(home.path() + "/Documents/current.db");
        QVERIFY(!stored.isEmpty() && !current.isEmpty());
        // offers_the_editors_file_first relies on this saved project when the dialog is given no
        // file.
        QVERIFY(store_player_project(player_settings_folder(), stored));
    }

    void offers_the_editors_file_first()
    {
        BackgroundPlayer player;
        // A file from the editor takes precedence over the saved setting; an empty one falls back
        // to stored.
        BackgroundPlayDialog with_file(&player, current, false);
        QCOMPARE(with_file.project(), current);
        BackgroundPlayDialog without(&player, QString(), false);
        QCOMPARE(without.project(), stored);
    }

    void every_button_says_what_it_does()
    {
        BackgroundPlayer player;
        BackgroundPlayDialog d(&player, current, false);
        for (QPushButton *b : {d.choose_button(), d.play_button(), d.off_button(), d.close_button()})
            QVERIFY2(!b->toolTip().isEmpty(), qPrintable(b->text()));
        // Each button sits exactly at the rectangle the dialog class publishes for it.
        QCOMPARE(d.play_button()->geometry(), BackgroundPlayDialog::play_rect());
        QCOMPARE(d.off_button()->geometry(), BackgroundPlayDialog::off_rect());
        QCOMPARE(d.choose_button()->geometry(), BackgroundPlayDialog::choose_rect());
    }

    void play_needs_a_saved_project()
    {
        // Empties the saved project so a dialog with no editor file has nothing to offer; the end
        // of this test saves stored again.
        QVERIFY(store_player_project(player_settings_folder(), QString()));
        BackgroundPlayer player;
        // Waits for the player's first answer about the unit's state before the dialog reads it.
        QTRY_VERIFY(!player.active_state().isEmpty());
        BackgroundPlayDialog d(&player, QString(), true);
        QVERIFY(d.project().isEmpty());
        QVERIFY(!d.play_button()->isEnabled());
        // Cancelled: still nothing to play.
        d.ask_project_path = [](const QString &) { return QString(); };
        d.choose();
        QVERIFY(!d.play_button()->isEnabled());
        // A file that is not there cannot be played either.
        d.set_project(home.path() + "/Documents/gone.db");
        QVERIFY(!d.play_button()->isEnabled());
        QString asked_in;
        // With no project yet, the hook is asked to start in the Documents folder under HOME.
        d.ask_project_path = [&](const QString &folder) {
            asked_in = folder;
            return current;
        };
        d.choose();
        QCOMPARE(asked_in, home.path() + "/Documents");
        QCOMPARE(d.project(), current);
        QVERIFY(d.play_button()->isEnabled());
        QVERIFY(store_player_project(player_settings_folder(), stored));
    }

    void play_then_turn_off()
    {
        BackgroundPlayer player;
        QTRY_VERIFY(!player.active_state().isEmpty());
        BackgroundPlayDialog d(&player, current, false);
        // Off: nothing to turn off yet.
        QCOMPARE(d.state_text(), QString("Off"));
        QVERIFY(!d.off_button()->isEnabled());

        // The first argument of finished is the success flag checked below.
        QSignalSpy done(&player, &BackgroundPlayer::finished);
        d.play_button()->click();
        QVERIFY(!d.play_button()->isEnabled());  // busy until systemd answered
        QVERIFY(done.wait(10000));
        QVERIFY(done.last().at(0).toBool());
        // Playing saves the dialog's project as the player's setting, replacing stored.
        QCOMPARE(stored_player_project(player_settings_folder()), current);
        QTRY_VERIFY(d.off_button()->isEnabled());
        QVERIFY(d.status_text().startsWith("On: current.db plays"));
        // The manager reports the unit active but no player has written a state file, so the
        // dialog shows Starting.
        QTRY_COMPARE(d.state_text(), QString("Starting"));

        d.off_button()->click();
        QVERIFY(done.wait(10000));
        QVERIFY(done.last().at(0).toBool());
        QVERIFY(d.status_text().startsWith("Off:"));
        QTRY_COMPARE(d.state_text(), QString("Off"));
        QTRY_VERIFY(!d.off_button()->isEnabled());
        // The last four changes: enable and restart from Play, then stop and disable from Off, in
        // that order.
        QCOMPARE(manager.changes().mid(manager.changes().size() - 4),
                 QStringList({"EnableUnitFiles [halodraft-player.service] false true",
                              "RestartUnit halodraft-player.service replace",
                              "StopUnit halodraft-player.service replace",
                              "DisableUnitFiles [halodraft-player.service] false"}));
    }

    void unsaved_changes_are_named()
    {
        BackgroundPlayer player;
        BackgroundPlayDialog modified(&player, current, true);
        BackgroundPlayDialog saved(&player, current, false);
        // True when any QLabel child of the dialog shows exactly the given text.
        auto says = [](const BackgroundPlayDialog &d, const QString &text) {
            for (const QLabel *l : d.findChildren<QLabel *>())
                if (l->text() == text)
                    return true;
            return false;
        };
        // Only a dialog built with true as its third argument shows the note about unsaved
        // changes.
        QVERIFY(says(modified, "Changes not saved yet are not played."));
        QVERIFY(!says(saved, "Changes not saved yet are not played."));
    }

    void cleanupTestCase()
    {
        // The manager goes first because it runs on the bus.
        manager.stop();
        bus.stop();
    }
};

QTEST_MAIN(TstBackgroundDialog)
#include "tst_background_dialog.moc"
