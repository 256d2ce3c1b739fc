/*
 * Dialog that sets which project the background player plays, turns it on or off, and shows what
 * it reports. The constructor builds the fixed layout, wires the buttons and the player's signals,
 * and then picks the editor's file, or else the player's stored one. Every change ends in
 * show_state: the path chooser, a click on play or off, and the player's state_changed and
 * finished signals. show_state rebuilds all the text and enables each button from the player and
 * the chosen file. result_ and turning_on_ carry one turn-on or turn-off from the click to
 * finished_change.
 */
#include "ui/background_play_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/globals.h"
#include "companion/background_player.h"

namespace hd {

namespace {

// One style for all four buttons: dark grey, red on hover, and dimmed when disabled, which is how
// show_state's enabling shows.
const char *kButtonStyle =
    "QPushButton{background:rgb(70,70,70);border:1px solid rgb(106,106,102);color:rgb(230,230,230);}"
    "QPushButton:hover{background:rgb(150,0,0);}"
    "QPushButton:disabled{background:rgb(40,40,40);color:rgb(110,110,110);border-color:rgb(60,60,60);}";

}  // namespace

BackgroundPlayDialog::BackgroundPlayDialog(BackgroundPlayer *player, const QString &current, bool modified,
                                           QWidget *parent)
    : QDialog(parent), player_(player), current_(current), modified_(modified)
{
    setWindowTitle(QStringLiteral("Play in the background"));
    // Frameless, so paintEvent draws the border and showEvent does the placing.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setFixedSize(kWidth, kHeight);

    const QFont heading(QStringLiteral("Arial"), font_size(11, 14), QFont::Bold);
    const QFont body(QStringLiteral("Arial"), font_size(9, 11));
    // Every label is a child of the dialog, so Qt deletes it with the dialog; the color argument
    // defaults to white.
    auto label = [&](const QString &text, const QRect &r, const char *color = "white") {
        auto *l = new QLabel(text, this);
        l->setGeometry(r);
        l->setFont(body);
        l->setStyleSheet(QStringLiteral("color:%1;background:transparent").arg(QLatin1String(color)));
        return l;
    };
    auto button = [&](const QString &text, const QRect &r, const QString &tip) {
        auto *b = new QPushButton(text, this);
        b->setGeometry(r);
        b->setFont(body);
        b->setStyleSheet(QString::fromLatin1(kButtonStyle));
        b->setToolTip(tip);
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };

    QLabel *title = label(windowTitle(), QRect(20, 14, 520, 28));
    title->setFont(heading);
    QLabel *about = label(tr("The player plays the chosen project on your boxes from login on, whenever the "
                             "editor is closed. While the editor runs, the boxes are the editor's."),
                          QRect(20, 46, 520, 44), "rgb(200,200,200)");
    about->setWordWrap(true);

    label(tr("State"), QRect(20, 100, 105, 22), "rgb(170,170,170)");
    // Left empty here; show_state fills it with the player's summary.
    state_ = label(QString(), QRect(130, 100, 410, 22));
    state_->setObjectName(QStringLiteral("background_state"));
    label(tr("Last message"), QRect(20, 126, 105, 22), "rgb(170,170,170)");
    // A message names files whose paths have no spaces to wrap at: it wraps
    // anywhere, and scrolls past three lines.
    message_ = new QPlainTextEdit(this);
    message_->setObjectName(QStringLiteral("background_message"));
    message_->setGeometry(126, 124, 414, 62);
    message_->setFont(body);
    message_->setReadOnly(true);
    message_->setFrameShape(QFrame::NoFrame);
    message_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    message_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    message_->setStyleSheet(QStringLiteral(
        "QPlainTextEdit{background:transparent;color:rgb(200,200,200);border:none;}"
        "QScrollBar:vertical{width:5px;background:transparent;}"
        "QScrollBar::handle{background:rgb(150,0,0);border-radius:2px;}"
        "QScrollBar::add-line,QScrollBar::sub-line{width:0px;height:0px;}"));

    label(tr("Project"), QRect(20, 194, 105, 22), "rgb(170,170,170)");
    path_ = new QLineEdit(this);
    path_->setObjectName(QStringLiteral("background_project"));
    path_->setGeometry(130, 192, 300, 26);
    path_->setFont(body);
    path_->setReadOnly(true);
    // Read-only and unfocusable: the path changes only through set_project, from the chooser or
    // from the constructor.
    path_->setFocusPolicy(Qt::NoFocus);
    path_->setStyleSheet(QStringLiteral(
        "QLineEdit{background:rgb(30,30,30);color:white;border:1px solid rgb(70,70,70);padding:0px 4px;}"));
    // Amber warning line under the path, set by show_state when the chosen file is missing or
    // behind the editor.
    project_note_ = label(QString(), QRect(130, 222, 410, 22), "rgb(255,200,90)");

    choose_ = button(tr("Choose..."), choose_rect(), tr("Pick the project file (.db) to play in the background"));
    play_ = button(tr("Play in the background"), play_rect(),
                   tr("Name this project for the background player, have it start at every login, and start "
                      "it now; it plays once the editor is closed"));
    off_ = button(tr("Turn off"), off_rect(),
                  tr("Stop the background player and no longer start it at login; the chosen project is kept"));
    close_ = button(tr("Close"), close_rect(), tr("Close this window; background play stays as it is"));
    status_ = label(QString(), QRect(20, 300, 520, 40), "rgb(200,200,200)");
    status_->setObjectName(QStringLiteral("background_status"));
    status_->setWordWrap(true);
    status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The default chooser offers only .db files and opens in the folder that choose passes.
    ask_project_path = [this](const QString &folder) {
        return QFileDialog::getOpenFileName(this, tr("Choose a project"), folder, tr("Database files (*.db)"));
    };

    connect(choose_, &QPushButton::clicked, this, &BackgroundPlayDialog::choose);
    connect(play_, &QPushButton::clicked, this, &BackgroundPlayDialog::play);
    connect(off_, &QPushButton::clicked, this, &BackgroundPlayDialog::turn_off);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog follows the player while it is open: any state change refreshes it, and the end
    // of a turn on or off sets result_.
    connect(player_, &BackgroundPlayer::state_changed, this, &BackgroundPlayDialog::show_state);
    connect(player_, &BackgroundPlayer::finished, this, &BackgroundPlayDialog::finished_change);

    // The editor's own file first: that is what the user looks at.
    set_project(!current_.isEmpty() ? current_ : player_->stored_project());
}

void BackgroundPlayDialog::set_project(const QString &path)
{
    // Kept absolute, so that show_state can compare it with the editor's file, which is also made
    // absolute there. A relative name resolves against the working directory.
    project_ = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    path_->setText(project_);
    path_->setToolTip(project_.isEmpty() ? tr("No project chosen") : project_);
    path_->setCursorPosition(project_.size());  // the file name shows when the path is long
    show_state();
}

QString BackgroundPlayDialog::state_text() const { return state_->text(); }
QString BackgroundPlayDialog::message_text() const { return message_->toPlainText(); }
QString BackgroundPlayDialog::status_text() const { return status_->text(); }

void BackgroundPlayDialog::show_state()
{
    // The summary without its "Background: "; a failure's reason is the
    // message right under it.
    QString state = player_->summary();
    // Example: "Background: running" shows as "Running". The tooltip keeps the full summary.
    const QString prefix = QStringLiteral("Background: ");
    if (state.startsWith(prefix)) {
        state = state.mid(prefix.size());
        state[0] = state[0].toUpper();
    }
    // A failure shows only "Failed" here; its reason appears in the message box below.
    if (state.startsWith(QLatin1String("Failed: ")))
        state = tr("Failed");
    state_->setText(state);
    state_->setToolTip(player_->summary());
    // When the player cannot run at all, its reason replaces the last message.
    const QString message = player_->available() ? player_->last_message() : player_->unavailable_reason();
    // The text is rewritten only when it differs, so a refresh does not reset a message the user
    // has scrolled.
    if (message_->toPlainText() != message)
        message_->setPlainText(message);
    message_->setPlaceholderText(tr("(none yet)"));

    // Notes are checked in order: nothing chosen, then the file is missing, then it is the
    // editor's own file with unsaved changes.
    const QFileInfo file(project_);
    if (project_.isEmpty())
        project_note_->setText(tr("No saved project: save this one first, or choose one."));
    else if (!file.isFile())
        project_note_->setText(tr("This file is not there."));
    else if (project_ == QFileInfo(current_).absoluteFilePath() && modified_)
        project_note_->setText(tr("Changes not saved yet are not played."));
    else
        project_note_->clear();

    const bool ready = player_->available() && !player_->busy();
    // Play also needs the chosen file to exist.
    play_->setEnabled(ready && file.isFile());
    // Off already: there is nothing to stop or to take out of the login.
    const QString active = player_->active_state();
    // Off is enabled when login start is enabled, or when the player reports an active state other
    // than empty or "inactive".
    off_->setEnabled(ready && (player_->enabled() || (!active.isEmpty() && active != QLatin1String("inactive"))));
    // Choosing is blocked only while the player is busy; availability does not matter for it.
    choose_->setEnabled(!player_->busy());
    // The outcome of the last action stays on show until the next action replaces it.
    status_->setText(result_);
}

void BackgroundPlayDialog::choose()
{
    // The chooser opens in the chosen project's folder; start_folder is used only when nothing is
    // chosen yet.
    const QString folder = project_.isEmpty() ? start_folder : QFileInfo(project_).absolutePath();
    const QString path = ask_project_path(folder);
    // A cancelled choice returns empty and keeps the current project.
    if (!path.isEmpty())
        set_project(path);
}

void BackgroundPlayDialog::play()
{
    // Remembered so that finished_change can tell which success message to show.
    turning_on_ = true;
    result_ = tr("Turning on...");
    player_->turn_on(project_);
    // Refreshed at once so that the buttons follow the player's state right after the request.
    show_state();
}

void BackgroundPlayDialog::turn_off()
{
    turning_on_ = false;
    result_ = tr("Turning off...");
    player_->turn_off();
    show_state();
}

void BackgroundPlayDialog::finished_change(bool ok, const QString &error)
{
    // On failure the player's error is shown whichever action was running.
    if (!ok)
        result_ = error;
    else if (turning_on_)
        result_ = tr("On: %1 plays from login on whenever the editor is closed.").arg(QFileInfo(project_).fileName());
    else
        result_ = tr("Off: the player no longer starts at login. The project stays chosen.");
    show_state();
}

void BackgroundPlayDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(45, 45, 45));
    p.setPen(QPen(QColor(70, 70, 70), 4));
    // A 4 px pen centred 2 px inside the edge keeps the whole border within the widget.
    p.drawRect(rect().adjusted(2, 2, -2, -2));
}

void BackgroundPlayDialog::showEvent(QShowEvent *e)
{
    // Base handling runs first, then the dialog is centred on the parent's top-level window.
    QDialog::showEvent(e);
    // Centred on the editor's window, wherever it was dragged.
    if (QWidget *p = parentWidget())
        move(p->window()->geometry().center() - QPoint(width() / 2, height() / 2));
}

}  // namespace hd
