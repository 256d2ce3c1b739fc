// The application object: sets the dialogs' look, makes the main window
// and starts the update check.
#pragma once

#include <QObject>

namespace hd {

class MainWindow;

class Application : public QObject {
    Q_OBJECT
public:
    explicit Application(QObject *parent = nullptr);
    ~Application() override;

    MainWindow *window() const { return window_; }

private:
    MainWindow *window_ = nullptr;  // lives until the process ends
};

}  // namespace hd
