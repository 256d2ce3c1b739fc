// The controller layout: what the set-up knows about each box and its ports,
// and how it is stored in the controller-layout settings file.
#pragma once

#include <QString>

namespace hd {

constexpr int kMaxBoxes = 16;

struct BoxRecord {
    bool box_enabled = true;
    int box_kind = -1;       // controller kind, -1 until found
    int port_code[5] = {};   // device type code per port, from the name
    int port_index[5] = {};  // 1-based index in the kind's list, 0 = empty
    QString port_name[5];    // catalogue name, "NULL" or empty when none
};

// Reads box n's five device and name keys ("/n/device0" .. "/n/name4") and
// derives the type codes from the names. Missing keys read 0 and "".
void read_box_keys(const QString &path, int box, BoxRecord &record);

// Writes the layout as a completed set-up does: every box first empty
// (0 and "NULL"), then every port carrying a device 1..17, and whether the
// keyboard row is in use ("/Controllerbox/keyboard"). Writes
// "/Controllerbox/status" = 1 only when `rows` is not 0. Returns nothing:
// write failures are not detected by QSettings.
void write_layout(const QString &path, const BoxRecord boxes[kMaxBoxes], int rows, bool keyboard = false);

int read_layout_status(const QString &path);
// Whether the stored layout has the keyboard row.
bool read_layout_keyboard(const QString &path);

}  // namespace hd
