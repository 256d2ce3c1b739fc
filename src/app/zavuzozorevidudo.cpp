#include "app/zavuzozorevidudo.h"

#include <QCoreApplication>

#include "app/globals.h"
#include "ui/mainwindow.h"

namespace hd {

ZAVUZOzoreVidudo::ZAVUZOzoreVidudo(QObject *parent) : QThread(parent)
{
    resource_base = QCoreApplication::applicationDirPath() + QStringLiteral("/");
    window_ = new MainWindow;
    window_->show();
    // The update check starts here once it exists; it must run after show().
}

ZAVUZOzoreVidudo::~ZAVUZOzoreVidudo() = default;

}  // namespace hd
