// Row records put into a project by hand, as the set-up would leave them.
#pragma once

#include "timeline/model.h"
#include "timeline/project.h"

namespace hd::test {

// Row r is the device `type` with `leds` LEDs on (box, port) of a box of `kind`.
inline void put_row(Project &project, int r, int box, int port, int type, int leds, int kind = 4)
{
    WriteLock lock(project.guard());
    RowRecord &rec = project.model().rows[r];
    rec.box = box;
    rec.port = port;
    rec.type = type;
    rec.led_count = leds;
    rec.kind = kind;
}

inline void put_row_count(Project &project, int n)
{
    WriteLock lock(project.guard());
    project.tables().device_row_count = n;
}

}  // namespace hd::test
