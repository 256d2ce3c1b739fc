// The project as a file: Return (new), Open, Save and Save As, the close
// question and what runs after it, the busy overlay while the storage works,
// the window title's modified mark, and the list of recent files it feeds.
#include "ui/main_window.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

#include "app/globals.h"
#include "app/logging.h"
#include "output/hid_port.h"
#include "palette/palette_widget.h"
#include "storage/data_processing.h"
#include "storage/project_db.h"
#include "storage/settings_files.h"
#include "setup/row_labels.h"
#include "timeline/time_ruler.h"
#include "timeline/time_bar.h"
#include "ui/busy_overlay.h"
#include "ui/title_strip.h"
#include "ui/close_dialog.h"
#include "ui/main_window_parts.h"

namespace hd {

namespace {
// Traces, once, when the timeline first paints after an open: the time a
// user waits from choosing the file to seeing it.
class FirstPaintTrace : public QObject {
public:
    FirstPaintTrace(QWidget *watched, QString path, QElapsedTimer clock)
        : QObject(watched), path_(std::move(path)), clock_(clock)
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            qCDebug(lcStorage).noquote() << "opened" << QDir::toNativeSeparators(path_) << "painted after"
                                         << clock_.elapsed() << "ms";
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QString path_;
    QElapsedTimer clock_;
};

// A file its owner has kept from changes: no write permission for this user,
// or none for anyone (which root ignores, but the owner's intent stands).
// A link is judged by the file it leads to.
bool read_only_file(const QString &path)
{
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return (st.st_mode & 0222) == 0 || ::access(native.constData(), W_OK) != 0;
}
}  // namespace

void MainWindow::receive_project()
{
    // The file was read and built completely; only now does it replace the
    // timeline, in one step.
    DataProcessing::Opened opened = storage_->take_project();
    opening_ = false;
    loading_->isStartLoading(false);
    if (!opened.project)
        return;
    if (row_shape(project_) != opened.shape) {
        // Built on rows that are no longer there: nothing is changed.
        show_message(tr("The set-up changed while %1 was read; open it again.")
                         .arg(QDir::toNativeSeparators(opening_path_)));
        return;
    }
    timebar_->editor().clear_history();
    deletedata();
    project_.swap_content(*opened.project);
    for (int r : opened.loaded)
        openproject(r);
    qCDebug(lcStorage).noquote() << "opened" << QDir::toNativeSeparators(opening_path_) << "in the timeline after"
                                 << opening_clock_.elapsed() << "ms";
    if (lcStorage().isDebugEnabled())
        new FirstPaintTrace(timebar_, opening_path_, opening_clock_);
    const QStringList &problems = opened.problems;
    row_labels_->refresh();  // the file's names
    current_file_ = opening_path_;
    mark_saved_state();
    remember_file(current_file_);
    if (!problems.isEmpty()) {
        const int shown = 20;
        QStringList lines = problems.mid(0, shown);
        if (problems.size() > shown)
            lines << tr("... and %1 more.").arg(problems.size() - shown);
        // Skipped parts, and what did not fit the devices it was loaded onto.
        show_message(tr("%1 did not load as it was saved:\n%2")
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
    remember_file(path);
    run(then);
}

bool MainWindow::is_modified() const
{
    return project_.content_fingerprint() != saved_fingerprint_;
}

QString MainWindow::title_text() const
{
    const QString name = current_file_.isEmpty() ? tr("Untitled") : QFileInfo(current_file_).fileName();
    return modified_shown_ ? name + QLatin1Char('*') : name;
}

void MainWindow::mark_saved_state()
{
    saved_fingerprint_ = project_.content_fingerprint();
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
    // What went wrong around the start stays in sight; its full text went to
    // stderr as well.
    notes << start_notices();
    menu_->set_note(notes.join(QStringLiteral(" · ")));
    setWindowTitle(current_file_.isEmpty() && !modified_shown_ ? QStringLiteral("HaloDraft")
                                                               : text + QStringLiteral(" - HaloDraft"));
    qCDebug(lcUi).noquote() << "title:" << text;
    emit title_changed(text);
}

void MainWindow::openproject(int row)
{
    if (row < 0 || row >= kMaxRows)
        return;
    const RowRecord &rec = project_.model().rows[row];
    if (rows_[row][Box] != rec.box || rows_[row][Port] != rec.port)
        return;
    timebar_->openproject(row);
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
    write_custom_colors(custom_color_path_, project_.model().custom_colors, palette_->custom_count());
    closing_ = true;
    close();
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

void MainWindow::slotMenu_New()
{
    qCDebug(lcUi) << "slotMenu_New...";
    ask_then(Then::New);
}

void MainWindow::start_new_project()
{
    qCDebug(lcUi) << "setdeivce";
    new_project_ = 1;
    timebar_->editor().clear_history();  // the history belongs to the project left
    set_device();
    ruler_->reset();
    current_file_.clear();
    mark_saved_state();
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
    return save_then(then, current_file_.isEmpty());
}

bool MainWindow::save_then(Then then, bool ask)
{
    if (busy())
        return false;
    // What is on screen is what is saved: blocks still being painted count.
    timebar_->editor().commit_pending_rows();
    // A project that has its file is saved there without a question; the
    // dialog (which asks before it overwrites) is for a new name.
    QString path = current_file_;
    if (ask || path.isEmpty()) {
        // Save As starts at the project's own file, its name selected.
        path = ask_save_path(current_file_.isEmpty() ? project_folder() : current_file_);
        if (path.isEmpty())
            return false;
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".db");
    }
    qCDebug(lcUi) << "dbname" << path;
    auto start = [this, then, path] {
        after_save_ = then;
        saving_fingerprint_ = project_.content_fingerprint();
        saving_ = true;
        // Covered at once, so no key or click slips in before the worker starts.
        start_view();
        emit send_save(path);
    };
    if (!read_only_file(path)) {
        start();
        return true;
    }
    // The file dialog asked whether to replace a file; this one was kept
    // from changes on purpose, so that is asked on its own. No leaves
    // everything as it was, including what was to follow the save.
    if (message_)
        message_->close();
    auto *box = new QMessageBox(QMessageBox::Question, QStringLiteral("HaloDraft"),
                                tr("%1 is read-only.\nReplace it anyway?").arg(QDir::toNativeSeparators(path)),
                                QMessageBox::Yes | QMessageBox::No, this);
    box->setDefaultButton(QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::finished, this, [this, box, start] {
        const bool replace = box->standardButton(box->clickedButton()) == QMessageBox::Yes;
        qCDebug(lcUi) << "read-only file: replace" << replace;
        if (replace && !busy())
            start();
    });
    message_ = box;
    qCDebug(lcUi) << "message" << box->text();
    box->open();
    return true;
}

void MainWindow::slotMenu_Open()
{
    if (busy())
        return;
    open_target_.clear();
    ask_then(Then::Open);
}

void MainWindow::open_with_dialog()
{
    if (busy())
        return;
    // A recent file or the command line names it; else the dialog asks.
    QString path = open_target_;
    open_target_.clear();
    if (path.isEmpty())
        path = ask_open_path(project_folder());
    if (path.isEmpty())
        return;
    // The current project stays until the file has been read completely.
    opening_ = true;
    opening_path_ = path;
    opening_clock_.start();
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

}  // namespace hd
