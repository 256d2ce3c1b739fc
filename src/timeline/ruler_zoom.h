// Zoom steps of the time ruler, without widgets.
#pragma once

namespace hd {

struct RulerZoom {
    int pixels_per_frame = 2;  // 2z
    int second_spacing = 50;   // 50z
    int level = 1;             // 1..4 for z = 1, 2, 4, 8

    struct Change {
        bool emitted = false;
        int direction = 0;
        int zoom = 1;
    };
    // One wheel step: delta below 1 zooms out, 1 or more zooms in. A step at
    // either end changes nothing.
    Change wheel(int delta);
    Change reset();
};

}  // namespace hd
