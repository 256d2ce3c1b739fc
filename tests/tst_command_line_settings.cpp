// The real editor, started on the offscreen platform, comes up whatever lies
// in its settings folder under a settings file's name: a FIFO (which a reader
// would wait on forever) or a file far too big to be settings is skipped,
// and the skip is said on stderr.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

class TstCommandLineSettings : public QObject {
    Q_OBJECT

private slots:
    void a_settings_file_that_is_none_is_skipped_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind");  // "fifo" or "oversized"
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("layout");  // a stored layout: the rows are built at once, no set-up
        // Read at start, by the set-up's scan (Keyboard.ini), by the update
        // check and the background control (application.ini), and when the
        // rows are built (Fanpositionini.ini).
        for (const char *file : {"Customizationcolor.ini", "BoxInformatin.ini", "window.ini", "RecentFiles.ini",
                                 "Keyboard.ini", "application.ini"})
            QTest::newRow(qPrintable(QString("FIFO as %1").arg(file))) << file << "fifo" << "skipped: a FIFO" << false;
        QTest::newRow("FIFO as Fanpositionini.ini") << "Fanpositionini.ini" << "fifo" << "skipped: a FIFO" << true;
        QTest::newRow("oversized Customizationcolor.ini") << "Customizationcolor.ini" << "oversized"
                                                          << "bytes, more than settings ever take" << false;
    }
    void a_settings_file_that_is_none_is_skipped()
    {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        QFETCH(QString, said);
        QFETCH(bool, layout);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString settings = home.filePath("config/Vk/HaloDraft");
        const QString run = home.filePath("run");
        QVERIFY(QDir().mkpath(settings) && QDir().mkpath(run) && QDir().mkpath(home.filePath("tmp")));
        QVERIFY(QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        const QString path = settings + "/" + file;
        if (layout) {
            QFile f(settings + "/BoxInformatin.ini");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[0]\ndevice0=17\nname0=Orbix Quad\n[Controllerbox]\nstatus=1\n");
        }
        if (kind == "fifo") {
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            const QByteArray line = "; " + QByteArray(1000, 'x') + "\n";
            for (int i = 0; i < 1100; ++i)
                QCOMPARE(f.write(line), qint64(line.size()));
        }

        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.remove("DISPLAY");
        e.remove("WAYLAND_DISPLAY");
        e.insert("QT_QPA_PLATFORM", "offscreen");
        e.insert("HOME", home.path());
        e.insert("XDG_CONFIG_HOME", home.filePath("config"));
        e.insert("XDG_RUNTIME_DIR", run);
        e.insert("TMPDIR", home.filePath("tmp"));
        e.insert("QT_LOGGING_RULES", "halodraft.app.debug=true");
        QProcess editor;
        editor.setProcessEnvironment(e);
        editor.setProcessChannelMode(QProcess::MergedChannels);
        editor.start(QStringLiteral(HALODRAFT_BINARY), {"--virtual=0,1"});
        QVERIFY(editor.waitForStarted(10000));
        QByteArray log;
        QElapsedTimer clock;
        clock.start();
        while (!log.contains("window up: true") && clock.elapsed() < 30000 && editor.state() == QProcess::Running) {
            editor.waitForReadyRead(200);
            log += editor.readAll();
        }
        log += editor.readAll();
        QVERIFY2(log.contains("window up: true"), log.right(3000).constData());
        QVERIFY2(log.contains(QString("settings file %1 skipped: ").arg(path).toUtf8()) && log.contains(said.toUtf8()),
                 log.right(3000).constData());
        QCOMPARE(editor.state(), QProcess::Running);
        editor.kill();
        QVERIFY(editor.waitForFinished(10000));
        // What was there is still there, as it was.
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
        QVERIFY(kind == "fifo" ? S_ISFIFO(st.st_mode) : st.st_size == 1100 * 1003);
    }
};

QTEST_GUILESS_MAIN(TstCommandLineSettings)
#include "tst_command_line_settings.moc"
