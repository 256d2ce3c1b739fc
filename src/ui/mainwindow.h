// The editor's one top-level window.
#pragma once

#include <QMainWindow>
#include <QString>

class QScrollArea;

namespace hd {

class TimeBar;
class messagecloseapp;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    TimeBar *timebar() const { return timebar_; }
    messagecloseapp *close_dialog() const { return close_dialog_; }
    QString custom_color_path() const { return custom_color_path_; }
    QString fan_position_path() const { return fan_position_path_; }

public slots:
    void message_dialog();
    void closeandexport(int code);
    void close_window();
    // A second start of the editor asked this one to come forward.
    void raise_from_second_start();

protected:
    // The window manager's close request goes through the close dialog.
    void closeEvent(QCloseEvent *event) override;

private:
    TimeBar *timebar_ = nullptr;
    QScrollArea *timeline_area_ = nullptr;
    messagecloseapp *close_dialog_ = nullptr;
    QString custom_color_path_;
    QString fan_position_path_;
    bool closing_ = false;
    std::uint8_t close_after_save_ = 0;
};

}  // namespace hd
