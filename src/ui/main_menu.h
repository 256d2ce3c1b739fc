// The title bar of the frameless window: logo, background play, minimise
// and close.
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
    // The background player's one-line state, left of the title; `alert`
    // marks a failure. The text is cut to fit, the tooltip says it whole.
    void set_background(const QString &text, const QString &tooltip, bool alert);
    QPushButton *background_button() const { return background_; }
    QString background_text() const { return background_text_; }

    // The background control's place, for the window's tests.
    static constexpr int kBackgroundX = 165;
    static constexpr int kBackgroundMinWidth = 120;
    static constexpr int kBackgroundMaxWidth = 400;

signals:
    void clicked();
    void click_min();
    void background_clicked();

private:
    void fit_background();

    QLabel *logo_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *note_ = nullptr;
    QPushButton *close_ = nullptr;
    QPushButton *min_ = nullptr;
    QPushButton *set_ = nullptr;
    QPushButton *background_ = nullptr;
    QString background_text_;
};

}  // namespace hd
