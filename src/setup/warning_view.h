// The message panel of the controller set-up: a warning picture, one line of
// text and a "Rescan" button.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace hd {

class warning_view : public QWidget {
    Q_OBJECT
public:
    explicit warning_view(QWidget *parent = nullptr);

    void set_text(const QString &text);
    QString text() const;
    QLabel *message_label() const { return message_; }
    QLabel *picture() const { return picture_; }
    QPushButton *rescan_button() const { return rescan_; }

signals:
    void rescan_signal();

private:
    QLabel *picture_;
    QLabel *message_;
    QPushButton *rescan_;
};

}  // namespace hd
