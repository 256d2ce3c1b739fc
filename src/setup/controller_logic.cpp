/*
 * Geometry and rules for the controller set-up. It gives the rectangles of box tiles, port buttons
 * and drop areas, hit tests on them, the grid a device list lays out, and how the ports of a
 * BoxRecord are assigned, cleared or matched to a kind's device list. scan_boxes probes each box
 * number and adds newly present boxes as slots of the SetupModel. add_stored_boxes then adds
 * stored boxes that were not found, marked absent. Both copy stored ports through take_box, which
 * runs fit_ports_to_list so the indexes match the kind's list.
 */
#include "setup/controller_logic.h"

#include <algorithm>

#include "app/globals.h"
#include "output/box_writer.h"
#include "devices/catalogue.h"

namespace hd {

namespace {

// Top-left corners of ports 1..5 in that order: three on the lower row from right to left, then
// two on the upper row.
constexpr QPoint kPortOrigins[5] = {{680, 500}, {500, 500}, {320, 500}, {310, 90}, {490, 90}};

// BoxRecord arrays use ports 0..4, while the rectangle helpers take 1..5.
bool valid_port(int port) { return port >= 0 && port < 5; }

int list_size(int kind) { return int(device_list(kind).size()); }

}  // namespace

QRect box_tile_rect(int slot)
{
    if (slot < 0 || slot >= kMaxBoxes)
        return {};
    // Tiles are 80 px apart. The second column's offset brings slot 8 back to the top: 80 * 8 -
    // 620 = 20, the same y as slot 0.
    return slot < 8 ? QRect(50, 80 * slot + 20, 70, 60) : QRect(180, 80 * slot - 620, 70, 60);
}

QRect box_check_rect(int slot)
{
    if (slot < 0 || slot >= kMaxBoxes)
        return {};
    return slot < 8 ? QRect(20, 80 * slot + 20, 50, 50) : QRect(160, 80 * slot - 620, 50, 50);
}

QRect port_button_rect(int port)
{
    if (port < 1 || port > 5)
        return {};
    return QRect(kPortOrigins[port - 1], QSize(kPortButtonSize, kPortButtonSize));
}

QRect port_drop_rect(int port)
{
    if (port < 1 || port > 5)
        return {};
    return QRect(kPortOrigins[port - 1], QSize(kPortDropSize, kPortDropSize));
}

bool strictly_inside(const QRect &r, const QPoint &p)
{
    // Border points are rejected. With a 70 px button at x 680, x 681..749 hit, while 680 and 750
    // miss.
    return !r.isEmpty() && p.x() > r.left() && p.x() < r.left() + r.width() && p.y() > r.top() &&
           p.y() < r.top() + r.height();
}

int port_at(const QPoint &p)
{
    // Ports are tried 1 to 5 and the first match wins.
    for (int port = 1; port <= 5; ++port)
        if (strictly_inside(port_button_rect(port), p))
            return port;
    return -1;
}

int port_drop_at(const QPoint &p)
{
    for (int port = 1; port <= 5; ++port)
        if (strictly_inside(port_drop_rect(port), p))
            return port;
    return -1;
}

std::vector<ListPlace> list_places(int kind)
{
    std::vector<ListPlace> places;
    int place = 0;
    for (int entry : shown_list_entries(kind)) {
        if (list_entry_code(kind, entry) == 0)
            continue;
        places.push_back({entry, QPoint(10 + 90 * (place % 3), 10 + kListLineStep * (place / 3)), kind != 4});
        ++place;
    }
    return places;
}

int list_content_height(int kind)
{
    // Rounds up to whole lines of three. Four pictures make 2 lines, 10 + 220 = 230, which is
    // below the panel's 570, so 570 is returned.
    const int lines = (int(list_places(kind).size()) + 2) / 3;
    return std::max(kListPanelRect.height(), 10 + kListLineStep * lines);
}

bool has_list(int kind) { return list_size(kind) > 0; }

bool port_shows_device(const BoxRecord &box, int kind, int port)
{
    if (!valid_port(port))
        return false;
    const int index = box.port_index[port];
    // An index of 0, or one beyond the list, means the button shows its port number instead of a
    // picture.
    return index >= 1 && index <= list_size(kind);
}

bool assign_port(BoxRecord &box, int kind, int port, int index)
{
    if (!valid_port(port) || index < 1 || index > list_size(kind))
        return false;
    box.port_index[port] = index;
    // The name comes from the list entry and the code is derived back from that name, the same way
    // read_box_keys derives it.
    box.port_name[port] = device_name(list_entry_code(kind, index));
    box.port_code[port] = code_for_name(box.port_name[port]);
    return true;
}

void clear_port(BoxRecord &box, int port)
{
    if (!valid_port(port))
        return;
    box.port_index[port] = 0;
    box.port_name[port] = device_name(0);  // "No device"
    box.port_code[port] = 0;
}

namespace {
// 1-based place of a device in the kind's list, 0 when the list lacks it.
int list_index_of(int kind, int code)
{
    const std::vector<int> &l = device_list(kind);
    const auto it = std::find(l.begin(), l.end(), code);
    return it == l.end() ? 0 : int(it - l.begin()) + 1;
}
}  // namespace

void fit_ports_to_list(BoxRecord &box, int kind)
{
    for (int p = 0; p < 5; ++p) {
        // A port already on a valid list entry keeps its stored index, name and code as they are.
        if (port_shows_device(box, kind, p))
            continue;
        // The index is only where the picture sits in the list; the stored
        // name says which device it is, so a known name keeps its device
        // and the index is found again from it.
        const int code = code_for_name(box.port_name[p]);
        if (code >= 1 && code <= 17) {
            box.port_code[p] = code;
            // This may give 0 when this kind's list lacks the device. The port then keeps its name
            // and code but shows its number, and write_layout still stores it because the code is
            // in range.
            box.port_index[p] = list_index_of(kind, code);
            continue;
        }
        box.port_index[p] = 0;
        // The same literal that write_layout stores for an empty port.
        box.port_name[p] = QStringLiteral("NULL");
        box.port_code[p] = 0;
    }
}

void drop_unnamed_devices(BoxRecord &box)
{
    for (int p = 0; p < 5; ++p) {
        const int code = box.port_code[p];
        // Goes by the code alone, whatever the list index says.
        if (code >= 1 && code <= 17)
            continue;
        box.port_index[p] = 0;
        box.port_name[p] = QStringLiteral("NULL");
        box.port_code[p] = 0;
    }
}

QString port_text(const BoxRecord &box, int kind, int port)
{
    return port_shows_device(box, kind, port) ? QString() : QString::number(port + 1);
}

QString port_style(const BoxRecord &box, int kind, int port, bool selected)
{
    if (port_shows_device(box, kind, port))
        return QStringLiteral("QPushButton{border-image:url(%1);border-radius:6px;}")
            .arg(image_path(list_picture(kind, box.port_index[port])));
    if (selected)
        return QStringLiteral("QPushButton{background-color:rgb(150,0,0);color:white;border-radius:6px;}");
    return QStringLiteral(
        "QPushButton{background-color:rgb(40,40,40);color:white;border:1px solid rgb(80,80,80);border-radius:6px;}"
        "QPushButton:hover{background-color:rgb(150,0,0);}");
}

DropDecision decide_drop(const PortDrag &drag, const QPoint &p)
{
    // A list drag needs no movement check; only where it is released matters.
    if (drag.source == PortDrag::List) {
        const int port = port_drop_at(p);
        if (port > 0)
            return {DropDecision::Assign, port};
    } else if (drag.source == PortDrag::Port && drag.moved && drag.from_port >= 1 && drag.from_port <= 5 &&
               !strictly_inside(port_drop_rect(drag.from_port), p)) {
        // A moved port picture released inside its own 80 px rectangle falls through to Nothing,
        // so the port keeps its device.
        return {DropDecision::Clear, drag.from_port};
    }
    return {};
}

namespace {
// Box n joins the set-up as the next slot, enabled, with its stored ports
// as far as the kind's list has them. -1 when every slot is taken.
int take_box(SetupModel &model, int n, int kind, const BoxRecord &stored)
{
    const int slot = model.add_found(n, kind);
    // With no slot, the box's record is left as it was.
    if (slot < 0)
        return -1;
    BoxRecord &box = model.boxes[n];
    box.box_enabled = true;
    for (int p = 0; p < 5; ++p) {
        box.port_index[p] = stored.port_index[p];
        box.port_name[p] = stored.port_name[p];
        box.port_code[p] = stored.port_code[p];
    }
    // Matches the copied indexes to the list of the kind the box was found as.
    fit_ports_to_list(box, kind);
    return slot;
}
}  // namespace

ScanOutcome scan_boxes(SetupModel &model, const QString &layout_path, const std::function<bool(int)> &probe)
{
    ScanOutcome out;
    for (int n = 0; n < kMaxBoxes; ++n) {
        // The flags are global, indexed by kind and box; they are rebuilt for this box before it
        // is probed.
        for (int kind : {0, 1, 2, 4})
            box_present[kind][n] = 0;
        BoxRecord stored;
        // Stored ports are read even for a box already found, but are used only when the box is
        // new.
        read_box_keys(layout_path, n, stored);
        box_present[4][n] = probe(n) ? 1 : 0;

        int first_kind = -1;
        int kinds = 0;
        for (int kind = 0; kind < kControllerKinds; ++kind) {
            if (!box_present[kind][n])
                continue;
            if (first_kind < 0)
                first_kind = kind;
            ++kinds;
        }
        // A conflict ends the whole pass. Later box numbers are not probed, and new_slots holds
        // only the slots added before it.
        if (kinds > 1) {
            out.conflict = true;
            out.conflict_box = n;
            return out;
        }
        if (first_kind >= 0 && model.is_found(n))
            model.absent[n] = false;  // a stored box that was plugged in since
        // A found box is never added again, so repeated scans keep its slot and its edits.
        if (first_kind < 0 || model.is_found(n))
            continue;
        const int slot = take_box(model, n, first_kind, stored);
        if (slot >= 0)
            out.new_slots.push_back(slot);
    }
    return out;
}

std::vector<int> add_stored_boxes(SetupModel &model, const QString &layout_path)
{
    std::vector<int> added;
    for (int n = 0; n < kMaxBoxes; ++n) {
        if (model.is_found(n))
            continue;
        BoxRecord stored;
        read_box_keys(layout_path, n, stored);
        fit_ports_to_list(stored, 4);  // what the box would show; only kind 4 is ever probed
        bool carries = false;
        // Only a port with a code in 1..17 counts, so a stored box with every port empty stays
        // out.
        for (int p = 0; p < 5; ++p)
            carries = carries || (stored.port_code[p] >= 1 && stored.port_code[p] <= 17);
        if (!carries)
            continue;
        const int slot = take_box(model, n, 4, stored);
        // A negative slot stops the loop instead of trying later boxes.
        if (slot < 0)
            break;
        // Marks the box as stored but not plugged in; scan_boxes clears this flag once a probe
        // finds the box.
        model.absent[n] = true;
        added.push_back(slot);
    }
    return added;
}

ScanMessage scan_message(const ScanOutcome &outcome, int found, bool keyboard_in_use)
{
    // Any found box hides the message, even when the pass stopped on a conflict.
    if (found > 0)
        return ScanMessage::None;
    if (outcome.conflict)
        return ScanMessage::Repeated;
    // When the keyboard row is in use, finding no box is not reported.
    return keyboard_in_use ? ScanMessage::None : ScanMessage::NoController;
}

}  // namespace hd
