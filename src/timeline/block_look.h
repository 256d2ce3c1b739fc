// How a block draws its LEDs: one gradient stop per LED.
#pragma once

namespace hd {

struct GradientSpec {
    int leds = 0;       // number of stops
    double step = 0.0;  // stop k is at (k + 1) * step
};

// By device type code; unknown codes give no stops.
GradientSpec gradient_spec(int type);

}  // namespace hd
