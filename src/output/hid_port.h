// The one boundary between the editor and controller hardware. The device
// writers and the set-up reach boxes only through hid_backend(); which
// implementation stands behind it is chosen at run time: the real hidapi, or
// the virtual boxes that live inside the editor (for trying effects without
// hardware, for the demo and for the tests).
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace hd {

// A device opened by a backend; only that backend knows what is inside.
struct HidHandle;

class HidBackend {
public:
    virtual ~HidBackend() = default;
    // Null when the device cannot be opened.
    virtual HidHandle *open(unsigned short vendor_id, unsigned short product_id) = 0;
    // Bytes written, or -1.
    virtual int write(HidHandle *h, const std::uint8_t *data, std::size_t length) = 0;
    // Bytes read, 0 on time-out, -1 on error; milliseconds < 0 waits without limit.
    virtual int read_timeout(HidHandle *h, std::uint8_t *data, std::size_t length, int milliseconds) = 0;
    virtual void close(HidHandle *h) = 0;
    virtual bool is_virtual() const = 0;
};

// The backend in use. Switched only while no box is open (at start, or
// from the set-up when a scan found nothing).
HidBackend &hid_backend();

// Chooses the backend for this run: the virtual boxes when `virtual_boxes`
// is given (a list such as "0,1"; empty means the environment's
// HALODRAFT_VIRTUAL_BOXES, else boxes 0 and 1), or when the environment sets
// HALODRAFT_VIRTUAL_BOXES; the real hidapi otherwise. Faults and the capture
// file of the virtual boxes come from HALODRAFT_VIRTUAL_FAULTS and
// HALODRAFT_CAPTURE.
void init_hid_backend(const QString *virtual_boxes = nullptr);
// Switches to the virtual boxes for the rest of the run. A list configures
// them anew; an empty one keeps their configuration (on first use: the
// environment's, else boxes 0 and 1), so a test may configure them first.
void use_virtual_boxes(const QString &boxes = QString());
bool using_virtual_boxes();

// Why no controller box could be opened.
enum class BoxAccess {
    Available,     // a box is there and this user may open it
    NotConnected,  // no controller box on the bus
    NoPermission,  // a box is there, but its device node refuses this user
};
struct AccessReport {
    BoxAccess access = BoxAccess::NotConnected;
    QString device_path;  // the node refused, for NoPermission
};
// What the system shows of vendor 0x264A, products 0x2260..0x226F.
struct HidDeviceEntry {
    unsigned short product_id = 0;
    QString path;  // e.g. /dev/hidraw3
};
// Looks at the boxes on the bus (hid_enumerate) and the access rights of
// their device nodes. The two seams let tests stand in for the bus and the
// file system; empty functions mean the real ones. With the virtual boxes
// in use and no bus seam, the bus is theirs and every box is accessible.
AccessReport diagnose_box_access(const std::function<std::vector<HidDeviceEntry>()> &enumerate = {},
                                 const std::function<bool(const QString &path)> &may_open = {});

}  // namespace hd
