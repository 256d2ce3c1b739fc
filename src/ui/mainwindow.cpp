// Construction of the main window and what is its own: the notice of a lost
// box, the release message to the lighting service, message boxes, painting
// the background and dragging the frameless window by its top strip.
#include "ui/mainwindow.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QTimer>

#include "app/globals.h"
#include "app/logging.h"
#include "output/hid_port.h"
#include "companion/notification_sync_event.h"
#include "output/cmd_compute.h"
#include "setup/catalogue.h"
#include "setup/controller_view.h"
#include "storage/dataprocessing.h"
#include "storage/project_db.h"
#include "storage/settings_files.h"
#include "timeline/timebar.h"
#include "ui/loading_view.h"
#include "ui/messagecloseapp.h"

namespace hd {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    // 1. Tables and flags.
    for (auto &r : rows_)
        for (int &v : r)
            v = -1;
    for (int &k : box_kind_)
        k = -1;

    // 2. The key map listens application-wide instead of grabbing the
    // keyboard, so dialogs and text fields keep their own keys.
    qApp->installEventFilter(this);

    // 3. Frameless, fixed size.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setFixedSize(1200, 800);
    setWindowTitle(QStringLiteral("HaloDraft"));

    // 4. Settings folder and paths.
    {
        QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vk/HaloDraft/"),
                    QStringLiteral("application"));
        settings_folder = QFileInfo(s.fileName()).absolutePath();
    }
    custom_color_path_ = settings_folder + QStringLiteral("/Customizationcolor.ini");
    controller_settings_path = settings_folder + QStringLiteral("/BoxInformatin.ini");
    fan_position_path_ = settings_folder + QStringLiteral("/Fanpositionini.ini");
    undo_settings_path = settings_folder + QStringLiteral("/Undolist.ini");

    // 5. Desktop centre.
    if (QScreen *s = QGuiApplication::primaryScreen())
        desktop_center_ = QPoint(s->geometry().width() / 2, s->geometry().height() / 2);
    qCDebug(lcUi) << "desktopCenterPoint" << desktop_center_;

    ask_save_path = [](const QString &folder) {
        QFileDialog d(nullptr, QStringLiteral("Save file"), folder, QStringLiteral("Database Files (*.db)"));
        d.setAcceptMode(QFileDialog::AcceptSave);
        // A typed name without extension becomes a file the Open dialog lists.
        d.setDefaultSuffix(QStringLiteral("db"));
        return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first() : QString();
    };
    ask_open_path = [](const QString &folder) {
        return QFileDialog::getOpenFileName(nullptr, QStringLiteral("Open file"), folder,
                                            QStringLiteral("Database files(*.db);;All files (*)"));
    };

    // 6. The storage worker in its own thread; it lives until the process ends.
    storage_thread_ = new QThread;
    storage_ = new DataProcessing;
    storage_->moveToThread(storage_thread_);
    connect(storage_, &DataProcessing::startloadingview, this, &MainWindow::start_view);
    connect(storage_, &DataProcessing::stoploadingview, this, &MainWindow::stop_view);
    connect(storage_, &DataProcessing::send_data, this, &MainWindow::openproject);
    connect(storage_, &DataProcessing::project_ready, this, &MainWindow::receive_project);
    connect(storage_, &DataProcessing::save_finished, this, &MainWindow::receive_saved);
    connect(storage_, &DataProcessing::open_failed, this, &MainWindow::receive_open_failed);
    connect(this, &MainWindow::send_save, storage_, &DataProcessing::slot_SaveScript);
    connect(this, &MainWindow::send_open, storage_, &DataProcessing::slot_openScript);
    storage_thread_->start(QThread::InheritPriority);

    // 7, 8. Panels and buttons.
    build_panels();
    build_buttons();

    // 9. The dimming overlay covers everything while the set-up is up.
    overlay_ = new QLabel(this);
    overlay_->setGeometry(0, 30, 1200, 800);
    overlay_->setStyleSheet(QStringLiteral("background-color:rgba(0,0,0,70%)"));
    overlay_->show();
    overlay_->raise();

    // 16, early. Whoever drives the boxes beside the editor (the background
    // player) lets go of them before the set-up's scan greets them; the
    // release waits for its answer, so the two never write to a box at once.
    companion_ = new Notification_Sync_Event;
    connect(this, &MainWindow::sendNotificationSyncEvent, companion_, &Notification_Sync_Event::switchSyncCommand);
    send_synccommand();

    // 10 - 12. The controller set-up scans for boxes; a stored layout
    // completes it at once.
    qCDebug(lcUi) << "init_controller_view";
    controller_view_ = new Controller_view(this);
    controller_view_->set_box_handover([this] { send_synccommand(); });
    controller_view_->raise();
    connect(controller_view_, &Controller_view::controller_close, this, &MainWindow::view_off);
    const int status = read_layout_status(controller_settings_path);
    qCDebug(lcUi) << "isboxstatus" << (status != 0);
    if (status != 0 && !controller_view_->done_pressed())
        controller_view_->complete_stored_layout();

    // 13. Click shields, shown while the timeline is busy.
    const QRect shield_rects[2] = {QRect(0, 0, 1200, 580), QRect(0, 625, 1200, 772)};
    for (int i = 0; i < 2; ++i) {
        shields_[i] = new QLabel(this);
        shields_[i]->setGeometry(shield_rects[i]);
        shields_[i]->setStyleSheet(QStringLiteral("background-color:rgba(0,0,0,0)"));
        shields_[i]->hide();
        shields_[i]->lower();
    }

    // 14. The busy overlay; its spinner keeps turning until the first stop.
    loading_ = new Loading_View(this);
    loading_->resize(size());
    loading_->isStartLoading(true);
    loading_->hide();

    // 15. The close dialog.
    close_dialog_ = new messagecloseapp(this);
    close_dialog_->hide();
    connect(close_dialog_, &messagecloseapp::send_btn_message, this, &MainWindow::closeandexport);

    // The modified mark follows edits once they settle; the digest of a
    // large project takes a few milliseconds, so it is not taken per stroke.
    title_timer_ = new QTimer(this);
    title_timer_->setSingleShot(true);
    title_timer_->setInterval(150);
    connect(title_timer_, &QTimer::timeout, this, &MainWindow::refresh_title);
    TimelineEditor &ed = timebar_->editor();
    auto touched = [this] { title_timer_->start(); };
    connect(&ed, &TimelineEditor::row_changed, this, touched);
    connect(&ed, &TimelineEditor::block_repaint, this, touched);
    notice_timer_ = new QTimer(this);
    notice_timer_->setSingleShot(true);
    notice_timer_->setInterval(15000);
    connect(notice_timer_, &QTimer::timeout, this, [this] {
        box_notice_.clear();
        refresh_title();
    });
    scroll_timer_ = new QTimer(this);
    scroll_timer_->setSingleShot(true);
    scroll_timer_->setInterval(QApplication::doubleClickInterval());
    connect(scroll_timer_, &QTimer::timeout, this, [this] {
        // A picture still held is being dragged: scroll once it is let go.
        if (QGuiApplication::mouseButtons() != Qt::NoButton)
            scroll_timer_->start();
        else
            scroll_now(scroll_row_);
    });
    connect(timebar_->compute(), &cmd_compute::send_box_lost, this, &MainWindow::receive_box_lost);
    connect(controller_view_, &Controller_view::virtual_boxes_chosen, this, &MainWindow::refresh_title);
    mark_saved_state();
}

void MainWindow::receive_box_lost(int box)
{
    // Said once per loss, in the title bar: playback goes on for the others.
    qCWarning(lcOutput) << "device" << box << "stopped answering";
    box_notice_ = box == kKeyboardBox ? tr("Keyboard stopped answering")
                                      : tr("Controller box %1 stopped answering").arg(box);
    notice_timer_->start();
    refresh_title();
}

void MainWindow::send_synccommand()
{
    emit sendNotificationSyncEvent(Notification_Sync_Event::release_command());
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
    delete companion_;
    // The editor keeps its window for the whole run; this only matters to
    // tests that build several windows.
    storage_thread_->quit();
    storage_thread_->wait();
    delete storage_;
    delete storage_thread_;
}

QMessageBox *MainWindow::message_box() const
{
    return message_;
}

void MainWindow::show_message(const QString &text)
{
    qCDebug(lcUi) << "message" << text;
    if (message_)
        message_->close();
    message_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("HaloDraft"), text, QMessageBox::Ok, this);
    message_->setAttribute(Qt::WA_DeleteOnClose);
    message_->setWindowModality(Qt::WindowModal);
    message_->open();
}

void MainWindow::raise_from_second_start()
{
    qCDebug(lcUi) << "raise: second start";
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void MainWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(40, 40, 40));
    if (background_.isNull())
        background_ = QPixmap(image_path(QStringLiteral("Images/background.png")));
    p.drawPixmap(0, 0, 5000, 800, background_);
    p.setPen(QPen(QColor(100, 100, 100), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(5, 200, 175, 200);
    p.drawLine(5, 390, 175, 390);
}

void MainWindow::mousePressEvent(QMouseEvent *e)
{
    drag_origin_ = e->pos();
    window_at_press_ = pos();
    qCDebug(lcUi) << "mainwindow";
    if (e->pos().y() < 30)
        window_drag_ = true;
}

void MainWindow::mouseMoveEvent(QMouseEvent *e)
{
    if (window_drag_)
        move(window_at_press_ + (e->globalPos() - (window_at_press_ + drag_origin_)));
}

void MainWindow::mouseReleaseEvent(QMouseEvent *)
{
    window_drag_ = false;
    update();
}

}  // namespace hd
