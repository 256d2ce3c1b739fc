// The undo history: up to ten snapshots of every block of the rows in use,
// and the steps undone since the last edit, for redo.
//
// A snapshot keeps each row as a shared, immutable copy; a row that did not
// change since the newest snapshot is shared with it instead of copied again,
// so ten steps of a large project cost little more than one, and a step back
// writes only the rows whose copies differ from the present ones.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "timeline/model.h"
#include "timeline/project.h"

namespace hd {

void *prefaulted_allocate(std::size_t bytes);
void prefaulted_free(void *p, std::size_t bytes);

// Large buffers come straight from the system with their pages already
// mapped: a snapshot of a large project copies megabytes into fresh memory,
// and faulting them in one page at a time costs more than the copy.
template <typename T>
struct PrefaultedAllocator {
    using value_type = T;
    PrefaultedAllocator() = default;
    template <typename U>
    PrefaultedAllocator(const PrefaultedAllocator<U> &) {}
    T *allocate(std::size_t n) { return static_cast<T *>(prefaulted_allocate(n * sizeof(T))); }
    void deallocate(T *p, std::size_t n) { prefaulted_free(p, n * sizeof(T)); }
    bool operator==(const PrefaultedAllocator &) const { return true; }
    bool operator!=(const PrefaultedAllocator &) const { return false; }
};

class UndoList {
public:
    static constexpr int kDepth = 10;

    // Snapshots are taken of this project.
    explicit UndoList(const Project &project) : project_(project) {}

    // One row as it was: its blocks in index order, in one record (a few
    // allocations a row, not one a block, so the first snapshot of a large
    // project is a copy of memory, not 80,000 allocations).
    struct Row {
        int leds = 1;                 // colors kept per block
        std::vector<int> x1, x2;      // edges at the snapshot's zoom, exactly as they were
        std::vector<std::uint8_t> motion;
        // Colors, block after block: `leds` reds, then greens, then blues.
        std::vector<std::uint8_t, PrefaultedAllocator<std::uint8_t>> rgb;
        int blocks() const { return int(x1.size()); }
        const std::uint8_t *colors(int block) const { return rgb.data() + std::size_t(block) * 3 * std::size_t(leds); }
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
    // Bytes held by the snapshots, each shared row counted once.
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
