#include "ui/main_menu.h"

#include <QLabel>
#include <QPushButton>

#include "app/globals.h"

namespace hd {

main_menu::main_menu(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("main_menu"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#main_menu{background-color:rgb(70, 70, 70);}"));
    resize(1200, 30);

    logo_ = new QLabel(this);
    logo_->setObjectName(QStringLiteral("menuimage"));
    logo_->setGeometry(15, 5, 140, 20);
    logo_->setPixmap(QPixmap(image_path(QStringLiteral("Images/menulogo.png"))).scaled(140, 20, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("projecttitle"));
    title_->setGeometry(300, 0, 600, 30);
    title_->setAlignment(Qt::AlignCenter);
    title_->setStyleSheet(QStringLiteral("color:rgb(220,220,220);background:transparent"));
    title_->setFont(QFont(QStringLiteral("Arial"), font_size(9, 10)));
    // Presses on the title still drag the window.
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);

    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("titlenote"));
    note_->setGeometry(860, 0, 250, 30);
    note_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    note_->setStyleSheet(QStringLiteral("color:rgb(255,200,90);background:transparent"));
    note_->setFont(title_->font());
    note_->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto make = [this](const char *name, const char *picture, int x) {
        auto *b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, 5, 20, 20);
        b->setFocusPolicy(Qt::NoFocus);
        b->setStyleSheet(QStringLiteral("QPushButton{border-image:url(%1);}").arg(image_path(QString::fromLatin1(picture))));
        return b;
    };
    close_ = make("btn_close", "Images/btn_close.png", width() - 30);
    min_ = make("btn_min", "Images/btn_min.png", width() - 55);
    set_ = make("btn_set", "Images/btn_set.png", width() - 80);
    set_->hide();
    connect(close_, &QPushButton::clicked, this, &main_menu::clicked);
    connect(min_, &QPushButton::clicked, this, &main_menu::click_min);
}

void main_menu::set_title(const QString &text)
{
    title_->setText(text);
}

QString main_menu::title() const
{
    return title_->text();
}

void main_menu::set_note(const QString &text)
{
    note_->setText(text);
}

QString main_menu::note() const
{
    return note_->text();
}

}  // namespace hd
