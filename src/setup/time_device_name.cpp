/*
 * Draws the device-name column to the left of the timeline: one 25-pixel row per device, with a
 * label laid into each row. A left click turns into a row number, which is sent out and then
 * selected. Selecting keeps the last real selection as the previous row, recolors the two labels
 * and emits chnage_bar.
 */
#include "setup/time_device_name.h"

#include <QMouseEvent>
#include <QPainter>

#include "app/globals.h"
#include "setup/catalogue.h"

namespace hd {

namespace {
const char *kNormal = "QLabel#devicename{background-color:rgba(45,45,45,255); color:white}";
const char *kSelected = "QLabel#devicename{background-color:rgba(127,0,0,255); color:white}";
}  // namespace

time_device_name::time_device_name(QWidget *parent) : QWidget(parent)
{
    resize(180, 175);
}

void time_device_name::set_device_name(int type, int row)
{
    // Out-of-range rows and types that are not row types are ignored, and any label already in
    // that row stays.
    if (row < 0 || row >= kMaxRows || !is_row_type(type))
        return;
    // A label already in the row is replaced; deleting a null pointer does nothing.
    delete labels_[row];
    auto *l = new QLabel(device_name(type), this);
    l->setObjectName(QStringLiteral("devicename"));
    l->setGeometry(5, 25 * row + 2, 165, 22);
    l->setFont(QFont(QStringLiteral("Arial"), font_size(12, 15)));
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QString::fromLatin1(kNormal));
    l->show();
    labels_[row] = l;
}

void time_device_name::remove_row(int row)
{
    if (row < 0 || row >= kMaxRows)
        return;
    delete labels_[row];
    labels_[row] = nullptr;
}

QLabel *time_device_name::label(int row) const
{
    return row >= 0 && row < kMaxRows ? labels_[row] : nullptr;
}

// Example: selected 2, select 5 gives previous 2 (5 red, 2 normal); then select -1 gives previous
// 5, selected -1, and 5 goes back to normal.
void time_device_name::select_device_row(int row)
{
    if (selected_ != -1)
        previous_ = selected_;
    selected_ = row;
    // With no device rows the labels are left alone, but the signal and repaint still happen.
    if (tables().device_row_count != 0) {
        const bool prev_valid = previous_ >= 0 && previous_ < kMaxRows;
        if (prev_valid && row != -1 && label(row))
            label(row)->setStyleSheet(QString::fromLatin1(kSelected));
        if (prev_valid && previous_ != row && label(previous_))
            label(previous_)->setStyleSheet(QString::fromLatin1(kNormal));
    }
    emit chnage_bar(row);
    update();
}

void time_device_name::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(45, 45, 45));
    p.setPen(QPen(QColor(100, 100, 100), 2));
    // Lines fall at y = 25, 50, ... so each one sits just under its row's label, which spans
    // 25*row+2 to 25*row+24.
    for (int k = 1; k <= kMaxRows; ++k)
        p.drawLine(0, 25 * k, width(), 25 * k);
}

void time_device_name::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // Example: y = 60 gives row 2; a row at or past the device count is ignored.
    const int row = e->pos().y() / 25;
    if (row >= tables().device_row_count)
        return;
    emit send_fannum(row);
    select_device_row(row);
}

}  // namespace hd
