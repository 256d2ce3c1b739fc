/*
 * A centered, red-bordered line edit that emits focussed(true) or focussed(false) each time it
 * gains or loses focus, after QLineEdit has handled the event.
 */
#include "palette/palette_number_edit.h"

namespace hd {

PaletteNumberEdit::PaletteNumberEdit(QWidget *parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("labelFanName"));
    setStyleSheet(QStringLiteral("border: 2px solid red ; color:red"));
    setAlignment(Qt::AlignCenter);
}

void PaletteNumberEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    emit focussed(true);
}

void PaletteNumberEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    emit focussed(false);
}

}  // namespace hd
