/*
 * Builds a fixed-layout help panel from one static list of lines. Each line becomes a white,
 * word-wrapped label with its number beside it, stacked down a dark panel. The constructor sizes
 * the panel from the font and the parent's width. A Close button sits at the lower right; it only
 * emits send_close_help_view, and hiding the panel is left to whoever listens.
 */
#include "ui/help_view.h"

#include <QFontMetrics>
#include <QLabel>
#include <algorithm>
#include <QPainter>
#include <QPushButton>

namespace hd {

const QStringList &HelpView::texts()
{
    // Built once on first call and shared; the constructor numbers lines by their index, so the
    // order here is the order shown.
    static const QStringList t = {
        QStringLiteral("Drag & Hold Mouse Key: Move the color block object."),
        QStringLiteral("Ctrl + Mouse Click: Multiple choose color block objects."),
        QStringLiteral("Drag a selected block: Move all selected color block objects of the row together."),
        QStringLiteral("Shift + Left and Right key: Move the timeline to color block object top & bottom."),
        QStringLiteral("Ctrl + C: Copy the selected color block objects"),
        QStringLiteral("Ctrl + V: Paste the color block objects behind the timeline."),
        QStringLiteral("Ctrl + Z: Undo"),
        QStringLiteral("Delete: Remove the color block objects."),
        QStringLiteral("Space: Play the edited lighting effect."),
        QStringLiteral("Ctrl + Shift + Z or Ctrl + Y: Redo"),
        QStringLiteral("Home and End: Move the playhead to the start, and to the end of the content."),
        QStringLiteral("Ctrl + A: Select all color block objects of the row."),
        QStringLiteral("Ctrl + N, Ctrl + O, Ctrl + S, Ctrl + Shift + S: New, Open, Save, Save As."),
        QStringLiteral("Ctrl + Plus, Ctrl + Minus, Ctrl + 0: Zoom in, zoom out, the whole timeline."),
        QStringLiteral("Ctrl + E: The effect library. F1: Show or hide this help. Ctrl + Q: Quit."),
    };
    return t;
}

HelpView::HelpView(QWidget *parent) : QWidget(parent)
{
    // The panel is as wide as its longest line needs (at least 400 px, at
    // most what the window leaves right of it); a line still too long wraps.
    const QFontMetrics fm(font());
    int text_w = 0;
    for (const QString &t : texts())
        text_w = std::max(text_w, fm.horizontalAdvance(t) + 4);
    // Room for the panel after a 50 px left offset and a 20 px margin; with no parent the cap is
    // 800. For example, a 1200 px parent gives 1130, and a 300 px one gives 230, which the max
    // below lifts back to 400.
    const int room = parent ? parent->width() - 50 - 20 : 800;
    const int width = std::clamp(50 + text_w + 20, 400, std::max(400, room));
    // The text column is what the clamped width leaves after the 50 px number column and the 20 px
    // right margin, so in a narrow window lines wrap rather than overflow.
    text_w = width - 50 - 20;
    // Lines close enough that the panel fits the smallest window.
    int y = 40;
    for (int k = 0; k < texts().size(); ++k) {
        auto *num = new QLabel(QStringLiteral("%1.").arg(k + 1), this);
        num->setStyleSheet(QStringLiteral("color:white"));
        auto *text = new QLabel(texts().at(k), this);
        text->setWordWrap(true);
        text->setStyleSheet(QStringLiteral("color:white"));
        // heightForWidth gives the wrapped label's height at the column width, and each line then
        // advances y by at least 20 px.
        const int h = std::max(15, text->heightForWidth(text_w));
        num->setGeometry(20, y, 28, std::max(15, fm.height()));
        text->setGeometry(50, y, text_w, h);
        y += std::max(20, h + 5);
    }
    const int close_h = std::max(40, fm.height() + 10);
    const int close_w = std::max(40, fm.horizontalAdvance(QStringLiteral("Close")) + 12);
    const int height = std::max(400, y + 20 + close_h + 20);
    setGeometry(50, 110, width, height);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("close_btn"));
    // A 40 px button sits 20 px inside the right and bottom edges (60 = 40 + 20); a larger button
    // grows left and up by its extra size, so it keeps that margin.
    close->setGeometry(width - 60 - (close_w - 40), height - 60 - (close_h - 40), close_w, close_h);
    close->setFocusPolicy(Qt::NoFocus);
    close->setStyleSheet(QStringLiteral(
        "QPushButton{background: rgb(70, 70, 70);border: 1px solid rgb(106, 106, 102);color: rgb(200, 200, 200);}"
        "QPushButton:hover{background:rgb(150, 0, 0);}"));
    close->setToolTip(QStringLiteral("Close the help (F1)"));
    connect(close, &QPushButton::clicked, this, &HelpView::send_close_help_view);
}

void HelpView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(30, 30, 30));
}

}  // namespace hd
