// Where the editor's pictures live: beside the program in a build tree, or in
// <prefix>/share/halodraft once installed.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace hd {

// The folder that holds "Images/", ending in '/': app_dir itself when it has
// Images, else app_dir/../share/halodraft when that has Images, else app_dir
// (after a warning, since every picture will then be missing).
QString find_resource_base(const QString &app_dir);

// The application icon from the sizes rendered under base + "Images/icon/";
// a null icon when none is there.
QIcon app_icon(const QString &base);

// A picture under the resource base (e.g. "Images/x.png"), loaded once and
// kept in Qt's pixmap cache; null when the file is missing.
QPixmap cached_picture(const char *name);

}  // namespace hd
