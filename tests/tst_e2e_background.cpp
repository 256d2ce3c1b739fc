// Background play as a user meets it: the real editor under a private X
// server, on a private session bus with the stand-in for systemd's user
// manager. A click on the title strip's background control opens the
// dialog; a project is chosen by typing its path into the file dialog;
// "Play in the background" names it in the settings and has systemd enable
// and restart the service; "Turn off" stops and disables it.
//
// Each step waits for something the user would see or the manager would
// get, never for a fixed time.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

#include "bus_fixture.h"
#include "player/player_settings.h"
#include "ui/background_play_dialog.h"
#include "ui/title_strip.h"
#include "x_session.h"

using namespace hd;
using bus_fixture::FakeManager;
using bus_fixture::PrivateBus;
using x_session::run_xdotool;
using x_session::visible_windows;
using x_session::XWindow;

class TstE2eBackground : public QObject {
    Q_OBJECT
    QTemporaryDir home;
    QProcess x_server;
    QProcess editor;
    QByteArray log;
    PrivateBus bus;
    FakeManager manager;
    XWindow main_window;
    QString project;

    XWindow find_window(const std::function<bool(const XWindow &)> &match)
    {
        return x_session::find_window(editor.processId(), match);
    }

    void click_at(const QPoint &p)
    {
        qInfo("click %d,%d", p.x(), p.y());
        run_xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
        run_xdotool({"click", "1"});
    }

    void type_into(const QString &dialog_title, const QString &text)
    {
        x_session::type_into(editor.processId(), dialog_title, text);
    }

    void dump()
    {
        log += editor.readAll();
        qInfo("manager's calls:\n%s", qPrintable(manager.calls().join('\n')));
        qInfo("editor output (end):\n%s", log.right(4000).constData());
    }

private slots:
    void initTestCase()
    {
        const QByteArray display = x_session::start_x_server(x_server);
        QVERIFY2(!display.isEmpty(), "Xvfb is needed (package xvfb)");
        qputenv("DISPLAY", ":" + display);
        QVERIFY(!run_xdotool({"version"}).isEmpty());
        QVERIFY(home.isValid());

        for (const char *d : {"Vk/HaloDraft", "run", "tmp", "bus", "Documents/HaloDraft"})
            QVERIFY(QDir().mkpath(home.path() + "/" + d));
        QCOMPARE(::chmod(QFile::encodeName(home.path() + "/run").constData(), 0700), 0);
        {
            QFile layout(home.path() + "/Vk/HaloDraft/BoxInformatin.ini");
            QVERIFY(layout.open(QIODevice::WriteOnly));
            layout.write("[0]\ndevice4=17\nname4=Orbix Quad\n[Controllerbox]\nstatus=1\n");
        }
        project = home.path() + "/Documents/HaloDraft/evening.db";
        {
            QFile f(project);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }

        QString error;
        QVERIFY2(bus.start(home.path() + "/bus", &error), qPrintable(error));
        // systemd knows no such unit: the editor writes one where systemd
        // looks for this user's units.
        QVERIFY2(manager.start(bus, home.path() + "/calls.log", {"--unit-dir", home.path() + "/systemd/user"}, &error),
                 qPrintable(error));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path());
        env.insert("XDG_RUNTIME_DIR", home.path() + "/run");
        env.insert("TMPDIR", home.path() + "/tmp");
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QT_XCB_GL_INTEGRATION", "none");
        env.insert("TSAN_OPTIONS", env.value("TSAN_OPTIONS") + " report_mutex_bugs=0");
        editor.setProcessEnvironment(env);
        editor.setProcessChannelMode(QProcess::MergedChannels);
        connect(&editor, &QProcess::readyRead, this, [this] { log += editor.readAll(); });
        editor.start(HALODRAFT_BINARY, {"--virtual=0"});
        QVERIFY(editor.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(
            editor.state() != QProcess::Running ||
                !(main_window = find_window([](const XWindow &w) { return w.geometry.size() == QSize(1200, 800); }))
                     .id.isEmpty(),
            30000);
        QVERIFY2(editor.state() == QProcess::Running, "the editor ended at start");
    }

    void play_in_the_background_then_turn_off()
    {
        // The editor has asked the manager about the unit by itself.
        QTRY_VERIFY_WITH_TIMEOUT(manager.calls().contains("GetUnitFileState halodraft-player.service"), 20000);

        click_at(main_window.geometry.topLeft() + QPoint(TitleStrip::kBackgroundX + 20, 15));
        XWindow dialog;
        QTRY_VERIFY_WITH_TIMEOUT(!(dialog = find_window([](const XWindow &w) {
                                       return w.name == "Play in the background";
                                   })).id.isEmpty(),
                                 20000);
        QCOMPARE(dialog.geometry.size(), QSize(BackgroundPlayDialog::kWidth, BackgroundPlayDialog::kHeight));
        // Centred on the editor's window.
        QVERIFY((dialog.geometry.center() - main_window.geometry.center()).manhattanLength() <= 4);

        click_at(dialog.geometry.topLeft() + BackgroundPlayDialog::choose_rect().center());
        type_into("Choose a project", project);
        if (QTest::currentTestFailed())
            return dump();
        click_at(dialog.geometry.topLeft() + BackgroundPlayDialog::play_rect().center());

        const QStringList on{"Reload", "EnableUnitFiles [halodraft-player.service] false true",
                             "RestartUnit halodraft-player.service replace"};
        QTRY_COMPARE_WITH_TIMEOUT(manager.changes(), on, 20000);
        QCOMPARE(stored_player_project(home.path() + "/Vk/HaloDraft"), project);
        QFile unit(home.path() + "/systemd/user/halodraft-player.service");
        QVERIFY(unit.open(QIODevice::ReadOnly));
        const QString program = QFileInfo(HALODRAFT_BINARY).canonicalFilePath();
        QVERIFY2(QString::fromUtf8(unit.readAll()).contains("\nExecStart=" + program + " --play\n"), qPrintable(program));

        // Once the editor has taken in that the service is on (it asks
        // again after the restart), Turn off can be pressed. A press that
        // still found it busy does nothing and is made again.
        auto asked_after_restart = [&] {
            const QStringList calls = manager.calls();
            const int restart = calls.indexOf("RestartUnit halodraft-player.service replace");
            return restart >= 0 && calls.mid(restart).contains("GetUnitFileState halodraft-player.service");
        };
        QTRY_VERIFY_WITH_TIMEOUT(asked_after_restart(), 20000);
        const QStringList off = on + QStringList{"StopUnit halodraft-player.service replace",
                                                 "DisableUnitFiles [halodraft-player.service] false"};
        for (int attempt = 0; attempt < 5 && manager.changes().size() == on.size(); ++attempt) {
            click_at(dialog.geometry.topLeft() + BackgroundPlayDialog::off_rect().center());
            bus_fixture::wait_for([&] { return manager.changes().size() > on.size(); }, 3000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(manager.changes(), off, 20000);
        // The setting stays for the next time it is turned on.
        QCOMPARE(stored_player_project(home.path() + "/Vk/HaloDraft"), project);

        // Close the dialog, then the editor: nothing was edited, so no question.
        click_at(dialog.geometry.topLeft() + BackgroundPlayDialog::close_rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(find_window([&](const XWindow &w) { return w.id == dialog.id; }).id.isEmpty(), 20000);
        run_xdotool({"windowfocus", "--sync", main_window.id});
        run_xdotool({"key", "Escape"});
        QVERIFY(editor.waitForFinished(20000));
        QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
        QCOMPARE(editor.exitCode(), 0);
    }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            dump();
    }

    void cleanupTestCase()
    {
        if (editor.state() != QProcess::NotRunning) {
            editor.kill();
            editor.waitForFinished(10000);
        }
        manager.stop();
        bus.stop();
        if (x_server.state() != QProcess::NotRunning) {
            x_server.terminate();
            if (!x_server.waitForFinished(10000))
                x_server.kill();
        }
    }
};

QTEST_GUILESS_MAIN(TstE2eBackground)
#include "tst_e2e_background.moc"
