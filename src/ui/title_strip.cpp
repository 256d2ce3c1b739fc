/*
 * Builds the window's 30-pixel title strip: a logo, a non-native menu bar, a centred project
 * title, a note on the right, a background-status button, and minimise, close and hidden settings
 * buttons. Each setter stores its text and calls lay_out. lay_out places the fixed controls, sizes
 * the note from the right and centres the title clear of both neighbours, eliding it when needed.
 * fit_background then fits the background button into the room the title leaves. Button clicks go
 * out as the strip's own signals.
 */
#include "ui/title_strip.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>

#include "app/globals.h"

namespace hd {

namespace {

constexpr int kHeight = 30;
constexpr int kGap = 12;          // between the controls of the strip
// The note's right end sits this far in from the strip's right edge.
constexpr int kRightButtons = 90;  // minimise and close, with their margin
// Added to the background text's width, for the button's border and its 6-pixel side paddings.
constexpr int kBackgroundPadding = 14;

}  // namespace

TitleStrip::TitleStrip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("main_menu"));
    // A plain QWidget paints a style-sheet background only with WA_StyledBackground. The
    // "#main_menu" selector keeps that colour off the strip's children.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#main_menu{background-color:rgb(70, 70, 70);}"));

    const QFont font(QStringLiteral("Arial"), font_size(9, 10));

    logo_ = new QLabel(this);
    logo_->setObjectName(QStringLiteral("menuimage"));
    // The logo is scaled to fit a 140 x 20 box, keeping its proportions.
    logo_->setPixmap(QPixmap(image_path(QStringLiteral("Images/menulogo.png"))).scaled(140, 20, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    menus_ = new QMenuBar(this);
    menus_->setObjectName(QStringLiteral("menubar"));
    // A desktop with a global menu would take the bar out of the strip.
    menus_->setNativeMenuBar(false);
    menus_->setFont(font);
    menus_->setStyleSheet(QStringLiteral(
        "QMenuBar{background:transparent;color:rgb(220,220,220);border:none;}"
        "QMenuBar::item{background:transparent;padding:6px 9px;margin:0px;}"
        "QMenuBar::item:selected,QMenuBar::item:pressed{background:rgb(150,0,0);color:white;}"));

    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("projecttitle"));
    title_->setAlignment(Qt::AlignCenter);
    title_->setStyleSheet(QStringLiteral("color:rgb(220,220,220);background:transparent"));
    title_->setFont(font);
    // Presses on the title still drag the window.
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);

    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("titlenote"));
    note_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    note_->setStyleSheet(QStringLiteral("color:rgb(255,200,90);background:transparent"));
    note_->setFont(font);
    // The note also passes presses through, so the window can be dragged there as well.
    note_->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Makes 20 x 20 image buttons without focus; the picture is drawn as the button's border
    // image.
    auto make = [this](const char *name, const char *picture) {
        auto *b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->resize(20, 20);
        b->setFocusPolicy(Qt::NoFocus);
        b->setStyleSheet(QStringLiteral("QPushButton{border-image:url(%1);}").arg(image_path(QString::fromLatin1(picture))));
        return b;
    };
    close_ = make("btn_close", "Images/btn_close.png");
    min_ = make("btn_min", "Images/btn_min.png");
    set_ = make("btn_set", "Images/btn_set.png");
    set_->setToolTip(QStringLiteral("Settings"));
    set_->hide();
    background_ = new QPushButton(this);
    background_->setObjectName(QStringLiteral("btn_background"));
    background_->setFocusPolicy(Qt::NoFocus);
    background_->setFont(font);
    background_->setCursor(Qt::PointingHandCursor);
    connect(background_, &QPushButton::clicked, this, &TitleStrip::background_clicked);
    // Close is forwarded as clicked(), minimise as click_min(); the settings button stays hidden
    // and unconnected.
    connect(close_, &QPushButton::clicked, this, &TitleStrip::clicked);
    connect(min_, &QPushButton::clicked, this, &TitleStrip::click_min);

    resize(1200, kHeight);
    // Setting the initial text also runs the first lay_out.
    set_background(QStringLiteral("Background: off"), QString(), false);
}

void TitleStrip::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    lay_out();
}

// Needed after menus are added or renamed: the bar's sizeHint changes, and with it the background
// button's x.
void TitleStrip::menus_changed()
{
    lay_out();
}

int TitleStrip::background_x() const
{
    // Example: a menu bar whose right edge is at 300 puts the button at 313, unless kBackgroundX
    // lies further right.
    return std::max(kBackgroundX, menus_->geometry().right() + 1 + kGap);
}

void TitleStrip::lay_out()
{
    const int w = width();
    logo_->setGeometry(15, 5, 140, 20);
    const QSize bar = menus_->sizeHint();
    menus_->setGeometry(kMenusX, 0, bar.width(), kHeight);

    // The window buttons are anchored to the right edge: at a width of 1200, close sits at 1170,
    // minimise at 1145 and settings at 1120.
    close_->move(w - 30, 5);
    min_->move(w - 55, 5);
    set_->move(w - 80, 5);

    // The note keeps the right end, left of the window buttons.
    const QFontMetrics fm(title_->font());
    const int note_right = w - kRightButtons;
    // The note takes its text width plus 4, but never reaches left of the strip's centre. At a
    // width of 1200, note_right is 1110, so the note may be at most 510 wide.
    const int note_w = std::min(fm.horizontalAdvance(note_->text()) + 4, std::max(0, note_right - w / 2));
    note_->setGeometry(note_right - note_w, 0, note_w, kHeight);

    // The title is centred on the strip. When the background control's
    // text would run into it, the title moves right, as far as the note
    // lets it; only then is the control's text cut, down to its least width.
    const int bx = background_x();
    // This is the width the background button would like, capped at kBackgroundMaxWidth;
    // fit_background later sets its real width.
    const int background_w = std::min(QFontMetrics(background_->font()).horizontalAdvance(background_text_) +
                                          kBackgroundPadding + 1,  // the cut measures in fractions
                                      int(kBackgroundMaxWidth));
    const int right_limit = (note_w > 0 ? note_right - note_w : note_right) - kGap;
    const int text_w = fm.horizontalAdvance(title_text_) + 4;
    // Example: at a width of 1200 with a 200-wide title, the centred left is 500. It stays there
    // unless the background button plus gap ends further right.
    int left = std::max(w / 2 - text_w / 2, bx + background_w + kGap);
    // When the title would pass right_limit, it moves left to fit, but never past the point where
    // the background button keeps at least kBackgroundMinWidth.
    if (left + text_w > right_limit)
        left = std::max(right_limit - text_w, bx + std::min(background_w, int(kBackgroundMinWidth)) + kGap);
    const int room = std::max(0, right_limit - left);
    // The title is cut in the middle only when it does not fit; the tooltip then carries the full
    // text, and it is empty otherwise.
    const QString shown = text_w <= room ? title_text_ : fm.elidedText(title_text_, Qt::ElideMiddle, room - 4);
    title_->setText(shown);
    title_->setToolTip(shown == title_text_ ? QString() : title_text_);
    title_->setGeometry(left, 0, std::min(text_w, room), kHeight);
    // This must run after the title is placed, because it reads the title's left edge.
    fit_background();
}

void TitleStrip::set_title(const QString &text)
{
    title_text_ = text;
    lay_out();
}

QString TitleStrip::title() const
{
    return title_text_;
}

void TitleStrip::set_note(const QString &text)
{
    note_->setText(text);
    lay_out();
}

QString TitleStrip::note() const
{
    return note_->text();
}

void TitleStrip::set_background(const QString &text, const QString &tooltip, bool alert)
{
    background_text_ = text;
    background_->setToolTip(tooltip);
    background_->setStyleSheet(
        QStringLiteral("QPushButton{background:transparent;border:1px solid rgb(100,100,100);border-radius:3px;"
                       "color:%1;padding:0px 6px;}"
                       "QPushButton:hover{background:rgb(150,0,0);color:white;}")
            .arg(alert ? QStringLiteral("rgb(255,200,90)") : QStringLiteral("rgb(220,220,220)")));
    lay_out();
}

void TitleStrip::fit_background()
{
    // As wide as its text, up to a little short of the title.
    const QFontMetrics fm(background_->font());
    const int padding = kBackgroundPadding;
    const int bx = background_x();
    // An empty title has no useful position, so the strip's middle stands in for its left edge.
    const int title_left = title_text_.isEmpty() ? width() / 2 : title_->geometry().left();
    // Example: title left at 500 and bx at 313 give 175 before clamping. The room always lies
    // between the minimum and maximum widths, whatever space is free.
    const int room = std::clamp(title_left - kGap - bx, kBackgroundMinWidth, kBackgroundMaxWidth);
    const QString shown = fm.elidedText(background_text_, Qt::ElideRight, room - padding);
    background_->setText(shown);
    // The button is only as wide as its shown text plus padding, up to the room, with a fixed
    // height of 22 at y 4.
    background_->setGeometry(bx, 4, std::min(room, fm.horizontalAdvance(shown) + padding), 22);
}

}  // namespace hd
