// A project: the block tables, the per-LED block colors and the row records
// of one timeline, with the guard that protects them.
//
// Who touches what, under which lock:
//  - The GUI thread (the editor and its parts, the main window, the views and
//    the storage when it loads) writes the tables, the colors and the row
//    records, always under the exclusive lock (WriteLock on guard()).
//  - The frame thread takes the lock shared for one frame's scan; each device
//    writer takes it shared while it copies one block's colors and edges; the
//    storage takes it shared while it reads what it saves.
//  - Nobody holds it across a USB transfer or a signal emission.
//
// Everyone who works on a project is given it when they are wired up. The
// tables are about 3 MB and live on the heap, so a Project may sit on any
// thread's stack.
#pragma once

#include <cstdint>
#include <memory>
#include <shared_mutex>

#include "timeline/model.h"

namespace hd {

class Project {
public:
    Project();
    ~Project();
    Project(const Project &) = delete;
    Project &operator=(const Project &) = delete;

    BlockTables &tables() { return *tables_; }
    const BlockTables &tables() const { return *tables_; }
    ProjectModel &model() { return model_; }
    const ProjectModel &model() const { return model_; }
    // Readers lock it shared, writers exclusive (see above); const readers
    // may lock it too.
    std::shared_mutex &guard() const { return guard_; }

    // A digest of what a save would write: rows and their names, blocks
    // (edges at zoom 1, the pending block included), Motion flags and LED
    // colors. Two equal digests mean nothing worth saving changed; a zoom
    // change alone leaves it as it is. Takes the guard shared.
    std::uint64_t content_fingerprint() const;

    // Exchanges the tables, the block colors and the row records with
    // `other` in one step, both guards held exclusively: a project built on
    // another thread (an opened file) goes live at once. The custom colors
    // and the zoom stay with each project.
    void swap_content(Project &other);

private:
    std::unique_ptr<BlockTables> tables_;
    ProjectModel model_;
    mutable std::shared_mutex guard_;
};

}  // namespace hd
