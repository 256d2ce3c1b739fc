// A private PulseAudio server for a test: its own runtime directory and
// socket, one null sink (so whatever is played there can be read back from
// its monitor), and PULSE_SERVER pointing this process's client library at
// it. Nothing of the user's own sound server is touched.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileDevice>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

namespace hd::test {

// Environment variables changed for a while; the destructor puts back what
// was there, set or not.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;
    ~ScopedEnvironment()
    {
        // Backwards, so a name changed twice ends as it first was.
        for (int i = saved_.size() - 1; i >= 0; --i) {
            const Saved &s = saved_[i];
            if (s.was_set)
                qputenv(s.name.constData(), s.value);
            else
                qunsetenv(s.name.constData());
        }
    }
    void set(const char *name, const QString &value)
    {
        remember(name);
        qputenv(name, value.toLocal8Bit());
    }
    void unset(const char *name)
    {
        remember(name);
        qunsetenv(name);
    }

private:
    struct Saved {
        QByteArray name;
        bool was_set;
        QByteArray value;
    };
    void remember(const char *name) { saved_.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)}); }
    QList<Saved> saved_;
};

class PrivatePulse {
public:
    static constexpr const char *kSink = "hd_null";

    // Starts the server and waits (up to 10 s) until it answers.
    PrivatePulse()
    {
        dir_.setAutoRemove(true);
        if (!dir_.isValid()) {
            why_ = QStringLiteral("no temporary directory: ") + dir_.errorString();
            return;
        }
        // The socket's directory is the only lock on it.
        QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        pactl_ = QStandardPaths::findExecutable(QStringLiteral("pactl"));
        paplay_ = QStandardPaths::findExecutable(QStringLiteral("paplay"));
        if (daemon.isEmpty() || pactl_.isEmpty() || paplay_.isEmpty()) {
            why_ = QStringLiteral("pulseaudio, pactl or paplay is not installed "
                                  "(Debian: pulseaudio, pulseaudio-utils)");
            return;
        }
        socket_ = dir_.filePath(QStringLiteral("native"));
        server_address_ = QStringLiteral("unix:") + socket_;

        // Everything the server keeps (runtime files, cookie, state) stays in
        // the directory; no session bus or display of the user's is reached.
        QProcessEnvironment server_env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"PULSE_SERVER", "PULSE_SINK", "PULSE_SOURCE", "DBUS_SESSION_BUS_ADDRESS", "DISPLAY",
                                 "WAYLAND_DISPLAY"})
            server_env.remove(QString::fromLatin1(name));
        for (const char *name : {"HOME", "XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"})
            server_env.insert(QString::fromLatin1(name), dir_.path());
        server_env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral(".config")));
        server_.setProcessEnvironment(server_env);
        server_.setProcessChannelMode(QProcess::MergedChannels);
        server_.setStandardOutputFile(log_path());
        server_.start(daemon,
                      {QStringLiteral("--daemon=no"), QStringLiteral("-n"), QStringLiteral("-F"),
                       QStringLiteral("/dev/null"), QStringLiteral("--exit-idle-time=-1"),
                       QStringLiteral("--disallow-exit"), QStringLiteral("--use-pid-file=no"),
                       QStringLiteral("--log-target=stderr"), QStringLiteral("--realtime=no"),
                       QStringLiteral("--high-priority=no"),
                       QStringLiteral("--load=module-null-sink sink_name=%1").arg(QLatin1String(kSink)),
                       // Anonymous is safe: only this user can enter the directory.
                       QStringLiteral("--load=module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket_)});
        if (!server_.waitForStarted(5000)) {
            why_ = QStringLiteral("pulseaudio did not start: ") + server_.errorString();
            return;
        }

        client_env_ = QProcessEnvironment::systemEnvironment();
        client_env_.insert(QStringLiteral("PULSE_SERVER"), server_address_);
        // Answering set-default-sink proves the server is up and makes the
        // null sink the default output beyond doubt.
        const QDeadlineTimer deadline(10000);
        while (!pactl({QStringLiteral("set-default-sink"), QLatin1String(kSink)})) {
            if (server_.state() == QProcess::NotRunning || deadline.hasExpired()) {
                why_ = QStringLiteral("pulseaudio did not answer on %1:\n%2").arg(socket_, server_log());
                return;
            }
            // Returns at once should the server die.
            server_.waitForFinished(50);
        }
        environment_.set("PULSE_SERVER", server_address_);
        ok_ = true;
    }

    PrivatePulse(const PrivatePulse &) = delete;
    PrivatePulse &operator=(const PrivatePulse &) = delete;

    ~PrivatePulse()
    {
        end(player_);
        end(server_);
    }

    bool ok() const { return ok_; }
    QString why() const { return why_; }
    // The address the client library is pointed at, "unix:<dir>/native".
    QString server() const { return server_address_; }
    // What the server wrote so far, for failure messages.
    QString server_log() const
    {
        QFile f(log_path());
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

    // Starts playing `wav` to the null sink and returns once paplay runs.
    bool play(const QString &wav)
    {
        end(player_);
        player_.setProcessEnvironment(client_env_);
        player_.setProcessChannelMode(QProcess::MergedChannels);
        player_.start(paplay_, {QStringLiteral("--device=%1").arg(QLatin1String(kSink)), wav});
        return player_.waitForStarted(5000);
    }
    // True once the last play() ended well within `ms`.
    bool wait_played(int ms)
    {
        if (player_.state() != QProcess::NotRunning && !player_.waitForFinished(ms))
            return false;
        return player_.exitStatus() == QProcess::NormalExit && player_.exitCode() == 0;
    }
    bool playing() const { return player_.state() != QProcess::NotRunning; }

    // Ends the server at once, the way a crash would, leaving its clients
    // with a dead connection.
    void kill()
    {
        server_.kill();
        server_.waitForFinished(5000);
    }

    // Runs pactl against the server; true when it succeeded.
    bool pactl(const QStringList &args)
    {
        QProcess p;
        p.setProcessEnvironment(client_env_);
        p.start(pactl_, args);
        if (!p.waitForFinished(3000)) {
            p.kill();
            p.waitForFinished();
            return false;
        }
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

private:
    QString log_path() const { return dir_.filePath(QStringLiteral("server.log")); }

    static void end(QProcess &p)
    {
        if (p.state() == QProcess::NotRunning)
            return;
        p.terminate();
        if (!p.waitForFinished(3000)) {
            p.kill();
            p.waitForFinished(3000);
        }
    }

    QTemporaryDir dir_;
    QString pactl_, paplay_, socket_, server_address_, why_;
    QProcessEnvironment client_env_;
    QProcess server_, player_;
    ScopedEnvironment environment_;
    bool ok_ = false;
};

}  // namespace hd::test

// Skips a test that needs the private server when it cannot start, except
// in CI, which installs it: there the test fails instead.
#define HD_REQUIRE_PULSE(pulse)                                        \
    do {                                                               \
        if (!(pulse).ok()) {                                           \
            if (qEnvironmentVariableIsSet("CI"))                       \
                QFAIL(qPrintable((pulse).why()));                      \
            QSKIP(qPrintable((pulse).why()));                          \
        }                                                              \
    } while (false)
