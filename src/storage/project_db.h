// Project files: an SQLite database with a Device table and one block table
// per device row ("RGB_" + row). Widget-free; the storage worker calls it in
// its own thread.
#pragma once

#include <array>
#include <memory>

#include <QString>
#include <QStringList>
#include <vector>

#include "timeline/project.h"

namespace hd {

// The file's own names for the row type codes 1..18 (not the screen names).
QString file_type_name(int code);
int file_type_code(const QString &name);  // 0 when unknown

// A block table name is "RGB_" and a row number; anything else read from a
// file is refused before it reaches a statement.
bool valid_block_table(const QString &name);

// Row names: trimmed, control characters made spaces, at most this many
// characters (code points, so a name never ends in half a character).
constexpr int kMaxRowNameLength = 40;
QString clean_row_name(const QString &name);

// Writes the current rows, their names and blocks to `path` (zoom-1
// positions). Names go to a table of their own, RowName(Row, Box, Port,
// Name), which older readers pass over. The file
// is written beside the target and renamed over it only when complete and on
// disk, so a failed save leaves the previous file as it was. A symbolic link
// stays a link: its final target is replaced, keeping its permission bits.
// Returns false with the reason in `error` on failure (the reason only, not
// the file's name).
bool save_project(const Project &project, const QString &path, QString *error = nullptr);

// What a project file holds, read without touching the timeline. Every value
// has been checked: blocks lie on the timeline, in order, without overlaps.
struct StoredBlock {
    int id = 0;  // the id in the file; blocks load into slots 1, 2, 3 ... in order
    int motion = 0, frame = 0, width = 0;
    // The colors as read, one per column of the table, shared by every row
    // that names the table: a file whose rows all name one table holds its
    // colors once, and a row whose device has as many LEDs takes the block
    // into the model as it is. This row reads the first color_count.
    ColorsRef colors;
    int color_count = 0;
    // LED `led` as B*65536 + G*256 + R; 0 past color_count.
    int color(int led) const
    {
        if (led < 0 || led >= color_count || !colors)
            return 0;
        const Rgb c = colors.get()->at(led);
        return c.b * 65536 + c.g * 256 + c.r;
    }
};
struct StoredRow {
    int id = 0, box = 0, port = 0, type = 0;
    int leds = 0;        // the file's LED_Num when it is 1..kMaxLeds, else 0
    QString leds_text;   // LED_Num as stored, for messages
    QString table;
    QString name;        // from RowName, cleaned; empty: unnamed
    std::vector<StoredBlock> blocks;
};
struct ProjectData {
    std::vector<StoredRow> rows;  // in id order
    QStringList problems;         // rows and blocks skipped while reading
};

// Reads a project file (any thread). False, with the reason in `error`, when
// the file is missing, unreadable or not a project file.
bool read_project(const QString &path, ProjectData &out, QString *error = nullptr);

// Puts the stored rows whose box and port match a current row into the
// tables and colors (the GUI thread, which owns every write to them). A row
// keeps its own type and LED count; it takes the stored row's name, and a
// current row the file does not name ends up unnamed. Returns the rows loaded, in order;
// `problems` gets the read problems, stored rows not in the current set-up
// and LED counts that did not fit.
std::vector<int> apply_project(Project &project, const ProjectData &data, QStringList *problems = nullptr);

// What a file loads onto: box, port, kind, type and LED count of each row in
// use (takes the guard shared). A project staged on one shape goes live only
// onto the same.
using RowShape = std::vector<std::array<int, 5>>;
RowShape row_shape(const Project &project);

// A project of the rows of `current` (read under its shared guard) with the
// file's blocks and colors on them, built on any thread; `loaded` and
// `problems` as apply_project gives them. Project::swap_content then puts it
// in place at once.
std::unique_ptr<Project> stage_project(const Project &current, const ProjectData &data, std::vector<int> &loaded,
                                       QStringList *problems = nullptr);

// read_project followed by apply_project.
std::vector<int> open_project(Project &project, const QString &path, QString *error = nullptr,
                              QStringList *problems = nullptr);

}  // namespace hd
