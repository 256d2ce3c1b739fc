// `halodraft FILE.db`: the real editor, on the offscreen platform, opens the
// project named on its command line once its rows are built, as Open does;
// a file that is missing or no project is said in Open's message and the
// editor stays up. Qt's own options still work beside it. The editor's
// traces (--verbose) say what the title bar shows and which message came.
#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "player_fixture.h"

using player_fixture::write_project;

namespace {

quint16 free_port()
{
    QTcpServer s;
    return s.listen(QHostAddress::LocalHost, 0) ? s.serverPort() : 0;
}

// A home of its own per editor: settings with the stored layout, runtime
// folder (the one-editor lock), temp folder, hand-over port.
struct Home {
    QTemporaryDir dir;
    QString project, config;
    Home()
    {
        config = dir.filePath("config");
        QDir().mkpath(config + "/Vk/HaloDraft");
        QDir().mkpath(dir.filePath("run"));
        QFile(dir.filePath("run")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(dir.filePath("tmp"));
        project = dir.filePath("evening.db");
    }
    QProcessEnvironment env() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.remove("DISPLAY");
        e.remove("WAYLAND_DISPLAY");
        e.remove("HALODRAFT_VIRTUAL_BOXES");
        e.remove("HALODRAFT_VIRTUAL_FAULTS");
        e.remove("QT_MESSAGE_PATTERN");
        e.insert("QT_QPA_PLATFORM", "offscreen");
        e.insert("HOME", dir.path());
        e.insert("XDG_CONFIG_HOME", config);
        e.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
        e.insert("TMPDIR", dir.filePath("tmp"));
        e.insert("HALODRAFT_COMPANION_PORT", QString::number(free_port()));
        return e;
    }
};

}  // namespace

class TstCommandLineOpen : public QObject {
    Q_OBJECT

private slots:
    void a_named_project_opens_data()
    {
        QTest::addColumn<QString>("file");       // "project", "relative", "missing", "garbage"
        QTest::addColumn<bool>("qt_options");    // -platform given on the command line instead of the environment
        QTest::addColumn<QString>("expected");   // a line the editor prints
        QTest::newRow("project") << "project" << false << "title: evening.db";
        QTest::newRow("with Qt's options") << "project" << true << "title: evening.db";
        QTest::newRow("relative to the start folder") << "relative" << false << "title: evening.db";
        QTest::newRow("missing file") << "missing" << false << "Could not open %1";
        QTest::newRow("not a project") << "garbage" << false << "Could not open %1: ";
    }
    void a_named_project_opens()
    {
        QFETCH(QString, file);
        QFETCH(bool, qt_options);
        QFETCH(QString, expected);
        Home home;
        QVERIFY(home.dir.isValid());
        QVERIFY(write_project(home.project, home.config + "/Vk/HaloDraft/BoxInformatin.ini"));
        QString named = home.project;
        if (file == "relative") {
            named = "evening.db";
        } else if (file == "missing") {
            named = home.dir.filePath("nowhere.db");
        } else if (file == "garbage") {
            QFile f(home.project);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("this is no database\n");
        }
        if (expected.contains("%1"))
            expected = expected.arg(file == "missing" ? named : home.project);

        QProcess editor;
        QProcessEnvironment env = home.env();
        QStringList args = {"--verbose", "--virtual=0,1", named};
        if (qt_options) {
            // Without -platform the editor would look for a display and find none.
            env.remove("QT_QPA_PLATFORM");
            args = QStringList{"-platform", "offscreen", "-style", "Fusion"} + args;
        }
        editor.setProcessEnvironment(env);
        editor.setWorkingDirectory(home.dir.path());
        QByteArray said;
        connect(&editor, &QProcess::readyReadStandardError, this, [&] { said += editor.readAllStandardError(); });
        editor.start(QStringLiteral(HALODRAFT_BINARY), args);
        QVERIFY(editor.waitForStarted(10000));
        QTRY_VERIFY2_WITH_TIMEOUT(said.contains(expected.toUtf8()) || editor.state() != QProcess::Running,
                                  said.right(3000).constData(), 30000);
        QVERIFY2(said.contains(expected.toUtf8()), said.right(3000).constData());
        // Shown in the title, or said in a message: either way the editor is still up.
        QVERIFY2(editor.state() == QProcess::Running, said.right(3000).constData());
        if (file == "missing" || file == "garbage")
            QVERIFY(!said.contains("title: evening.db"));
        else
            QVERIFY(!said.contains("Could not open"));
        editor.kill();
        QVERIFY(editor.waitForFinished(10000));
    }
};

QTEST_GUILESS_MAIN(TstCommandLineOpen)
#include "tst_command_line_open.moc"
