/*
 * Places the playhead, or during a block drag only the white line, and reports the move through
 * the notices.
 */
#include "timeline/playhead.h"

namespace hd {

void Playhead::move(int x)
{
    if (state_.blocks_dragging) {
        state_.white_line_x = x;
        notices_.white_line_moved(x);
        return;
    }
    state_.playhead_x = x;
    state_.playhead_anchor = x;
    const BlockTables &t = project_.tables();
    const int r = cursor_.row;
    const int last = t.block_count[r] - 1;
    // Example: last block 100..200, x 150 anchors at 200; x 100 or 200 anchors at x.
    if (last >= 1 && t.block_x1[r][last] < x && x < t.block_x2[r][last])
        state_.playhead_anchor = t.block_x2[r][last];
    notices_.send_white_line_pos(x);
    notices_.playhead_moved(x);
}

}  // namespace hd
