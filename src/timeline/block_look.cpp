/*
 * Turns a device type into gradient stops and samples them down the height of a block.
 * gradient_spec gives the stop count and spacing for a type code. gradient_column trims that to
 * what fits within kMaxLeds and the unit span, copies each stop's channels from the block's
 * colors, and then, row by row, blends linearly between the two stops around the pixel centre and
 * packs an opaque 0xffRRGGBB value.
 */
#include "timeline/block_look.h"

#include "timeline/model.h"

#include <cstring>

namespace hd {

GradientSpec gradient_spec(int type)
{
    switch (type) {
    case 1: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 15:
        return {12, 0.083};
    case 2: case 14:
        return {6, 0.16};
    case 3:
        return {9, 0.1};
    case 4:
        return {18, 0.05};
    case 5:
        return {30, 0.03};
    case 6: case 16:
        return {36, 0.027};
    case 17:
        return {54, 0.018};
    case 20:
        return {113, 0.009};
    // Codes left out here, 18 and 19 among them, give the zero spec, so gradient_column draws
    // nothing for them.
    default:
        return {};
    }
}

bool gradient_column(int type, const BlockColors *colors, std::uint32_t out[kBlockHeight])
{
    const GradientSpec look = gradient_spec(type);
    int stops = 0;
    // A stop whose position (k + 1) * step would pass 1.0 is dropped. Type 20 asks for 113 stops
    // at 0.009 but keeps at most 111 of them, and fewer if kMaxLeds is smaller.
    while (stops < look.leds && stops < kMaxLeds && (stops + 1) * look.step <= 1.0)
        ++stops;
    if (stops == 0)
        return false;
    // The stops' colors, 0 past the block's LEDs.
    std::uint8_t cr[kMaxLeds], cg[kMaxLeds], cb[kMaxLeds];
    if (colors) {
        colors->copy_channel(0, cr, stops);
        colors->copy_channel(1, cg, stops);
        colors->copy_channel(2, cb, stops);
    } else {
        std::memset(cr, 0, std::size_t(stops));
        std::memset(cg, 0, std::size_t(stops));
        std::memset(cb, 0, std::size_t(stops));
    }
    int k = 0;  // first stop at or after the sample
    for (int y = 0; y < kBlockHeight; ++y) {
        // t is the pixel centre as a fraction of the 20-pixel span; the two rows below the span
        // give t above 1 and so take the last stop's color.
        const double t = (y + 0.5) / kGradientSpan;
        // k only moves forward because t grows with y, so all rows together cost one pass over the
        // stops.
        while (k < stops && (k + 1) * look.step < t)
            ++k;
        int r, g, b;
        // Example: with step 0.16 the top pixel has t = 0.025, which lies before stop 0 at 0.16,
        // so k stays 0 and the first stop's color pads the top.
        if (k == 0 || k == stops) {
            const int s = k == 0 ? 0 : stops - 1;
            r = cr[s];
            g = cg[s];
            b = cb[s];
        } else {
            // lo and hi are the positions of stops k-1 and k, so f runs from 0 to 1 between them,
            // and adding 0.5 rounds each channel to the nearest value.
            const double lo = k * look.step, hi = (k + 1) * look.step;
            const double f = (t - lo) / (hi - lo);
            auto mix = [&](const std::uint8_t *ch) { return int(ch[k - 1] + (ch[k] - ch[k - 1]) * f + 0.5); };
            r = mix(cr);
            g = mix(cg);
            b = mix(cb);
        }
        out[y] = 0xff000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
    }
    return true;
}

}  // namespace hd
