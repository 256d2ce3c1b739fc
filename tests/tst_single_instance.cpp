// A second start of the real editor leaves at once and raises the first one.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TstSingleInstance : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;      // shared temp folder: both starts see one lock
    QTemporaryDir config1;  // settings of the first start
    QTemporaryDir config2;  // settings of the second start: must stay untouched

    QProcessEnvironment env(const QTemporaryDir &config) const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("QT_QPA_PLATFORM", "offscreen");
        e.insert("TMPDIR", tmp.path());
        e.insert("XDG_CONFIG_HOME", config.path());
        // The raise is traced at debug level, which is off by default.
        e.insert("QT_LOGGING_RULES", "halodraft.*.debug=true");
        return e;
    }

private slots:
    void second_start_exits_and_raises_the_first()
    {
        QProcess first;
        first.setProcessEnvironment(env(config1));
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.start(QStringLiteral(HALODRAFT_BINARY), QStringList());
        QVERIFY(first.waitForStarted());
        // The first start is up once its socket exists.
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(tmp.path()).entryList({"halodraft-*.sock"}, QDir::System).isEmpty(), 20000);

        QProcess second;
        second.setProcessEnvironment(env(config2));
        QElapsedTimer clock;
        clock.start();
        second.start(QStringLiteral(HALODRAFT_BINARY), QStringList());
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(clock.elapsed() < 10000);
        // No settings file, no folder: the second start touched nothing.
        QVERIFY(QDir(config2.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

        QByteArray log;
        QTRY_VERIFY_WITH_TIMEOUT((log += first.readAll()).contains("raise: second start"), 10000);
        QCOMPARE(first.state(), QProcess::Running);
        first.kill();
        first.waitForFinished();
    }

    void start_after_a_crash_takes_over()
    {
        // A killed first instance leaves its lock and socket behind.
        QProcess crashed;
        crashed.setProcessEnvironment(env(config1));
        crashed.start(QStringLiteral(HALODRAFT_BINARY), QStringList());
        QVERIFY(crashed.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(tmp.path()).entryList({"halodraft-*.sock"}, QDir::System).isEmpty(), 20000);
        crashed.kill();
        crashed.waitForFinished();

        QProcess next;
        next.setProcessEnvironment(env(config1));
        next.start(QStringLiteral(HALODRAFT_BINARY), QStringList());
        QVERIFY(next.waitForStarted());
        QTest::qWait(1500);
        QCOMPARE(next.state(), QProcess::Running);  // it became the first instance
        next.kill();
        next.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TstSingleInstance)
#include "tst_single_instance.moc"
