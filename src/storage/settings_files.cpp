/*
 * Checks and stores the small INI settings files that persist between runs. Every read or write
 * first passes settings_file_usable, which looks at the entry with stat only and refuses anything
 * except a missing file or a regular file within kMaxSettingsBytes, reporting each refusal as a
 * start notice. The custom palette is kept as three comma-terminated decimal lists (R, G, B) plus
 * a count. Reading clamps both the count and each component, so a hand-edited file cannot push
 * values out of range.
 */
#include "storage/settings_files.h"
#include "app/logging.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <sys/stat.h>

#include "app/globals.h"

namespace hd {

namespace {
// Gives the notice wording for an entry that is not a regular file; any type not matched here
// falls through to the generic wording.
QString file_kind(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    return QStringLiteral("not a regular file");
}
}  // namespace

bool settings_file_usable(const QString &path)
{
    struct stat st;
    // Only a look at the entry: opening a FIFO is what would block.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return true;  // missing (or unreachable): QSettings gives the defaults without waiting
    // brief goes to the short notice beside the bare file name and why goes to the logged one
    // beside the full path; a non-regular entry uses the same text for both.
    QString why, brief;
    if (!S_ISREG(st.st_mode)) {
        why = brief = file_kind(st.st_mode);
    } else if (st.st_size > kMaxSettingsBytes) {
        brief = QStringLiteral("too big");
        // Example: a 2000000-byte file reads "2000000 bytes, more than settings ever take
        // (1048576)".
        why = QStringLiteral("%1 bytes, more than settings ever take (%2)").arg(st.st_size).arg(kMaxSettingsBytes);
    } else {
        // A regular file within the limit passes silently, with no notice.
        return true;
    }
    // The short form names only the file, while the log form carries the whole path.
    add_start_notice(QStringLiteral("%1 skipped: %2").arg(QFileInfo(path).fileName(), brief),
                     QStringLiteral("settings file %1 skipped: %2").arg(path, why));
    return false;
}

QString user_settings_folder()
{
    // Qt's generic config location is used, with ~/.config as the fallback when Qt reports none,
    // so the folder is known without constructing a QSettings.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    // cleanPath collapses doubled or trailing separators, so a base that ends in '/' still gives a
    // single separator.
    return QDir::cleanPath(base + QStringLiteral("/Vk/HaloDraft"));
}

void write_custom_colors(const QString &path, const Rgb colors[kCustomColors], int count)
{
    // An unusable file is left untouched rather than being overwritten.
    if (!settings_file_usable(path))
        return;
    QString r, g, b;
    // Every one of the kCustomColors entries is written whatever count is, and each value is
    // followed by a comma, the last included: colors (1,2,3) and (4,5,6) begin R as "1,4,".
    for (int i = 0; i < kCustomColors; ++i) {
        r += QString::number(colors[i].r) + QLatin1Char(',');
        g += QString::number(colors[i].g) + QLatin1Char(',');
        b += QString::number(colors[i].b) + QLatin1Char(',');
    }
    QSettings s(path, QSettings::IniFormat);
    s.setValue(QStringLiteral("/colorblock/R"), r);
    s.setValue(QStringLiteral("/colorblock/G"), g);
    s.setValue(QStringLiteral("/colorblock/B"), b);
    s.setValue(QStringLiteral("/colorblock/BlockNum"), count);
}

int read_custom_colors(const QString &path, Rgb colors[kCustomColors])
{
    // When the file is skipped, the caller's colors are left untouched and 0 colors are in use.
    if (!settings_file_usable(path))
        return 0;
    QSettings s(path, QSettings::IniFormat);
    const QStringList r = s.value(QStringLiteral("/colorblock/R")).toString().split(QLatin1Char(','));
    const QStringList g = s.value(QStringLiteral("/colorblock/G")).toString().split(QLatin1Char(','));
    const QStringList b = s.value(QStringLiteral("/colorblock/B")).toString().split(QLatin1Char(','));
    // A missing key reads as 0 through toInt.
    int count = s.value(QStringLiteral("/colorblock/BlockNum")).toInt();
    // Each list ends with a comma, so the last part is empty.
    const int present = int(std::min({r.size(), g.size(), b.size()})) - 1;
    // Example: lists "10,20,30," split into four parts, so present is 3, and a stored count of 50
    // becomes min(50, kCustomColors, 3) = 3. A missing list splits into one empty part, which
    // gives present 0 and reads nothing; a negative count becomes 0.
    count = std::clamp(count, 0, std::min(kCustomColors, std::max(present, 0)));
    // A hand-edited number of any size lands on the nearest component value.
    auto component = [](const QString &text) { return int(std::clamp(text.trimmed().toLongLong(), 0LL, 255LL)); };
    // A field that is not a number fails toLongLong and reads as 0; "300" becomes 255 and "-5"
    // becomes 0.
    for (int i = 0; i < count; ++i)
        colors[i] = {component(r[i]), component(g[i]), component(b[i])};
    qCDebug(lcStorage) << "block_num" << count;
    return count;
}

}  // namespace hd
