// A private session bus for a test (its own dbus-daemon, with a config that
// needs no file of the system) and the stand-in for systemd's user manager
// on it (fake_systemd_manager), with the log of the calls it got.
#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <atomic>

namespace bus_fixture {

const QString kUnitName = QStringLiteral("halodraft-player.service");

// Runs the event loop until `done` or `ms` passed; true when done.
template <typename F>
bool wait_for(F done, int ms)
{
    // Polls rather than blocks: `done` is checked before any waiting, so an already true condition
    // returns at once. Otherwise QTest::qWait(20) runs the event loop between checks, so D-Bus
    // replies and process output arrive. With ms = 10000 that is roughly 500 checks before giving
    // up.
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// Owns one dbus-daemon child and a named Qt connection to it. start must succeed before
// connection() or has_owner() give anything useful, and destruction stops the daemon.
class PrivateBus {
public:
    // A test that returns early still drops the named connection and ends the daemon here.
    ~PrivateBus() { stop(); }

    // Starts a bus whose socket lies in `folder`; false with `error` set.
    bool start(const QString &folder, QString *error)
    {
        // The config is written into the caller's folder and replaces any earlier one there, so
        // buses in distinct folders never share a config.
        const QString config = folder + QStringLiteral("/bus.conf");
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly)) {
            *error = QStringLiteral("cannot write ") + config;
            return false;
        }
        f.write(QStringLiteral("<busconfig>\n"
                               "  <type>session</type>\n"
                               "  <listen>unix:dir=%1</listen>\n"
                               "  <auth>EXTERNAL</auth>\n"
                               "  <policy context=\"default\">\n"
                               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                               "    <allow eavesdrop=\"true\"/>\n"
                               "    <allow own=\"*\"/>\n"
                               "  </policy>\n"
                               "</busconfig>\n")
                    .arg(folder)
                    .toUtf8());
        f.close();
        // --nofork keeps the daemon as the very process QProcess tracks. --print-address=1 makes
        // it write its address as one line on standard output, which is read below.
        daemon_.setProgram(QStringLiteral("dbus-daemon"));
        daemon_.setArguments({QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                              QStringLiteral("--print-address=1")});
        daemon_.setProcessChannelMode(QProcess::SeparateChannels);
        daemon_.start();
        if (!daemon_.waitForStarted(10000)) {
            *error = QStringLiteral("dbus-daemon did not start (package dbus-daemon): ") + daemon_.errorString();
            return false;
        }
        // The wait ends on a readable line or on the daemon stopping. The second canReadLine check
        // tells these apart, so a daemon that exits at once reports its standard error instead of
        // an empty address.
        if (!wait_for([&] { return daemon_.canReadLine() || daemon_.state() != QProcess::Running; }, 10000) ||
            !daemon_.canReadLine()) {
            *error = QStringLiteral("dbus-daemon gave no address: ") + QString::fromLocal8Bit(daemon_.readAllStandardError());
            return false;
        }
        // The first line, with its newline trimmed, is the address every later connect uses.
        address_ = QString::fromLocal8Bit(daemon_.readLine()).trimmed();
        // A process-wide counter gives each started bus its own connection name ("test-bus-1",
        // "test-bus-2", ...), so two buses never share Qt's cached connection under one name.
        static std::atomic<int> n{0};
        name_ = QStringLiteral("test-bus-%1").arg(++n);
        return true;
    }

    void stop()
    {
        // The name is cleared after disconnecting, so a second stop, as from the destructor, does
        // not disconnect again.
        if (!name_.isEmpty())
            QDBusConnection::disconnectFromBus(name_);
        name_.clear();
        if (daemon_.state() != QProcess::NotRunning) {
            // terminate asks the daemon to end; kill follows only when it has not finished within
            // 5 seconds.
            daemon_.terminate();
            if (!daemon_.waitForFinished(5000)) {
                daemon_.kill();
                daemon_.waitForFinished(5000);
            }
        }
    }

    QString address() const { return address_; }

    // The test's own connection to the bus.
    QDBusConnection connection() const { return QDBusConnection::connectToBus(address_, name_); }

    bool has_owner(const QString &service) const
    {
        QDBusConnection c = connection();
        return c.isConnected() && c.interface()->isServiceRegistered(service).value();
    }

private:
    QProcess daemon_;
    QString address_;
    // Empty before a successful start and after stop; stop uses it to know whether a named
    // connection exists.
    QString name_;
};

// The stand-in manager, started on a bus with its log in `log`.
class FakeManager {
public:
    ~FakeManager() { stop(); }

    bool start(const PrivateBus &bus, const QString &log, const QStringList &args, QString *error)
    {
        bus_ = &bus;
        log_ = log;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        process_.setProcessEnvironment(env);
        // Its standard error is forwarded, so its argument and connection errors show up in the
        // test output.
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(FAKE_SYSTEMD_MANAGER), QStringList{QStringLiteral("--log"), log} + args);
        if (!process_.waitForStarted(10000)) {
            *error = QStringLiteral("the stand-in manager did not start: ") + process_.errorString();
            return false;
        }
        if (!wait_for([&] { return process_.state() != QProcess::Running || bus.has_owner(kService()); }, 10000) ||
            process_.state() != QProcess::Running) {
            *error = QStringLiteral("the stand-in manager did not take its name on the bus");
            return false;
        }
        return true;
    }

    void stop()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000)) {
                process_.kill();
                process_.waitForFinished(5000);
            }
        }
    }

    static QString kService() { return QStringLiteral("org.freedesktop.systemd1"); }

    // Every call the manager got, one line each, in the order it got them.
    QStringList calls() const
    {
        // The file is read again on every call, so lines written since the last read show up. A
        // missing or unreadable log gives an empty list.
        QFile f(log_);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The calls that change something, in order.
    QStringList changes() const
    {
        QStringList out;
        for (const QString &c : calls()) {
            // The method is the first space-separated word, e.g. "EnableUnitFiles" from
            // "EnableUnitFiles [...] false true". Reads such as Get, GetUnit or Subscribe are left
            // out.
            const QString name = c.section(QLatin1Char(' '), 0, 0);
            if (name == QLatin1String("Reload") || name == QLatin1String("EnableUnitFiles") ||
                name == QLatin1String("DisableUnitFiles") || name == QLatin1String("RestartUnit") ||
                name == QLatin1String("StartUnit") || name == QLatin1String("StopUnit"))
                out << c;
        }
        return out;
    }

    // Tells the stand-in to change its state, as systemd would on its own.
    bool control(const QString &method, const QVariant &arg) const
    {
        QDBusMessage m = QDBusMessage::createMethodCall(kService(), QStringLiteral("/org/freedesktop/systemd1"),
                                                        QStringLiteral("org.halodraft.test.FakeManager"), method);
        m << arg;
        // Waits up to 5 seconds. Only a normal reply counts, so an error reply (an unknown method)
        // or a timeout gives false.
        return bus_->connection().call(m, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
    }

private:
    const PrivateBus *bus_ = nullptr;
    QString log_;
    QProcess process_;
};

}  // namespace bus_fixture
