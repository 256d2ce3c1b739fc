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

signals:
    void clicked();
    void click_min();

private:
    QLabel *logo_ = nullptr;
    QPushButton *close_ = nullptr;
    QPushButton *min_ = nullptr;
    QPushButton *set_ = nullptr;
};

}  // namespace hd
