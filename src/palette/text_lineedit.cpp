/*
 * A centered, red-bordered line edit that emits focussed(true) or focussed(false) on each focus
 * gain or loss; the code is the same as PaletteNumberEdit's.
 */
#include "palette/text_lineedit.h"

namespace hd {

Text_Lineedit::Text_Lineedit(QWidget *parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("labelFanName"));
    setStyleSheet(QStringLiteral("border: 2px solid red ; color:red"));
    setAlignment(Qt::AlignCenter);
}

void Text_Lineedit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    emit focussed(true);
}

void Text_Lineedit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    emit focussed(false);
}

}  // namespace hd
