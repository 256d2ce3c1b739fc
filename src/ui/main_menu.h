// The title bar of the frameless window: logo, minimise and close.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace hd {

class main_menu : public QWidget {
    Q_OBJECT
public:
    explicit main_menu(QWidget *parent = nullptr);
    QPushButton *close_button() const { return close_; }
    QPushButton *min_button() const { return min_; }
    // The project's name, with "*" while it has unsaved changes.
    void set_title(const QString &text);
    QString title() const;
    // A short note at the right: virtual boxes in use, a box that stopped.
    void set_note(const QString &text);
    QString note() const;

signals:
    void clicked();
    void click_min();

private:
    QLabel *logo_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *note_ = nullptr;
    QPushButton *close_ = nullptr;
    QPushButton *min_ = nullptr;
    QPushButton *set_ = nullptr;
};

}  // namespace hd
