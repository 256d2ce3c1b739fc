#include "ui/help_view.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace hd {

const QStringList &help_view::texts()
{
    static const QStringList t = {
        QStringLiteral("Drag & Hold Mouse Key: Move the color block object."),
        QStringLiteral("Ctrl + Mouse Click: Multiple choose color block objects."),
        QStringLiteral("Mouse Right Click: Move multiple color block objects."),
        QStringLiteral("Shift + Left and Right key: Move the timeline to color block object top & bottom."),
        QStringLiteral("Ctrl + C: Copy the selected color block objects"),
        QStringLiteral("Ctrl + V: Paste the color block objects behind the timeline."),
        QStringLiteral("Ctrl + Z: Undo"),
        QStringLiteral("Delete: Remove the color block objects."),
        QStringLiteral("Space: Play the edited lighting effect."),
        QStringLiteral("Ctrl + Shift + Z or Ctrl + Y: Redo"),
    };
    return t;
}

help_view::help_view(QWidget *parent) : QWidget(parent)
{
    setGeometry(50, 110, 400, 400);
    for (int k = 0; k < texts().size(); ++k) {
        auto *num = new QLabel(QStringLiteral("%1.").arg(k + 1), this);
        num->setGeometry(20, 50 + 30 * k, 15, 15);
        num->setStyleSheet(QStringLiteral("color:white"));
        auto *text = new QLabel(texts().at(k), this);
        text->setGeometry(50, 50 + 30 * k, 350, 15);
        text->setStyleSheet(QStringLiteral("color:white"));
    }
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("close_btn"));
    close->setGeometry(340, 340, 40, 40);
    close->setFocusPolicy(Qt::NoFocus);
    close->setStyleSheet(QStringLiteral(
        "QPushButton{background: rgb(70, 70, 70);border: 1px solid rgb(106, 106, 102);color: rgb(200, 200, 200);}"
        "QPushButton:hover{background:rgb(150, 0, 0);}"));
    connect(close, &QPushButton::clicked, this, &help_view::send_close_help_view);
}

void help_view::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(30, 30, 30));
}

}  // namespace hd
