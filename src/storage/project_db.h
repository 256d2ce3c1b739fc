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

// What a project file holds, read without touching the timeline.
struct StoredBlock {
    int id = 0, motion = 0, frame = 0, width = 0;
    std::vector<int> colors;  // B*65536 + G*256 + R per LED
};
struct StoredRow {
    int box = 0, port = 0, type = 0, leds = 1;
    QString table;
    std::vector<StoredBlock> blocks;
};
struct ProjectData {
    std::vector<StoredRow> rows;  // in id order
};

// Reads a project file (any thread). False when it is missing or unreadable.
bool read_project(const QString &path, ProjectData &out, QString *error = nullptr);

// Puts the stored rows whose box and port match a current row into the
// tables and colors (the GUI thread, which owns every write to them).
// Returns the rows loaded, in order.
std::vector<int> apply_project(const ProjectData &data);

// read_project followed by apply_project.
std::vector<int> open_project(const QString &path, QString *error = nullptr);

}  // namespace hd
