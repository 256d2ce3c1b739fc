/*
 * A frameless 300 x 150 dialog asks whether to save the project, offering Yes, No and Cancel. Each
 * button's object name ("1", "2", "3") doubles as its reply code, and any click runs select_btn,
 * which emits send_btn_message with that code. select_btn does not hide the dialog itself.
 * Painting fills it dark and draws a thick grey border.
 */
#include "ui/messagecloseapp.h"
#include "app/logging.h"

#include <QDebug>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "app/globals.h"

namespace hd {

messagecloseapp::messagecloseapp(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    resize(300, 150);
    // The dialog is centred on the primary screen: on 1920 x 1080 its corner goes to (810, 465).
    // Without a screen, its position is left as it is.
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->geometry().width() / 2 - 150, s->geometry().height() / 2 - 75);

    auto *label = new QLabel(QStringLiteral("Do you want to save this project?"), this);
    label->setGeometry(0, 50, 300, 30);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color:white"));
    label->setFont(QFont(QStringLiteral("Arial"), font_size(12, 15)));

    QFont button_font(QStringLiteral("Arial"), font_size(8, 10), 25);
    const QString style = QStringLiteral(
        "QPushButton{background: rgb(120, 120, 120);border: 1px solid rgb(106, 106, 102);color: rgb(200, 200, 200);}"
        "QPushButton:hover{background:rgb(150, 0, 0);}QPushButton:Checked{background:rgb(150, 0, 0);}"
        "QPushButton:disabled{background: black;}");
    const struct {
        const char *text;
        const char *name;
        int x;
    } buttons[] = {{"Yes", "1", 70}, {"No", "2", 130}, {"Cancel", "3", 190}};
    for (const auto &b : buttons) {
        auto *btn = new QPushButton(QString::fromLatin1(b.text), this);
        btn->setObjectName(QString::fromLatin1(b.name));
        btn->setGeometry(b.x, 100, 40, 20);
        btn->setFont(button_font);
        btn->setStyleSheet(style);
        // With no focus, the buttons answer only to clicks; Enter or Space cannot trigger them.
        btn->setFocusPolicy(Qt::NoFocus);
        connect(btn, &QPushButton::clicked, this, &messagecloseapp::select_btn);
    }
}

void messagecloseapp::select_btn()
{
    // A direct call with no sender gives 0. A name that is not a number would also give 0 through
    // toInt().
    const int code = sender() ? sender()->objectName().toInt() : 0;
    qCDebug(lcUi) << "select_btn" << code;
    emit send_btn_message(code);
}

void messagecloseapp::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(30, 30, 30));
    p.setPen(QPen(QColor(80, 80, 80), 5, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    p.drawRect(rect());
}

}  // namespace hd
