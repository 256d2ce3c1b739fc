/*
 * Keeps the player's state file as compact JSON, with one file per user in the runtime folder. The
 * writer replaces the file whole and stamps the current time when none is given. The reader
 * refuses large or irregular files and tolerates malformed JSON, which yields empty fields. It
 * reports a "running" state whose process is gone as failed.
 */
#include "player/player_state.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cerrno>
#include <csignal>
#include <unistd.h>

#include "platform/single_instance.h"

namespace hd {

namespace {
constexpr qint64 kMaxStateBytes = 64 * 1024;

bool alive(qint64 pid)
{
    // Signal 0 only tests whether the process exists. EPERM means it exists under another user, so
    // it still counts as alive. A pid of zero or less never counts.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}
}  // namespace

QString player_state_path()
{
    const QString folder = SingleInstance::runtime_folder();
    // The uid in the name keeps users apart in a shared runtime folder.
    return folder.isEmpty() ? QString()
                            : folder + QStringLiteral("/halodraft-player-%1.json").arg(::getuid());
}

bool write_player_state(const PlayerState &state)
{
    const QString path = player_state_path();
    if (path.isEmpty())
        return false;
    QJsonObject o;
    o.insert(QStringLiteral("state"), state.state);
    o.insert(QStringLiteral("project"), state.project);
    o.insert(QStringLiteral("message"), state.message);
    o.insert(QStringLiteral("pid"), state.pid);
    o.insert(QStringLiteral("time"), (state.time.isValid() ? state.time : QDateTime::currentDateTime())
                                         .toString(Qt::ISODate));
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QJsonDocument(o).toJson(QJsonDocument::Compact));
    return f.commit();
}

PlayerState read_player_state()
{
    PlayerState s;
    const QString path = player_state_path();
    if (path.isEmpty())
        return s;
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxStateBytes)
        return s;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return s;
    // Truncated or malformed JSON gives an empty object, so every field comes back empty and the
    // pid comes back 0.
    const QJsonObject o = QJsonDocument::fromJson(f.read(kMaxStateBytes)).object();
    s.state = o.value(QStringLiteral("state")).toString();
    s.project = o.value(QStringLiteral("project")).toString();
    s.message = o.value(QStringLiteral("message")).toString();
    // JSON numbers are doubles, so the pid is cast back. A missing pid gives 0, which alive()
    // rejects.
    s.pid = qint64(o.value(QStringLiteral("pid")).toDouble());
    s.time = QDateTime::fromString(o.value(QStringLiteral("time")).toString(), Qt::ISODate);
    const bool running = s.state == QLatin1String("playing") || s.state == QLatin1String("paused") ||
                         s.state == QLatin1String("waiting");
    // Only playing, paused and waiting are checked; stopped and failed are final and left as
    // written.
    if (running && !alive(s.pid)) {
        s.state = QStringLiteral("failed");
        s.message = QStringLiteral("the player ended without a word");
    }
    return s;
}

}  // namespace hd
