// Building the window once: the panels, the scroll areas, the left panel's
// buttons and captions, and the connection table between them.
#include "ui/main_window.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>

#include "app/globals.h"
#include "companion/background_player.h"
#include "output/frame_computer.h"
#include "palette/palette_widget.h"
#include "devices/catalogue.h"
#include "storage/settings_files.h"
#include "setup/row_labels.h"
#include "timeline/time_ruler.h"
#include "timeline/time_bar.h"
#include "ui/background_play_dialog.h"
#include "ui/help_view.h"
#include "ui/title_strip.h"
#include "views/device_panel.h"
#include "views/edit_fan.h"
#include "ui/main_window_parts.h"

namespace hd {

namespace {

const char *kTextButtonStyle =
    "QPushButton{background: rgb(70, 70, 70);border: 1px solid rgb(106, 106, 102);color: rgb(200, 200, 200);}"
    "QPushButton:hover{background:rgb(150, 0, 0);}QPushButton:Checked{background:rgb(150, 0, 0);}"
    "QPushButton:disabled{background: black;}";

// The buttons' panel left of the device area.
constexpr int kLeftPanelWidth = 180;
constexpr int kLeftPanelHeight = 560;

// A scroll area that shows what lies under it (the window's background),
// as the panels it holds did before they could scroll.
void see_through(QScrollArea *area)
{
    // What it holds stays where it stood: no frame, also not the one the
    // style sheet's polish would give it.
    area->ensurePolished();
    area->setFrameShape(QFrame::NoFrame);
    QPalette clear = area->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    area->setPalette(clear);
    area->viewport()->setPalette(clear);
    area->viewport()->setAutoFillBackground(false);
}

QFont main_font()
{
    QFont f(QStringLiteral("Arial"), font_size(8, 10));
    f.setWeight(25);
    return f;
}

}  // namespace


void MainWindow::build_panels()
{
    menu_ = new TitleStrip(this);
    menu_->setGeometry(0, 0, width(), 30);
    connect(menu_, &TitleStrip::clicked, this, &MainWindow::message_dialog);
    connect(menu_, &TitleStrip::click_min, this, &QWidget::showMinimized);

    // Background play: asked of systemd without waiting, so the window
    // builds at once whatever the session bus does.
    background_player_ = new BackgroundPlayer(this);
    connect(background_player_, &BackgroundPlayer::state_changed, this, &MainWindow::show_background_state);
    connect(menu_, &TitleStrip::background_clicked, this, &MainWindow::open_background_dialog);
    show_background_state();

    // The buttons' panel: its content keeps the fixed window's places; a
    // low window scrolls it.
    left_area_ = new QScrollArea(this);
    left_area_->setObjectName(QStringLiteral("leftarea"));
    left_area_->setStyleSheet(scroll_style("background:transparent;"));
    left_area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    left_area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    see_through(left_area_);
    left_panel_ = new QWidget;
    left_panel_->setObjectName(QStringLiteral("leftpanel"));
    left_panel_->setAutoFillBackground(false);
    left_panel_->resize(kLeftPanelWidth, kLeftPanelHeight);
    left_area_->setWidget(left_panel_);
    left_panel_->setAutoFillBackground(false);  // setWidget turned it on
    left_area_->setGeometry(0, kStripHeight, kLeftPanelWidth, kLeftPanelHeight);

    // Device area.
    device_area_ = new QScrollArea(this);
    device_area_->setGeometry(180, 30, 800, 560);
    device_area_->setStyleSheet(scroll_style("background-color:rgba(60,60,60,255);"));
    // Both ways: a large rig flows into more lines than fit, and a narrow
    // window shows less than a line.
    device_area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    device_area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    device_panel_ = new DevicePanel;
    device_panel_->setObjectName(QStringLiteral("deviceareawidget"));
    // An opaque fill, not a style sheet: the pictures on it repaint every
    // frame while playing, and an opaque panel keeps the window's own
    // background from being painted again under each of them.
    QPalette panel_fill = device_panel_->palette();
    panel_fill.setColor(QPalette::Window, QColor(60, 60, 60));
    device_panel_->setPalette(panel_fill);
    device_panel_->resize(kDevicePanelWidth, 1170);
    device_area_->setWidget(device_panel_);
    device_panel_->setAutoFillBackground(true);
    device_host_ = new EditorBackdrop(device_panel_);
    device_host_->setObjectName(QStringLiteral("devicewidget"));
    device_host_->resize(800, 570);
    device_host_->hide();
    connect(device_host_, &EditorBackdrop::send_close, this, &MainWindow::receive_close_view);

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
    ruler_ = new TimeRuler(ruler_panel_);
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
    row_labels_ = new RowLabels(project_, label_panel_);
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
    timebar_ = new TimeBar(project_, timeline_panel_);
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
    connect(ruler_, &TimeRuler::send_mouse_press, timebar_, &TimeBar::receive_time_value);
    connect(ruler_, &TimeRuler::send_change_size, timebar_, &TimeBar::change_block_size);
    connect(ruler_, &TimeRuler::send_change_size, this, &MainWindow::change_timebar_size);
    connect(ruler_, &TimeRuler::sendrelease, timebar_, &TimeBar::receive_release);
    connect(ruler_, &TimeRuler::send_mouse_move, timebar_, &TimeBar::receive_move);
    connect(timebar_, &TimeBar::send_frame, this, &MainWindow::change_scrollbar_value);
    connect(timebar_, &TimeBar::send_linepos, ruler_, &TimeRuler::receive_pos);
    connect(timebar_, &TimeBar::send_timebar_wheel, this, &MainWindow::receive_wheel);
    connect(timebar_, &TimeBar::send_move_frame, ruler_, &TimeRuler::timeBarmove);
    connect(timebar_, &TimeBar::send_white_line_pos, ruler_, &TimeRuler::set_white_line_pos);
    connect(timebar_, &TimeBar::send_start_view, this, &MainWindow::receive_start_view);
    connect(timebar_, &TimeBar::send_stop_view, this, &MainWindow::receive_stop_view);
    connect(timebar_, &TimeBar::frameselectionmove, this, &MainWindow::receive_frameselectionmove);
    connect(timebar_, &TimeBar::send_deleteblock, this, &MainWindow::delete_function);

    help_ = new HelpView(this);
    help_->hide();
    connect(help_, &HelpView::send_close_help_view, this, &MainWindow::slotMenu_help);

    // The palette keeps its size; a low window scrolls it.
    palette_area_ = new QScrollArea(this);
    palette_area_->setObjectName(QStringLiteral("palettearea"));
    palette_area_->setStyleSheet(scroll_style("background:transparent;"));
    palette_area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    palette_area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    see_through(palette_area_);
    palette_ = new PaletteWidget(project_);
    palette_->resize(218, 550);
    palette_area_->setWidget(palette_);
    palette_area_->setGeometry(980, 40, 220, 550);
    connect(palette_, &PaletteWidget::focussed, this, &MainWindow::editfocus);
    connect(this, &MainWindow::send_open_blockcolor, palette_, &PaletteWidget::open_block);

    // Custom colors of the last run.
    int count = 0;
    {
        WriteLock lock(project_.guard());
        count = read_custom_colors(custom_color_path_, project_.model().custom_colors);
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
    // Places below are the window's; the panel starts under the title strip.
    QWidget *panel = left_panel_;
    const int top = kStripHeight;
    auto text_button = [&](const char *name, const char *text, int x, int y) {
        auto *b = new QPushButton(QString::fromLatin1(text), panel);
        y -= top;
        b->setObjectName(QString::fromLatin1(name));
        const int w = std::max(40, text_width(b->text()) + 10);
        b->setGeometry(x, y, w, 40);
        next_x = x + w + 7;
        b->setFont(font);
        b->setFocusPolicy(Qt::NoFocus);
        b->setStyleSheet(QString::fromLatin1(kTextButtonStyle));
        return b;
    };
    auto label = [&](const char *name, const QString &text, const QRect &r, QWidget *parent) {
        auto *l = new QLabel(text, parent);
        if (name)
            l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(parent == panel ? r.translated(0, -top) : r);
        l->setFont(font);
        return l;
    };
    // A caption centred under its button, as wide and tall as its text, kept
    // inside the panel so it never runs into the device area.
    auto caption = [&](const QString &text, int button_x, int y) {
        const int lines = text.count(QLatin1Char('\n')) + 1;
        const int w = text_width(text) + 2;
        const int x = std::clamp(button_x + 20 - w / 2, 0, std::max(0, kLeftPanelWidth - w));
        QLabel *l = label(nullptr, text, QRect(x, y, w, fm.height() * lines + 2), panel);
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        l->setStyleSheet(QStringLiteral("color:white;background:transparent"));
        return l;
    };
    auto plain_label = [&](const char *name, const QString &text, const QRect &r, QWidget *parent) {
        QLabel *l = label(name, text, r, parent);
        l->setStyleSheet(QStringLiteral("color:white"));
        return l;
    };
    auto picture_button = [&](const char *name, const char *picture, int x, int y, int w = 40, int h = 40) {
        auto *b = new QPushButton(panel);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, y - top, w, h);
        b->setFocusPolicy(Qt::NoFocus);
        b->setStyleSheet(QStringLiteral("QPushButton{border-image:url(%1);border-radius: 6px;}")
                             .arg(image_path(QString::fromLatin1(picture))));
        return b;
    };

    connect(text_button("newbtn", "Return", 10, 60), &QPushButton::clicked, this, &MainWindow::slotMenu_New);
    connect(text_button("openbtn", "Open", std::max(67, next_x), 60), &QPushButton::clicked, this, &MainWindow::slotMenu_Open);
    connect(text_button("savebtn", "Save", std::max(125, next_x), 60), &QPushButton::clicked, this, &MainWindow::slotMenu_Save);
    connect(text_button("helpbtn", "Help", 10, 110), &QPushButton::clicked, this, &MainWindow::slotMenu_help);
    connect(text_button("effectsbtn", "Effects", next_x, 110), &QPushButton::clicked, this, &MainWindow::show_effect_panel);

    // The lines under the file buttons and under the templates.
    for (int y : {200, 390}) {
        auto *line = new QFrame(panel);
        line->setGeometry(5, y - 1 - top, 170, 2);
        line->setStyleSheet(QStringLiteral("background-color:rgb(100,100,100);border:none;border-radius:1px"));
    }
    plain_label("templatetext", QStringLiteral("Templates"), QRect(0, 180, 180, 15), panel)->setAlignment(Qt::AlignCenter);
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
    // What an effect or a move could not do is said in the status line at
    // the foot of the window; an edit that worked clears it.
    QStatusBar *status = statusBar();
    status->setObjectName(QStringLiteral("statusline"));
    status->setSizeGripEnabled(false);
    status->setFixedHeight(kStatusLineHeight);
    status->setStyleSheet(QStringLiteral("QStatusBar{background-color:rgb(45,45,45);color:rgb(255,200,90);}"));
    const auto say = [status](const QString &text) {
        if (text.isEmpty())
            status->clearMessage();
        else
            status->showMessage(text, 15000);
    };
    connect(&timebar_->editor(), &TimelineEditor::effect_reported, status, say);
    connect(&timebar_->editor(), &TimelineEditor::move_reported, status, say);

    plain_label("featurestext", QStringLiteral("Functions"), QRect(0, 370, 180, 15), panel)->setAlignment(Qt::AlignCenter);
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
        plain_label("autoaddtextlbl", text, QRect(kLeftPanelWidth - 2 - w, 570, w, std::max(15, fm.height())), panel)
            ->setStyleSheet(QStringLiteral("color:white;background:transparent"));
    }

    play_ = new QPushButton(this);
    play_->setObjectName(QStringLiteral("btn_play"));
    play_->setGeometry(2, 590, 35, 25);
    play_->setFocusPolicy(Qt::NoFocus);
    play_->setStyleSheet(QStringLiteral("QPushButton{background-color:rgb(100,0,0);border:none;}"));
    set_play_picture(QStringLiteral("Images/Play.png"));
    connect(play_, &QPushButton::clicked, this, &MainWindow::change_startimg);

    // Live beside Play: a live effect follows the sound instead of the
    // timeline while it is down. The caption and the block length move
    // along to make room, within the row names' column.
    live_button_ = new QPushButton(tr("Live"), this);
    live_button_->setObjectName(QStringLiteral("btn_live"));
    live_button_->setCheckable(true);
    live_button_->setFocusPolicy(Qt::NoFocus);
    live_button_->setGeometry(kLiveX, 590, kLiveWidth, 25);
    live_button_->setStyleSheet(QStringLiteral("QPushButton{background-color:rgb(60,0,0);color:white;border:none;"
                                               "font:bold 11px \"Arial\";}"
                                               "QPushButton:checked{background-color:rgb(220,30,30);}"));
    connect(live_button_, &QPushButton::clicked, this, &MainWindow::toggle_live);

    auto *timeline_label =
        plain_label("addtextlbl", QStringLiteral("Timeline"), QRect(kCaptionX, 590, kCaptionWidth, 25), this);
    timeline_label->setAlignment(Qt::AlignCenter);
    timeline_label->setStyleSheet(QStringLiteral("background-color:rgb(100,0,0);color:white"));

    block_time_ = new QComboBox(this);
    block_time_->setObjectName(QStringLiteral("blocktime"));
    block_time_->setGeometry(kBlockTimeX, 590, kBlockTimeWidth, 25);
    block_time_->setEditable(false);
    block_time_->setFocusPolicy(Qt::NoFocus);
    block_time_->addItems({QStringLiteral("0.04(s)"), QStringLiteral("0.2(s)"), QStringLiteral("0.4(s)"),
                           QStringLiteral("0.6(s)"), QStringLiteral("0.8(s)"), QStringLiteral("1.0(s)")});
    block_time_->setCurrentIndex(5);
    connect(block_time_, QOverload<int>::of(&QComboBox::activated), this, &MainWindow::send_block_value);
    block_time_->setStyleSheet(
        QStringLiteral("QComboBox{background-color:black;color:white;font:12px \"Arial\";border:none;padding-left:3px;}"
                       "QComboBox::drop-down{border:none;width:12px;}"
                       "QComboBox::down-arrow{image:url(%1);}"
                       "QComboBox QAbstractItemView{background-color:black;color:white;selection-background-color:rgb(120,0,0);}")
            .arg(image_path(QStringLiteral("Images/Switch1.png"))));
}

BackgroundPlayDialog *MainWindow::background_dialog() const
{
    return background_dialog_;
}

void MainWindow::show_background_state()
{
    QString tip = tr("Play a project on the boxes from login on, whenever the editor is closed. "
                     "Click to choose the project, or to turn it on or off.");
    const BackgroundPlayer &bg = *background_player_;
    const QString detail = bg.available() ? bg.last_message() : bg.unavailable_reason();
    if (!detail.isEmpty())
        tip += QStringLiteral("\n\n") + detail;
    menu_->set_background(bg.summary(), tip, bg.summary().startsWith(tr("Background: failed")));
}

void MainWindow::open_background_dialog()
{
    if (background_dialog_) {
        background_dialog_->raise();
        background_dialog_->activateWindow();
        return;
    }
    background_dialog_ = new BackgroundPlayDialog(background_player_, current_file_, is_modified(), this);
    background_dialog_->start_folder = project_folder();
    background_dialog_->setAttribute(Qt::WA_DeleteOnClose);
    background_dialog_->setWindowModality(Qt::WindowModal);
    background_dialog_->open();
}

}  // namespace hd
