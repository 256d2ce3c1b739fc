// Process-wide values read across the editor.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace hd {

// Screen logical DPI / 96; widgets pick their smaller font sizes when it is exactly 1.0.
extern double dpi_factor;

extern const QString app_version;          // "1.0.1"
extern const QString product_folder_name;  // "HaloDraft"
extern const QString update_product_id;    // "Uu419"
extern const QString companion_address;    // "127.0.0.1"

// Folder holding "Images/..." with "/" at the end: the program's own folder, or
// share/halodraft/ of an installed copy (see find_resource_base).
extern QString resource_base;


constexpr bool update_check_enabled = true;

// Picks the smaller of two font sizes when dpi_factor is exactly 1.0.
inline int font_size(int small_size, int large_size) { return dpi_factor == 1.0 ? small_size : large_size; }

inline QString image_path(const QString &name) { return resource_base + name; }

// What went wrong around the start without stopping it (no single-instance lock,
// a settings file skipped). Each is printed as a warning when noted (`detail`
// when given: the full story, with paths); the window shows the short `text`
// of each in its title strip for the rest of the run. Any thread; a text
// noted twice is kept once.
void add_start_notice(const QString &text, const QString &detail = QString());
QStringList start_notices();

}  // namespace hd
