// A second start of the real editor leaves at once and raises the first one.
// Only a running editor keeps another out: a lock that names none is taken
// over, and a lock that cannot be made lets the editor run and say why.
#include <QDir>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Root ignores folder permissions, and CI runs as root: a folder that
// cannot be written is tried as this unprivileged user instead.
constexpr uid_t kNobody = 65534;

bool chown_to_nobody(const QString &path)
{
    return ::chown(QFile::encodeName(path).constData(), kNobody, kNobody) == 0;
}

// Collects what a process prints until `text` has come, it ended, or the
// deadline passed.
bool wait_for(QProcess &p, QByteArray &log, const QByteArray &text, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!log.contains(text) && clock.elapsed() < ms && p.state() == QProcess::Running) {
        p.waitForReadyRead(200);
        log += p.readAll();
    }
    log += p.readAll();
    return log.contains(text);
}

}  // namespace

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
        second.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer clock;
        clock.start();
        second.start(QStringLiteral(HALODRAFT_BINARY), QStringList());
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(clock.elapsed() < 10000);
        const QByteArray said = second.readAll();
        QVERIFY2(said.contains("halodraft: an editor is already running"), said.constData());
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

    // The editor comes up whatever lies in the runtime folder, as long as no
    // running editor holds the lock: a lock that names none is taken over
    // (the editor then holds it), a folder it cannot write in leaves it
    // without a lock, which it says on stderr.
    void a_lock_that_no_editor_holds_keeps_no_editor_out_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("guarded");  // the editor holds the lock afterwards
        QTest::newRow("empty lock file") << "empty" << true;
        QTest::newRow("garbage lock file") << "garbage" << true;
        QTest::newRow("lock naming a dead pid") << "dead" << true;
        QTest::newRow("folder not writable") << "read-only" << false;
    }
    void a_lock_that_no_editor_holds_keeps_no_editor_out()
    {
        QFETCH(QString, kind);
        QFETCH(bool, guarded);
        const bool drop = kind == "read-only" && ::geteuid() == 0;
        // Folders the editor's user can reach; as root, the unprivileged
        // user's own, and a copy of the editor it may run.
        QTemporaryDir base;
        QVERIFY(base.isValid());
        QVERIFY(QFile::setPermissions(base.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                       QFileDevice::ExeOther));
        const QString run = base.filePath("run"), home = base.filePath("home"), tmp = base.filePath("tmp");
        for (const QString &d : {run, home, tmp}) {
            QVERIFY(QDir().mkpath(d));
            if (drop)
                QVERIFY(chown_to_nobody(d));
            QVERIFY(QFile::setPermissions(d, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        }
        const uid_t uid = drop ? kNobody : ::getuid();
        const QString lock = run + QString("/halodraft-%1.lock").arg(uid);
        if (kind == "read-only") {
            QVERIFY(QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        } else {
            QByteArray content;
            if (kind == "garbage") {
                content = QByteArray("not a lock\n\x01\x02\xff", 14);
            } else if (kind == "dead") {
                QProcess gone;
                gone.start("sleep", {"0"});
                QVERIFY(gone.waitForStarted());
                const qint64 pid = gone.processId();
                QVERIFY(gone.waitForFinished());
                content = QByteArray::number(pid) + "\nhalodraft\n" + QSysInfo::machineHostName().toUtf8() + "\n";
            }
            QFile f(lock);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(content), qint64(content.size()));
        }

        QString program = QStringLiteral(HALODRAFT_BINARY);
        QStringList args;
        if (drop) {
            // The build folder need not be open to that user.
            const QString bin = base.filePath("bin");
            QVERIFY(QDir().mkpath(bin));
            QVERIFY(QFile::copy(program, bin + "/halodraft"));
            args = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", "--", bin + "/halodraft"};
            program = "setpriv";
        }
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("QT_QPA_PLATFORM", "offscreen");
        e.insert("XDG_RUNTIME_DIR", run);
        e.insert("TMPDIR", tmp);
        e.insert("HOME", home);
        e.insert("XDG_CONFIG_HOME", home + "/config");
        e.insert("QT_LOGGING_RULES", "halodraft.*.debug=true");
        QProcess editor;
        editor.setProcessEnvironment(e);
        editor.setProcessChannelMode(QProcess::MergedChannels);
        editor.start(program, args);
        QVERIFY(editor.waitForStarted());
        QByteArray log;
        QVERIFY2(wait_for(editor, log, "window up: true"), log.right(3000).constData());
        if (guarded) {
            QVERIFY2(log.contains("single instance: listening"), log.right(3000).constData());
            QVERIFY(QFile(lock).size() > 0);
        } else {
            // Said for the lock of the user it ran as.
            QVERIFY2(log.contains("running without the single-instance lock") && log.contains("cannot be written") &&
                         log.contains(QFile::encodeName(lock)),
                     log.right(3000).constData());
            QVERIFY(!QFile::exists(lock));
        }
        QCOMPARE(editor.state(), QProcess::Running);  // up until it is told to end
        editor.kill();
        QVERIFY(editor.waitForFinished());
        if (kind == "read-only")
            QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

QTEST_GUILESS_MAIN(TstSingleInstance)
#include "tst_single_instance.moc"
