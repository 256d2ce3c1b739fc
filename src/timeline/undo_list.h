// The undo history: up to ten snapshots of every block of the rows in use,
// and the steps undone since the last edit, for redo.
//
// A snapshot keeps each row as a shared, immutable record; a row that did
// not change since the newest snapshot is shared with it instead of recorded
// again, and a record holds its blocks' colors by reference (the model
// copies a block before writing into one that is kept). Ten steps of a large
// project cost little more than one, the first step of a history costs what
// any other does, and a step back writes only the rows whose records differ
// from the present ones.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "timeline/model.h"
#include "timeline/project.h"

namespace hd {

class UndoList {
public:
    static constexpr int kDepth = 10;

    // Snapshots are taken of this project.
    explicit UndoList(const Project &project) : project_(project) {}

    // One row as it was: its blocks in index order, in one record. The
    // colors are the blocks themselves, shared with the model (model.h): a
    // snapshot of a large project costs a reference per block, and the model
    // copies only the blocks an edit writes.
    struct Row {
        int leds = 1;                 // the row's LEDs when it was kept
        std::vector<int> x1, x2;      // edges at the snapshot's zoom, exactly as they were
        std::vector<std::uint8_t> motion;
        std::vector<ColorsRef> colors;  // null: all 0
        int blocks() const { return int(x1.size()); }
    };
    struct Snapshot {
        int zoom = 1;
        std::vector<std::shared_ptr<const Row>> rows;
        int row = 0;  // the row that was current
    };

    // Row made current by the editor; recorded with the next snapshot.
    int current_row = 0;

    // `zoom` is always the zoom the tables are at now.
    // Records the present state before an edit; the redo steps are dropped.
    void take(int zoom);
    // Undo: the newest snapshot comes out, and the present state goes to the
    // redo steps. False when there is none. `changed` gets, per row of
    // either state, whether the row that comes out differs from the
    // present one: only those need writing back.
    bool undo(Snapshot &out, std::vector<bool> &changed, int zoom);
    // Redo: the newest undone state comes out, and the present state goes
    // back to the undo steps; `changed` as for undo. False when there is none.
    bool redo(Snapshot &out, std::vector<bool> &changed, int zoom);
    void clear();
    int depth() const { return int(undo_.size()); }
    int redo_depth() const { return int(redo_.size()); }

    // The present state of the tables and colors (under the shared guard),
    // sharing rows that equal the newest snapshot's.
    Snapshot capture(int zoom) const { return capture(zoom, newest()); }
    // Bytes held by the snapshots beyond the model's own: their records,
    // each shared row once, and the colors of blocks only they still keep.
    std::size_t memory() const;

private:
    const Project &project_;
    const Snapshot *newest() const;
    // The present state, sharing the rows that equal `like`'s.
    Snapshot capture(int zoom, const Snapshot *like) const;
    // Moves one step from `from` to `to`: the present state goes to `to`.
    bool step(std::deque<Snapshot> &from, std::deque<Snapshot> &to, Snapshot &out, std::vector<bool> &changed, int zoom);
    std::deque<Snapshot> undo_;
    std::deque<Snapshot> redo_;
};

}  // namespace hd
