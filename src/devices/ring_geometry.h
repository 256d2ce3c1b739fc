// Geometry of the ring views, without widgets: sizes, the LED sectors each
// ring is drawn with, and which LED a point hits. The widgets only paint what
// ring_plan() lists and ask ring_hit() where the mouse is.
#pragma once

#include <vector>

namespace hd {

enum class RingMember { SingleRingView, Ring18View, Ring30View, TriadRingView, QuadRingView };

// What a ring view is built from: its member, LED count and ring scale (the
// inner edge of the outer ring as a fraction of the radius).
struct RingShape {
    RingMember member = RingMember::SingleRingView;
    int leds = 12;
    double scale = 0.8;
};

// The shape each member is built with; SingleRingView's count comes from the device type.
RingShape ring_shape(RingMember member, int taichi_leds = 12, double taichi_scale = 0.8);

// Degrees per LED in the outer ring(s): 20 for QuadRingView, 360 / n for SingleRingView, 30 otherwise.
int sector_angle(const RingShape &shape);

// The drawing is side S; the widget is S + 10 square and d = S - 2.
inline int ring_widget_side(int side) { return side + 10; }
inline int ring_inner_extent(int side) { return side - 2; }
// Diameter fraction * S - minus, truncated.
int ring_diameter(int side, double fraction, int minus = 0);
// Offset that centres a disc of the given diameter: (d - D) / 2 + 1.
int ring_centred_offset(int side, int diameter);

// Clockwise angle from 12 o'clock of (x, y) around (c, c), in [0, 360], as
// acos gives it (straight above from the left side reads 360).
double ring_clockwise_angle(int x, int y, int c);
// Counter-clockwise angle from 3 o'clock in [0, 360) (Ring18View's rule).
double ring_ccw_angle(int x, int y, int c);

// LED hit at widget point (x, y) of a drawing of side S, or -1.
int ring_hit(const RingShape &shape, int side, int x, int y);

// Ring18View sector tables: counter-clockwise from 3 o'clock, 30 degree
// sectors of the outer ring and 60 degree sectors of the inner ring.
int taichi18_outer_led(int sector);  // sector 0..11
int taichi18_inner_led(int sector);  // sector 0..5

// One LED's pie: degrees clockwise from 12 o'clock.
struct LedSector {
    int led = 0;
    double start = 0;
    double span = 0;
};

// One drawing step. Squares are (offset, offset, size, size) in the widget.
struct RingStep {
    enum Kind { Pies, Disc, Picture, Outline };
    Kind kind = Disc;
    int offset = 0;
    int size = 0;
    std::vector<LedSector> sectors;  // Pies
    const char *picture = nullptr;   // Picture: name under the resource base
    int grey = 0;                    // Disc fill / Outline pen: 0 black, 100 grey
    int pen = 0;                     // Pies / Outline pen width
};

// Everything a ring view paints, in order. `type` picks SingleRingView's pictures.
std::vector<RingStep> ring_plan(const RingShape &shape, int side, int pen, int type);

// Playback colors: LEDs below the limit are stored, the repaint comes with
// the LED `repaint_led`. SingleRingView keeps twelve whatever its count.
struct PlaybackRule {
    int limit = 0;
    int repaint_led = 0;
};
PlaybackRule playback_rule(const RingShape &shape);

// LED colors a view keeps per row: at least the twelve playback slots.
int ring_storage_leds(const RingShape &shape);

}  // namespace hd
