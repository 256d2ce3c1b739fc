// Editing state and rules of the timeline, without widgets.
//
// The timeline widget (TimeBar) owns one editor and mirrors it: whenever the
// editor changes a row's blocks it emits row_changed(row), and the widget
// re-syncs that row's block widgets from the tables. Tests drive the editor
// directly.
#pragma once

#include <QObject>
#include <cstdint>

#include "timeline/model.h"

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

    int playhead_x = 5;
    // While blocks are dragged the white line stands in for the playhead.
    bool blocks_dragging = false;
    int white_line_x = 5;

    // --- rules --------------------------------------------------------------
    // Where a block created at x would go in the current row. May move the
    // playhead (x inside a block jumps to its right edge).
    int locate(int x);
    void commit(int row);
    void clear();
    // Re-creates the widgets of row r after the storage loaded it.
    void rebuild_row(int r);
    void rescale(int direction, int new_zoom);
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

    // Resets the tables and this editor to a fresh, empty timeline.
    void reset();

    // Structural self-check used by tests after each step: ordering,
    // bounds, no overlap, nothing beyond the tables. Empty when consistent.
    QString check_consistency() const;

signals:
    void send_id(int block, int row);
    void chnage_bar(int row);
    void send_white_line_pos(int x);
    void save_edit_map(int block, int row);
    // The route (box, port, controller kind) of a row for the frame computation.
    void send_row_route(int row, int box, int port, int kind);
    // View notifications.
    void row_changed(int row);
    void playhead_moved(int x);
    void white_line_moved(int x);
    void selection_changed();
};

}  // namespace hd
