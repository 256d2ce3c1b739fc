// The small settings files that outlive a run: custom palette colors, and
// the check every settings file passes before it is read or rewritten.
#pragma once

#include <QString>

#include "timeline/model.h"

namespace hd {

// Far above anything the editor writes; a bigger file is not its settings.
constexpr qint64 kMaxSettingsBytes = 1024 * 1024;

// Whether the settings file at `path` may be read or rewritten: a missing
// file (its defaults apply) or a regular file of at most kMaxSettingsBytes.
// Anything else is skipped, and the skip is said once (a start notice): a
// FIFO would block its reader forever, a device or a huge file holds no
// settings. Links are followed.
bool settings_file_usable(const QString &path);

// The per-user settings folder ($XDG_CONFIG_HOME/Vk/HaloDraft), found the way
// QSettings finds it for organisation "Vk/HaloDraft/" but without reading any
// file there.
QString user_settings_folder();

// Writes the three comma-terminated lists of all 40 colors and the count in use.
void write_custom_colors(const QString &path, const Rgb colors[kCustomColors], int count);

// Reads the stored colors into `colors` and returns the count in use. A count
// above 40, or above the values the lists hold, stops at what is there;
// colors past the count are left as they are; components are clamped to
// 0..255.
int read_custom_colors(const QString &path, Rgb colors[kCustomColors]);

}  // namespace hd
