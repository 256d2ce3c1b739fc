// A second start of the real editor leaves at once and raises the first one.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TstSingleInstance : public QObject {
    Q_OBJECT
    QTemporaryDir runtime;  // the user's runtime folder: both starts see one lock
    QTemporaryDir tmp1;     // each start has a temp folder of its own
    QTemporaryDir tmp2;
    QTemporaryDir config1;  // settings of the first start
    QTemporaryDir config2;  // settings of the second start: must stay untouched

    QProcessEnvironment env(const QTemporaryDir &config, const QTemporaryDir &tmp) const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("QT_QPA_PLATFORM", "offscreen");
        e.insert("XDG_RUNTIME_DIR", runtime.path());
        e.insert("TMPDIR", tmp.path());
        e.insert("XDG_CONFIG_HOME", config.path());
        // The raise is traced at debug level, which is off by default.
        e.insert("QT_LOGGING_RULES", "halodraft.*.debug=true");
        return e;
    }

    // An editor is the first instance once it listens for later starts.
    static bool listening(QProcess &p)
    {
        QByteArray log;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000 && p.state() == QProcess::Running) {
            p.waitForReadyRead(500);
            log += p.readAll();
            if (log.contains("single instance: listening"))
                return true;
        }
        return false;
    }

    // A second start, with a temp folder other than the first's, leaves with 0
    // at once, and the first logs that it was raised.
    void second_start_raises(QProcess &first)
    {
        QProcess second;
        second.setProcessEnvironment(env(config2, tmp2));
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
    }

private slots:
    void initTestCase()
    {
        // A runtime folder others can enter is not trusted.
        QVERIFY(QFile::setPermissions(runtime.path(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }

    void second_start_exits_and_raises_the_first()
    {
        QProcess first;
        first.setProcessEnvironment(env(config1, tmp1));
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.start(QStringLiteral(HALODRAFT_BINARY), QStringList());
        QVERIFY(first.waitForStarted());
        QVERIFY(listening(first));
        second_start_raises(first);
        // The lock lives in the runtime folder, not in either temp folder.
        QVERIFY(QDir(tmp1.path()).entryList({"halodraft-*"}, QDir::AllEntries | QDir::System).isEmpty());
        QVERIFY(QDir(tmp2.path()).entryList({"halodraft-*"}, QDir::AllEntries | QDir::System).isEmpty());
        first.kill();
        first.waitForFinished();
    }

    void start_after_a_crash_takes_over()
    {
        // A killed first instance leaves its lock and socket behind.
        QProcess crashed;
        crashed.setProcessEnvironment(env(config1, tmp1));
        crashed.setProcessChannelMode(QProcess::MergedChannels);
        crashed.start(QStringLiteral(HALODRAFT_BINARY), QStringList());
        QVERIFY(crashed.waitForStarted());
        QVERIFY(listening(crashed));
        crashed.kill();
        crashed.waitForFinished();

        QProcess next;
        next.setProcessEnvironment(env(config1, tmp1));
        next.setProcessChannelMode(QProcess::MergedChannels);
        next.start(QStringLiteral(HALODRAFT_BINARY), QStringList());
        QVERIFY(next.waitForStarted());
        // It became the first instance: a start after it is the one that
        // leaves, and raises it.
        QVERIFY(listening(next));
        second_start_raises(next);
        next.kill();
        next.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TstSingleInstance)
#include "tst_single_instance.moc"
