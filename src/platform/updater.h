// Starts the separate updater program that sits beside the editor.
#pragma once

#include <QString>

namespace hd::platform {

// Path of the updater beside the running binary.
QString updater_program(const QString &appDir);

// Starts `appDir`/halodraft-update with `parameters` as its one argument,
// detached and without elevation. False when the program is missing or
// does not start.
bool start_updater(const QString &appDir, const QString &parameters);

}  // namespace hd::platform
