// The small settings files that outlive a run: custom palette colors.
#pragma once

#include <QString>

#include "timeline/model.h"

namespace hd {

// Writes the three comma-terminated lists of all 40 colors and the count in use.
void write_custom_colors(const QString &path, const Rgb colors[kCustomColors], int count);

// Reads the stored colors into `colors` and returns the count in use. A count
// above 40, or above the values the lists hold, stops at what is there;
// colors past the count are left as they are.
int read_custom_colors(const QString &path, Rgb colors[kCustomColors]);

}  // namespace hd
