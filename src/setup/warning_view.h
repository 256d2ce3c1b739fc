// The message panel of the controller set-up: a warning picture, one line of
// text and a "Rescan" button.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace hd {

class WarningView : public QWidget {
    Q_OBJECT
public:
    explicit WarningView(QWidget *parent = nullptr);

    void set_text(const QString &text);
    QString text() const;
    QLabel *message_label() const { return message_; }
    QLabel *picture() const { return picture_; }
    QPushButton *rescan_button() const { return rescan_; }
    QPushButton *virtual_button() const { return virtual_; }
    // A second, smaller line: why nothing was found and what helps.
    void set_detail(const QString &text);
    QString detail() const;
    // Whether "Try virtual boxes" is offered next to "Rescan".
    void offer_virtual_boxes(bool offer);

signals:
    void rescan_signal();
    void try_virtual_signal();

private:
    QLabel *picture_;
    QLabel *message_;
    QLabel *detail_;
    QPushButton *rescan_;
    QPushButton *virtual_;
};

}  // namespace hd
