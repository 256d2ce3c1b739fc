// Construction of the main window and what is its own: the notice of a lost
// box, the release message to the lighting service, message boxes, painting
// the background and dragging the frameless window by its top strip.
#include "ui/main_window.h"

#include <QApplication>
#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QWindow>
#include <QScrollArea>
#include <QPushButton>
#include <QPointer>
#include <QLayout>
#include <QComboBox>
#include <algorithm>

#include "app/globals.h"
#include "app/logging.h"
#include "output/hid_port.h"
#include "companion/companion_channel.h"
#include "output/frame_computer.h"
#include "devices/catalogue.h"
#include "setup/setup_view.h"
#include "storage/data_processing.h"
#include "storage/project_db.h"
#include "storage/settings_files.h"
#include "timeline/time_bar.h"
#include "ui/busy_overlay.h"
#include "ui/title_strip.h"
#include "timeline/time_ruler.h"
#include "ui/main_window_parts.h"
#include "ui/close_dialog.h"
#include "ui/window_edges.h"

namespace hd {

namespace {
// The set-up's scroll area is shown and hidden, and raised, with the set-up
// itself, which the window's code shows and hides.
class SetupVisibility : public QObject {
public:
    explicit SetupVisibility(QWidget *area) : QObject(area), area_(area) {}

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::ShowToParent) {
            area_->show();
            area_->raise();
        } else if (e->type() == QEvent::HideToParent) {
            area_->hide();
        }
        return false;
    }

private:
    QWidget *area_;
};
}  // namespace

MainWindow::MainWindow(QWidget *parent) : MainWindow(AppPaths::for_user(), parent) {}

MainWindow::MainWindow(const AppPaths &paths, QWidget *parent)
    : MainWindow(std::make_unique<Project>(), nullptr, paths, parent)
{
}

MainWindow::MainWindow(Project &project, const AppPaths &paths, QWidget *parent)
    : MainWindow(nullptr, &project, paths, parent)
{
}

MainWindow::MainWindow(std::unique_ptr<Project> owned, Project *given, const AppPaths &paths, QWidget *parent)
    : QMainWindow(parent), owned_project_(std::move(owned)), project_(given ? *given : *owned_project_), paths_(paths)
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

    // 3. Frameless, with our own title strip; the window manager still moves,
    // resizes, maximises and snaps it (WindowEdges, the strip's presses).
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setMinimumSize(kMinWidth, kMinHeight);
    resize(kDefaultWidth, kDefaultHeight);
    setWindowTitle(QStringLiteral("HaloDraft"));
    new WindowEdges(this);
    // Kept once the user has stopped moving or resizing it.
    geometry_timer_ = new QTimer(this);
    geometry_timer_->setSingleShot(true);
    geometry_timer_->setInterval(500);
    connect(geometry_timer_, &QTimer::timeout, this, &MainWindow::store_geometry);

    // 4. The files in the settings folder.
    const QString &settings_folder = paths_.settings_folder;
    custom_color_path_ = settings_folder + QStringLiteral("/Customizationcolor.ini");
    fan_position_path_ = settings_folder + QStringLiteral("/Fanpositionini.ini");
    window_settings_path_ = settings_folder + QStringLiteral("/window.ini");
    // The size and place the user left the window at; the rows below are
    // then laid out for it.
    if (!settings_file_usable(window_settings_path_) ||
        !restoreGeometry(QSettings(window_settings_path_, QSettings::IniFormat)
                             .value(QStringLiteral("Window/geometry"))
                             .toByteArray()))
        resize(kDefaultWidth, kDefaultHeight);

    // 5. Desktop centre.
    if (QScreen *s = QGuiApplication::primaryScreen())
        desktop_center_ = QPoint(s->geometry().width() / 2, s->geometry().height() / 2);
    qCDebug(lcUi) << "desktopCenterPoint" << desktop_center_;

    ask_save_path = [this](const QString &folder) {
        QFileDialog d(this, QStringLiteral("Save file"), folder, QStringLiteral("Database Files (*.db)"));
        d.setAcceptMode(QFileDialog::AcceptSave);
        // A typed name without extension becomes a file the Open dialog lists.
        d.setDefaultSuffix(QStringLiteral("db"));
        return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first() : QString();
    };
    ask_open_path = [this](const QString &folder) {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Open file"), folder,
                                            QStringLiteral("Database files(*.db);;All files (*)"));
    };

    // 6. The storage worker in its own thread; it lives until the process ends.
    storage_thread_ = new QThread;
    storage_ = new DataProcessing(project_);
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
    build_menus();
    apply_tooltips();
    relayout();

    // 9. The dimming overlay covers everything while the set-up is up.
    overlay_ = new QLabel(this);
    overlay_->setGeometry(0, kStripHeight, width(), height());
    overlay_->setStyleSheet(QStringLiteral("background-color:rgba(0,0,0,70%)"));
    overlay_->show();
    overlay_->raise();

    // 16, early. Whoever drives the boxes beside the editor (the background
    // player) lets go of them before the set-up's scan greets them; the
    // release waits for its answer, so the two never write to a box at once.
    companion_ = new CompanionChannel;
    connect(this, &MainWindow::sendNotificationSyncEvent, companion_, &CompanionChannel::switchSyncCommand);
    send_synccommand();

    // 10 - 12. The controller set-up scans for boxes; a stored layout
    // completes it at once.
    qCDebug(lcUi) << "init_controller_view";
    // The set-up keeps its size; a window smaller than it scrolls it, so
    // Done and every box stay within reach.
    setup_area_ = new QScrollArea(this);
    setup_area_->setFrameShape(QFrame::NoFrame);
    setup_area_->setStyleSheet(scroll_style("background:transparent;"));
    controller_view_ = new SetupView(project_, paths_, setup_area_);
    setup_area_->setWidget(controller_view_);
    setup_area_->setGeometry(50, 50, controller_view_->width(), controller_view_->height());
    controller_view_->installEventFilter(new SetupVisibility(setup_area_));
    controller_view_->set_box_handover([this] { send_synccommand(); });
    setup_area_->raise();
    // Done builds the rows. It follows a start or New, so the timeline has
    // no block yet: rows alone are nothing to save, and the saved state is
    // taken once they exist (the set-up has already counted them in).
    connect(controller_view_, &SetupView::controller_close, this, [this] {
        view_off();
        bool blocks = false;
        {
            ReadLock lock(project_.guard());
            for (int r = 0; r < project_.tables().device_row_count && r < kMaxRows && !blocks; ++r)
                blocks = project_.tables().block_count[r] > 1;
        }
        if (!blocks)
            mark_saved_state();
    });
    const int status = read_layout_status(paths_.controller_settings_path);
    qCDebug(lcUi) << "isboxstatus" << (status != 0);
    if (status != 0 && !controller_view_->done_pressed())
        controller_view_->complete_stored_layout();

    // 13. Click shields, shown while the timeline is busy.
    for (int i = 0; i < 2; ++i) {
        shields_[i] = new QLabel(this);
        shields_[i]->setStyleSheet(QStringLiteral("background-color:rgba(0,0,0,0)"));
        shields_[i]->hide();
        shields_[i]->lower();
    }

    // 14. The busy overlay; its spinner keeps turning until the first stop.
    loading_ = new BusyOverlay(this);
    loading_->resize(size());
    loading_->isStartLoading(true);
    loading_->hide();

    // 15. The close dialog.
    close_dialog_ = new CloseDialog(this);
    close_dialog_->hide();
    connect(close_dialog_, &CloseDialog::send_btn_message, this, &MainWindow::closeandexport);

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
    connect(timebar_->compute(), &FrameComputer::send_box_lost, this, &MainWindow::receive_box_lost);
    connect(controller_view_, &SetupView::virtual_boxes_chosen, this, &MainWindow::refresh_title);
    relayout();
    mark_saved_state();
}

void MainWindow::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    relayout();
}

void MainWindow::relayout()
{
    if (!timeline_area_ || !block_time_)
        return;  // still being built
    geometry_timer_->start();
    const int w = width(), h = height();
    // Height beyond the default goes half to the device area, half to the
    // timeline's rows; below it, the device area gives it up.
    const int extra_h = h - kDefaultHeight;
    const int rows_extra = std::max(0, extra_h / 2);
    // The status line's height comes out of the device area, so the
    // timeline shows as many rows as without it.
    const int status_h = kStatusLineHeight;
    const int top_h = std::max(100, 560 + extra_h - rows_extra - status_h);
    const int strip_y = kStripHeight + top_h;  // the transport line: about 570 at the default size
    const int rows_y = strip_y + 30;
    const int rows_h = std::max(25, h - rows_y - status_h);
    const int right_w = 220;                   // the palette's column

    menu_->setGeometry(0, 0, w, kStripHeight);
    left_area_->setGeometry(0, kStripHeight, 180, top_h);
    device_area_->setGeometry(180, kStripHeight, w - 180 - right_w, top_h);
    palette_area_->setGeometry(w - right_w, kStripHeight + 10, right_w, top_h - 10);
    ruler_area_->setGeometry(180, strip_y, w - 182, 35);
    play_->move(2, strip_y);
    live_button_->move(kLiveX, strip_y);
    if (auto *caption = findChild<QLabel *>(QStringLiteral("addtextlbl")))
        caption->move(kCaptionX, strip_y);
    block_time_->move(kBlockTimeX, strip_y);
    label_area_->setGeometry(0, rows_y, 180, rows_h);
    timeline_area_->setGeometry(180, rows_y + 1, w - 182, rows_h);
    fit_timeline_scrolling();
    qCDebug(lcUi) << "layout" << w << "x" << h << ":" << rows_h / kRowHeight << "timeline rows shown";

    // The device panel fills the area when the window is wider than the
    // rig's pictures need.
    const int panel_w = std::max(device_panel_->width(), device_panel_width());
    if (panel_w != device_panel_->width())
        device_panel_->resize(panel_w, device_panel_->height());

    if (overlay_)
        overlay_->setGeometry(0, kStripHeight, w, h);
    if (shields_[1]) {
        shields_[0]->setGeometry(0, 0, w, strip_y - 10);
        shields_[1]->setGeometry(0, strip_y + 35, w, h);
    }
    if (loading_)
        loading_->resize(size());
    // The set-up keeps its size, centred below the strip; what does not fit
    // scrolls.
    if (setup_area_) {
        const QSize setup = controller_view_->size();
        const int x = std::max(0, (w - setup.width()) / 2);
        const int y = std::clamp((h - setup.height()) / 2, kStripHeight, 50);
        setup_area_->setGeometry(x, y, std::min(setup.width(), w - x), std::min(setup.height(), h - y));
    }
}

void MainWindow::moveEvent(QMoveEvent *e)
{
    QMainWindow::moveEvent(e);
    if (geometry_timer_)
        geometry_timer_->start();
}

void MainWindow::store_geometry()
{
    if (!settings_file_usable(window_settings_path_))
        return;
    QSettings(window_settings_path_, QSettings::IniFormat)
        .setValue(QStringLiteral("Window/geometry"), saveGeometry());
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
    emit sendNotificationSyncEvent(CompanionChannel::release_command());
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
    // The editor, the frame computer and the views are children that work on
    // the project: they go now, while the project surely still exists.
    // The window's own layout stays for QMainWindow to take down.
    QList<QPointer<QObject>> kids;
    for (QObject *c : children())
        if (!qobject_cast<QLayout *>(c))
            kids.append(c);
    for (const QPointer<QObject> &c : kids)
        delete c.data();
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
    p.drawPixmap(0, 0, 5000, std::max(800, height()), background_);
}

void MainWindow::mousePressEvent(QMouseEvent *e)
{
    drag_origin_ = e->pos();
    window_at_press_ = pos();
    qCDebug(lcUi) << "mainwindow";
    if (e->pos().y() < kStripHeight && e->button() == Qt::LeftButton)
        window_drag_ = true;
}

void MainWindow::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->pos().y() >= kStripHeight || e->button() != Qt::LeftButton)
        return QMainWindow::mouseDoubleClickEvent(e);
    window_drag_ = false;
    system_move_tried_ = false;
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void MainWindow::mouseMoveEvent(QMouseEvent *e)
{
    if (!window_drag_)
        return;
    // Once the pointer really moves, the window manager takes over, so the
    // window snaps and tiles like any other (a press alone would keep a
    // double click from arriving); without one it follows the pointer.
    if (!system_move_tried_ && (e->pos() - drag_origin_).manhattanLength() >= QApplication::startDragDistance()) {
        system_move_tried_ = true;
        if (windowHandle() && windowHandle()->startSystemMove()) {
            window_drag_ = false;
            return;
        }
    }
    move(window_at_press_ + (e->globalPos() - (window_at_press_ + drag_origin_)));
}

void MainWindow::mouseReleaseEvent(QMouseEvent *)
{
    window_drag_ = false;
    system_move_tried_ = false;
    update();
}

}  // namespace hd
