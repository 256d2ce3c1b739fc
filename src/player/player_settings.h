// The player's settings in [Player] of application.ini in the settings
// folder: project=, as both the player and the editor read and write it,
// and live=, which the user writes.
//
// The file is UTF-8. A value may be written plain (the rest of the line,
// white space at both ends dropped) or in double quotes, inside which \" and
// \\ stand for " and \; commas and semicolons are part of a plain value, not
// list separators. A leading "~/" (or a lone "~") is this user's home.
#pragma once

#include <QString>

namespace hd {

// The settings folder the editor uses (…/Vk/HaloDraft).
QString player_settings_folder();

// The project named in `settings_folder`/application.ini, "~" expanded;
// empty when none is named or the file cannot be read.
QString stored_player_project(const QString &settings_folder);

// The live effect named by [Player] live= (an effect's id or name): the
// player then runs it from the desktop's sound instead of a project. Empty
// when none is named.
QString stored_player_live(const QString &settings_folder);

// Names `project` (an absolute path; empty removes the key) in
// `settings_folder`/application.ini, keeping every other line of the file.
// The value is written quoted. False with the reason in `error`.
bool store_player_project(const QString &settings_folder, const QString &project, QString *error = nullptr);

}  // namespace hd
