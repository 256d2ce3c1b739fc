// The transport: play and stop, the 40 ms tick that moves the playhead one
// frame and wraps at the end of the content, keyboard steps and edge jumps,
// and dragging the playhead on the ruler or the timeline. It changes the
// shared TransportState (playing, stopped, playhead, next_x, end cache,
// dragging) and owns where a timeline drag was pressed.
//
// A tick allocates nothing and takes no lock of its own: it only moves the
// playhead and reads the tables' row ends.
#pragma once

#include "timeline/block_rules.h"
#include "timeline/edit_state.h"
#include "timeline/editor_notices.h"
#include "timeline/playhead.h"
#include "timeline/project_part.h"

namespace hd {

class Transport : private ProjectPart {
public:
    Transport(Project &project, BlockRules &rules, const Cursor &cursor, PaintState &paint, TransportState &state, Playhead &playhead,
              EditorNotices &notices);

    // Start: commits what is pending; true when playback may run (the caller
    // starts the timer).
    bool pushstart();
    // One tick: moves the playhead one frame; returns the position to send.
    int frame_timer();
    void framemove(int x);
    // Stop: true when playback was running.
    bool pushstop();
    void pushsave();
    // Keyboard navigation; each returns the playhead x to send.
    int step_right();
    int step_left();
    int next_edge();
    int previous_edge();
    void ruler_press(int x);
    // The new playhead x, or -1 when not dragging.
    int ruler_move(int dx);
    int ruler_release();
    bool timeline_press_drag(int x);
    int timeline_drag_move(int pointer_x);
    int timeline_drag_release();

private:
    void commit_unsaved();
    // Moves the playhead to x; returns where it is now.
    int jump_to(int x);

    BlockRules &rules_;
    const Cursor &cursor_;
    PaintState &paint_;
    TransportState &state_;
    Playhead &playhead_;
    EditorNotices &notices_;
    int drag_press_x_ = 0;
};

}  // namespace hd
