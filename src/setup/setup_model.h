// What the controller set-up knows, without widgets: the boxes found, their
// ports, and the completion that turns them into rows.
#pragma once

#include <QString>

#include "setup/layout.h"

namespace hd {

struct SetupModel {
    BoxRecord boxes[kMaxBoxes];
    int found = 0;                // boxes found so far (only grows)
    int box_slot[kMaxBoxes] = {}; // slot -> box number
    bool keyboard_in_use = false;  // the keyboard row is wanted
    bool keyboard_found = false;   // the last scan found a keyboard
    // A box of the stored layout that did not answer: its rows are still
    // built so the project stays editable, but nothing is sent to it.
    bool absent[kMaxBoxes] = {};
    int type_count[18] = {};      // enabled ports per type code 1..17

    // Records box n as found with its kind; returns its slot, or -1 when
    // all slots are taken.
    int add_found(int box, int kind);
    bool is_found(int box) const;
    bool is_connected(int box) const { return is_found(box) && !absent[box]; }
    // "Done": writes the layout (boxes not found are written empty), counts
    // the enabled ports per type and returns the number of rows. Writes the
    // completed status only when that number is not 0. With write_layout
    // false (the completion at start-up) the stored layout is left alone.
    int complete(const QString &layout_path, bool write_layout = true);
};

}  // namespace hd
