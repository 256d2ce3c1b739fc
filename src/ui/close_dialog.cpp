/*
 * Frameless yes/no/cancel dialog asking whether to save; its size and button row are computed from
 * font metrics. Each button's object name holds its code (1 yes, 2 no, 3 cancel), and select_btn
 * emits that code through send_btn_message. showEvent centres the dialog on the owner window and
 * keeps it within that window's screen.
 */
#include "ui/close_dialog.h"
#include "app/logging.h"

#include <QDebug>
#include <QFontMetrics>
#include <algorithm>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "app/globals.h"

namespace hd {

CloseDialog::CloseDialog(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);

    // Sizes come from the fonts, so the question and the button captions show
    // whole at any DPI; 300 x 150 is the least.
    const QFont question_font(QStringLiteral("Arial"), font_size(12, 15));
    const QFont button_font(QStringLiteral("Arial"), font_size(8, 10), 25);
    const QFontMetrics qm(question_font), bm(button_font);
    const QString question = QStringLiteral("Do you want to save this project?");
    const int width = std::max(300, qm.horizontalAdvance(question) + 40);
    const int question_h = std::max(30, qm.height() + 6);
    const int button_h = std::max(20, bm.height() + 6);
    // Top 50, question, 20 px gap, buttons, 30 px bottom. With 30 and 20 this is exactly the 150
    // minimum.
    const int height = std::max(150, 50 + question_h + 20 + button_h + 30);
    resize(width, height);

    auto *label = new QLabel(question, this);
    label->setGeometry(0, 50, width, question_h);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color:white"));
    label->setFont(question_font);

    const QString style = QStringLiteral(
        "QPushButton{background: rgb(120, 120, 120);border: 1px solid rgb(106, 106, 102);color: rgb(200, 200, 200);}"
        "QPushButton:hover{background:rgb(150, 0, 0);}QPushButton:Checked{background:rgb(150, 0, 0);}"
        "QPushButton:disabled{background: black;}");
    // The names are the codes that select_btn parses from the sender's object name.
    const struct {
        const char *text;
        const char *name;
        const char *tip;
    } buttons[] = {{"Yes", "1", "Save the project, then go on"},
                   {"No", "2", "Go on without saving the changes"},
                   {"Cancel", "3", "Keep working on the project"}};
    // One width for all three, the widest caption's; the row is centred with
    // 20 px between buttons, as the three 40 px buttons were.
    int button_w = 40;
    for (const auto &b : buttons)
        button_w = std::max(button_w, bm.horizontalAdvance(QString::fromLatin1(b.text)) + 12);
    const int gap = 20;
    // Example: width 300 with buttons 60 wide gives (300 - 220) / 2 = 40 px on each side.
    int x = (width - (3 * button_w + 2 * gap)) / 2;
    const int y = 50 + question_h + 20;
    for (const auto &b : buttons) {
        auto *btn = new QPushButton(QString::fromLatin1(b.text), this);
        btn->setObjectName(QString::fromLatin1(b.name));
        btn->setGeometry(x, y, button_w, button_h);
        btn->setFont(button_font);
        btn->setStyleSheet(style);
        btn->setFocusPolicy(Qt::NoFocus);
        btn->setToolTip(QString::fromLatin1(b.tip));
        connect(btn, &QPushButton::clicked, this, &CloseDialog::select_btn);
        x += button_w + gap;
    }
}

void CloseDialog::showEvent(QShowEvent *e)
{
    // Over the middle of the editor's window wherever it is, and whole on
    // the screen that window is on.
    QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    // A hidden owner has no useful position, so the dialog then centres on the screen.
    const QPoint middle = owner && owner->isVisible() ? owner->frameGeometry().center() : QPoint();
    QScreen *screen = owner && owner->isVisible() ? QGuiApplication::screenAt(middle) : nullptr;
    // If no screen holds that point, the owner's screen is used, or the primary screen when there
    // is no owner.
    if (!screen)
        screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    QPoint at = (owner && owner->isVisible() ? middle : room.center()) - QPoint(width() / 2, height() / 2);
    if (room.isValid()) {
        // right() + 1 - width() puts the right edge exactly at the screen's edge at most; the left
        // edge wins if the dialog is wider than the screen.
        at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - width())));
        at.setY(std::max(room.top(), std::min(at.y(), room.bottom() + 1 - height())));
    }
    // Moved before the base showEvent, so the dialog appears in place.
    move(at);
    QDialog::showEvent(e);
}

void CloseDialog::select_btn()
{
    // Without a sender, as in a direct call, the code is 0.
    const int code = sender() ? sender()->objectName().toInt() : 0;
    qCDebug(lcUi) << "select_btn" << code;
    emit send_btn_message(code);
}

void CloseDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(30, 30, 30));
    // Drawn on rect() itself, so about half of the 5 px pen falls outside the widget and is
    // clipped.
    p.setPen(QPen(QColor(80, 80, 80), 5, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    p.drawRect(rect());
}

}  // namespace hd
