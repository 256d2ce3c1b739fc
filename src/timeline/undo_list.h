// The undo history: up to ten snapshots of every committed block.
#pragma once

#include <deque>
#include <vector>

#include "timeline/model.h"

namespace hd {

class Undo_list {
public:
    static constexpr int kDepth = 10;

    struct Block {
        int x1_z1 = 0;     // left edge at zoom 1, so a zoom change keeps the time
        int width_z1 = 0;  // width at zoom 1
        std::uint8_t motion = 0;
        BlockColors colors{};
    };
    struct Snapshot {
        std::vector<std::vector<Block>> rows;  // committed blocks per row, in index order
        int row = 0;                           // the row that was current
    };

    // Row made current by the editor; recorded with the next snapshot.
    int current_row = 0;

    // Copies every committed block of the rows in use (under the shared guard).
    void take();
    // The newest snapshot, removed from the history; false when there is none.
    bool pop(Snapshot &out);
    void clear() { list_.clear(); }
    int depth() const { return int(list_.size()); }

private:
    std::deque<Snapshot> list_;
};

}  // namespace hd
