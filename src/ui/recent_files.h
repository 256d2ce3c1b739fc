// The projects opened or saved last, newest first, kept in a settings file
// of their own beside application.ini. application.ini is written by hand
// and read by the player line by line; rewriting it through QSettings
// would change its quoting, so the list lives apart.
#pragma once

#include <QString>
#include <QStringList>
#include <utility>

namespace hd {

class RecentFiles {
public:
    static constexpr int kMaxFiles = 8;

    // `ini_path`: the settings file holding the list.
    explicit RecentFiles(QString ini_path) : path_(std::move(ini_path)) {}

    // Newest first, at most kMaxFiles, without repeats.
    QStringList files() const;
    // `file` becomes the newest entry (an earlier entry of it is dropped).
    void add(const QString &file);
    void clear();

private:
    void store(const QStringList &files);

    QString path_;
};

}  // namespace hd
