/*
 * Keeps recent project paths as a string list under "Recent/files" in an INI file. files() reads
 * and filters the list, add() puts a canonical path first, and store() writes the list or removes
 * the key. Both reading and writing are skipped whenever settings_file_usable rejects the path.
 */
#include "ui/recent_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "storage/settings_files.h"

namespace hd {

namespace {
const QString kKey = QStringLiteral("Recent/files");

// One spelling per file, so a file opened by two paths is listed once.
QString canonical(const QString &file)
{
    const QFileInfo info(file);
    const QString real = info.canonicalFilePath();
    // canonicalFilePath() is empty for a file that does not exist, so the cleaned absolute path is
    // used in its place.
    return real.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : real;
}
}  // namespace

QStringList RecentFiles::files() const
{
    QStringList out;
    if (!settings_file_usable(path_))
        return out;
    QSettings s(path_, QSettings::IniFormat);
    // Filtering on each read drops empty entries, repeats and anything past kMaxFiles, even if the
    // file was edited by hand.
    for (const QString &f : s.value(kKey).toStringList())
        if (!f.isEmpty() && !out.contains(f) && out.size() < kMaxFiles)
            out << f;
    return out;
}

void RecentFiles::add(const QString &file)
{
    if (file.isEmpty())
        return;
    const QString entry = canonical(file);
    QStringList list = files();
    list.removeAll(entry);
    list.prepend(entry);
    // Example: with 8 entries, a new file makes 9 after prepend, and mid(0, 8) drops the oldest.
    store(list.mid(0, kMaxFiles));
}

void RecentFiles::clear()
{
    store({});
}

void RecentFiles::store(const QStringList &files)
{
    if (!settings_file_usable(path_))
        return;
    QSettings s(path_, QSettings::IniFormat);
    // An empty list removes the key instead of storing an empty value.
    if (files.isEmpty())
        s.remove(kKey);
    else
        s.setValue(kKey, files);
}

}  // namespace hd
