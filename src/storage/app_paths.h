// Where this run keeps its settings files: chosen once at start-up and handed
// to the objects that read or write them.
#pragma once

#include <QString>

#include "storage/settings_files.h"

namespace hd {

struct AppPaths {
    QString settings_folder;
    QString controller_settings_path;  // the stored controller layout

    // The per-user folder, found without reading any file in it: a FIFO of
    // such a name would hold the start up forever.
    static AppPaths for_user()
    {
        AppPaths p;
        p.settings_folder = user_settings_folder();
        p.controller_settings_path = p.settings_folder + QStringLiteral("/BoxInformatin.ini");
        return p;
    }
};

}  // namespace hd
