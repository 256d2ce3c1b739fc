/*
 * Lays out a fixed 1200 by 30 title bar: the logo at the left, the background-player button after
 * it, a centred title, an amber note, and the close, minimise and hidden settings buttons at the
 * right end. Close and minimise clicks leave as clicked and click_min, and the background button's
 * as background_clicked. The background button's width depends on the title, so set_title and
 * set_background both re-run fit_background, which cuts the kept full text to the room left of the
 * title's text.
 */
#include "ui/main_menu.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "app/globals.h"

namespace hd {

main_menu::main_menu(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("main_menu"));
    // Without this attribute a plain QWidget does not paint the background colour from its
    // stylesheet.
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
    // These are placed from the width at construction, 1200, which gives x positions of 1170, 1145
    // and 1120.
    close_ = make("btn_close", "Images/btn_close.png", width() - 30);
    min_ = make("btn_min", "Images/btn_min.png", width() - 55);
    set_ = make("btn_set", "Images/btn_set.png", width() - 80);
    set_->hide();
    // Between the logo and the title; the note and the window buttons keep
    // the right end to themselves.
    background_ = new QPushButton(this);
    background_->setObjectName(QStringLiteral("btn_background"));
    background_->setFocusPolicy(Qt::NoFocus);
    background_->setFont(title_->font());
    background_->setCursor(Qt::PointingHandCursor);
    set_background(QStringLiteral("Background: off"), QString(), false);
    connect(background_, &QPushButton::clicked, this, &main_menu::background_clicked);

    connect(close_, &QPushButton::clicked, this, &main_menu::clicked);
    connect(min_, &QPushButton::clicked, this, &main_menu::click_min);
}

void main_menu::set_title(const QString &text)
{
    title_->setText(text);
    fit_background();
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

void main_menu::set_background(const QString &text, const QString &tooltip, bool alert)
{
    // The whole text is kept so that each refit, for instance after the title changes, cuts from
    // the full text rather than from an already shortened label.
    background_text_ = text;
    background_->setToolTip(tooltip);
    background_->setStyleSheet(
        QStringLiteral("QPushButton{background:transparent;border:1px solid rgb(100,100,100);border-radius:3px;"
                       "color:%1;padding:0px 6px;}"
                       "QPushButton:hover{background:rgb(150,0,0);color:white;}")
            .arg(alert ? QStringLiteral("rgb(255,200,90)") : QStringLiteral("rgb(220,220,220)")));
    fit_background();
}

void main_menu::fit_background()
{
    // As wide as its text, up to a little short of the centred title.
    const QFontMetrics fm(background_->font());
    const int padding = 14;
    // This is the left edge of the title's text as drawn centred in its 300 to 900 label. For
    // example, 200 px of text gives 600 - 100 = 500, and an empty title gives 600.
    const int title_left = title_->geometry().center().x() - QFontMetrics(title_->font()).horizontalAdvance(title_->text()) / 2;
    // Continuing the example, 500 - 12 - 165 = 323 px, kept within 120 to 400; the empty title's
    // 423 becomes 400.
    const int room = std::clamp(title_left - 12 - kBackgroundX, kBackgroundMinWidth, kBackgroundMaxWidth);
    const QString shown = fm.elidedText(background_text_, Qt::ElideRight, room - padding);
    background_->setText(shown);
    // The button fits the shown text plus 14 px of padding, and is never wider than the room.
    background_->setGeometry(kBackgroundX, 4, std::min(room, fm.horizontalAdvance(shown) + padding), 22);
}

}  // namespace hd
