/*
 * Reads and rewrites the [Player] group of application.ini by hand, line by line. read_lines loads
 * the file with a size cap and drops carriage returns, and stored_value scans it group by group,
 * so the last matching key wins. store_player_project drops every project= line of every [Player]
 * group and puts one quoted entry after the first [Player] line, or in a new group at the end. It
 * then replaces the file in one step. A missing file reads as no lines, so the first store creates
 * it.
 */
#include "player/player_settings.h"
#include "storage/settings_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStringList>

namespace hd {

namespace {

const QString kGroup = QStringLiteral("[Player]");
const QString kKey = QStringLiteral("project");
// A settings file is a few lines; anything larger is not ours to read whole.
constexpr qint64 kMaxIniBytes = 1024 * 1024;

QString ini_path(const QString &settings_folder)
{
    return settings_folder + QStringLiteral("/application.ini");
}

// A missing file counts as success with no lines, so a read finds no value and a store starts from
// nothing. A directory, an oversized file or an unopenable file fails.
bool read_lines(const QString &path, QStringList *lines)
{
    QFileInfo info(path);
    if (!info.exists())
        return true;
    if (!info.isFile() || info.size() > kMaxIniBytes)
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // One byte past the limit is read, so a file that grew after the size check is still refused.
    const QByteArray bytes = f.read(kMaxIniBytes + 1);
    if (bytes.size() > kMaxIniBytes)
        return false;
    *lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (QString &l : *lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return true;
}

// Any line whose first non-blank character is '[' ends the current group, even a malformed header.
bool is_group(const QString &line) { return line.trimmed().startsWith(QLatin1Char('[')); }

// The key of a "key=value" line, or empty.
QString key_of(const QString &line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    // Only the first '=' splits, so a value may itself contain '='.
    return eq < 0 ? QString() : line.left(eq).trimmed();
}

// Inside quotes a backslash takes the next character as it is, and text after the closing quote is
// dropped. For example `"a\"b" x` gives a"b. An unclosed quote keeps the rest of the line.
QString unquote(const QString &raw)
{
    const QString v = raw.trimmed();
    if (!v.startsWith(QLatin1Char('"')))
        return v;
    QString out;
    for (int i = 1; i < v.size(); ++i) {
        const QChar c = v[i];
        if (c == QLatin1Char('\\') && i + 1 < v.size()) {
            out += v[++i];
        } else if (c == QLatin1Char('"')) {
            break;
        } else {
            out += c;
        }
    }
    return out;
}

// This is the inverse of unquote: C:\x"y becomes "C:\\x\"y".
QString quote(const QString &value)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : value) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out + QLatin1Char('"');
}

// Only a lone "~" or a "~/" prefix is expanded; "~name" stays as written.
QString expand_home(const QString &path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

}  // namespace

QString player_settings_folder()
{
    // The editor's folder, found without reading any file in it.
    return user_settings_folder();
}

namespace {

// The last value of `key` in [Player], unquoted; empty when there is none.
QString stored_value(const QString &settings_folder, const QString &key)
{
    QStringList lines;
    if (!read_lines(ini_path(settings_folder), &lines))
        return QString();
    bool in_group = false;
    QString value;
    for (const QString &line : lines) {
        if (is_group(line)) {
            // Headers are compared trimmed and without regard to case, so "[player]" also counts.
            in_group = line.trimmed().compare(kGroup, Qt::CaseInsensitive) == 0;
            continue;
        }
        // A later line overwrites an earlier one, even one in a repeated [Player] group.
        if (in_group && key_of(line) == key)
            value = unquote(line.mid(line.indexOf(QLatin1Char('=')) + 1));
    }
    return value;
}

}  // namespace

QString stored_player_project(const QString &settings_folder)
{
    return expand_home(stored_value(settings_folder, kKey));
}

QString stored_player_live(const QString &settings_folder)
{
    return stored_value(settings_folder, QStringLiteral("live"));
}

bool store_player_project(const QString &settings_folder, const QString &project, QString *error)
{
    const QString path = ini_path(settings_folder);
    QStringList lines;
    if (!read_lines(path, &lines)) {
        if (error)
            *error = QStringLiteral("%1 is not a readable settings file").arg(path);
        return false;
    }
    // Trailing blank lines go, so repeated stores do not pile up blank lines before an appended
    // group or the final newline.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Every project= of [Player] goes; the new one follows the group line.
    QStringList out;
    bool in_group = false;
    int group_at = -1;
    for (const QString &line : lines) {
        if (is_group(line)) {
            in_group = line.trimmed().compare(kGroup, Qt::CaseInsensitive) == 0;
            out << line;
            // This is the index just after the first [Player] header in `out`, where the new entry
            // goes.
            if (in_group && group_at < 0)
                group_at = out.size();
            continue;
        }
        if (in_group && key_of(line) == kKey)
            continue;
        out << line;
    }
    // An empty project only removes the key; the [Player] header line stays.
    if (!project.isEmpty()) {
        const QString entry = kKey + QLatin1Char('=') + quote(project);
        if (group_at < 0) {
            // A blank line separates the new group from whatever the file held before.
            if (!out.isEmpty())
                out << QString();
            out << kGroup << entry;
        } else {
            out.insert(group_at, entry);
        }
    }
    // A failure here shows up when the file cannot be opened below.
    QDir().mkpath(settings_folder);
    // QSaveFile writes beside the file and renames on commit, so readers never see half a file.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    f.write((out.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

}  // namespace hd
