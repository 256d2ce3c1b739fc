// The row-label column left of the timeline: one name label per device row.
// A label shows the name the user gave the row, or else the device's
// catalogue name with its box and port ("Orbix Quad 2:3", ports counted
// 1..5 as the set-up shows them). Double-click or the context menu renames.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "timeline/model.h"
#include "timeline/project.h"

class QMenu;

namespace hd {

class RowLabels : public QWidget {
    Q_OBJECT
public:
    // Works on `project`, which must outlive the widget.
    explicit RowLabels(Project &project, QWidget *parent = nullptr);

    // Builds the label of row `row` from its model record, which the caller
    // has filled in; a row built anew starts unnamed.
    void set_device_name(int type, int row);
    // Drops the row's label and its name.
    void remove_row(int row);
    QLabel *label(int row) const;
    int selected_row() const { return selected_; }
    int previous_row() const { return previous_; }

    // What a row's label says in full (the label itself may be elided).
    static QString row_text(const RowRecord &rec);
    QString row_text(int row) const;
    QString row_name(int row) const;  // empty when unnamed

    // Names a row (cleaned: trimmed, at most 40 characters); an empty name
    // clears it. Emits row_renamed when the name changed.
    void set_row_name(int row, const QString &name);
    // Opens the in-place editor over the row's label.
    void begin_rename(int row);
    // The in-place editor while it is open, else null.
    QLineEdit *name_editor() const { return editor_; }
    int renaming_row() const { return editor_ ? editing_row_ : -1; }
    // Shows the names held by the model again (after a project was opened).
    void refresh();
    // The rows chosen for an effect: those Ctrl- and Shift-clicked, in
    // order, or else the current row alone.
    std::vector<int> chosen_rows() const;
    // Only those Ctrl- and Shift-clicked; empty when none is.
    std::vector<int> picked_rows() const;
    void clear_chosen();

public slots:
    void select_device_row(int row);

signals:
    void chnage_bar(int row);
    void send_fannum(int row);
    void row_renamed(int row, QString name);
    // The rows chosen changed: after a Ctrl or Shift click, or a plain one
    // (the current row alone).
    void rows_chosen(std::vector<int> rows);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    Project *project_;
    int row_at(int y) const;  // a built row under y, else -1
    void show_text(int row);
    void finish_rename(bool accept);
    void restyle(int row);

    QLabel *labels_[kMaxRows] = {};
    int selected_ = 0;
    int previous_ = 0;
    bool chosen_[kMaxRows] = {};  // Ctrl- and Shift-clicked rows
    QPointer<QLineEdit> editor_;
    int editing_row_ = -1;
};

}  // namespace hd
