// The playhead, as every part of the editor moves it: move() places it (or,
// while blocks are dragged, the white line that stands in for it) and keeps
// its anchor, the point a later drag starts from. Its position lives in the
// shared TransportState; the transport's own rules are in transport.cpp.
#pragma once

#include "timeline/edit_state.h"
#include "timeline/editor_notices.h"
#include "timeline/project.h"

namespace hd {

class Playhead {
public:
    Playhead(const Project &project, TransportState &state, const Cursor &cursor, EditorNotices &notices)
        : project_(project), state_(state), cursor_(cursor), notices_(notices)
    {
    }
    int x() const { return state_.playhead_x; }
    // Inside the current row's last block the anchor is that block's right edge.
    void move(int x);

private:
    const Project &project_;
    TransportState &state_;
    const Cursor &cursor_;
    EditorNotices &notices_;
};

}  // namespace hd
