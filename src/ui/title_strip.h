// The title bar of the frameless window: logo, the menus, background play,
// the project's title, a note, minimise and close. Its children are placed
// from its width whenever the window resizes it.
#pragma once

#include <QWidget>

class QLabel;
class QMenuBar;
class QPushButton;

namespace hd {

class TitleStrip : public QWidget {
    Q_OBJECT
public:
    explicit TitleStrip(QWidget *parent = nullptr);
    QPushButton *close_button() const { return close_; }
    QPushButton *min_button() const { return min_; }
    // File, Edit, View and Help; the window fills them in.
    QMenuBar *menu_bar() const { return menus_; }
    // The menus changed: the controls right of them move along.
    void menus_changed();
    // The project's name, with "*" while it has unsaved changes.
    void set_title(const QString &text);
    QString title() const;
    QLabel *title_label() const { return title_; }
    // A short note at the right: virtual boxes in use, a box that stopped.
    void set_note(const QString &text);
    QString note() const;
    QLabel *note_label() const { return note_; }
    // The background player's one-line state, left of the title; `alert`
    // marks a failure. The text is cut to fit, the tooltip says it whole.
    void set_background(const QString &text, const QString &tooltip, bool alert);
    QPushButton *background_button() const { return background_; }
    QString background_text() const { return background_text_; }

    // The background control starts here at least (further right when the
    // menus need more room), for the window's tests.
    static constexpr int kBackgroundX = 370;
    static constexpr int kBackgroundMinWidth = 120;
    static constexpr int kBackgroundMaxWidth = 400;
    static constexpr int kMenusX = 162;

signals:
    void clicked();
    void click_min();
    void background_clicked();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void lay_out();
    void fit_background();
    int background_x() const;

    QLabel *logo_ = nullptr;
    QMenuBar *menus_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *note_ = nullptr;
    QPushButton *close_ = nullptr;
    QPushButton *min_ = nullptr;
    QPushButton *set_ = nullptr;
    QPushButton *background_ = nullptr;
    QString background_text_;
    QString title_text_;  // whole; the label may show it cut
};

}  // namespace hd
