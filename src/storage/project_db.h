// Project files: an SQLite database with a Device table and one block table
// per device row ("RGB_" + row). Widget-free; the storage worker calls it in
// its own thread.
#pragma once

#include <QString>
#include <vector>

namespace hd {

// The file's own names for the row type codes 1..18 (not the screen names).
QString file_type_name(int code);
int file_type_code(const QString &name);  // 0 when unknown

// A block table name is "RGB_" and a row number; anything else read from a
// file is refused before it reaches a statement.
bool valid_block_table(const QString &name);

// Writes the current rows and blocks to `path` (zoom-1 positions). The file
// is written beside the target and renamed over it only when complete, so a
// failed save leaves the previous file as it was. Returns false on failure.
bool save_project(const QString &path, QString *error = nullptr);

// Loads the stored rows whose box and port match a current row into the
// tables and colors. Returns the rows loaded, in order; empty when the file
// is missing or unreadable.
std::vector<int> open_project(const QString &path, QString *error = nullptr);

}  // namespace hd
