// Editing state and rules of the timeline, without widgets.
//
// The timeline widget (TimeBar) owns one editor and mirrors it: whenever the
// editor changes a row's blocks it emits row_changed(row), and the widget
// re-syncs that row's block widgets from the tables. Tests drive the editor
// directly.
#pragma once

#include <QObject>
#include <QRect>
#include <cstdint>
#include <functional>
#include <vector>

#include "timeline/model.h"
#include "timeline/generators.h"
#include "timeline/undo_list.h"

namespace hd {

// Set while the user edits the colors of an existing or pending block
// (GUI thread only).
extern std::uint8_t block_edit_active;

enum class LocateResult { Append = 0, InsertAfterGap = 1, InsertBefore = 2 };

class TimelineEditor : public QObject {
    Q_OBJECT
public:
    explicit TimelineEditor(QObject *parent = nullptr);

    // --- cursor and timeline state -------------------------------------
    int current_row = 0;
    int current_block = 1;
    int zoom = 1;
    int block_length = 25;       // frames of a new block
    int playhead_anchor = 300;
    int isnew = 0;               // result of the last locate()
    int insert_index = 0;
    std::uint8_t has_content = 0;
    std::uint8_t frameselection_mode = 0;
    std::uint8_t row_first[kMaxRows];
    std::uint8_t row_pending[kMaxRows];
    std::uint8_t needs_shift = 1;
    std::uint8_t unsaved_block = 0;
    std::uint8_t block_selected[kMaxRows][kBlockSlots];
    // Row record of the timeline: device type code, box, port (all -1 at start).
    int row_device[kMaxRows][3];
    // Whether the frame computation knows the row's route yet.
    std::uint8_t route_known[kMaxRows];

    int playhead_x = 5;
    // While blocks are dragged the white line stands in for the playhead.
    bool blocks_dragging = false;
    int white_line_x = 5;

    // --- rules --------------------------------------------------------------
    // Where a block created at x would go in the current row. May move the
    // playhead (x inside a block jumps to its right edge).
    int locate(int x);
    void commit(int row);
    // Commits the block being painted in every row but `keep_row` (the
    // current row first, whose insertion state the commit reads), so nothing
    // on screen stays pending once the user turns to something else.
    void commit_pending_rows(int keep_row = -1);
    void clear();
    // Re-creates the widgets of row r after the storage loaded it.
    void rebuild_row(int r);
    void rescale(int direction, int new_zoom);
    void rescale_step(int direction);
    // Row reaching furthest and the x where its last committed block ends.
    int find_end_row() const;
    int content_end(int row) const;
    void move_playhead(int x);

    // Puts a new block into slot `index` of the row (the pending slot or a
    // slot an insertion opened). A block that would run past the end of the
    // timeline is shortened to end there. Refused (false, nothing changed)
    // when the row is full, the slot is taken, or no width is left.
    bool create_block(int row, int index, int x1, int width, bool selected = true);

    // True when a new block may still be created in the row (999 at most).
    static bool can_create_block(int row);
    bool pending_holds_block(int row) const;
    bool block_exists(int row, int index) const;

    // --- hand editing -------------------------------------------------------
    // Current palette color (the generators use it).
    Rgb palette_color{255, 0, 0};
    // Ctrl is held (multi-selection gestures).
    bool ctrl_held = false;
    // Operations that replay blocks and must not take undo snapshots or push.
    bool pasting = false;
    bool restoring = false;
    bool selection_dragging = false;
    bool generating = false;
    // Gap the explicit clipboard recorded for an entry; 0 when none.
    int clipboard_gap(int entry) const;
    std::vector<int> clipboard_gaps;
    int drag_press_x_ = 0;
    // The block and row pressed before the last edit_block().
    int last_block = -1;
    int last_row = -1;
    // Width of each Motion marker (2 or 5 pixels).
    std::uint8_t marker_width[kMaxRows][kBlockSlots];

    // Paints one LED of the block at the playhead (creating the block when
    // needed). Returns false when nothing could be created.
    bool newblock(int r, int g, int b, int led, int type);
    // Where LED colors are stored when the frame computation is attached:
    // it records the row for its writers as well. Without it the editor
    // writes the project model itself.
    std::function<void(int, int, int, int, int, int, int, int, int)> store_led;
    // Stores one LED color of a block in the project model.
    void save_color(int r, int g, int b, int led, int block, int box, int port, int row, int kind);
    void edit_block(int index, int row);
    // Rubber band from (x0, y0) to (x1, y1) in timeline pixels.
    bool band_press_allowed(int x, int y) const;
    QRect clamp_band(int x0, int y0, int x1, int y1) const;
    int select_band(int x0, int y0, int x1, int y1);
    // Left edge a slid block may take for a proposed left edge.
    int slide_target(int row, int index, int proposed_x1) const;
    // Applies a finished slide or resize: the block's new edges and the release rules.
    void release_block(int row, int index, int x1, int width, bool after_resize);
    // One resize step with the pointer at block-relative x; returns the new width
    // (unchanged when the step is refused).
    int resize_step(int row, int index, int pointer_x);
    void new_motion_mode();
    void receive_fan_Num(int row);
    void row_up();
    void row_down();
    // Key: Ctrl pressed alone enters multi-selection.
    void ctrl_pressed();
    void ctrl_released();

    // --- transport ------------------------------------------------------------
    int playing = 0;
    std::uint8_t stopped = 1;
    int next_x = 5;
    std::uint8_t end_dirty = 1;
    int end_row = 0;
    std::uint8_t dragging = 0;  // the playhead is being dragged

    // Start: commits the current row; true when playback may run (the caller
    // starts the timer).
    bool pushstart();
    // One 40 ms tick: moves the playhead one frame, wraps at the end of the
    // content; returns the position to send.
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
    // Ruler and timeline mouse on the playhead.
    void ruler_press(int x);
    // Returns the new playhead x, or -1 when not dragging.
    int ruler_move(int dx);
    int ruler_release();
    bool timeline_press_drag(int x);
    int timeline_drag_move(int pointer_x);
    int timeline_drag_release();

    // --- clipboard, deletion, moves, undo -------------------------------------
    struct ClipEntry {
        std::uint8_t motion = 0;
        Rgb colors[113];
        int width_z1 = 0;  // width at zoom 1
        int x1 = 0, x2 = 0;
        int gap = 0;       // to the next copied block, at zoom 1
    };
    std::vector<ClipEntry> clip_explicit;
    std::vector<ClipEntry> clip_auto;
    bool copy_used = false;
    Undo_list undo;

    // Ctrl+C: the selected blocks of the current row.
    void copy_selection();
    void fill_auto_clipboard();
    // Rebuilds the clipboard's blocks at the playhead (no snapshot, no commit).
    void paste_from(const std::vector<ClipEntry> &source);
    // Ctrl+V: snapshot, commit, paste.
    void paste();
    // Deletes the selected blocks of the current row while an edit is active.
    void delete_block();
    // The Delete command: the selection in multi-selection mode, else the
    // current block.
    void delete_function();
    // Moves the selected blocks to x by cutting and pasting them.
    void move_selection_to(int x);
    // An undo step of its own, taken now.
    void take_snapshot();
    // A new edit begins: its first change to the blocks or their colors
    // takes one snapshot, later changes of the same edit take none.
    void begin_gesture() { gesture_snapshot_ = false; }
    // Every change to the tables or the colors calls this first.
    void will_change();
    // Ctrl+Z: back to the newest snapshot; false when there is none.
    bool restore_snapshot();
    // Ctrl+Shift+Z / Ctrl+Y: forward again; false when nothing was undone.
    bool redo_snapshot();

    // --- effect generators ----------------------------------------------------
    enum class Effect { Wave, Pulse, Tempo1, Tempo2, Motion, HeapUp };
    GeneratorState generator_state;
    std::uint8_t add_object = 1;
    // Draws for random colors; seeded from the time of day unless a test sets it.
    std::function<int()> random_draw;
    // Writes the effect's blocks at the playhead into the current row.
    bool run_effect(Effect effect);
    void rotate_color(int dir);
    void cycle_color(int dir);
    void uncycle_color(int) {}

    // Resets the tables and this editor to a fresh, empty timeline.
    void reset();

    // Structural self-check used by tests after each step: ordering,
    // bounds, no overlap, nothing beyond the tables. Empty when consistent.
    QString check_consistency() const;

private:
    // Writes a snapshot into the tables and colors; the current row and the
    // playhead stay where the user left them.
    void apply_snapshot(const Undo_list::Snapshot &s);
    bool step_history(bool forward);
    bool gesture_snapshot_ = false;

signals:
    void send_id(int block, int row);
    void chnage_bar(int row);
    void send_white_line_pos(int x);
    void save_edit_map(int block, int row);
    void send_save_undo_list();
    void send_fannum(int row);
    void send_rgb(int r, int g, int b, int led, int row);
    void send_block_width(int width);
    void send_undo_row(int row);
    void block_repaint(int row, int index);
    void send_linepos(int x);
    // The route (box, port, controller kind) of a row for the frame computation.
    void send_row_route(int row, int box, int port, int kind);
    // View notifications.
    void row_changed(int row);
    void playhead_moved(int x);
    void white_line_moved(int x);
    void selection_changed();
};

}  // namespace hd
