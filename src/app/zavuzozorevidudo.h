// The application object: sets the dialogs' look, makes the main window
// and starts the update check.
#pragma once

#include <QThread>

namespace hd {

class MainWindow;

// A QThread only by its base class; it is never started.
class ZAVUZOzoreVidudo : public QThread {
    Q_OBJECT
public:
    explicit ZAVUZOzoreVidudo(QObject *parent = nullptr);
    ~ZAVUZOzoreVidudo() override;

    MainWindow *window() const { return window_; }

private:
    MainWindow *window_ = nullptr;  // lives until the process ends
};

}  // namespace hd
