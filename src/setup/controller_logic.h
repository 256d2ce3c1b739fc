// The controller set-up without widgets: where tiles, ports and list pictures
// stand, which press or drop hits what, what a port shows, and the box scan.
// The set-up view only turns these answers into widgets.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <vector>

#include "setup/setup_model.h"

namespace hd {

constexpr int kPortButtonSize = 70;
constexpr int kPortDropSize = 80;  // a drop is taken a little beyond the button
constexpr int kListX = 800;        // left edge of the device lists
constexpr QRect kListPanelRect{800, 25, 285, 570};
constexpr QRect kPortAreaRect{300, 25, 800, 570};
constexpr int kListPictureSize = 80;
constexpr int kListCaptionHeight = 20;
// Lines of a list are 110 px apart: picture, caption and a 10 px gap, so a
// caption is never covered by the picture below it.
constexpr int kListLineStep = 110;

// Tile and check box of slot s: slots 0..7 in the first column, 8..15 in the
// second. An out-of-range slot gives an empty rectangle.
QRect box_tile_rect(int slot);
QRect box_check_rect(int slot);

// Port button of port 1..5 (70 x 70) and the 80 x 80 rectangle a drop must
// fall into; both empty for other numbers.
QRect port_button_rect(int port);
QRect port_drop_rect(int port);

// True when p lies inside r and on none of its edges.
bool strictly_inside(const QRect &r, const QPoint &p);

// Port 1..5 under a press (70 x 70) or under a drop (80 x 80); -1 for none.
int port_at(const QPoint &p);
int port_drop_at(const QPoint &p);

// One picture of a device list, in the list's own coordinates.
struct ListPlace {
    int entry = 0;         // 1-based list index
    QPoint pos;            // top-left of the 80 x 80 picture
    bool caption = true;   // name shown under the picture
};
// The pictures a kind's list shows from (10, 10), 3 per line 90 px apart.
// Kind 4 shows only its Orbix Quad, in the first place, without caption.
std::vector<ListPlace> list_places(int kind);
// Height the list's content needs (at least the panel's).
int list_content_height(int kind);
bool has_list(int kind);

// Whether the port (0..4) shows a list picture: its index is an entry of
// the kind's list. Indexes outside the list never reach a picture.
bool port_shows_device(const BoxRecord &box, int kind, int port);
// The port takes entry `index` of the kind's list (name and code follow).
// False and no change when the index is not in the list.
bool assign_port(BoxRecord &box, int kind, int port, int index);
// The port carries nothing any more.
void clear_port(BoxRecord &box, int port);
// A stored index that is not an entry of the box's list: a known stored name
// keeps its device (index found again in the list, 0 when the list lacks it);
// otherwise the port is left empty.
void fit_ports_to_list(BoxRecord &box, int kind);
// After "Done": a port whose name gave no device is written empty, so it
// stops showing the stored picture.
void drop_unnamed_devices(BoxRecord &box);

// Looks of a port button: text and style sheet.
QString port_text(const BoxRecord &box, int kind, int port);
QString port_style(const BoxRecord &box, int kind, int port, bool selected);

// A drag of a device picture, from a list or from a port.
struct PortDrag {
    enum Source { None, List, Port };
    Source source = None;
    int index = 0;       // dragged list index
    int from_port = -1;  // 1..5 when it came from a port
    bool moved = false;
    QPoint press;        // view coordinates
    QPoint origin;       // top-left of the picture grabbed
    QPoint offset() const { return press - origin; }
    bool active() const { return source != None; }
};

struct DropDecision {
    enum Action { Nothing, Assign, Clear };
    Action action = Nothing;
    int port = -1;  // 1..5
};
// What the release at p does with the drag: a list picture dropped inside a
// port's 80 x 80 rectangle goes to that port; a moved port picture released
// outside its own port's rectangle empties that port.
DropDecision decide_drop(const PortDrag &drag, const QPoint &p);

// Result of one pass over box numbers 0..15.
struct ScanOutcome {
    bool conflict = false;   // a box answered for two kinds; the pass stopped there
    int conflict_box = -1;
    std::vector<int> new_slots;  // slots added by this pass, in order
};
// Clears the presence flags of kinds 0, 1, 2 and 4 of each box, reads its
// stored ports, probes it (the probe's answer is its kind-4 flag) and adds
// every box present for some kind as the next slot with its first present
// kind. A box already found keeps its slot and its edits.
ScanOutcome scan_boxes(SetupModel &model, const QString &layout_path, const std::function<bool(int)> &probe);

// Adds every box of the stored layout that carries a device but was not
// found as an absent box (kind 4, the only kind a probe reports), with its
// stored ports. Returns the slots added, in order.
std::vector<int> add_stored_boxes(SetupModel &model, const QString &layout_path);

enum class ScanMessage { None, NoController, Repeated };
// The message a finished pass leaves on screen.
ScanMessage scan_message(const ScanOutcome &outcome, int found, bool keyboard_in_use);

}  // namespace hd
