#include "ui/mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QDebug>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QAbstractSpinBox>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>

#include "app/globals.h"
#include "app/logging.h"
#include "output/hid_port.h"
#include "companion/notification_sync_event.h"
#include "output/cmd_compute.h"
#include "palette/palettewidget.h"
#include "setup/catalogue.h"
#include "setup/controller_view.h"
#include "storage/dataprocessing.h"
#include "storage/project_db.h"
#include "storage/settings_files.h"
#include "setup/row_plan.h"
#include "setup/time_device_name.h"
#include "timeline/time_ruler.h"
#include "timeline/timebar.h"
#include "ui/help_view.h"
#include "ui/loading_view.h"
#include "ui/main_menu.h"
#include "ui/messagecloseapp.h"
#include "views/editfan.h"

namespace hd {

namespace {

constexpr int kDevicePanelWidth = 800;  // the device area's content, without sideways scrolling
constexpr int kTimelineBaseHeight = 175;  // seven rows show without scrolling

const char *kTextButtonStyle =
    "QPushButton{background: rgb(70, 70, 70);border: 1px solid rgb(106, 106, 102);color: rgb(200, 200, 200);}"
    "QPushButton:hover{background:rgb(150, 0, 0);}QPushButton:Checked{background:rgb(150, 0, 0);}"
    "QPushButton:disabled{background: black;}";

QString scroll_style(const char *background)
{
    return QStringLiteral(
               "QScrollArea{%1 border:none;}"
               "QScrollBar:vertical{width:5px;background:transparent;}"
               "QScrollBar:horizontal{height:5px;background:transparent;}"
               "QScrollBar::handle{background:rgba(150,0,0,255);border-radius:1.9px;}"
               "QScrollBar::add-line,QScrollBar::sub-line{width:0px;height:0px;}"
               "QScrollBar::add-page,QScrollBar::sub-page{background:transparent;}")
        .arg(QLatin1String(background));
}

// The buttons' panel left of the device area.
constexpr int kLeftPanelWidth = 180;

QFont main_font()
{
    QFont f(QStringLiteral("Arial"), font_size(8, 10));
    f.setWeight(25);
    return f;
}

}  // namespace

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

    // 10 - 12. The controller set-up scans for boxes; a stored layout
    // completes it at once.
    qCDebug(lcUi) << "init_controller_view";
    controller_view_ = new Controller_view(this);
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

    // 16. Tell the lighting service to let go of the boxes.
    companion_ = new Notification_Sync_Event;
    connect(this, &MainWindow::sendNotificationSyncEvent, companion_, &Notification_Sync_Event::switchSyncCommand);
    send_synccommand();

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

void MainWindow::receive_project()
{
    // The file was read completely; only now does it replace the timeline.
    const ProjectData data = storage_->take_project();
    opening_ = false;
    loading_->isStartLoading(false);
    timebar_->editor().undo.clear();
    deletedata();
    QStringList problems;
    for (int r : apply_project(data, &problems))
        openproject(r);
    current_file_ = opening_path_;
    mark_saved_state();
    if (!problems.isEmpty()) {
        const int shown = 20;
        QStringList lines = problems.mid(0, shown);
        if (problems.size() > shown)
            lines << tr("... and %1 more.").arg(problems.size() - shown);
        show_message(tr("Parts of %1 were not loaded:\n%2")
                         .arg(QDir::toNativeSeparators(opening_path_), lines.join(QLatin1Char('\n'))));
    }
}

void MainWindow::receive_open_failed(QString path, QString reason)
{
    opening_ = false;
    loading_->isStartLoading(false);
    show_message(tr("Could not open %1: %2").arg(QDir::toNativeSeparators(path), reason));
}

void MainWindow::receive_saved(bool ok, QString path, QString reason)
{
    saving_ = false;
    loading_->isStartLoading(false);
    const Then then = after_save_;
    after_save_ = Then::Nothing;
    if (!ok) {
        // The editor stays as it is: closing or clearing now would lose the work.
        show_message(tr("Could not save %1: %2").arg(QDir::toNativeSeparators(path), reason));
        return;
    }
    current_file_ = path;
    saved_fingerprint_ = saving_fingerprint_;
    refresh_title();
    run(then);
}

bool MainWindow::is_modified() const
{
    return content_fingerprint() != saved_fingerprint_;
}

QString MainWindow::title_text() const
{
    const QString name = current_file_.isEmpty() ? tr("Untitled") : QFileInfo(current_file_).fileName();
    return modified_shown_ ? name + QLatin1Char('*') : name;
}

void MainWindow::mark_saved_state()
{
    saved_fingerprint_ = content_fingerprint();
    refresh_title();
}

void MainWindow::refresh_title()
{
    modified_shown_ = is_modified();
    const QString text = title_text();
    menu_->set_title(text);
    QStringList notes;
    if (!box_notice_.isEmpty())
        notes << box_notice_;
    if (using_virtual_boxes())
        notes << tr("Virtual boxes");
    menu_->set_note(notes.join(QStringLiteral(" · ")));
    setWindowTitle(current_file_.isEmpty() && !modified_shown_ ? QStringLiteral("HaloDraft")
                                                               : text + QStringLiteral(" - HaloDraft"));
    emit title_changed(text);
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

void MainWindow::openproject(int row)
{
    if (row < 0 || row >= kMaxRows)
        return;
    const RowRecord &rec = model().rows[row];
    if (rows_[row][Box] != rec.box || rows_[row][Port] != rec.port)
        return;
    timebar_->openproject(row);
}

void MainWindow::build_panels()
{
    menu_ = new main_menu(this);
    menu_->setGeometry(0, 0, width(), 30);
    connect(menu_, &main_menu::clicked, this, &MainWindow::message_dialog);
    connect(menu_, &main_menu::click_min, this, &QWidget::showMinimized);

    // Device area.
    device_area_ = new QScrollArea(this);
    device_area_->setGeometry(180, 30, 800, 560);
    device_area_->setStyleSheet(scroll_style("background-color:rgba(60,60,60,255);"));
    device_area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    device_area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    device_panel_ = new QWidget;
    device_panel_->setObjectName(QStringLiteral("deviceareawidget"));
    device_panel_->setAttribute(Qt::WA_StyledBackground);
    device_panel_->setStyleSheet(QStringLiteral("#deviceareawidget{background-color:rgba(60,60,60,255);}"));
    device_panel_->resize(kDevicePanelWidth, 1170);
    device_area_->setWidget(device_panel_);
    device_host_ = new device_widget(device_panel_);
    device_host_->setObjectName(QStringLiteral("devicewidget"));
    device_host_->resize(800, 570);
    device_host_->hide();
    connect(device_host_, &device_widget::send_close, this, &MainWindow::receive_close_view);

    // Ruler area (the ruler itself joins with the transport).
    ruler_area_ = new QScrollArea(this);
    ruler_area_->setGeometry(180, 590, 1018, 35);
    ruler_area_->setStyleSheet(scroll_style(""));
    ruler_area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ruler_area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ruler_area_->verticalScrollBar()->setEnabled(false);
    ruler_panel_ = new QWidget;
    ruler_panel_->setStyleSheet(QStringLiteral("background-color:rgba(40,40,40,255)"));
    ruler_panel_->resize(width() + 825, 100);
    ruler_ = new Time(ruler_panel_);
    ruler_->resize(width() + 825, 100);
    ruler_area_->setWidget(ruler_panel_);

    // Row labels.
    label_area_ = new QScrollArea(this);
    label_area_->setGeometry(0, 620, 180, 180);
    label_area_->setStyleSheet(scroll_style("background-color:rgba(40,40,40,255);") +
                               QStringLiteral("QScrollBar:horizontal{background:black;}"
                                              "QScrollBar::handle:horizontal{background:rgba(45,45,45,255);border-radius:3px;}"));
    label_area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    label_area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    label_area_->horizontalScrollBar()->hide();
    label_panel_ = new QWidget;
    label_panel_->resize(180, timeline_height_);
    row_labels_ = new time_device_name(label_panel_);
    row_labels_->resize(180, timeline_height_);
    label_area_->setWidget(label_panel_);

    // Timeline.
    timeline_area_ = new QScrollArea(this);
    timeline_area_->setGeometry(180, 621, 1018, 180);
    timeline_area_->setStyleSheet(scroll_style("background-color:rgb(30,30,30);"));
    timeline_area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    timeline_area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    timeline_area_->verticalScrollBar()->setEnabled(false);
    timeline_panel_ = new QWidget;
    timeline_panel_->resize(2025, timeline_height_);
    timebar_ = new TimeBar(timeline_panel_);
    timebar_->resize(2025, timeline_height_);
    timeline_area_->setWidget(timeline_panel_);

    connect(timeline_area_->horizontalScrollBar(), &QScrollBar::valueChanged, this, &MainWindow::scrollbar_valueX);
    connect(timeline_area_->verticalScrollBar(), &QScrollBar::valueChanged, this, &MainWindow::scrollbar_valueY);
    connect(label_area_->horizontalScrollBar(), &QScrollBar::valueChanged, this, &MainWindow::scrollbar_valueX);
    connect(label_area_->verticalScrollBar(), &QScrollBar::valueChanged, this, &MainWindow::scrollbar_valueY);

    // Colors for a row go to that row's host only: every other host would
    // ignore them. Edits come one LED at a time through the timeline.
    connect(timebar_, &TimeBar::send_rgb, this, [this](int r, int g, int b, int led, int row) {
        if (EditFan *fan = row_widget(row))
            fan->send_rgb(r, g, b, led, row);
    });
    // Nothing emits the per-LED keyboard colors: the keyboard row's playback
    // reaches its picture through the preview relay below, as every row's
    // does. A caller of send_k20GT still finds the row's host.
    connect(timebar_, &TimeBar::send_k20GT, this, [this](int r, int g, int b, int led, int row) {
        if (EditFan *fan = row_widget(row))
            fan->send_rgb(r, g, b, led, row);
    });
    // What playback sent comes back one call per changed row; each host
    // repaints at most once per frame.
    PreviewRelay *relay = timebar_->compute()->preview_relay();
    connect(
        relay, &PreviewRelay::row_colors, this,
        [this](int row, const std::uint8_t *r, const std::uint8_t *g, const std::uint8_t *b, int count) {
            if (EditFan *fan = row_widget(row))
                fan->set_play_row(row, r, g, b, count);
        },
        Qt::DirectConnection);

    // Ruler and timeline.
    connect(ruler_, &Time::send_mouse_press, timebar_, &TimeBar::receive_time_value);
    connect(ruler_, &Time::send_change_size, timebar_, &TimeBar::change_block_size);
    connect(ruler_, &Time::send_change_size, this, &MainWindow::change_timebar_size);
    connect(ruler_, &Time::sendrelease, timebar_, &TimeBar::receive_release);
    connect(ruler_, &Time::send_mouse_move, timebar_, &TimeBar::receive_move);
    connect(timebar_, &TimeBar::send_frame, this, &MainWindow::change_scrollbar_value);
    connect(timebar_, &TimeBar::send_linepos, ruler_, &Time::receive_pos);
    connect(timebar_, &TimeBar::send_timebar_wheel, this, &MainWindow::receive_wheel);
    connect(timebar_, &TimeBar::send_move_frame, ruler_, &Time::timeBarmove);
    connect(timebar_, &TimeBar::send_white_line_pos, ruler_, &Time::set_white_line_pos);
    connect(timebar_, &TimeBar::send_start_view, this, &MainWindow::receive_start_view);
    connect(timebar_, &TimeBar::send_stop_view, this, &MainWindow::receive_stop_view);
    connect(timebar_, &TimeBar::frameselectionmove, this, &MainWindow::receive_frameselectionmove);
    connect(timebar_, &TimeBar::send_deleteblock, this, &MainWindow::delete_function);

    help_ = new help_view(this);
    help_->hide();
    connect(help_, &help_view::send_close_help_view, this, &MainWindow::slotMenu_help);

    palette_ = new PaletteWidget(this);
    palette_->setGeometry(980, 40, 218, 550);
    connect(palette_, &PaletteWidget::focussed, this, &MainWindow::editfocus);
    connect(this, &MainWindow::send_open_blockcolor, palette_, &PaletteWidget::open_block);

    // Custom colors of the last run.
    int count = 0;
    {
        WriteLock lock(timeline_guard);
        count = read_custom_colors(custom_color_path_, model().custom_colors);
    }
    emit send_open_blockcolor(count);
}

void MainWindow::build_buttons()
{
    const QFont font = main_font();
    const QFontMetrics fm(font);
    // Widest line of a caption, in this font at this DPI.
    auto text_width = [&](const QString &text) {
        int w = 0;
        for (const QString &line : text.split(QLatin1Char('\n')))
            w = std::max(w, fm.horizontalAdvance(line));
        return w;
    };
    // The text buttons grow to their caption; next_x is where the next one
    // of a row may start.
    int next_x = 0;
    auto text_button = [&](const char *name, const char *text, int x, int y) {
        auto *b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        const int w = std::max(40, text_width(b->text()) + 10);
        b->setGeometry(x, y, w, 40);
        next_x = x + w + 7;
        b->setFont(font);
        b->setFocusPolicy(Qt::NoFocus);
        b->setStyleSheet(QString::fromLatin1(kTextButtonStyle));
        return b;
    };
    auto label = [&](const char *name, const QString &text, const QRect &r) {
        auto *l = new QLabel(text, this);
        if (name)
            l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(r);
        l->setFont(font);
        return l;
    };
    // A caption centred under its button, as wide and tall as its text, kept
    // inside the panel so it never runs into the device area.
    auto caption = [&](const QString &text, int button_x, int y) {
        const int lines = text.count(QLatin1Char('\n')) + 1;
        const int w = text_width(text) + 2;
        const int x = std::clamp(button_x + 20 - w / 2, 0, std::max(0, kLeftPanelWidth - w));
        QLabel *l = label(nullptr, text, QRect(x, y, w, fm.height() * lines + 2));
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        l->setStyleSheet(QStringLiteral("color:white;background:transparent"));
        return l;
    };
    auto plain_label = [&](const char *name, const QString &text, const QRect &r) {
        QLabel *l = label(name, text, r);
        l->setStyleSheet(QStringLiteral("color:white"));
        return l;
    };
    auto picture_button = [&](const char *name, const char *picture, int x, int y, int w = 40, int h = 40) {
        auto *b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, y, w, h);
        b->setFocusPolicy(Qt::NoFocus);
        b->setStyleSheet(QStringLiteral("QPushButton{border-image:url(%1);border-radius: 6px;}")
                             .arg(image_path(QString::fromLatin1(picture))));
        return b;
    };

    connect(text_button("newbtn", "Return", 10, 60), &QPushButton::clicked, this, &MainWindow::slotMenu_New);
    connect(text_button("openbtn", "Open", std::max(67, next_x), 60), &QPushButton::clicked, this, &MainWindow::slotMenu_Open);
    connect(text_button("savebtn", "Save", std::max(125, next_x), 60), &QPushButton::clicked, this, &MainWindow::slotMenu_Save);
    connect(text_button("helpbtn", "Help", 10, 110), &QPushButton::clicked, this, &MainWindow::slotMenu_help);

    plain_label("templatetext", QStringLiteral("Templates"), QRect(0, 180, 180, 15))->setAlignment(Qt::AlignCenter);
    const struct {
        const char *name, *picture, *text;
        int x, y, label_y;
    } templates[] = {
        {"wavebtn", "Images/Wave.png", "Wave", 10, 220, 260},
        {"pulsebtn", "Images/Pulse.png", "Pulse", 70, 220, 260},
        {"tempo1btn", "Images/Tempo 1.png", "Tempo 1", 130, 220, 260},
        {"tempo1btn2", "Images/Tempo 2.png", "Tempo 2", 10, 300, 340},
        {"motionbtn", "Images/Motion.png", "Motion", 70, 300, 340},
        {"heapupbtn", "Images/heap up.png", "Heap Up", 130, 300, 340},
    };
    void (TimeBar::*const effects[])() = {&TimeBar::set_wave_block,   &TimeBar::set_pulse_block,
                                          &TimeBar::set_tempo_block,  &TimeBar::set_tempo2_block,
                                          &TimeBar::set_motion_block, &TimeBar::set_heapup_block};
    int e = 0;
    for (const auto &t : templates) {
        connect(picture_button(t.name, t.picture, t.x, t.y), &QPushButton::clicked, timebar_, effects[e++]);
        caption(QString::fromLatin1(t.text), t.x, t.label_y);
    }

    plain_label("featurestext", QStringLiteral("Functions"), QRect(0, 370, 180, 15))->setAlignment(Qt::AlignCenter);
    const struct {
        const char *name, *picture, *text;
        int x, y, label_y;
    } functions[] = {
        {"1", "Images/Clockwise.png", "Clockwise", 10, 405, 445},
        {"0", "Images/Counter.png", "Counter\nClockwise", 70, 405, 445},
        {"5", "Images/Gradual.png", "Gradual", 130, 405, 445},
        {"3", "Images/Cycle +.png", "Rotate +", 10, 485, 530},
        {"2", "Images/Cycle -.png", "Rotate -", 70, 485, 530},
    };
    for (const auto &f : functions) {
        QPushButton *b = picture_button(f.name, f.picture, f.x, f.y);
        if (QByteArray(f.name) == "5")
            connect(b, &QPushButton::clicked, this, &MainWindow::select_btn);
        else
            connect(b, &QPushButton::released, this, &MainWindow::select_btn);
        caption(QString::fromLatin1(f.text), f.x, f.label_y);
    }
    connect(picture_button("6", "Images/auto_on.png", 135, 555, 30, 15), &QPushButton::clicked, this, &MainWindow::select_btn);
    {
        // Right-aligned to the panel's edge under its switch, however wide the text.
        const QString text = QStringLiteral("Add Object");
        const int w = text_width(text) + 2;
        plain_label("autoaddtextlbl", text, QRect(kLeftPanelWidth - 2 - w, 570, w, std::max(15, fm.height())))
            ->setStyleSheet(QStringLiteral("color:white;background:transparent"));
    }

    play_ = new QPushButton(this);
    play_->setObjectName(QStringLiteral("btn_play"));
    play_->setGeometry(2, 590, 35, 25);
    play_->setFocusPolicy(Qt::NoFocus);
    play_->setStyleSheet(QStringLiteral("QPushButton{background-color:rgb(100,0,0);border:none;}"));
    set_play_picture(QStringLiteral("Images/Play.png"));
    connect(play_, &QPushButton::clicked, this, &MainWindow::change_startimg);

    auto *timeline_label = plain_label("addtextlbl", QStringLiteral("Timeline"), QRect(39, 590, 74, 25));
    timeline_label->setAlignment(Qt::AlignCenter);
    timeline_label->setStyleSheet(QStringLiteral("background-color:rgb(100,0,0);color:white"));

    block_time_ = new QComboBox(this);
    block_time_->setObjectName(QStringLiteral("blocktime"));
    block_time_->setGeometry(113, 590, 65, 25);
    block_time_->setEditable(false);
    block_time_->setFocusPolicy(Qt::NoFocus);
    block_time_->addItems({QStringLiteral("0.04(s)"), QStringLiteral("0.2(s)"), QStringLiteral("0.4(s)"),
                           QStringLiteral("0.6(s)"), QStringLiteral("0.8(s)"), QStringLiteral("1.0(s)")});
    block_time_->setCurrentIndex(5);
    connect(block_time_, QOverload<int>::of(&QComboBox::activated), this, &MainWindow::send_block_value);
    block_time_->setStyleSheet(
        QStringLiteral("QComboBox{background-color:black;color:white;font:12px \"Arial\";border:none;}"
                       "QComboBox::drop-down{border:none;}"
                       "QComboBox::down-arrow{image:url(%1);}"
                       "QComboBox QAbstractItemView{background-color:black;color:white;selection-background-color:rgb(120,0,0);}")
            .arg(image_path(QStringLiteral("Images/Switch1.png"))));
}

void MainWindow::set_row_count_locked(int rows)
{
    WriteLock lock(timeline_guard);
    tables().device_row_count = rows;
}

int MainWindow::kind_of_box(int box) const
{
    return box >= 0 && box < 16 ? box_kind_[box] : -1;
}

EditFan *MainWindow::row_widget(int row) const
{
    return row >= 0 && row < kMaxRows ? fans_[row] : nullptr;
}

int MainWindow::row_field(int row, RowField f) const
{
    return row >= 0 && row < kMaxRows ? rows_[row][f] : -1;
}

void MainWindow::view_off()
{
    controller_view_->hide();
    overlay_->hide();
    const SetupModel &setup = controller_view_->setup();
    const int timeline_width = int(1.68 * width());

    BoxRecord enabled[kMaxBoxes];
    for (int b = 0; b < kMaxBoxes; ++b)
        if (setup.is_found(b))
            enabled[b] = setup.boxes[b];
    const RowPlan plan = plan_rows(enabled, setup.keyboard_in_use);

    int r = 0;
    for (const PlannedRow &p : plan.rows) {
        if (r >= kMaxRows)
            break;
        auto *fan = new EditFan(device_panel_);
        fans_[r] = fan;
        fan->set_type(p.type);
        fan->set_box(p.box);
        fan->set_port(p.port);
        rows_[r][Box] = p.box;
        rows_[r][Port] = p.port;
        rows_[r][Type] = p.type;
        rows_[r][Leds] = p.leds;
        rows_[r][Kind] = p.kind;
        if (p.type != kKeyboardType)
            box_kind_[p.box] = p.kind;
        {
            WriteLock lock(timeline_guard);
            RowRecord &rec = model().rows[r];
            rec.type = p.type;
            rec.led_count = p.leds;
            rec.box = p.box;
            rec.port = p.port;
            rec.kind = p.kind;
        }
        // A rebuilt row must not keep the route of the device it had before.
        // The keyboard row has its own address (box 16, kind 10) from the
        // start, so an opened project plays on it before anything is painted.
        timebar_->compute()->set_row_route(r, p.box, p.port, p.kind);
        timebar_->editor().route_known[r] = 1;
        fan->create_view(p.type, p.box, p.port, p.kind, r);
        fan->setGeometry(QRect(p.pos, p.host));
        row_labels_->set_device_name(p.type, r);
        timebar_->editor().row_device[r][0] = p.type;
        fan->show();
        fan->set_row(r);
        ++r;
    }
    row_count_ = r;
    set_row_count_locked(r);
    set_timewindow(timeline_width);
    set_devicewindow(plan.panel_height());

    QSettings positions(fan_position_path_, QSettings::IniFormat);
    for (int i = 0; i < row_count_; ++i) {
        EditFan *fan = fans_[i];
        wire_row(fan);
        fan->shrink(kDeviceViewSize);
        fan->set_panel_size(device_panel_->width(), device_panel_->height());
        const QString base = QStringLiteral("/Fanini%1").arg(i);
        const int box = positions.value(base + QStringLiteral("/box")).toInt();
        const int port = positions.value(base + QStringLiteral("/device")).toInt();
        if (positions.contains(base + QStringLiteral("/X")) && box == rows_[i][Box] && port == rows_[i][Port]) {
            // A stored position may come from a larger panel or a hand-edited
            // file; keep the picture where a drag could have left it (up to
            // 50 px past the top-left, wholly inside at the right and bottom),
            // or it could never be reached again.
            const int max_x = std::max(-50, device_panel_->width() - fan->width());
            const int max_y = std::max(-50, device_panel_->height() - fan->height());
            const int x = std::clamp(positions.value(base + QStringLiteral("/X")).toInt(), -50, max_x);
            const int y = std::clamp(positions.value(base + QStringLiteral("/Y")).toInt(), -50, max_y);
            fan->move(x, y);
        }
    }

    if (!first_build_done_ || !new_project_) {
        connect(palette_, &PaletteWidget::sendallclicked, this, &MainWindow::receive_allclicked, Qt::UniqueConnection);
        connect(palette_, &PaletteWidget::sendSelectRGB, timebar_, &TimeBar::receive_RGB, Qt::UniqueConnection);
        // Each color picked starts a new undo step for what is painted with it.
        connect(palette_, &PaletteWidget::sendSelectRGB, &timebar_->editor(), &TimelineEditor::begin_gesture,
                Qt::UniqueConnection);
        connect(timebar_, &TimeBar::send_fannum, this, &MainWindow::receive_edit_fan, Qt::UniqueConnection);
        connect(row_labels_, &time_device_name::send_fannum, this, &MainWindow::receive_edit_fan, Qt::UniqueConnection);
        connect(timebar_, &TimeBar::block_true, this, &MainWindow::receive_block, Qt::UniqueConnection);
        connect(timebar_, &TimeBar::chnage_bar, this, &MainWindow::receive_bar, Qt::UniqueConnection);
        // No generator emits send_wave_color yet; a caller shows a block of a
        // row on its picture.
        connect(timebar_, &TimeBar::send_wave_color, this, &MainWindow::receive_wave_color, Qt::UniqueConnection);
        first_build_done_ = true;
    }
    new_project_ = 0;
    for (int i = row_count_; i < kMaxRows; ++i)
        timebar_->editor().row_device[i][0] = -1;
    timebar_->update();
}

void MainWindow::wire_row(EditFan *fan)
{
    TimeBar *tb = timebar_;
    connect(palette_, &PaletteWidget::sendSelectRGB, fan, &EditFan::set_RGB);
    fan->set_RGB(palette_->red(), palette_->green(), palette_->blue());
    connect(fan, &EditFan::sendnewblock, tb, &TimeBar::newblock);
    connect(fan, &EditFan::send_fan_Num, tb, &TimeBar::receive_fan_Num);
    connect(fan, &EditFan::send_fan_Num, this, &MainWindow::receive_edit_fan);
    connect(fan, &EditFan::send_comput_rgb, tb, &TimeBar::save_color);
    // No view emits send_m_point yet; the origin it sets is the window drag's.
    connect(fan, &EditFan::send_m_point, this, &MainWindow::receive_mpoint);
    connect(fan, &EditFan::send_close_view, this, &MainWindow::receive_close_view);
    connect(fan, &EditFan::change_fan_mode, this, &MainWindow::change_fan_size);
    connect(fan, &EditFan::send_select_cmd, this, &MainWindow::select_cmd);
    connect(fan, &EditFan::send_fannum_pos, this, &MainWindow::ini_fan_pos);
    connect(tb, &TimeBar::send_id, fan, &EditFan::send_id);
    // Nothing in the timeline emits save_rgb_map yet: the hosts clear their
    // views through save_edit_map. Wired so a caller reaches every row.
    connect(tb, &TimeBar::save_rgb_map, fan, &EditFan::save_rgb_map);
    connect(tb, &TimeBar::save_edit_map, fan, &EditFan::save_edit_map);
}

void MainWindow::set_device()
{
    overlay_->show();
    overlay_->raise();
    controller_view_->show();
    controller_view_->raise();
    for (int r = 0; r < row_count_; ++r) {
        if (EditFan *fan = fans_[r]) {
            for (int led = 0; led < kMaxLeds; ++led)
                fan->send_rgb(0, 0, 0, led, r);
            delete fan;
            fans_[r] = nullptr;
        }
        row_labels_->remove_row(r);
        for (int &v : rows_[r])
            v = -1;
    }
    timebar_->editor().clear();
    for (int r = 0; r < kMaxRows; ++r) {
        timebar_->compute()->set_row_route(r, -1, -1, -1);
        timebar_->editor().route_known[r] = 0;
    }
    set_row_count_locked(0);
    block_time_->setCurrentIndex(5);
    timebar_->editor().block_length = 25;
    qCDebug(lcUi) << "send_block_value_index" << 25;
    row_labels_->select_device_row(0);
    row_count_ = 0;
    selected_count_ = 0;
    selected_row_ = last_selected_row_ = -1;
}

void MainWindow::set_timewindow(int width)
{
    // As tall as the rows (one row pitch each, seven at least), from scratch
    // each build: adding 50 per row to the last height left blank rows under
    // the last one and grew with every rebuild.
    const int rows = tables().device_row_count;
    const int height = std::max(kTimelineBaseHeight, rows * kRowHeight);
    const bool scrolls = rows > 7;
    timeline_area_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    timeline_area_->verticalScrollBar()->setEnabled(scrolls);
    timeline_height_ = height;
    qCDebug(lcUi) << "devicecount" << tables().device_row_count;
    timeline_panel_->resize(width, height);
    timebar_->resize(width, height);
    ruler_panel_->resize(width, ruler_panel_->height());
    label_panel_->resize(180, height);
    row_labels_->resize(180, height);
    // New rows are shown from the first, never from where the old ones were
    // scrolled to.
    timeline_area_->verticalScrollBar()->setValue(0);
    label_area_->verticalScrollBar()->setValue(0);
}

void MainWindow::set_devicewindow(int h)
{
    qCDebug(lcUi) << "set_devicewindow" << h << device_panel_->size();
    if (h < 460)
        return;
    device_panel_->resize(kDevicePanelWidth, h);
    device_host_->resize(kDevicePanelWidth, h);
    device_area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void MainWindow::receive_edit_fan(int row)
{
    if (row < 0 || row >= row_count_ || !fans_[row])
        return;
    row_labels_->select_device_row(row);
    timebar_->editor().current_row = row;
    last_selected_row_ = selected_row_ == -1 ? row : selected_row_;
    selected_row_ = row;
    const int prev = last_selected_row_;
    if (EditFan *old = row_widget(prev)) {
        old->set_selected(false);
        timebar_->compute()->test_port(prev, rows_[prev][Box], rows_[prev][Port], kind_of_box(rows_[prev][Box]), 0);
        old->lower();
        if (old->is_enlarged()) {
            if (prev == row) {
                old->set_selected(true);
                old->raise();
            } else {
                qCDebug(lcUi) << "lastfanNum != fanNum";
                receive_close_view(prev);
                device_host_->hide();
            }
        }
    }
    EditFan *fan = fans_[row];
    if (!fan->is_enlarged()) {
        if (led_editor_open) {
            qCDebug(lcUi) << "set_size";
            enlarge_row(row);
        }
        fan->set_selected(true);
        timebar_->compute()->test_port(row, rows_[row][Box], rows_[row][Port], kind_of_box(rows_[row][Box]), 1);
        fan->raise();
    }
    if (row != prev) {
        qCDebug(lcUi) << "lastfanNum != nowfanNum";
        timebar_->update();
        timebar_->editor().current_row = row;
        timebar_->editor().commit(prev);
    }
    scroll_to_row(row);
    after_picture_press_ = false;  // the last step of a press on a picture
    update();
}

void MainWindow::receive_block(int, int row)
{
    if (row < 0 || row >= row_count_ || !fans_[row])
        return;
    last_selected_row_ = selected_row_;
    row_labels_->select_device_row(row);
    if (EditFan *old = row_widget(selected_row_)) {
        old->set_selected(false);
        old->lower();
        if (old->is_enlarged() && selected_row_ != row) {
            receive_close_view(selected_row_);
            device_host_->hide();
        }
    }
    selected_row_ = row;
    fans_[row]->set_selected(true);
    if (led_editor_open && !fans_[row]->is_enlarged())
        enlarge_row(row);
    scroll_to_row(row);
}

void MainWindow::scroll_to_row(int row)
{
    if (after_picture_press_) {
        scroll_row_ = row;
        scroll_timer_->start();
        return;
    }
    scroll_now(row);
}

void MainWindow::scroll_now(int row)
{
    EditFan *fan = row_widget(row);
    if (!fan)
        return;
    if (fan->y() >= 501)
        device_area_->verticalScrollBar()->setValue(fan->y() + fan->height());
    else if (fan->y() < 101)
        device_area_->verticalScrollBar()->setValue(0);
}

void MainWindow::change_fan_size(int row, int mode)
{
    if (mode == 1) {
        scroll_timer_->stop();  // the enlarged view places itself
        led_editor_open = 1;
        receive_edit_fan(row);
    } else {
        // A press on a small picture: the scrolls it leads to wait.
        const EditFan *fan = row_widget(row);
        after_picture_press_ = fan && !fan->is_enlarged();
        led_editor_open = 0;
    }
}

void MainWindow::enlarge_row(int row)
{
    EditFan *fan = row_widget(row);
    if (!fan)
        return;
    device_host_->set_row(row);
    device_host_->show();
    device_host_->raise();
    fan->enlarge();
    device_area_->verticalScrollBar()->setEnabled(false);
    if (view_memory_ == QPoint(-1, -1)) {
        view_memory_ = fan->pos();
        qCDebug(lcUi) << "fansizex" << view_memory_;
    }
    fan->move(enlarged_host_position(fan->type(), fan->pos()));
    scroll_memory_v_ = device_area_->verticalScrollBar()->value();
    scroll_memory_h_ = device_area_->horizontalScrollBar()->value();
    device_area_->verticalScrollBar()->setValue(0);
    // The enlarged keyboard is wider than the device area: the area scrolls
    // sideways until it is closed, so every key can be reached.
    if (QWidget *view = fan->findChild<QWidget *>(QStringLiteral("k20_view"))) {
        const int right = fan->x() + view->geometry().right() + 20;
        if (right > device_panel_->width()) {
            device_panel_->resize(right, device_panel_->height());
            device_area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        }
    }
    fan->raise();
    update();
}

void MainWindow::receive_close_view(int row)
{
    qCDebug(lcUi) << "receive_close_view";
    // What comes after closing the LED editor is an edit of its own.
    timebar_->editor().begin_gesture();
    EditFan *fan = row_widget(row);
    if (!fan)
        return;
    fan->shrink(kDeviceViewSize);
    if (view_memory_ != QPoint(-1, -1)) {
        fan->move(view_memory_);
        view_memory_ = QPoint(-1, -1);
    }
    device_host_->hide();
    if (device_panel_->width() != kDevicePanelWidth) {
        device_panel_->resize(kDevicePanelWidth, device_panel_->height());
        device_area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    device_area_->verticalScrollBar()->setValue(scroll_memory_v_);
    device_area_->horizontalScrollBar()->setValue(scroll_memory_h_);
    device_area_->verticalScrollBar()->setEnabled(true);
    led_editor_open = 0;
    update();
}

void MainWindow::select_cmd(int row, int box, int port)
{
    if (row < 0 || row >= kMaxRows)
        return;
    rows_[row][Box] = box;
    rows_[row][Port] = port;
    qCDebug(lcUi) << "select_cmd";
}

void MainWindow::ini_fan_pos()
{
    QSettings s(fan_position_path_, QSettings::IniFormat);
    for (int r = 0; r < tables().device_row_count && r < kMaxRows; ++r) {
        if (!fans_[r])
            continue;
        const QString base = QStringLiteral("/Fanini%1").arg(r);
        s.setValue(base + QStringLiteral("/box"), model().rows[r].box);
        s.setValue(base + QStringLiteral("/device"), model().rows[r].port);
        s.setValue(base + QStringLiteral("/X"), fans_[r]->x());
        s.setValue(base + QStringLiteral("/Y"), fans_[r]->y());
    }
}

void MainWindow::receive_mpoint(QPoint p)
{
    // The window is dragged from this point, given in the host's
    // coordinates, which sit at (310, 40) in the window.
    drag_origin_ = p + QPoint(310, 40);
    qCDebug(lcUi) << "mainwindow";
}

void MainWindow::receive_wave_color(int row, int v)
{
    if (EditFan *fan = row_widget(row))
        fan->choose_block_fancolor(v, row);
}

void MainWindow::receive_bar(int row)
{
    scroll_to_row(row);
    int v = -1;
    if (row == 0 || row == 1)
        v = 0;
    else if (row >= 7 && row <= 13)
        v = 175;
    else if (row >= 14 && row <= 20)
        v = 350;
    if (v >= 0) {
        timeline_area_->verticalScrollBar()->setValue(v);
        label_area_->verticalScrollBar()->setValue(v);
    }
}

void MainWindow::receive_allclicked()
{
    timebar_->editor().begin_gesture();  // filling all LEDs is one edit
    for (int r = 0; r < row_count_; ++r)
        if (fans_[r] && fans_[r]->is_selected())
            fans_[r]->fill_all();
    if (led_editor_open)
        return;
    TimelineEditor &ed = timebar_->editor();
    if (ed.block_exists(ed.current_row, ed.current_block)) {
        ed.move_playhead(tables().block_x2[ed.current_row][ed.current_block]);
        timebar_->pushsave();
    }
}

void MainWindow::scrollbar_valueX(int v)
{
    ruler_area_->horizontalScrollBar()->setValue(v);
}

void MainWindow::scrollbar_valueY(int v)
{
    label_area_->verticalScrollBar()->setValue(v);
    timeline_area_->verticalScrollBar()->setValue(v);
}

void MainWindow::message_dialog()
{
    ask_then(Then::Close);
}

void MainWindow::closeandexport(int code)
{
    const Then then = asked_;
    asked_ = Then::Nothing;
    close_dialog_->hide();
    switch (code) {
    case 2:
        run(then);
        break;
    case 1:
        // What was asked for runs only once the save has succeeded; a
        // cancelled file dialog or a failed save keeps everything as it is.
        save_then(then);
        break;
    default:
        break;
    }
}

void MainWindow::ask_then(Then then)
{
    if (busy())
        return;
    if (!is_modified()) {
        run(then);
        return;
    }
    asked_ = then;
    close_dialog_->show();
    close_dialog_->raise();
}

void MainWindow::run(Then then)
{
    switch (then) {
    case Then::Close:
        close_window();
        break;
    case Then::New:
        start_new_project();
        break;
    case Then::Open:
        open_with_dialog();
        break;
    case Then::Nothing:
        break;
    }
}

void MainWindow::close_window()
{
    qCDebug(lcUi) << "close()" << palette_->custom_count();
    write_custom_colors(custom_color_path_, model().custom_colors, palette_->custom_count());
    closing_ = true;
    close();
}

void MainWindow::slotMenu_help()
{
    help_shown_ = !help_->isHidden();
    if (help_shown_)
        help_->hide();
    else
        help_->show();
    help_->raise();
}

void MainWindow::editfocus(bool focused)
{
    // Text fields get their keys anyway: the key map yields to them.
    qCDebug(lcUi) << "focus" << focused;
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

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (closing_) {
        event->accept();
        return;
    }
    event->ignore();
    // A save or an open in progress finishes first.
    if (!busy())
        message_dialog();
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

}  // namespace hd

namespace hd {

void MainWindow::set_play_picture(const QString &picture)
{
    play_picture_ = picture;
    play_->setIcon(QIcon(image_path(picture)));
    play_->setIconSize(QSize(20, 20));
}

void MainWindow::change_startimg()
{
    TimelineEditor &ed = timebar_->editor();
    if (!ed.playing && ed.has_content) {
        send_synccommand();
        set_play_picture(QStringLiteral("Images/stop.png"));
        timebar_->pushstart();
    } else if (ed.playing) {
        set_play_picture(QStringLiteral("Images/Play.png"));
        timebar_->pushstop();
    }
}

void MainWindow::send_block_value(int index)
{
    static const int frames[] = {1, 5, 10, 15, 20, 25};
    const int value = index >= 0 && index < 6 ? frames[index] : 0;
    timebar_->editor().block_length = value;
    qCDebug(lcUi) << "send_block_value_index" << value;
}

void MainWindow::select_btn()
{
    bool ok = false;
    const int code = sender() ? sender()->objectName().toInt(&ok) : -1;
    if (!ok)
        return;
    switch (code) {
    case 0:
    case 1:
        timebar_->rotate_color(code);
        break;
    case 2:
    case 3:
        timebar_->cycle_color(code);
        break;
    case 5:
        timebar_->new_motion_mode();
        break;
    case 6: {
        auto_add_ = !auto_add_;
        timebar_->editor().add_object = auto_add_ ? 1 : 0;
        auto *b = qobject_cast<QPushButton *>(sender());
        if (b)
            b->setStyleSheet(QStringLiteral("QPushButton{border-image:url(%1);border-radius: 6px;}")
                                 .arg(image_path(auto_add_ ? QStringLiteral("Images/auto_on.png")
                                                           : QStringLiteral("Images/auto_off.png"))));
        break;
    }
    default:
        break;
    }
}

void MainWindow::slotMenu_New()
{
    qCDebug(lcUi) << "slotMenu_New...";
    ask_then(Then::New);
}

void MainWindow::start_new_project()
{
    qCDebug(lcUi) << "setdeivce";
    new_project_ = 1;
    timebar_->editor().undo.clear();  // the history belongs to the project left
    set_device();
    ruler_->reset();
    current_file_.clear();
    mark_saved_state();
}

void MainWindow::change_scrollbar_value(int x)
{
    for (int base = 1000; base <= 5000; base += 1000)
        if (x >= base + 1 && x <= base + 49) {
            ruler_area_->horizontalScrollBar()->setValue(x - 5);
            timeline_area_->horizontalScrollBar()->setValue(x - 5);
            return;
        }
    if (x >= 6 && x <= 49) {
        ruler_area_->horizontalScrollBar()->setValue(0);
        timeline_area_->horizontalScrollBar()->setValue(0);
    }
}

void MainWindow::receive_wheel(int d)
{
    int end = 1000;
    switch (zoom_) {
    case 2: end = 3000; break;
    case 4: end = 7050; break;
    case 8: end = 15040; break;
    default: break;
    }
    QScrollBar *bar = timeline_area_->horizontalScrollBar();
    int v = bar->value() - zoom_ * d;
    if (v < 0)
        v = 0;
    if (v >= end)
        v = end;
    bar->setValue(v);
}

void MainWindow::change_timebar_size(int, int z)
{
    zoom_ = z;
    {
        WriteLock lock(timeline_guard);
        model().zoom = z;
    }
    timeline_area_->horizontalScrollBar()->show();
    const int w = 2025 * z;
    const int ruler_w = z == 1 ? width() + 825 : w;
    ruler_panel_->resize(ruler_w, timeline_height_);
    ruler_->resize(ruler_w, timeline_height_);
    timeline_panel_->resize(w, timeline_height_);
    timebar_->resize(w, timeline_height_);
    const int x = timebar_->editor().playhead_x;
    if (x > 500) {
        int v;
        if (z != 1)
            v = x - 540;
        else
            v = x < 1001 ? 0 : 1000;
        ruler_area_->horizontalScrollBar()->setValue(v);
        timeline_area_->horizontalScrollBar()->setValue(v);
    }
    qCDebug(lcUi) << "size" << w << "timebarpos" << x;
}

void MainWindow::receive_start_view()
{
    qCDebug(lcUi) << "receive_start_view";
    for (QLabel *s : shields_) {
        s->show();
        s->raise();
    }
}

void MainWindow::receive_stop_view()
{
    qCDebug(lcUi) << "receive_stop_view";
    for (QLabel *s : shields_) {
        s->hide();
        s->lower();
    }
}

void MainWindow::delete_function()
{
    timebar_->editor().delete_function();
}

void MainWindow::receive_frameselectionmove(int x)
{
    timebar_->editor().move_selection_to(x);
}

void MainWindow::start_view()
{
    loading_->isStartLoading(true);
}

void MainWindow::stop_view()
{
    // What follows a save waits for its result (receive_saved).
    if (!busy())
        loading_->isStartLoading(false);
}

QString MainWindow::project_folder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                           QStringLiteral("/HaloDraft");
    qCDebug(lcUi) << "path====" << folder;
    if (!QDir(folder).exists() && QDir().mkpath(folder))
        qCDebug(lcUi) << "directory now exists";
    return folder;
}

void MainWindow::slotMenu_Save()
{
    qCDebug(lcUi) << "slotMenu_Save...";
    save_then(Then::Nothing);
}

bool MainWindow::save_then(Then then)
{
    if (busy())
        return false;
    // What is on screen is what is saved: blocks still being painted count.
    timebar_->editor().commit_pending_rows();
    QString path = ask_save_path(project_folder());
    qCDebug(lcUi) << "dbname" << path;
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".db");
    after_save_ = then;
    saving_fingerprint_ = content_fingerprint();
    saving_ = true;
    // Covered at once, so no key or click slips in before the worker starts.
    start_view();
    emit send_save(path);
    return true;
}

void MainWindow::slotMenu_Open()
{
    ask_then(Then::Open);
}

void MainWindow::open_with_dialog()
{
    if (busy())
        return;
    const QString path = ask_open_path(project_folder());
    if (path.isEmpty())
        return;
    // The current project stays until the file has been read completely.
    opening_ = true;
    opening_path_ = path;
    start_view();
    emit send_open(path);
}

void MainWindow::deletedata()
{
    qCDebug(lcUi) << "Delete_Data...";
    ruler_->reset();
    timebar_->editor().clear();
    row_labels_->select_device_row(-1);
    selected_count_ = 0;
}

void MainWindow::follow_playhead(bool right)
{
    const int x = timebar_->editor().playhead_x;
    const int z2 = 2 * zoom_;
    int s = timeline_area_->horizontalScrollBar()->value();
    if (right && x > s + 1017)
        s += z2;
    else if (!right && x < s)
        s -= z2;
    timeline_area_->horizontalScrollBar()->setValue(s);
    ruler_area_->horizontalScrollBar()->setValue(s);
    key_scroll_ = ruler_area_->horizontalScrollBar()->value();
    qCDebug(lcUi) << "Linepos:" << x << key_scroll_;
}

namespace {
// Widgets that need the keys for typing.
bool takes_text(const QWidget *w)
{
    if (!w)
        return false;
    if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w) ||
        qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w))
        return true;
    const auto *combo = qobject_cast<const QComboBox *>(w);
    return combo && combo->isEditable();
}
}  // namespace

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QMainWindow::eventFilter(watched, event);
    auto *w = qobject_cast<QWidget *>(watched);
    // Keys of dialogs, menus and other windows are theirs.
    if (!w || w->window() != this || QApplication::activeModalWidget())
        return false;
    // Nothing reaches the editor while a save or an open runs.
    if (busy() || loading_->isVisible())
        return true;
    if (takes_text(QApplication::focusWidget()))
        return false;
    auto *e = static_cast<QKeyEvent *>(event);
    return type == QEvent::KeyPress ? key_press(e) : key_release(e);
}

bool MainWindow::key_press(QKeyEvent *e)
{
    const Qt::KeyboardModifiers mods = e->modifiers();
    TimelineEditor &ed = timebar_->editor();
    const int key = e->key();
    if (key == Qt::Key_Escape) {
        message_dialog();
    } else if (key == Qt::Key_Right && (mods & Qt::ShiftModifier)) {
        timebar_->next_edge();
        moved_by_key_ = 1;
    } else if (key == Qt::Key_Left && (mods & Qt::ShiftModifier)) {
        timebar_->previous_edge();
        moved_by_key_ = 1;
    } else if (key == Qt::Key_C && (mods & Qt::ControlModifier)) {
        ed.copy_selection();
    } else if (key == Qt::Key_V && (mods & Qt::ControlModifier)) {
        ed.paste();
    } else if ((key == Qt::Key_Z && (mods & Qt::ControlModifier) && (mods & Qt::ShiftModifier)) ||
               (key == Qt::Key_Y && (mods & Qt::ControlModifier))) {
        ed.ctrl_held = false;
        ed.redo_snapshot();
    } else if (key == Qt::Key_Z && (mods & Qt::ControlModifier)) {
        ed.restoring = true;
        ed.ctrl_held = false;
        ed.restore_snapshot();
        ed.restoring = false;
    } else if (key == Qt::Key_Right) {
        timebar_->step_right();
        follow_playhead(true);
        moved_by_key_ = 1;
    } else if (key == Qt::Key_Left) {
        timebar_->step_left();
        follow_playhead(false);
        moved_by_key_ = 1;
    } else if (key == Qt::Key_Up) {
        ed.row_up();
    } else if (key == Qt::Key_Down) {
        ed.row_down();
    } else if (key == Qt::Key_Control) {
        ed.ctrl_pressed();
    } else if (key == Qt::Key_Delete) {
        // The deletion takes its own undo step, and none when nothing goes.
        if (tables().block_count[ed.current_row] > 1 || ed.pending_holds_block(ed.current_row)) {
            block_edit_active = 1;
            ed.fill_auto_clipboard();
            delete_function();
        }
    } else if (key == Qt::Key_Space) {
        qCDebug(lcUi) << "key_Space" << ed.playing;
        if (!ed.playing && ed.has_content) {
            set_play_picture(QStringLiteral("Images/stop.png"));
            timebar_->pushstart();
        } else if (ed.playing) {
            set_play_picture(QStringLiteral("Images/Play.png"));
            timebar_->pushstop();
        }
    } else {
        return false;  // not in the key map: the focused widget may use it
    }
    return true;
}

bool MainWindow::key_release(QKeyEvent *e)
{
    TimelineEditor &ed = timebar_->editor();
    if (e->key() == Qt::Key_Control) {
        ed.ctrl_released();
    } else if (ed.ctrl_held && e->key() == Qt::Key_C) {
        qCDebug(lcUi) << "release ctrl+c";
        ed.frameselection_mode = 1;
    } else if (ed.ctrl_held && e->key() == Qt::Key_V) {
        qCDebug(lcUi) << "release ctrl+v";
    } else if (ed.ctrl_held && e->key() == Qt::Key_Z) {
        qCDebug(lcUi) << "release ctrl+v";
        ed.restoring = false;
    } else {
        return false;
    }
    return true;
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
