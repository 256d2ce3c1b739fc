// The timeline's picture, drawn straight from the block tables into a pixel
// buffer: background, row lines, every block's outline and LED gradient, and
// the Motion markers. A full timeline holds 80 x 999 blocks, far too many
// for a widget each; the timeline widget draws the part in view with this.
#pragma once

#include <cstdint>

namespace hd {

class TimelineEditor;
struct BlockColors;

constexpr std::uint32_t kTimelineBackground = 0xff1e1e1e;
constexpr std::uint32_t kRowLineColor = 0xff646464;
constexpr std::uint32_t kBlockOutline = 0xff505050;
constexpr std::uint32_t kSelectedOutline = 0xffffffff;
constexpr int kMarkerAlpha = 125;  // white Motion marker over what is below

// A buffer covering the timeline area (x0, y0, w, h); pixels 0xAARRGGBB,
// `stride` pixels per line.
struct RasterTarget {
    std::uint32_t *pixels = nullptr;
    int stride = 0;
    int x0 = 0, y0 = 0, w = 0, h = 0;
};

// A block that a widget of its own draws at the moment (it may be sliding):
// its body is left out, its marker is drawn at x.
struct FloatingBlock {
    int row = -1, index = -1, x = 0;
};

// One block: `left`/`top` is the block's top-left pixel (its x1, the row's top
// + 1), `width` its width. Draws nothing for a type without LEDs.
void raster_block(const RasterTarget &t, int left, int top, int width, int type, const BlockColors *colors,
                  bool selected);

// The Motion marker: white at kMarkerAlpha over what is there; with
// `opaque_only` only over pixels whose alpha is 255 (a block's own picture).
void raster_marker(const RasterTarget &t, int left, int top, int width, int height, bool opaque_only = false);

// Everything of the timeline in the target's area. The caller holds
// editor's project guard (shared is enough).
void raster_timeline(const RasterTarget &t, const TimelineEditor &editor, int line_width,
                     const FloatingBlock *floating, int floating_count);

}  // namespace hd
