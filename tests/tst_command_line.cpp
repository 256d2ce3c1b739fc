// The editor's command line: --version and --help answer and leave at once,
// with no display, no window, no settings written and no running editor
// disturbed.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TstCommandLine : public QObject {
    Q_OBJECT
    QTemporaryDir home;

    QProcess *run(const QStringList &args)
    {
        auto *p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");            // a window would need one
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/config");
        env.insert("TMPDIR", home.path() + "/tmp");
        env.insert("XDG_RUNTIME_DIR", home.path() + "/run");
        p->setProcessEnvironment(env);
        p->start(HALODRAFT_BINARY, args);
        return p;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        QVERIFY(QDir().mkpath(home.path() + "/tmp"));
        QVERIFY(QDir().mkpath(home.path() + "/run"));
        QVERIFY(QFile::setPermissions(home.path() + "/run",
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }

    void version_and_help_answer_without_a_window_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");
        QTest::newRow("--version") << QStringList{"--version"} << QString("HaloDraft 1.0.1\n");
        QTest::newRow("-v") << QStringList{"-v"} << QString("HaloDraft 1.0.1\n");
        QTest::newRow("--help") << QStringList{"--help"} << QString("--virtual");
        QTest::newRow("--help with --virtual") << QStringList{"--virtual=0,3", "--help"} << QString("--verbose");
    }
    void version_and_help_answer_without_a_window()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        QProcess *p = run(args);
        QVERIFY(p->waitForFinished(20000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
        const QString out = QString::fromLocal8Bit(p->readAllStandardOutput());
        if (expected.startsWith("HaloDraft"))
            QCOMPARE(out, expected);
        else
            QVERIFY2(out.contains(expected), qPrintable(out));
        // Nothing was written: no settings folder, no lock of a running editor.
        QVERIFY(!QDir(home.path() + "/config").exists());
        QVERIFY(QDir(home.path() + "/tmp").isEmpty());
        QVERIFY(QDir(home.path() + "/run").isEmpty());
    }

    void a_bad_option_value_is_refused()
    {
        QProcess *p = run({"--help=yes"});
        QVERIFY(p->waitForFinished(20000));
        QCOMPARE(p->exitCode(), 2);
        QVERIFY(!p->readAllStandardError().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstCommandLine)
#include "tst_command_line.moc"
