// The editor's command line: --version and --help answer and leave at once,
// with no display, no window, no settings written and no running editor
// disturbed; wrong arguments are refused with status 2 and the usage.
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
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

    // --list-effects prints the library as JSON, every parameter with its
    // kind, range and default, and leaves without a display or a setting.
    void list_effects_prints_every_effect_as_json()
    {
        QProcess *p = run({"--list-effects"});
        QVERIFY(p->waitForFinished(20000));
        QCOMPARE(p->exitCode(), 0);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(p->readAllStandardOutput(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        const QJsonArray effects = doc.array();
        QVERIFY(effects.size() >= 37);
        QSet<QString> ids;
        int spatial = 0, live = 0;
        for (const QJsonValue &v : effects) {
            const QJsonObject e = v.toObject();
            ids.insert(e["id"].toString());
            spatial += e["spatial"].toBool() ? 1 : 0;
            live += e["live"].toBool() ? 1 : 0;
            QVERIFY(!e["name"].toString().isEmpty());
            for (const QJsonValue &pv : e["parameters"].toArray()) {
                const QJsonObject param = pv.toObject();
                const QByteArray where = (e["id"].toString() + "." + param["id"].toString()).toUtf8();
                QVERIFY2(!param["kind"].toString().isEmpty() && param.contains("default"), where.constData());
                if (param.contains("min") && param["default"].isDouble())
                    QVERIFY2(param["min"].toDouble() <= param["default"].toDouble() &&
                                 param["default"].toDouble() <= param["max"].toDouble(),
                             where.constData());
            }
        }
        QCOMPARE(ids.size(), effects.size());
        for (const char *id : {"rainbow_wave", "breathing", "scanner", "linear_sweep", "radial_ripple", "beat_pulse",
                               "rig_spectrum"})
            QVERIFY2(ids.contains(id), id);
        // Eight rig effects drawn from the frame, and the sound's one across the rig.
        QCOMPARE(spatial, 9);
        QCOMPARE(live, 5);
        QVERIFY(!QDir(home.path() + "/config").exists());
    }

    void a_bad_option_value_is_refused()
    {
        QProcess *p = run({"--help=yes"});
        QVERIFY(p->waitForFinished(20000));
        QCOMPARE(p->exitCode(), 2);
        QVERIFY(!p->readAllStandardError().isEmpty());
    }

    // Wrong arguments end the program with 2 and say why, with the usage,
    // before any window, lock or setting: Qt's own options are taken by
    // Qt (here -platform offscreen, which needs no display) and only what
    // is left is judged. The player has no window, so Qt's options are
    // mistakes there.
    void wrong_arguments_exit_with_2_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        const QString usage = "Usage: halodraft [--virtual[=0,3]] [--verbose] [FILE.db]";
        QTest::newRow("unknown long option") << QStringList{"--bogus"} << 2 << "Unknown option 'bogus'";
        QTest::newRow("unknown single-dash option") << QStringList{"-bogus"} << 2 << "Unknown option 'bogus'";
        QTest::newRow("unknown beside a good one") << QStringList{"--virtual", "--nonsense=3"} << 2
                                                   << "Unknown option 'nonsense'";
        QTest::newRow("two files") << QStringList{"a.db", "b.db"} << 2 << "the editor opens one project; also given: b.db";
        QTest::newRow("two files, usage") << QStringList{"a.db", "b.db"} << 2 << usage;
        QTest::newRow("bad value") << QStringList{"--verbose=yes"} << 2 << "Unexpected value after '--verbose'";
        QTest::newRow("player, two files") << QStringList{"--play", "a.db", "b.db"} << 2
                                           << "--play plays one project; also given: b.db";
        QTest::newRow("player, unknown option") << QStringList{"--play", "--bogus"} << 2 << "Unknown option 'bogus'";
        QTest::newRow("player, Qt's option") << QStringList{"--play", "-platform", "offscreen"} << 2
                                             << "Unknown option 'platform'";
        QTest::newRow("after Qt's option, unknown") << QStringList{"-platform", "offscreen", "--bogus"} << 2
                                                    << "Unknown option 'bogus'";
        QTest::newRow("after Qt's options, two files")
            << QStringList{"-platform", "offscreen", "-style", "Fusion", "a.db", "b.db"} << 2
            << "the editor opens one project; also given: b.db";
        QTest::newRow("after Qt's option, usage") << QStringList{"-platform", "offscreen", "-zzz"} << 2 << usage;
        QTest::newRow("Qt's option and --version") << QStringList{"-platform", "offscreen", "--version"} << 0
                                                   << "";
    }
    void wrong_arguments_exit_with_2()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        QProcess *p = run(args);
        QVERIFY(p->waitForFinished(20000));
        const QString err = QString::fromLocal8Bit(p->readAllStandardError());
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QVERIFY2(p->exitCode() == code, qPrintable(QString("%1: %2").arg(p->exitCode()).arg(err)));
        if (code == 0) {
            QCOMPARE(QString::fromLocal8Bit(p->readAllStandardOutput()), QString("HaloDraft 1.0.1\n"));
            return;
        }
        QVERIFY2(err.contains(message), qPrintable(err));
        QVERIFY2(err.startsWith("halodraft: "), qPrintable(err));
        QVERIFY(p->readAllStandardOutput().isEmpty());
        // Refused before the editor took its lock or touched its settings.
        QVERIFY(!QDir(home.path() + "/config").exists());
        QVERIFY(QDir(home.path() + "/run").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstCommandLine)
#include "tst_command_line.moc"
