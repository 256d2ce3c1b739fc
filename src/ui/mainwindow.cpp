#include "ui/mainwindow.h"

#include <QCloseEvent>
#include <QDebug>
#include <QFileInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>

#include "app/globals.h"
#include "timeline/timebar.h"
#include "ui/messagecloseapp.h"

namespace hd {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setFixedSize(1200, 800);
    setWindowTitle(QStringLiteral("HaloDraft"));
    setStyleSheet(QStringLiteral("QMainWindow{background-color:rgb(40,40,40);}"));

    {
        QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vk/HaloDraft/"),
                    QStringLiteral("application"));
        settings_folder = QFileInfo(s.fileName()).absolutePath();
    }
    custom_color_path_ = settings_folder + QStringLiteral("/Customizationcolor.ini");
    controller_settings_path = settings_folder + QStringLiteral("/BoxInformatin.ini");
    fan_position_path_ = settings_folder + QStringLiteral("/Fanpositionini.ini");
    undo_settings_path = settings_folder + QStringLiteral("/Undolist.ini");

    timeline_area_ = new QScrollArea(this);
    timeline_area_->setGeometry(180, 621, 1018, 180);
    timeline_area_->setStyleSheet(QStringLiteral("background-color:rgb(30,30,30)"));
    timeline_area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    timeline_area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *panel = new QWidget;
    panel->resize(2025, 175);
    timebar_ = new TimeBar(panel);
    timebar_->resize(2025, 175);
    timeline_area_->setWidget(panel);

    close_dialog_ = new messagecloseapp(this);
    close_dialog_->hide();
    connect(close_dialog_, &messagecloseapp::send_btn_message, this, &MainWindow::closeandexport);
}

MainWindow::~MainWindow() = default;

void MainWindow::message_dialog()
{
    close_dialog_->show();
    close_dialog_->raise();
}

void MainWindow::closeandexport(int code)
{
    switch (code) {
    case 3:
        close_dialog_->hide();
        break;
    case 2:
        close_window();
        break;
    case 1:
        close_dialog_->hide();
        close_after_save_ = 1;
        break;
    default:
        break;
    }
    close_dialog_->hide();
}

void MainWindow::close_window()
{
    qDebug() << "close()";
    closing_ = true;
    close();
}

void MainWindow::raise_from_second_start()
{
    qDebug() << "raise: second start";
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (closing_) {
        event->accept();
        return;
    }
    event->ignore();
    message_dialog();
}

}  // namespace hd
