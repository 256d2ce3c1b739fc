/*
 * Finds the folder that holds the editor's pictures, builds the window icon from the sized copies
 * found there, and loads single pictures through Qt's pixmap cache. cached_picture resolves names
 * through image_path against resource_base, so pictures land in the right folder only once
 * find_resource_base's result has been stored there.
 */
#include "app/resources.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmapCache>

#include "app/globals.h"
#include "app/logging.h"

namespace hd {

namespace {

QString with_slash(const QString &dir)
{
    // cleanPath drops a trailing slash except on the root, so one is added back: "/opt/bin/" and
    // "/opt/bin" both give "/opt/bin/".
    const QString clean = QDir::cleanPath(dir);
    return clean.endsWith(QLatin1Char('/')) ? clean : clean + QLatin1Char('/');
}

bool has_images(const QString &base) { return QFileInfo(base + QStringLiteral("Images")).isDir(); }

}  // namespace

QString find_resource_base(const QString &app_dir)
{
    const QString beside = with_slash(app_dir);
    // cleanPath folds "bin/.." so the installed location reads as the prefix's share folder.
    const QString shared = with_slash(app_dir + QStringLiteral("/../share/halodraft"));
    QString path;
    if (has_images(beside)) {
        path = beside;
    } else if (has_images(shared)) {
        path = shared;
    } else {
        qCWarning(lcApp, "HaloDraft: pictures not found beside the program or in %s",
                  qUtf8Printable(QDir::toNativeSeparators(shared)));
        // The program's folder is kept anyway; each picture load then fails and yields a null
        // pixmap.
        path = beside;
    }
    qCDebug(lcApp) << "pictures:" << path;
    return path;
}

QIcon app_icon(const QString &base)
{
    // Whatever sizes the build rendered, named like hicolor's folders ("48x48").
    QIcon icon;
    const QDir dir(base + QStringLiteral("Images/icon"));
    for (const QString &sub : dir.entryList({QStringLiteral("*x*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString file = dir.filePath(sub + QStringLiteral("/halodraft.png"));
        // The number before the 'x' gives the side: "48x48" registers the file at 48 by 48, while
        // a name like "scalablex" yields 0 and is skipped.
        const int side = sub.section(QLatin1Char('x'), 0, 0).toInt();
        if (side > 0 && QFileInfo::exists(file))
            icon.addFile(file, QSize(side, side));
    }
    return icon;
}

QPixmap cached_picture(const char *name)
{
    const QString path = image_path(QString::fromLatin1(name));
    QPixmap pix;
    // Only a successful load is cached, so a missing file is tried again on every call.
    if (!QPixmapCache::find(path, &pix) && pix.load(path))
        QPixmapCache::insert(path, pix);
    return pix;
}

}  // namespace hd
