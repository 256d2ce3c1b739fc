// "Play in the background": which project the headless player plays from
// login on, turning it on and off, and what it is doing now.
#pragma once

#include <QDialog>
#include <QRect>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace hd {

class BackgroundPlayer;

class BackgroundPlayDialog : public QDialog {
    Q_OBJECT
public:
    // `current` is the editor's project file (empty when it was never
    // saved); `modified` whether the editor holds changes not in it.
    BackgroundPlayDialog(BackgroundPlayer *player, const QString &current, bool modified, QWidget *parent = nullptr);

    // The file chooser; tests replace it. An empty answer means cancelled.
    std::function<QString(const QString &folder)> ask_project_path;
    // Where the chooser starts when no project is chosen yet.
    QString start_folder;

    QString project() const { return project_; }
    void set_project(const QString &path);

    QPushButton *play_button() const { return play_; }
    QPushButton *off_button() const { return off_; }
    QPushButton *choose_button() const { return choose_; }
    QPushButton *close_button() const { return close_; }
    QString state_text() const;
    QString message_text() const;
    QString status_text() const;

    // Places of the controls in the dialog, fixed so that tests driving the
    // real program can press them.
    static constexpr int kWidth = 560;
    static constexpr int kHeight = 350;
    static QRect choose_rect() { return {440, 191, 100, 28}; }
    static QRect play_rect() { return {20, 258, 200, 30}; }
    static QRect off_rect() { return {232, 258, 120, 30}; }
    static QRect close_rect() { return {440, 258, 100, 30}; }

public slots:
    void choose();
    void play();
    void turn_off();

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *e) override;

private:
    void show_state();
    void finished_change(bool ok, const QString &error);

    BackgroundPlayer *player_;
    QString current_;
    bool modified_;
    QString project_;
    QLabel *state_ = nullptr;
    QPlainTextEdit *message_ = nullptr;
    QLineEdit *path_ = nullptr;
    QLabel *project_note_ = nullptr;
    QLabel *status_ = nullptr;
    QPushButton *choose_ = nullptr;
    QPushButton *play_ = nullptr;
    QPushButton *off_ = nullptr;
    QPushButton *close_ = nullptr;
    QString result_;  // how the last turn on or off ended, until the next one
    bool turning_on_ = false;
};

}  // namespace hd
