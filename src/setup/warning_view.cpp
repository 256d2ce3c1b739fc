/*
 * Builds a fixed 800 x 300 message panel. It has a warning picture, a large message, a smaller
 * detail line, and two buttons centered below them. The setters only change label text or whether
 * the second button is shown. Button clicks leave the panel as its own rescan_signal and
 * try_virtual_signal.
 */
#include "setup/warning_view.h"

#include <QLabel>
#include <QPushButton>

#include "app/globals.h"

namespace hd {

WarningView::WarningView(QWidget *parent) : QWidget(parent)
{
    resize(800, 300);

    picture_ = new QLabel(this);
    // At x 350 and 100 wide, the picture is centered on 400, the middle of the 800-pixel panel.
    picture_->setGeometry(350, 0, 100, 100);
    picture_->setPixmap(QPixmap(image_path(QStringLiteral("Images/Warning.png"))));
    picture_->setScaledContents(true);
    picture_->setStyleSheet(QStringLiteral("background:transparent"));

    // Between the picture and the button, so that two wrapped lines fit.
    message_ = new QLabel(tr("Could not search controller."), this);
    message_->setGeometry(0, 110, 800, 90);
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignCenter);
    message_->setFont(QFont(QStringLiteral("Arial"), 20));
    message_->setStyleSheet(QStringLiteral("background:transparent;color:yellow"));

    detail_ = new QLabel(this);
    detail_->setObjectName(QStringLiteral("warningdetail"));
    detail_->setGeometry(0, 200, 800, 45);
    detail_->setWordWrap(true);
    detail_->setAlignment(Qt::AlignCenter);
    detail_->setFont(QFont(QStringLiteral("Arial"), font_size(10, 12)));
    detail_->setStyleSheet(QStringLiteral("background:transparent;color:white"));

    rescan_ = new QPushButton(tr("Rescan"), this);
    // From 335 to 465 the button is centered on 400; the second button sits right of it, from 480
    // to 650.
    rescan_->setGeometry(335, 250, 130, 30);
    rescan_->setFont(QFont(QStringLiteral("Arial"), font_size(10, 12)));
    rescan_->setFocusPolicy(Qt::NoFocus);
    rescan_->setStyleSheet(QStringLiteral(
        "QPushButton{background-color:rgb(70,70,70);color:white;border:1px solid rgb(100,100,100);}"
        "QPushButton:hover{background-color:rgb(150,0,0);}"));
    // A signal connected to a signal passes each click straight on to whoever listens to the
    // panel.
    connect(rescan_, &QPushButton::clicked, this, &WarningView::rescan_signal);

    // Without hardware the editor still works: the boxes can be virtual.
    virtual_ = new QPushButton(tr("Try virtual boxes"), this);
    virtual_->setObjectName(QStringLiteral("trybtn"));
    virtual_->setGeometry(480, 250, 170, 30);
    // These read the font and style sheet set on Rescan just above, so that step must come first
    // for the two buttons to match.
    virtual_->setFont(rescan_->font());
    virtual_->setFocusPolicy(Qt::NoFocus);
    virtual_->setStyleSheet(rescan_->styleSheet());
    // The button stays hidden until offer_virtual_boxes(true) is called.
    virtual_->hide();
    connect(virtual_, &QPushButton::clicked, this, &WarningView::try_virtual_signal);
}

void WarningView::set_detail(const QString &text) { detail_->setText(text); }

QString WarningView::detail() const { return detail_->text(); }

void WarningView::offer_virtual_boxes(bool offer) { virtual_->setVisible(offer); }

void WarningView::set_text(const QString &text) { message_->setText(text); }

QString WarningView::text() const { return message_->text(); }

}  // namespace hd
