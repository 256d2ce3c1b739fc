#include "app/zavuzozorevidudo.h"

#include <QApplication>
#include <QCoreApplication>

#include "app/globals.h"
#include "app/resources.h"
#include "ui/mainwindow.h"

namespace hd {

ZAVUZOzoreVidudo::ZAVUZOzoreVidudo(QObject *parent) : QThread(parent)
{
    resource_base = find_resource_base(QCoreApplication::applicationDirPath());
    QApplication::setWindowIcon(app_icon(resource_base));
    window_ = new MainWindow;
    window_->show();
    // The update check starts here once it exists; it must run after show().
}

ZAVUZOzoreVidudo::~ZAVUZOzoreVidudo() = default;

}  // namespace hd
