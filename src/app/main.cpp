#include <QApplication>
#include <QDebug>
#include <QScreen>

#include "app/globals.h"
#include "app/zavuzozorevidudo.h"
#include "platform/single_instance.h"
#include "ui/mainwindow.h"

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QApplication app(argc, argv);

    QRect avail;
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        hd::dpi_factor = screen->logicalDotsPerInch() / 96.0;
        avail = screen->availableGeometry();
    }
    qDebug() << "DPI:" << hd::dpi_factor << avail.width() << avail.height();

    hd::SingleInstance instance(QStringLiteral("halodraft"));
    if (!instance.acquire()) {
        // Another editor runs: bring it forward and leave without a window.
        instance.notify_running();
        return 0;
    }

    int status = 0;
    {
        hd::ZAVUZOzoreVidudo application(nullptr);
        QObject::connect(&instance, &hd::SingleInstance::activation_requested, application.window(),
                         &hd::MainWindow::raise_from_second_start);
        status = app.exec();
    }
    return status;
}
