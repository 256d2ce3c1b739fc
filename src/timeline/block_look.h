// How a block draws its LEDs: one gradient stop per LED, top to bottom.
#pragma once

#include <cstdint>

namespace hd {

struct BlockColors;

struct GradientSpec {
    int leds = 0;       // number of stops
    double step = 0.0;  // stop k is at (k + 1) * step
};

// By device type code; unknown codes give no stops.
GradientSpec gradient_spec(int type);

// A block is 22 pixels high; its gradient runs over the first 20 of them.
constexpr int kBlockHeight = 22;
constexpr int kGradientSpan = 20;

// The gradient's color (0xffRRGGBB) at each pixel row 0 .. kBlockHeight-1 of
// a block, sampled at the pixel's center. Stops past the end are dropped;
// before the first stop and after the last one the color is padded. Missing
// colors read black. False when the type has no stops (nothing is drawn).
bool gradient_column(int type, const BlockColors *colors, std::uint32_t out[kBlockHeight]);

}  // namespace hd
