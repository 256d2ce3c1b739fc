// The headless player as a systemd user service, seen from the editor:
// turning it on with a project, turning it off, and what it does now.
//
// systemd's user manager is spoken to over the session bus, with
// asynchronous calls only, so a slow or missing manager never holds up the
// window. What the service does comes from two places: systemd's view of the
// unit (enabled, active) and the player's own state file, which says what it
// plays and why it stopped.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>

#include "player/player_state.h"

class QDBusMessage;
class QDBusPendingCall;
class QDBusServiceWatcher;
class QFileSystemWatcher;
class QTimer;

namespace hd {

class BackgroundPlayer : public QObject {
    Q_OBJECT
public:
    static const QString kUnitName;  // halodraft-player.service

    explicit BackgroundPlayer(QObject *parent = nullptr);
    ~BackgroundPlayer() override;

    // Whether systemd's user manager answers on the session bus; until the
    // first answer it is taken as there.
    bool available() const { return available_; }
    // Why it is not, in one line; empty while it is.
    QString unavailable_reason() const { return reason_; }

    // One line for the title strip: "Background: playing evening.db", ...
    QString summary() const;
    // The player's last message, whole (its state file's "message").
    QString last_message() const { return player_.message; }
    // The project the background player plays or would play: the one its
    // state file names while it runs, else the stored setting.
    QString project() const;
    // The stored setting, [Player] project= of application.ini, as read at
    // the last refresh or state change.
    QString stored_project() const;

    // What systemd says: "active", "inactive", "failed", ... (empty: not
    // asked yet, or no such unit), and the unit file's state ("enabled",
    // "disabled", ...; empty when systemd knows no such unit file).
    QString active_state() const { return active_state_; }
    QString file_state() const { return file_state_; }
    bool enabled() const;
    // The player's state file as last read.
    const PlayerState &player_state() const { return player_; }

    // A turn on or off is under way; the next one waits for its end.
    bool busy() const { return busy_; }

    // Names `project` in the settings, makes sure systemd has the unit
    // (writing it under $XDG_CONFIG_HOME/systemd/user when systemd knows
    // none), enables it and restarts it, so a running player takes up the
    // new project. Ends with finished().
    void turn_on(const QString &project);
    // Stops the service and disables it; the setting stays. Ends with finished().
    void turn_off();
    // Asks systemd and reads the state file again.
    void refresh();

    // Where a unit written by turn_on() goes.
    static QString user_unit_folder();
    // The unit's text, starting `program` --play.
    static QString unit_text(const QString &program);

signals:
    void state_changed();
    // A turn_on() or turn_off() ended; `error` says why when it failed.
    void finished(bool ok, const QString &error);

private slots:
    // QtDBus delivers bus signals to slots named by string only.
    void unit_properties_changed(const QString &interface, const QVariantMap &changed,
                                 const QStringList &invalidated);
    void unit_files_changed();

private:
    using Reply = std::function<void(const QDBusMessage &)>;
    void call(const QString &method, const QVariantList &args, const Reply &then, int timeout_ms = 10000);
    void call_on(const QString &path, const QString &interface, const QString &method, const QVariantList &args,
                 const Reply &then, int timeout_ms);
    void ask_file_state();
    void ask_unit();
    void ask_active_state();
    void read_state_file();
    void watch_state_folder();
    void set_unavailable(const QString &why);
    void set_available();
    void end(bool ok, const QString &error);
    void changed();
    bool manager_missing(const QDBusMessage &reply) const;

    QString connection_name_;
    QDBusConnection bus_;
    bool available_ = true;
    QString reason_;
    QString active_state_;
    QString file_state_;
    QString unit_path_;
    QString watched_path_;  // the unit path whose PropertiesChanged reach us
    bool subscribed_ = false;
    PlayerState player_;
    QString stored_project_;
    bool busy_ = false;
    QFileSystemWatcher *watcher_ = nullptr;
    QDBusServiceWatcher *owner_watcher_ = nullptr;
    QTimer *poll_ = nullptr;
    QString shown_;  // summary and message as last signalled
};

}  // namespace hd
