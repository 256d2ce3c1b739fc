/*
 * Shows a column of labels, one per device row and 25 px high. Each label's text is the row's own
 * name or, when that is empty, one built from the row's type, box and port, read from the project
 * model under its read lock. A double-click or the context menu opens a RowNameEdit over the
 * label. Closing it runs finish_rename and set_row_name, which store the name under the write lock
 * and emit row_renamed. A plain click selects the current row, Ctrl and Shift clicks build a set
 * of chosen rows, and restyle colours each label as selected, chosen or normal.
 */
#include "setup/row_labels.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <functional>

#include "app/globals.h"
#include "devices/catalogue.h"
#include "storage/project_db.h"

namespace hd {

namespace {
// The #devicename selector limits these rules to the row labels, which set_device_name gives that
// object name.
const char *kNormal = "QLabel#devicename{background-color:rgba(45,45,45,255); color:white}";
const char *kSelected = "QLabel#devicename{background-color:rgba(127,0,0,255); color:white}";
const char *kChosen = "QLabel#devicename{background-color:rgba(80,40,40,255); color:white}";
const char *kEditor = "QLineEdit{background-color:rgb(20,20,20); color:white; border:1px solid rgb(150,0,0);"
                      "selection-background-color:rgb(127,0,0);}";

// The in-place editor: Enter keeps the text, Escape drops it, and leaving
// the field keeps it, as a click elsewhere means "done".
class RowNameEdit : public QLineEdit {
public:
    RowNameEdit(QWidget *parent, std::function<void(bool)> done) : QLineEdit(parent), done_(std::move(done)) {}

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            e->accept();
            // Saves the text through the owner, which hides the editor and deletes it later. The
            // return keeps the event away from QLineEdit.
            done_(true);
            return;
        case Qt::Key_Escape:
            // Taken here, so it never reaches the window (where it asks to close).
            e->accept();
            done_(false);
            return;
        default:
            QLineEdit::keyPressEvent(e);
        }
    }
    void focusOutEvent(QFocusEvent *e) override
    {
        QLineEdit::focusOutEvent(e);
        // The field's own context menu takes the focus only for a moment.
        if (e->reason() != Qt::PopupFocusReason)
            done_(true);
    }

private:
    std::function<void(bool)> done_;
};
}  // namespace

RowLabels::RowLabels(Project &project, QWidget *parent) : QWidget(parent), project_(&project)
{
    resize(180, 175);
}

QString RowLabels::row_text(const RowRecord &rec)
{
    // A user name wins. A keyboard row shows the catalogue name alone, and other rows add the box
    // and a 1-based port, so box 2 port 0 ends in "2:1".
    if (!rec.name.empty())
        return QString::fromStdString(rec.name);
    const QString catalogue = device_name(rec.type);
    if (rec.type == kKeyboardType)
        return catalogue;
    // Boxes by their own number, as the set-up's tiles show them; ports 1..5
    // as its port buttons do.
    return QStringLiteral("%1 %2:%3").arg(catalogue).arg(rec.box).arg(rec.port + 1);
}

QString RowLabels::row_text(int row) const
{
    if (row < 0 || row >= kMaxRows)
        return {};
    // The static overload relies on its caller for the lock; this one takes the read lock itself.
    ReadLock lock(project_->guard());
    return row_text(project_->model().rows[row]);
}

QString RowLabels::row_name(int row) const
{
    if (row < 0 || row >= kMaxRows)
        return {};
    ReadLock lock(project_->guard());
    return QString::fromStdString(project_->model().rows[row].name);
}

void RowLabels::set_device_name(int type, int row)
{
    if (row < 0 || row >= kMaxRows || !is_row_type(type))
        return;
    // An open editor on this row is closed without saving, since the row's name is about to be
    // cleared.
    if (editing_row_ == row)
        finish_rename(false);
    {
        WriteLock lock(project_->guard());
        project_->model().rows[row].name.clear();
    }
    delete labels_[row];
    auto *l = new QLabel(this);
    l->setObjectName(QStringLiteral("devicename"));
    // The same 25 px pitch as the lines in paintEvent and the y / 25 in row_at.
    l->setGeometry(5, 25 * row + 2, 165, 22);
    l->setFont(QFont(QStringLiteral("Arial"), font_size(12, 15)));
    l->setAlignment(Qt::AlignCenter);
    // A name is shown as typed, never read as markup.
    l->setTextFormat(Qt::PlainText);
    // Right-clicks go to this column, which offers Rename and Clear name.
    l->setContextMenuPolicy(Qt::NoContextMenu);
    l->setStyleSheet(QString::fromLatin1(kNormal));
    labels_[row] = l;
    // The label must be in labels_ before show_text runs, because show_text looks it up by row and
    // elides to its width.
    show_text(row);
    l->show();
}

void RowLabels::remove_row(int row)
{
    if (row < 0 || row >= kMaxRows)
        return;
    if (editing_row_ == row)
        finish_rename(false);
    {
        WriteLock lock(project_->guard());
        project_->model().rows[row].name.clear();
    }
    delete labels_[row];
    labels_[row] = nullptr;
    // The chosen flag is dropped along with the label; picked_rows also checks labels_.
    chosen_[row] = false;
}

QLabel *RowLabels::label(int row) const
{
    return row >= 0 && row < kMaxRows ? labels_[row] : nullptr;
}

void RowLabels::show_text(int row)
{
    QLabel *l = label(row);
    if (!l)
        return;
    const QString full = row_text(row);
    // The text is elided 6 px short of the content width. The tooltip carries the full text only
    // when something was cut.
    const QString shown = l->fontMetrics().elidedText(full, Qt::ElideRight, l->contentsRect().width() - 6);
    l->setText(shown);
    l->setToolTip(shown == full ? QString() : full);
}

void RowLabels::refresh()
{
    // A refresh may change the text under an open editor, so the edit is dropped unsaved.
    if (editor_)
        finish_rename(false);
    for (int r = 0; r < kMaxRows; ++r)
        show_text(r);
}

void RowLabels::set_row_name(int row, const QString &name)
{
    if (!label(row))
        return;
    // The cleaned text is what gets stored and emitted, not the raw input.
    const QString clean = clean_row_name(name);
    const std::string stored = clean.toStdString();
    bool changed = false;
    {
        WriteLock lock(project_->guard());
        // Rows at or past the device row count may have a label but are not renamed. The check
        // runs under the same lock as the write.
        if (row >= project_->tables().device_row_count)
            return;
        std::string &current = project_->model().rows[row].name;
        // row_renamed goes out only for a real change, and only after the lock is released.
        changed = current != stored;
        current = stored;
    }
    show_text(row);
    if (changed)
        emit row_renamed(row, clean);
}

void RowLabels::begin_rename(int row)
{
    QLabel *l = label(row);
    if (!l)
        return;
    {
        ReadLock lock(project_->guard());
        if (row >= project_->tables().device_row_count)
            return;
    }
    // An edit open on another row is saved before the new one replaces it.
    if (editor_)
        finish_rename(true);
    auto *edit = new RowNameEdit(this, [this](bool accept) { finish_rename(accept); });
    edit->setObjectName(QStringLiteral("rowname"));
    edit->setGeometry(l->geometry());
    edit->setFont(l->font());
    edit->setStyleSheet(QString::fromLatin1(kEditor));
    // The placeholder shows the built text, which is seen when the field is emptied.
    edit->setPlaceholderText(row_text(row));
    edit->setText(row_name(row));
    // Counted in characters, not UTF-16 units, so a name of emoji gets its
    // full 40 too.
    connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        // For example, 41 emoji are 82 UTF-16 units but 41 code points, and they are cut back to
        // the first kMaxRowNameLength.
        const QVector<uint> points = text.toUcs4();
        if (points.size() > kMaxRowNameLength)
            edit->setText(QString::fromUcs4(points.constData(), kMaxRowNameLength));
    });
    edit->selectAll();
    editor_ = edit;
    editing_row_ = row;
    edit->show();
    edit->raise();
    // Focus comes last, after show and raise, so that leaving the field later saves it through
    // focusOutEvent.
    edit->setFocus(Qt::OtherFocusReason);
}

void RowLabels::finish_rename(bool accept)
{
    QLineEdit *edit = editor_;
    if (!edit)
        return;
    // Cleared first: hiding the field moves the focus, which calls back here.
    editor_ = nullptr;
    const int row = editing_row_;
    editing_row_ = -1;
    const QString text = edit->text();
    if (edit->hasFocus())
        setFocus(Qt::OtherFocusReason);  // not to some other text field of the window
    edit->hide();
    edit->deleteLater();
    // set_row_name checks the label and the row count again itself.
    if (accept)
        set_row_name(row, text);
}

void RowLabels::select_device_row(int row)
{
    // Deselecting with -1 still keeps the last row in previous_, so that row gets restyled.
    if (selected_ != -1)
        previous_ = selected_;
    selected_ = row;
    // With no device rows nothing is restyled, but chnage_bar is still emitted.
    if (project_->tables().device_row_count != 0) {
        const bool prev_valid = previous_ >= 0 && previous_ < kMaxRows;
        if (prev_valid && row != -1 && label(row))
            label(row)->setStyleSheet(QString::fromLatin1(kSelected));
        if (prev_valid && previous_ != row)
            restyle(previous_);
    }
    emit chnage_bar(row);
    update();
}

void RowLabels::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(45, 45, 45));
    p.setPen(QPen(QColor(100, 100, 100), 2));
    // A line under each of the kMaxRows rows, at y 25, 50 and so on, whether or not the row has a
    // label.
    for (int k = 1; k <= kMaxRows; ++k)
        p.drawLine(0, 25 * k, width(), 25 * k);
}

int RowLabels::row_at(int y) const
{
    if (y < 0)
        return -1;
    // A y of 60 gives row 2. A row without a label, or past the device count, answers -1.
    const int row = y / 25;
    if (row >= kMaxRows || !labels_[row])
        return -1;
    ReadLock lock(project_->guard());
    return row < project_->tables().device_row_count ? row : -1;
}

void RowLabels::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const int row = e->pos().y() / 25;
    // Presses below the device rows do nothing.
    if (row >= project_->tables().device_row_count)
        return;
    // Ctrl adds or takes away one row, Shift takes the rows from the
    // current one to this one: the rows an effect is written into. The
    // current row stays.
    if (e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) {
        // When there is no labelled current row, the clicked row serves as the anchor.
        const int current = selected_ >= 0 && selected_ < kMaxRows && label(selected_) ? selected_ : row;
        if (e->modifiers() & Qt::ShiftModifier) {
            for (int r = 0; r < kMaxRows; ++r)
                chosen_[r] = r >= std::min(current, row) && r <= std::max(current, row) && label(r);
        } else {
            // The first Ctrl click starts from the current row, so Ctrl-clicking row 4 while row 1
            // is current chooses both rows. Ctrl-clicking the current row itself leaves nothing
            // chosen.
            if (std::none_of(std::begin(chosen_), std::end(chosen_), [](bool c) { return c; }))
                chosen_[current] = true;
            chosen_[row] = !chosen_[row];
        }
        for (int r = 0; r < kMaxRows; ++r)
            restyle(r);
        emit rows_chosen(chosen_rows());
        return;
    }
    // A plain click empties the chosen set before selecting, so rows_chosen reports the new
    // current row alone.
    std::fill(std::begin(chosen_), std::end(chosen_), false);
    emit send_fannum(row);
    select_device_row(row);
    for (int r = 0; r < kMaxRows; ++r)
        restyle(r);
    emit rows_chosen(chosen_rows());  // the current row alone
}

std::vector<int> RowLabels::picked_rows() const
{
    std::vector<int> out;
    for (int r = 0; r < kMaxRows; ++r)
        if (chosen_[r] && labels_[r])
            out.push_back(r);
    return out;
}

std::vector<int> RowLabels::chosen_rows() const
{
    std::vector<int> out = picked_rows();
    // When nothing is chosen, the current row stands for the set.
    if (out.empty() && selected_ >= 0 && selected_ < kMaxRows && labels_[selected_])
        out.push_back(selected_);
    return out;
}

void RowLabels::clear_chosen()
{
    // Nothing chosen means nothing to restyle and no signal.
    if (std::none_of(std::begin(chosen_), std::end(chosen_), [](bool c) { return c; }))
        return;
    std::fill(std::begin(chosen_), std::end(chosen_), false);
    for (int r = 0; r < kMaxRows; ++r)
        restyle(r);
    emit rows_chosen(chosen_rows());
}

void RowLabels::restyle(int row)
{
    // Setting a style sheet re-polishes the label even when it is the same:
    // only a label whose look changes gets one.
    QLabel *l = label(row);
    // Selected takes precedence over chosen, and chosen over normal.
    const QString style = QString::fromLatin1(row == selected_ ? kSelected : chosen_[row] ? kChosen : kNormal);
    if (l && l->styleSheet() != style)
        l->setStyleSheet(style);
}

void RowLabels::mouseDoubleClickEvent(QMouseEvent *e)
{
    // Only a left double-click on a renamable row opens the editor; anything else goes on to
    // QWidget.
    const int row = e->button() == Qt::LeftButton ? row_at(e->pos().y()) : -1;
    if (row < 0) {
        QWidget::mouseDoubleClickEvent(e);
        return;
    }
    begin_rename(row);
}

void RowLabels::contextMenuEvent(QContextMenuEvent *e)
{
    const int row = row_at(e->pos().y());
    if (row < 0)
        return;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("rowmenu"));
    // The menu deletes itself when closed. popup does not block, so the actions run later.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *rename = menu->addAction(tr("Rename..."));
    rename->setObjectName(QStringLiteral("rename"));
    QAction *clear = menu->addAction(tr("Clear name"));
    clear->setObjectName(QStringLiteral("clearname"));
    // Clear name is disabled when the row has no name of its own.
    clear->setEnabled(!row_name(row).isEmpty());
    // The rows may have been rebuilt by the time an action runs.
    const QPointer<QLabel> on = labels_[row];
    connect(rename, &QAction::triggered, this, [this, row, on] {
        // The QPointer is null once the label is deleted. Comparing it with label(row) also
        // rejects a new label rebuilt for the same row.
        if (on && on == label(row))
            begin_rename(row);
    });
    connect(clear, &QAction::triggered, this, [this, row, on] {
        if (on && on == label(row))
            set_row_name(row, QString());
    });
    menu->popup(e->globalPos());
}

}  // namespace hd
