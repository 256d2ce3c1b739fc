// The timeline editor, without widgets: the one object the timeline widget,
// the main window and the tests talk to. It owns the shared editing state
// (edit_state.h: cursor, selection, transport state, row records) and one of
// each part, and forwards every call to the part that holds the rule:
//   block_rules  locate, commit, create, clear, rescale, end of content
//   hand_edit    painting, selection, band, slide, resize, Motion, rows, Ctrl
//   transport    play, stop, the tick, steps, edges, playhead drags
//   history      undo snapshots, Ctrl+Z, Ctrl+Y
//   clipboard    Ctrl+C, Ctrl+V, Delete, moving a selection
//   effect_runs  the generated effects and the color rotations
// The parts tell it what changed (editor_notices.h) and it emits the signal.
//
// The timeline widget (TimeBar) owns one editor and mirrors it: whenever the
// editor changes a row's blocks it emits row_changed(row), and the widget
// re-syncs that row's block widgets from the tables.
#pragma once

#include <QObject>
#include <QRect>
#include <cstdint>
#include <functional>
#include <vector>

#include "timeline/block_rules.h"
#include "timeline/clipboard.h"
#include "timeline/edit_state.h"
#include "timeline/editor_notices.h"
#include "timeline/effect_apply.h"
#include "timeline/effect_runs.h"
#include "timeline/generators.h"
#include "timeline/hand_edit.h"
#include "timeline/history.h"
#include "timeline/model.h"
#include "timeline/playhead.h"
#include "timeline/project.h"
#include "timeline/transport.h"
#include "timeline/undo_list.h"

namespace hd {

enum class LocateResult { Append = 0, InsertAfterGap = 1, InsertBefore = 2 };

class TimelineEditor : public QObject {
    Q_OBJECT
public:
    // Edits `project`, which must outlive the editor.
    explicit TimelineEditor(Project &project, QObject *parent = nullptr);

    Project &project() { return project_; }
    const Project &project() const { return project_; }

    // --- shared state, read by the views and tests --------------------------
    int current_row() const { return cursor_.row; }
    void set_current_row(int row) { cursor_.row = row; }
    int current_block() const { return cursor_.block; }
    void set_current_block(int index) { cursor_.block = index; }
    int zoom() const { return paint_.zoom; }
    // Sets the scale alone, for tables already at it (rescale() moves them).
    void set_zoom(int zoom) { paint_.zoom = zoom; }
    int block_length() const { return paint_.block_length; }
    void set_block_length(int frames) { paint_.block_length = frames; }
    std::uint8_t has_content() const { return paint_.has_content; }
    void set_has_content(std::uint8_t on) { paint_.has_content = on; }
    std::uint8_t unsaved_block() const { return paint_.unsaved_block; }
    void set_unsaved_block(std::uint8_t on) { paint_.unsaved_block = on; }
    Rgb palette_color() const { return paint_.palette_color; }
    void set_palette_color(Rgb c) { paint_.palette_color = c; }

    int isnew() const { return insertion_.isnew; }
    int insert_index() const { return insertion_.index; }
    void set_insert_index(int index) { insertion_.index = index; }
    std::uint8_t needs_shift() const { return insertion_.needs_shift; }
    void set_needs_shift(std::uint8_t on) { insertion_.needs_shift = on; }

    std::uint8_t frameselection_mode() const { return selection_.mode; }
    void set_frameselection_mode(std::uint8_t on) { selection_.mode = on; }
    bool ctrl_held() const { return selection_.ctrl_held; }
    void set_ctrl_held(bool held) { selection_.ctrl_held = held; }
    std::uint8_t block_selected(int row, int index) const { return selection_.selected[row][index]; }
    void set_block_selected(int row, int index, std::uint8_t on) { selection_.selected[row][index] = on; }

    std::uint8_t row_first(int row) const { return rows_.first[row]; }
    void set_row_first(int row, std::uint8_t on) { rows_.first[row] = on; }
    // Column 0 device type code, 1 box, 2 port.
    int row_device(int row, int column) const { return rows_.device[row][column]; }
    void set_row_device(int row, int column, int value) { rows_.device[row][column] = value; }
    std::uint8_t route_known(int row) const { return rows_.route_known[row]; }
    void set_route_known(int row, std::uint8_t known) { rows_.route_known[row] = known; }
    // No row's route is known to the frame computation any more.
    void forget_routes() { std::memset(rows_.route_known, 0, sizeof rows_.route_known); }
    std::uint8_t marker_width(int row, int index) const { return rows_.marker_width[row][index]; }
    void set_marker_width(int row, int index, std::uint8_t width) { rows_.marker_width[row][index] = width; }

    int playing() const { return transport_state_.playing; }
    std::uint8_t stopped() const { return transport_state_.stopped; }
    void set_stopped(std::uint8_t on) { transport_state_.stopped = on; }
    void set_playing(int on) { transport_state_.playing = on; }
    int playhead_x() const { return transport_state_.playhead_x; }
    int playhead_anchor() const { return transport_state_.playhead_anchor; }
    int next_x() const { return transport_state_.next_x; }
    std::uint8_t dragging() const { return transport_state_.dragging; }
    void set_dragging(std::uint8_t on) { transport_state_.dragging = on; }
    std::uint8_t end_dirty() const { return transport_state_.end_dirty; }
    void set_end_dirty(std::uint8_t on) { transport_state_.end_dirty = on; }
    bool blocks_dragging() const { return transport_state_.blocks_dragging; }
    void set_blocks_dragging(bool on) { transport_state_.blocks_dragging = on; }
    int white_line_x() const { return transport_state_.white_line_x; }

    // Set around Ctrl+Z, so the commits it makes take no undo step.
    void set_restoring(bool on) { replay_.restoring = on; }

    // --- rules --------------------------------------------------------------
    // Where a block created at x would go in the current row. May move the
    // playhead (x inside a block jumps to its right edge).
    int locate(int x) { return rules_.locate(x); }
    void commit(int row) { rules_.commit(row); }
    // Commits the block being painted in every row but `keep_row` (the
    // current row first, whose insertion state the commit reads), so nothing
    // on screen stays pending once the user turns to something else.
    void commit_pending_rows(int keep_row = -1) { rules_.commit_pending_rows(keep_row); }
    void clear() { rules_.clear(); }
    // Re-creates the widgets of row r after the storage loaded it.
    void rebuild_row(int r) { rules_.rebuild_row(r); }
    // Every edge moves to the new zoom (1, 2, 4 or 8), whatever the direction says.
    void rescale(int direction, int new_zoom)
    {
        Q_UNUSED(direction)
        rules_.rescale(new_zoom);
    }
    void rescale_step(int direction) { rules_.rescale_step(direction); }
    // Row reaching furthest and the x where its last committed block ends.
    int find_end_row() const { return rules_.find_end_row(); }
    int content_end(int row) const { return rules_.content_end(row); }
    void move_playhead(int x) { playhead_.move(x); }

    // Puts a new block into slot `index` of the row (the pending slot or a
    // slot an insertion opened). A block that would run past the end of the
    // timeline is shortened to end there. Refused (false, nothing changed)
    // when the row is full, the slot is taken, or no width is left.
    bool create_block(int row, int index, int x1, int width, bool selected = true)
    {
        return rules_.create_block(row, index, x1, width, selected);
    }

    // True when a new block may still be created in the row (999 at most).
    bool can_create_block(int row) const { return rules_.can_create_block(row); }
    bool pending_holds_block(int row) const { return rules_.pending_holds_block(row); }
    bool block_exists(int row, int index) const { return rules_.block_exists(row, index); }

    // --- hand editing -------------------------------------------------------
    // Paints one LED of the block at the playhead (creating the block when
    // needed). Returns false when nothing could be created.
    bool newblock(int r, int g, int b, int led, int type) { return hand_.newblock(r, g, b, led, type); }
    // Where LED colors are stored when the frame computation is attached:
    // it records the row for its writers as well. Without it the editor
    // writes the project model itself.
    using StoreLed = HandEdit::StoreLed;
    void set_store_led(StoreLed store) { hand_.set_store_led(std::move(store)); }
    // Stores one LED color of a block in the project model.
    void save_color(int r, int g, int b, int led, int block, int box, int port, int row, int kind)
    {
        hand_.save_color(r, g, b, led, block, box, port, row, kind);
    }
    void edit_block(int index, int row) { hand_.edit_block(index, row); }
    // Rubber band from (x0, y0) to (x1, y1) in timeline pixels.
    bool band_press_allowed(int x, int y) const { return hand_.band_press_allowed(x, y); }
    QRect clamp_band(int x0, int y0, int x1, int y1) const { return hand_.clamp_band(x0, y0, x1, y1); }
    int select_band(int x0, int y0, int x1, int y1) { return hand_.select_band(x0, y0, x1, y1); }
    // Left edge a slid block may take for a proposed left edge.
    int slide_target(int row, int index, int proposed_x1) const { return hand_.slide_target(row, index, proposed_x1); }
    // Applies a finished slide or resize: the block's new edges and the release rules.
    void release_block(int row, int index, int x1, int width, bool after_resize)
    {
        hand_.release_block(row, index, x1, width, after_resize);
    }
    // One resize step with the pointer at block-relative x; returns the new width
    // (unchanged when the step is refused).
    int resize_step(int row, int index, int pointer_x) { return hand_.resize_step(row, index, pointer_x); }
    void new_motion_mode() { hand_.new_motion_mode(); }
    void receive_fan_Num(int row) { hand_.receive_fan_Num(row); }
    void row_up() { hand_.row_up(); }
    void row_down() { hand_.row_down(); }
    // Key: Ctrl pressed alone enters multi-selection.
    void ctrl_pressed() { hand_.ctrl_pressed(); }
    void ctrl_released() { hand_.ctrl_released(); }

    // --- transport ------------------------------------------------------------
    // Start: commits the current row; true when playback may run (the caller
    // starts the timer).
    bool pushstart() { return transport_.pushstart(); }
    // One 40 ms tick: moves the playhead one frame, wraps at the end of the
    // content; returns the position to send.
    int frame_timer() { return transport_.frame_timer(); }
    void framemove(int x) { transport_.framemove(x); }
    // Stop: true when playback was running.
    bool pushstop() { return transport_.pushstop(); }
    void pushsave() { transport_.pushsave(); }
    // Keyboard navigation; each returns the playhead x to send.
    int step_right() { return transport_.step_right(); }
    int step_left() { return transport_.step_left(); }
    int next_edge() { return transport_.next_edge(); }
    int previous_edge() { return transport_.previous_edge(); }
    // Ruler and timeline mouse on the playhead.
    void ruler_press(int x) { transport_.ruler_press(x); }
    // Returns the new playhead x, or -1 when not dragging.
    int ruler_move(int dx) { return transport_.ruler_move(dx); }
    int ruler_release() { return transport_.ruler_release(); }
    bool timeline_press_drag(int x) { return transport_.timeline_press_drag(x); }
    int timeline_drag_move(int pointer_x) { return transport_.timeline_drag_move(pointer_x); }
    int timeline_drag_release() { return transport_.timeline_drag_release(); }

    // --- clipboard, deletion, moves, undo -------------------------------------
    using ClipEntry = Clipboard::Entry;
    // Forgets both clipboards and that Ctrl+C was used.
    void clear_clipboards() { clipboard_.clear(); }
    // Entries Ctrl+C recorded.
    int copied_count() const { return clipboard_.copied_count(); }
    const UndoList &undo() const { return history_.list(); }
    // Drops every undo and redo step (a project is left).
    void clear_history() { history_.clear(); }

    // Ctrl+C: the selected blocks of the current row.
    void copy_selection() { clipboard_.copy_selection(); }
    void fill_auto_clipboard() { clipboard_.fill_auto_clipboard(); }
    // Rebuilds the clipboard's blocks at the playhead (no snapshot, no commit).
    void paste_from(const std::vector<ClipEntry> &source) { clipboard_.paste_from(source); }
    // Ctrl+V: snapshot, commit, paste.
    void paste() { clipboard_.paste(); }
    // Deletes the selected blocks of the current row while an edit is active.
    void delete_block() { clipboard_.delete_block(); }
    // The Delete command: the selection in multi-selection mode, else the
    // current block.
    void delete_function() { clipboard_.delete_function(); }
    using MoveResult = Clipboard::MoveResult;
    // Moves the selected blocks of the current row (the current block alone
    // outside multi-selection) so the first lands at x, snapped to the frame
    // grid, spacing kept, as one undo step; refused as a whole when a block
    // would have to be cut. move_reported says why nothing moved.
    MoveResult move_selection_to(int x);
    // Left edge of the first and right edge of the last block a move takes.
    bool move_extent(int *left, int *right) const { return clipboard_.move_extent(left, right); }
    // An undo step of its own, taken now.
    void take_snapshot() { history_.take_snapshot(); }
    // A new edit begins: its first change to the blocks or their colors
    // takes one snapshot, later changes of the same edit take none.
    void begin_gesture() { history_.begin_gesture(); }
    // Every change to the tables or the colors calls this first.
    void will_change() { history_.will_change(); }
    // Ctrl+Z: back to the newest snapshot; false when there is none.
    bool restore_snapshot() { return history_.restore_snapshot(); }
    // Ctrl+Shift+Z / Ctrl+Y: forward again; false when nothing was undone.
    bool redo_snapshot() { return history_.redo_snapshot(); }

    // --- effect generators ----------------------------------------------------
    using Effect = EffectRuns::Effect;
    const GeneratorState &generator_state() const { return effects_.generator_state(); }
    void set_generator_state(const GeneratorState &s) { effects_.set_generator_state(s); }
    // Rotations write a new block after the current one instead of recoloring it.
    std::uint8_t add_object() const { return effects_.add_object(); }
    void set_add_object(std::uint8_t on) { effects_.set_add_object(on); }
    // Draws for random colors; seeded from the time of day unless a test sets it.
    void set_random_draw(std::function<int()> draw) { effects_.set_random_draw(std::move(draw)); }
    using EffectOutcome = EffectRuns::Outcome;
    // Writes the effect's blocks at the playhead into the current row, all
    // or none; effect_reported says what was not done.
    EffectOutcome run_effect(Effect effect)
    {
        const EffectOutcome outcome = effects_.run_effect(effect);
        emit effect_reported(EffectRuns::describe(outcome));
        return outcome;
    }
    // --- the effect library ------------------------------------------------------
    using ApplyOutcome = EffectApply::Outcome;
    // Writes an effect of the library, `length` frames, at the playhead into
    // `rows` as one undo step, all or nothing; effect_reported says why not.
    ApplyOutcome apply_effect(const fx::EffectDecl &effect, const fx::ParamValues &values, int length,
                              const std::vector<int> &rows, const fx::RigCanvas *canvas = nullptr)
    {
        const ApplyOutcome outcome = effect_apply_.apply(effect, values, length, rows, canvas);
        emit effect_reported(EffectApply::describe(QString::fromStdString(effect.name), outcome));
        return outcome;
    }
    // Where an effect would start in a row and the room it has there.
    EffectApply::Room effect_room(int row) const { return effect_apply_.room(row); }

    void rotate_color(int dir) { effects_.rotate_color(dir); }
    void cycle_color(int dir) { effects_.cycle_color(dir); }
    void uncycle_color(int) {}

    // Resets the tables and this editor to a fresh, empty timeline.
    void reset();

    // Structural self-check used by tests after each step: ordering,
    // bounds, no overlap, nothing beyond the tables. Empty when consistent.
    QString check_consistency() const { return rules_.check_consistency(); }

private:
    // Turns the parts' notices into this editor's signals.
    class Relay final : public EditorNotices {
    public:
        explicit Relay(TimelineEditor &ed) : ed_(ed) {}
        void send_id(int block, int row) override { emit ed_.send_id(block, row); }
        void chnage_bar(int row) override { emit ed_.chnage_bar(row); }
        void send_white_line_pos(int x) override { emit ed_.send_white_line_pos(x); }
        void save_edit_map(int block, int row) override { emit ed_.save_edit_map(block, row); }
        void send_save_undo_list() override { emit ed_.send_save_undo_list(); }
        void send_fannum(int row) override { emit ed_.send_fannum(row); }
        void send_rgb(int r, int g, int b, int led, int row) override { emit ed_.send_rgb(r, g, b, led, row); }
        void send_block_width(int width) override { emit ed_.send_block_width(width); }
        void send_undo_row(int row) override { emit ed_.send_undo_row(row); }
        void block_repaint(int row, int index) override { emit ed_.block_repaint(row, index); }
        void send_linepos(int x) override { emit ed_.send_linepos(x); }
        void send_row_route(int row, int box, int port, int kind) override
        {
            emit ed_.send_row_route(row, box, port, kind);
        }
        void row_changed(int row) override { emit ed_.row_changed(row); }
        void playhead_moved(int x) override { emit ed_.playhead_moved(x); }
        void white_line_moved(int x) override { emit ed_.white_line_moved(x); }
        void selection_changed() override { emit ed_.selection_changed(); }

    private:
        TimelineEditor &ed_;
    };

    Project &project_;
    // The shared state, one of each; the parts below hold references to it.
    Cursor cursor_;
    Selection selection_;
    TransportState transport_state_;
    RowState rows_;
    Insertion insertion_;
    Replay replay_;
    PaintState paint_;

    // The parts, each built over the state and the parts it uses.
    Relay relay_{*this};
    Playhead playhead_{project_, transport_state_, cursor_, relay_};
    History history_;
    BlockRules rules_;
    Transport transport_;
    HandEdit hand_;
    Clipboard clipboard_;
    EffectRuns effects_;
    EffectApply effect_apply_;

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
    // After every effect run: why it wrote nothing (or less than it makes),
    // for the status line; empty when it wrote every step.
    void effect_reported(const QString &text);
    // After every move of blocks: why nothing moved, for the status line;
    // empty when the blocks moved (or were already there).
    void move_reported(const QString &text);
};

}  // namespace hd
