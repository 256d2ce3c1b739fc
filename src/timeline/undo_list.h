// The undo history: up to ten snapshots of every block of the rows in use,
// and the steps undone since the last edit, for redo.
//
// A snapshot keeps each row as a shared, immutable copy; a row that did not
// change since the newest snapshot is shared with it instead of copied again,
// so ten steps of a large project cost little more than one.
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

    struct Block {
        int x1 = 0, x2 = 0;  // edges at the snapshot's zoom, exactly as they were
        std::uint8_t motion = 0;
        // Colors of the row's LEDs: r, g, b for LED 0, then LED 1, ...
        std::vector<std::uint8_t> rgb;
    };
    using Row = std::vector<Block>;  // blocks in index order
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
    // redo steps. False when there is none.
    bool undo(Snapshot &out, int zoom);
    // Redo: the newest undone state comes out, and the present state goes
    // back to the undo steps. False when there is none.
    bool redo(Snapshot &out, int zoom);
    void clear();
    int depth() const { return int(undo_.size()); }
    int redo_depth() const { return int(redo_.size()); }

    // The present state of the tables and colors (under the shared guard),
    // sharing rows that equal the newest snapshot's.
    Snapshot capture(int zoom) const;
    // Bytes held by the snapshots, each shared row counted once.
    std::size_t memory() const;

private:
    const Project &project_;
    const Snapshot *newest() const;
    // Moves one step from `from` to `to`: the present state goes to `to`.
    bool step(std::deque<Snapshot> &from, std::deque<Snapshot> &to, Snapshot &out, int zoom);
    std::deque<Snapshot> undo_;
    std::deque<Snapshot> redo_;
};

}  // namespace hd
