/*
 * Tracks and switches the background player that systemd's user manager runs as a user unit. It
 * talks to the manager over a private session-bus connection, always asynchronously: each reply
 * goes to a callback, and even failures found before any call are answered on a later event-loop
 * turn. What it shows comes from the unit file state, the unit's ActiveState (signals, replies, a
 * 10 s poll) and the player's state file, watched through its folder. changed() emits
 * state_changed only when the shown text differs. turn_on and turn_off run one at a time, guarded
 * by busy_, and each ends in end().
 */
#include "companion/background_player.h"

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSaveFile>
#include <QTimer>
#include <atomic>

#include "app/logging.h"
#include "companion/player_unit_text.h"
#include "player/player_settings.h"

namespace hd {

const QString BackgroundPlayer::kUnitName = QStringLiteral("halodraft-player.service");

namespace {

const QString kService = QStringLiteral("org.freedesktop.systemd1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/systemd1");
const QString kManager = QStringLiteral("org.freedesktop.systemd1.Manager");
const QString kUnit = QStringLiteral("org.freedesktop.systemd1.Unit");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// The prefix of every unavailable reason; a cause in parentheses is added to it.
const QString kNeedsManager = QStringLiteral("Background play needs systemd's user manager");

// systemd's answers when it has no such unit file or no such loaded unit.
bool not_found(const QDBusMessage &reply)
{
    const QString e = reply.errorName();
    return e == QLatin1String("org.freedesktop.DBus.Error.FileNotFound") ||
           e == QLatin1String("org.freedesktop.systemd1.NoSuchUnit");
}

// Any reply that is not a method return, errors included, counts as failed.
bool failed(const QDBusMessage &reply) { return reply.type() != QDBusMessage::ReplyMessage; }

QString describe(const QDBusMessage &reply)
{
    return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
}

// Up or coming up. "deactivating" and "failed" are not running, and summary() tells those apart
// itself.
bool running(const QString &active_state)
{
    return active_state == QLatin1String("active") || active_state == QLatin1String("activating") ||
           active_state == QLatin1String("reloading");
}

// A D-Bus address value: bytes outside the safe set go as %XX.
QString address_escape(const QByteArray &raw)
{
    // A space becomes %20. A byte over 0x7f is negative as a char, so it goes through quint8 to
    // print as its unsigned value: 0xC3 gives %c3.
    QString out;
    for (const char c : raw) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_' || c == '/' || c == '.' || c == '\\' || c == '*';
        out += safe ? QString(QLatin1Char(c)) : QStringLiteral("%%%1").arg(quint8(c), 2, 16, QLatin1Char('0'));
    }
    return out;
}

// Where the session bus is. Without DBUS_SESSION_BUS_ADDRESS, libdbus would
// fall back to autolaunching a bus through a helper program; the editor
// starts no program for this, so only the runtime folder's socket is tried.
QString session_bus_address()
{
    const QByteArray env = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // Only the socket's existence is checked. The path is escaped because a folder name may hold
    // characters outside the safe set.
    if (!runtime.isEmpty() && QFileInfo(QString::fromLocal8Bit(runtime + "/bus")).exists())
        return QStringLiteral("unix:path=") + address_escape(runtime + "/bus");
    // Empty means no session bus; the constructor then marks background play unavailable.
    return QString();
}

// One argument of ExecStart: quoted when systemd would otherwise split or
// expand it; % and $ are doubled, as systemd reads both as its own.
QString exec_argument(const QString &arg)
{
    QString escaped = arg;
    // Doubled before the plain check, so the check sees the final text: a folder "50%" comes out
    // as "50%%".
    escaped.replace(QLatin1Char('%'), QStringLiteral("%%")).replace(QLatin1Char('$'), QStringLiteral("$$"));
    // An empty argument is never plain, so it comes out as a pair of quotes.
    bool plain = !escaped.isEmpty();
    for (const QChar c : escaped)
        if (!(c.isLetterOrNumber() || QStringLiteral("/._+-,:@%$=").contains(c)))
            plain = false;
    if (plain)
        return escaped;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : escaped) {
        // Quotes and backslashes are escaped and a newline is written as \n: /opt/Halo
        // Draft/halodraft becomes "/opt/Halo Draft/halodraft".
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('\n'))
            quoted += QStringLiteral("\\n");
        else
            quoted += c;
    }
    return quoted + QLatin1Char('"');
}

// Gives each instance its own connection name, because QDBusConnection hands back an existing
// connection when a name is reused.
std::atomic<int> connection_count{0};

}  // namespace

BackgroundPlayer::BackgroundPlayer(QObject *parent)
    : QObject(parent),
      connection_name_(QStringLiteral("halodraft-background-%1").arg(++connection_count)),
      bus_(connection_name_)
{
    // Made before any refresh, since read_state_file is connected to it and watch_state_folder
    // adds to it.
    watcher_ = new QFileSystemWatcher(this);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &BackgroundPlayer::read_state_file);
    watch_state_folder();
    // Signals and the state file say every change; this only catches what
    // nobody announces, such as a player killed while systemd was away.
    poll_ = new QTimer(this);
    poll_->setInterval(10000);
    connect(poll_, &QTimer::timeout, this, &BackgroundPlayer::refresh);
    poll_->start();

    const QString address = session_bus_address();
    if (address.isEmpty()) {
        set_unavailable(kNeedsManager + QStringLiteral(" (there is no session bus)"));
    } else {
        // bus_ first names an unconnected connection; only here does it get an address, and only
        // when one was found.
        bus_ = QDBusConnection::connectToBus(address, connection_name_);
        if (!bus_.isConnected())
            set_unavailable(kNeedsManager + QStringLiteral(" (the session bus cannot be reached)"));
    }
    if (bus_.isConnected()) {
        // When systemd's owner on the bus changes, the subscription is dropped so that refresh
        // asks for it again.
        owner_watcher_ = new QDBusServiceWatcher(kService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(owner_watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] {
            // A new manager knows nothing of our subscription.
            subscribed_ = false;
            refresh();
        });
        // Enabling or disabling anywhere changes the unit file state, so this re-asks it.
        bus_.connect(kService, kManagerPath, kManager, QStringLiteral("UnitFilesChanged"), this,
                     SLOT(unit_files_changed()));
    }
    refresh();
}

BackgroundPlayer::~BackgroundPlayer()
{
    // Everything that holds on to the connection goes before it: the
    // connection is torn down in QtDBus's own thread.
    delete owner_watcher_;
    // Pending calls are deleted here, so no reply callback runs on an object being destroyed.
    qDeleteAll(findChildren<QDBusPendingCallWatcher *>());
    if (bus_.isConnected()) {
        bus_.disconnect(kService, kManagerPath, kManager, QStringLiteral("UnitFilesChanged"), this,
                        SLOT(unit_files_changed()));
        if (!watched_path_.isEmpty())
            bus_.disconnect(kService, watched_path_, kProperties, QStringLiteral("PropertiesChanged"), this,
                            SLOT(unit_properties_changed(QString, QVariantMap, QStringList)));
    }
    // The handle is dropped before the named connection is closed, so this object holds no
    // reference to it.
    bus_ = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(connection_name_);
}

QString BackgroundPlayer::user_unit_folder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules say.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/systemd/user");
}

QString BackgroundPlayer::unit_text(const QString &program)
{
    // Every line of the template starting with ExecStart= is replaced; the rest is kept as it is.
    QStringList lines = QString::fromUtf8(kPlayerUnitTemplate).split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.startsWith(QLatin1String("ExecStart=")))
            line = QStringLiteral("ExecStart=") + exec_argument(program) + QStringLiteral(" --play");
    return lines.join(QLatin1Char('\n'));
}

bool BackgroundPlayer::enabled() const
{
    // Prefix matches also cover systemd's "enabled-runtime" and "linked-runtime".
    return file_state_.startsWith(QLatin1String("enabled")) || file_state_.startsWith(QLatin1String("linked"));
}

QString BackgroundPlayer::stored_project() const
{
    return stored_project_;
}

QString BackgroundPlayer::project() const
{
    const QString &s = player_.state;
    const bool runs = s == QLatin1String("playing") || s == QLatin1String("paused") || s == QLatin1String("waiting");
    // The player's own project counts only while it reports itself running; otherwise it is the
    // one stored in the settings.
    return runs && !player_.project.isEmpty() ? player_.project : stored_project();
}

QString BackgroundPlayer::summary() const
{
    const QString &s = player_.state;
    const QString name = QFileInfo(player_.project.isEmpty() ? stored_project() : player_.project).fileName();
    // The player's own word comes first: it may also run without systemd
    // (started by hand), and is shown then too.
    if (s == QLatin1String("playing"))
        return tr("Background: playing %1").arg(name);
    if (s == QLatin1String("paused"))
        return tr("Background: paused for the editor (%1)").arg(name);
    if (s == QLatin1String("waiting"))
        return tr("Background: waiting (%1)").arg(name);
    if (!available_)
        return tr("Background: unavailable");
    // After the player's own word, the unit's state decides, in the order failed, running,
    // deactivating, stopped.
    const bool failed_unit = active_state_ == QLatin1String("failed");
    const bool deactivating = active_state_ == QLatin1String("deactivating");
    // Turned off: an old failure is no longer news.
    if (!enabled() && !running(active_state_) && !failed_unit && !deactivating)
        return tr("Background: off");
    if (s == QLatin1String("failed") || failed_unit)
        return tr("Background: failed: %1")
            .arg(player_.message.isEmpty() ? tr("the service failed") : player_.message);
    if (running(active_state_))
        return tr("Background: starting");
    if (deactivating)
        return tr("Background: stopping");
    return tr("Background: stopped");
}

void BackgroundPlayer::call(const QString &method, const QVariantList &args, const Reply &then, int timeout_ms)
{
    call_on(kManagerPath, kManager, method, args, then, timeout_ms);
}

void BackgroundPlayer::call_on(const QString &path, const QString &interface, const QString &method,
                               const QVariantList &args, const Reply &then, int timeout_ms)
{
    if (!bus_.isConnected()) {
        // Answered later, as a bus would: callers never see their reply
        // before the call returned.
        const QDBusMessage error =
            QDBusMessage::createError(QDBusError::Disconnected, reason_.isEmpty() ? kNeedsManager : reason_);
        // The error's text is reason_, so a caller's end() reports the same words as summary() and
        // the log.
        QTimer::singleShot(0, this, [then, error] { then(error); });
        return;
    }
    QDBusMessage m = QDBusMessage::createMethodCall(kService, path, interface, method);
    m.setArguments(args);
    // Parented to this object, so the destructor finds and deletes any still pending.
    auto *w = new QDBusPendingCallWatcher(bus_.asyncCall(m, timeout_ms), this);
    connect(w, &QDBusPendingCallWatcher::finished, this, [w, then] {
        // Deleted later, because it is still inside its own finished signal.
        w->deleteLater();
        then(w->reply());
    });
}

bool BackgroundPlayer::manager_missing(const QDBusMessage &reply) const
{
    // These errors mean nobody answers as systemd, or it lacks the object or method. Callers treat
    // that as background play being unavailable, not as a fault of the unit. call_on's own
    // Disconnected error lands here too.
    if (!failed(reply))
        return false;
    const QString e = reply.errorName();
    return e == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           e == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
           e == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
           e == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
           e == QLatin1String("org.freedesktop.DBus.Error.TimedOut") ||
           e == QLatin1String("org.freedesktop.DBus.Error.Disconnected") ||
           e == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
           e == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
           e.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn"));
}

void BackgroundPlayer::set_unavailable(const QString &why)
{
    qCDebug(lcCompanion) << "background play unavailable:" << why;
    available_ = false;
    reason_ = why;
    changed();
}

void BackgroundPlayer::set_available()
{
    available_ = true;
    reason_.clear();
    changed();
}

void BackgroundPlayer::refresh()
{
    read_state_file();
    if (!bus_.isConnected())
        return;
    if (!subscribed_) {
        // Without a subscriber the manager sends no PropertiesChanged.
        call(QStringLiteral("Subscribe"), {}, [this](const QDBusMessage &r) {
            // AlreadySubscribed counts as subscribed. On any other failure subscribed_ stays
            // false, and the next refresh asks again.
            subscribed_ = !failed(r) || r.errorName() == QLatin1String("org.freedesktop.systemd1.AlreadySubscribed");
        });
    }
    // Both questions go out together, and their replies may come back in either order.
    ask_file_state();
    ask_unit();
}

void BackgroundPlayer::ask_file_state()
{
    call(QStringLiteral("GetUnitFileState"), {kUnitName}, [this](const QDBusMessage &r) {
        if (manager_missing(r)) {
            set_unavailable(kNeedsManager + QStringLiteral(" (it is not on the session bus)"));
            return;
        }
        if (failed(r) && !not_found(r))
            qCWarning(lcCompanion) << "systemd: GetUnitFileState:" << describe(r);
        // A unit file systemd does not know leaves file_state_ empty, so enabled() reads false.
        file_state_ = failed(r) ? QString() : r.arguments().value(0).toString();
        set_available();
    });
}

void BackgroundPlayer::ask_unit()
{
    // The cached path is cleared by ask_active_state when its object is gone, and asked for anew
    // next time.
    if (!unit_path_.isEmpty()) {
        ask_active_state();
        return;
    }
    auto take_path = [this](const QDBusMessage &r) {
        unit_path_ = r.arguments().value(0).value<QDBusObjectPath>().path();
        if (unit_path_.isEmpty())
            return;
        // Only one PropertiesChanged subscription is kept: the old path's is dropped before the
        // new one is added.
        if (watched_path_ != unit_path_) {
            const char *slot = SLOT(unit_properties_changed(QString, QVariantMap, QStringList));
            if (!watched_path_.isEmpty())
                bus_.disconnect(kService, watched_path_, kProperties, QStringLiteral("PropertiesChanged"), this, slot);
            bus_.connect(kService, unit_path_, kProperties, QStringLiteral("PropertiesChanged"), this, slot);
            watched_path_ = unit_path_;
        }
        ask_active_state();
    };
    call(QStringLiteral("GetUnit"), {kUnitName}, [this, take_path](const QDBusMessage &r) {
        if (!failed(r)) {
            take_path(r);
            return;
        }
        if (manager_missing(r))
            return;  // said by GetUnitFileState
        // Not loaded now: loading it gives its path, and an inactive state
        // when there is no such unit at all.
        call(QStringLiteral("LoadUnit"), {kUnitName}, [this, take_path](const QDBusMessage &loaded) {
            if (failed(loaded)) {
                // The state is unknown, so it is cleared rather than left as it was.
                active_state_.clear();
                changed();
                return;
            }
            take_path(loaded);
        });
    });
}

void BackgroundPlayer::ask_active_state()
{
    call_on(unit_path_, kProperties, QStringLiteral("Get"), {kUnit, QStringLiteral("ActiveState")},
            [this](const QDBusMessage &r) {
                if (failed(r)) {
                    // The object went away (unloaded): ask for it anew next time.
                    if (!manager_missing(r))
                        unit_path_.clear();
                    active_state_.clear();
                } else {
                    active_state_ = r.arguments().value(0).value<QDBusVariant>().variant().toString();
                }
                changed();
            },
            5000);
}

void BackgroundPlayer::unit_properties_changed(const QString &interface, const QVariantMap &changed_props,
                                               const QStringList &invalidated)
{
    // Signals for other interfaces on the same object carry no ActiveState, so they are ignored.
    if (interface != kUnit)
        return;
    const auto it = changed_props.find(QStringLiteral("ActiveState"));
    if (it != changed_props.end()) {
        active_state_ = it->toString();
        changed();
    } else if (invalidated.contains(QStringLiteral("ActiveState"))) {
        // Invalidated means it changed without a value being sent, so it is asked for.
        ask_active_state();
    }
    // The player writes its file as it starts and ends: read it with the news.
    read_state_file();
}

void BackgroundPlayer::unit_files_changed()
{
    ask_file_state();
}

void BackgroundPlayer::watch_state_folder()
{
    const QString path = player_state_path();
    // Without a path nothing is watched; the 10 s poll still reads the file through refresh().
    if (path.isEmpty())
        return;
    // The file is replaced by a rename, which a watch on the file itself
    // would lose; its folder sees every replacement.
    const QString folder = QFileInfo(path).absolutePath();
    // Each folder is added only once.
    if (!watcher_->directories().contains(folder))
        watcher_->addPath(folder);
}

void BackgroundPlayer::read_state_file()
{
    player_ = read_player_state();
    // Read with the state, not at every summary: the window asks for that often.
    stored_project_ = stored_player_project(player_settings_folder());
    changed();
}

void BackgroundPlayer::changed()
{
    // Everything the window may show, joined into one text. A change to any part, even busy_
    // alone, emits.
    const QString now = QStringList{summary(), player_.message, player_.project, active_state_, file_state_,
                                    reason_, QString::number(busy_), QString::number(available_)}
                            .join(QLatin1Char('\n'));
    if (now == shown_)
        return;
    shown_ = now;
    emit state_changed();
}

void BackgroundPlayer::end(bool ok, const QString &error)
{
    if (!ok)
        qCWarning(lcCompanion) << "background play:" << error;
    busy_ = false;
    changed();
    refresh();
    // finished comes after busy_ is cleared, so a handler may start another turn_on or turn_off at
    // once.
    emit finished(ok, error);
}

void BackgroundPlayer::turn_on(const QString &project)
{
    if (busy_) {
        // Refused at once, and busy_ is left as it is, because the change under way still owns it.
        emit finished(false, tr("A change of background play is still under way"));
        return;
    }
    busy_ = true;
    changed();
    // Failures found before any call still end on a later turn, so finished never comes before
    // turn_on returns.
    auto fail_later = [this](const QString &error) {
        QTimer::singleShot(0, this, [this, error] { end(false, error); });
    };
    if (!bus_.isConnected()) {
        fail_later(reason_);
        return;
    }
    QString error;
    // The project is stored before systemd is asked, so the player that starts finds it.
    if (!store_player_project(player_settings_folder(), project, &error)) {
        fail_later(tr("Could not name the project in the settings: %1").arg(error));
        return;
    }
    auto enable_and_restart = [this] {
        // The unit file is enabled with runtime false and force true.
        call(QStringLiteral("EnableUnitFiles"), {QStringList{kUnitName}, false, true}, [this](const QDBusMessage &r) {
            if (failed(r)) {
                end(false, tr("systemd did not enable the player: %1").arg(describe(r)));
                return;
            }
            // A restart, not a start: a player already running takes up the
            // project named now.
            call(QStringLiteral("RestartUnit"), {kUnitName, QStringLiteral("replace")}, [this](const QDBusMessage &r) {
                if (failed(r))
                    end(false, tr("systemd did not start the player: %1").arg(describe(r)));
                else
                    end(true, QString());
            });
        });
    };
    // The steps run in turn: ask the file state; if the unit is unknown, write it and reload; then
    // enable, then restart.
    call(QStringLiteral("GetUnitFileState"), {kUnitName}, [this, enable_and_restart](const QDBusMessage &r) {
        if (manager_missing(r)) {
            set_unavailable(kNeedsManager + QStringLiteral(" (it is not on the session bus)"));
            end(false, reason_);
            return;
        }
        if (!failed(r)) {
            enable_and_restart();
            return;
        }
        if (!not_found(r)) {
            end(false, tr("systemd did not say whether it knows the player: %1").arg(describe(r)));
            return;
        }
        // systemd knows no such unit: this user gets one that starts this
        // very program, wherever it was installed.
        const QString folder = user_unit_folder();
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves no half-written unit.
        QSaveFile f(folder + QLatin1Char('/') + kUnitName);
        if (!QDir().mkpath(folder) || !f.open(QIODevice::WriteOnly) ||
            f.write(unit_text(QCoreApplication::applicationFilePath()).toUtf8()) < 0 || !f.commit()) {
            end(false, tr("Could not write %1: %2").arg(f.fileName(), f.errorString()));
            return;
        }
        qCDebug(lcCompanion) << "wrote" << f.fileName();
        // Given 60 s rather than the default call timeout.
        call(QStringLiteral("Reload"), {}, [this, enable_and_restart](const QDBusMessage &reloaded) {
            if (failed(reloaded))
                end(false, tr("systemd did not reload its units: %1").arg(describe(reloaded)));
            else
                enable_and_restart();
        }, 60000);
    });
}

void BackgroundPlayer::turn_off()
{
    if (busy_) {
        emit finished(false, tr("A change of background play is still under way"));
        return;
    }
    busy_ = true;
    changed();
    if (!bus_.isConnected()) {
        QTimer::singleShot(0, this, [this] { end(false, reason_); });
        return;
    }
    // Disabling follows even when stopping failed. A stop error is reported only if disabling then
    // succeeds.
    call(QStringLiteral("StopUnit"), {kUnitName, QStringLiteral("replace")}, [this](const QDBusMessage &r) {
        if (manager_missing(r)) {
            end(false, kNeedsManager + QStringLiteral(" (it is not on the session bus)"));
            return;
        }
        // A unit systemd never loaded has nothing to stop; disabling still counts.
        const QString stop_error =
            failed(r) && !not_found(r) ? tr("systemd did not stop the player: %1").arg(describe(r)) : QString();
        // Disabled persistently (runtime false), matching how turn_on enabled it.
        call(QStringLiteral("DisableUnitFiles"), {QStringList{kUnitName}, false},
             [this, stop_error](const QDBusMessage &d) {
                 if (failed(d) && !not_found(d))
                     end(false, tr("systemd did not disable the player: %1").arg(describe(d)));
                 else
                     end(stop_error.isEmpty(), stop_error);
             });
    });
}

}  // namespace hd
