#include "storage/settings_files.h"
#include "app/logging.h"

#include <QDebug>
#include <QSettings>
#include <QStringList>

namespace hd {

void write_custom_colors(const QString &path, const Rgb colors[kCustomColors], int count)
{
    QString r, g, b;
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
    QSettings s(path, QSettings::IniFormat);
    const QStringList r = s.value(QStringLiteral("/colorblock/R")).toString().split(QLatin1Char(','));
    const QStringList g = s.value(QStringLiteral("/colorblock/G")).toString().split(QLatin1Char(','));
    const QStringList b = s.value(QStringLiteral("/colorblock/B")).toString().split(QLatin1Char(','));
    int count = s.value(QStringLiteral("/colorblock/BlockNum")).toInt();
    // Each list ends with a comma, so the last part is empty.
    const int present = int(std::min({r.size(), g.size(), b.size()})) - 1;
    count = std::clamp(count, 0, std::min(kCustomColors, std::max(present, 0)));
    for (int i = 0; i < count; ++i)
        colors[i] = {std::clamp(r[i].toInt(), 0, 255), std::clamp(g[i].toInt(), 0, 255), std::clamp(b[i].toInt(), 0, 255)};
    qCDebug(lcStorage) << "block_num" << count;
    return count;
}

}  // namespace hd
