/*
 * Records the boxes a scan reports, each in the next free slot, and turns the box records into a
 * count of device rows. add_found fills box_slot in report order and is_found searches those
 * slots. complete recounts type_count from scratch over found, enabled boxes only, adds one row
 * for the keyboard and passes the result on to the layout writer.
 */
#include "setup/setup_model.h"

namespace hd {

int SetupModel::add_found(int box, int kind)
{
    // A box number outside 0..kMaxBoxes-1, or a full slot table, records nothing and returns -1.
    if (found >= kMaxBoxes || box < 0 || box >= kMaxBoxes)
        return -1;
    box_slot[found] = box;
    boxes[box].box_kind = kind;
    return found++;
}

bool SetupModel::is_found(int box) const
{
    for (int s = 0; s < found; ++s)
        if (box_slot[s] == box)
            return true;
    return false;
}

int SetupModel::complete(const QString &layout_path, bool write)
{
    // Cleared first so that completing again does not add to the counts of an earlier completion.
    for (int &c : type_count)
        c = 0;
    const bool keyboard = keyboard_in_use;
    BoxRecord written[kMaxBoxes];
    for (int b = 0; b < kMaxBoxes; ++b) {
        if (!is_found(b))
            continue;  // a box not found this time is written empty
        written[b] = boxes[b];
        for (int p = 0; p < 5; ++p) {
            const int code = boxes[b].port_code[p];
            // Codes outside 1..17 are not counted, and neither are the ports of a disabled box,
            // though its record is still written.
            if (code >= 1 && code <= 17 && boxes[b].box_enabled)
                ++type_count[code];
        }
    }
    // For example, with the keyboard in use, two enabled ports of code 1 and one of code 6 give 1
    // + 2 + 1 = 4 rows.
    int rows = keyboard ? 1 : 0;
    for (int c = 1; c <= 17; ++c)
        rows += type_count[c];
    if (write)
        write_layout(layout_path, written, rows, keyboard);
    return rows;
}

}  // namespace hd
