#include "app/application.h"

#include <QApplication>
#include <QCoreApplication>

#include "storage/app_paths.h"
#include "app/globals.h"
#include "app/resources.h"
#include "update/auto_update.h"
#include "ui/dark_theme.h"
#include "ui/main_window.h"

namespace hd {

Application::Application(QObject *parent) : QObject(parent)
{
    resource_base = find_resource_base(QCoreApplication::applicationDirPath());
    QApplication::setWindowIcon(app_icon(resource_base));
    // Before any window: every dialog from now on is dark.
    apply_dark_theme();
    const AppPaths paths = AppPaths::for_user();
    window_ = new MainWindow(paths);
    window_->show();
    // After show(): the check must never hold up the first window.
    if (update_check_enabled) {
        auto *check = new AutoUpdate(QString(), paths.settings_folder);  // lives until the process ends
        check->setupVersion(app_version);
        check->checkOldVersion();
    }
}

Application::~Application() = default;

}  // namespace hd
