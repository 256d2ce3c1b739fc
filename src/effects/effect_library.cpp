// The effects. Each one declares its parameters once, in its EffectDecl, and
// reads them back only through RenderInput by id. Renders are pure: anything
// that looks random is hashed from (seed, LED, time slot), and fades and
// trails are worked out in closed form from the time since their event, so
// any frame can be rendered alone.
//
// Speeds are 1..100; each effect's help says what a value means. Slow
// settings move in whole steps or in small smooth changes, so runs of equal
// frames stay long and the editor's blocks stay few.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "effects/color_math.h"
#include "effects/effect.h"
#include "effects/param_decls.h"
#include "effects/live_effects.h"
#include "effects/spatial_effects.h"

namespace hd::fx {

namespace {

using namespace decl;

// ---------------------------------------------------------------------------
// Small arithmetic

double wrap(double x, double period)
{
    // std::fmod keeps the sign of x, so a negative x leaves a remainder in (-period, 0]. The next
    // line shifts it into [0, period). Example: wrap(-1.5, 4) gives -1.5 from fmod, then 2.5.
    const double r = std::fmod(x, period);
    return r < 0.0 ? r + period : r;
}

// Takes the list cyclically through floor_mod by its size. Callers pass counters that keep growing
// (breath, flash, stripe, wipe or hashed numbers), so i is not limited to the list's range.
Rgb8 pick(const std::vector<Rgb8> &colors, long long i)
{
    // An empty list would make the modulus zero, so a default Rgb8 is returned instead.
    if (colors.empty())
        return Rgb8{};
    return colors[std::size_t(floor_mod(i, (long long)colors.size()))];
}

// Value 1 is the second entry of run_direction ("Reverse") or spin_direction
// ("Counter-clockwise"). Sweep effects read the same id through sweep_place instead.
bool reversed(const RenderInput &in) { return in.number("direction") == 1; }

// The frame an effect's clock shows. Slow settings hold each frame until the
// pattern has moved by `step` (in the unit of `per_frame`), giving runs of
// equal frames rather than changes too small to see on every frame.
int held(int frame, double per_frame, double step)
{
    // The negated test also catches NaN, so a zero, negative or NaN rate turns holding off and
    // gives back the frame itself.
    if (!(per_frame > 0.0))
        return frame;
    // q is the number of frames the pattern needs to move by step, never below 1. Example:
    // per_frame 0.0002 and step 1/192 give floor(26.04) = 26, so frames 0..25 all render as frame
    // 0. Once per_frame exceeds step, q is 1 and every frame is distinct.
    const long long q = std::max(1LL, (long long)std::floor(step / per_frame));
    // Rounds the frame down to a multiple of q, so every frame in a group renders like the group's
    // first frame. Those equal frames become long runs.
    return int(floor_div(frame, q) * q);
}

// Hue or phase steps worth showing: under two degrees of the colour wheel.
constexpr double kPhaseStep = 1.0 / 192.0;

// ---------------------------------------------------------------------------
// The running order of linear effects: along each ring clockwise from its
// first LED, along each row of a panel or strip by index, and across the
// keyboard by x. Places are measured in LEDs of the longest ring or row, so
// a small inner ring keeps pace with the outer one.

struct Along {
    // On rings and rows this is slot × cell. On Keys it is the key's x scaled onto 0..longest-1.
    double u = 0.0;     // place along the order
    // Equals longest / slots. Example: a 12-LED ring beside a 24-LED ring gets cell 2, so its LEDs
    // still span 0..24.
    double cell = 1.0;  // the LED's share of the order: [u, u + cell)
    // Clamped into 0..slots-1, then mirrored when the order is reversed.
    int slot = 0;       // its place in its own ring or row, after the direction
    // Taken from group_size and never below 1, so the divisions by it stay finite.
    int slots = 1;      // LEDs in its ring or row
};

// Built by each renderer from the layout and a reverse flag; at() then maps any LED index to its
// Along. It keeps a reference to the layout, so it must not outlive the RenderInput's layout.
class Order {
public:
    Order(const LedLayout &layout, bool reverse) : layout_(layout), reverse_(reverse)
    {
        // Only Ring layouts wrap. Their reversal keeps slot 0, and comet and meteor treat place 0
        // and place longest as one point only on rings.
        cyclic_ = layout.shape == LedLayout::Shape::Ring;
        for (const LedPoint &p : layout.leds) {
            // longest_ starts at 1, so a layout without LEDs, or with groups of size 0, still
            // gives a positive length to divide by.
            longest_ = std::max(longest_, p.group_size);
            // xmin_ and xmax_ start at ±1e9 so the first LED sets both. at() reads them only for
            // Keys layouts.
            xmin_ = std::min(xmin_, p.x);
            xmax_ = std::max(xmax_, p.x);
        }
    }
    bool cyclic() const { return cyclic_; }
    int longest() const { return longest_; }

    Along at(int led) const
    {
        const LedPoint &p = layout_.leds[std::size_t(led)];
        Along a;
        // Out-of-range group_size or index data is pulled into range here, so a slot is always
        // within 0..slots-1.
        a.slots = std::max(1, p.group_size);
        a.slot = std::clamp(p.index, 0, a.slots - 1);
        // On a ring, slot 0 stays the start and the others mirror; with 12 slots, 1 goes to 11 and
        // 11 goes to 1, so the run goes the other way from the same first LED. On a row the ends
        // swap; with 10 slots, 0 goes to 9.
        if (reverse_)
            a.slot = cyclic_ ? (a.slots - a.slot) % a.slots : a.slots - 1 - a.slot;
        // Keys ignore their slot. Each key is placed by its x between the leftmost and rightmost
        // key, on the same 0..longest-1 scale, with a cell of one place.
        if (layout_.shape == LedLayout::Shape::Keys) {
            // When every key shares one x, f is 0 to avoid dividing by zero.
            double f = xmax_ > xmin_ ? (p.x - xmin_) / double(xmax_ - xmin_) : 0.0;
            if (reverse_)
                f = 1.0 - f;
            a.u = f * (longest_ - 1);
            a.cell = 1.0;
        } else {
            // Example: longest 24, slot 5 of a 12-LED ring gives cell 2 and u 10. The LED covers
            // [10, 12) of the outer ring's scale.
            a.cell = double(longest_) / a.slots;
            a.u = a.slot * a.cell;
        }
        return a;
    }

private:
    // A reference, not a copy: the Order lives only as long as the layout it reads.
    const LedLayout &layout_;
    bool reverse_;
    bool cyclic_ = false;
    int longest_ = 1;
    float xmin_ = 1e9f, xmax_ = -1e9f;
};

// Length of the intersection of [lo1, hi1) and [lo2, hi2), and 0 when they do not meet.
double overlap(double lo1, double hi1, double lo2, double hi2) { return std::max(0.0, std::min(hi1, hi2) - std::max(lo1, lo2)); }

// How much of the LED's cell [u, u + cell) the segment [start, start + len)
// lights, 0..1; a segment narrower than the cell lights it fully. With a
// period the segment wraps round.
double coverage(const Along &a, double start, double len, double period = 0.0)
{
    // An empty or negative segment lights nothing. This test also keeps the division below away
    // from zero.
    if (len <= 0.0)
        return 0.0;
    double c;
    // The wrapped segment is tested again one period earlier, so a segment running past the end
    // lights the first cells. Example: period 24, start 22, len 4 gives a second overlap over [-2,
    // 2), lighting place 0 and place 1.
    if (period > 0.0) {
        start = wrap(start, period);
        c = overlap(a.u, a.u + a.cell, start, start + len) + overlap(a.u, a.u + a.cell, start - period, start - period + len);
    } else {
        c = overlap(a.u, a.u + a.cell, start, start + len);
    }
    // Dividing by the smaller of cell and length makes a narrow segment inside a cell count as
    // full. Example: len 0.5 inside a cell of 2 gives 0.5 / 0.5 = 1. A segment of 4 covering half
    // of a cell of 2 gives 1 / 2.
    return clamp01(c / std::min(a.cell, len));
}

// 0 at the bottom of the device, 1 at the top; strips lying flat rise along
// their running order instead.
double height_of(const LedLayout &layout, const Order &order, int led)
{
    const LedPoint &p = layout.leds[std::size_t(led)];
    // A line at least as wide as it is tall counts as lying flat. Its height follows the running
    // order as u / (longest - 1): 0 at the first LED, 1 at the last.
    if (layout.shape == LedLayout::Shape::Line && layout.width >= layout.height)
        return order.longest() > 1 ? order.at(led).u / (order.longest() - 1) : 0.0;
    // y grows downwards: y 0 gives 1 (the top) and y = height gives 0. A drawing with no height
    // gives 0 for every LED.
    return layout.height > 0.f ? clamp01(1.0 - p.y / double(layout.height)) : 0.0;
}

// Places across the drawing for 2-D sweeps, by the "direction" choice.
const std::vector<std::string> kSweepDirections{"Left to right", "Right to left", "Top to bottom", "Bottom to top", "Outward", "Inward"};

double sweep_place(const LedLayout &layout, const LedPoint &p, int direction)
{
    // Offsets from the drawing's centre, used only by Outward and Inward.
    const double dx = p.x - layout.width / 2.0, dy = p.y - layout.height / 2.0;
    // Cases follow the order of kSweepDirections, and any other value falls back to left to right.
    // A larger place is further along the sweep; Inward negates the distance, so the centre comes
    // last.
    switch (direction) {
    case 1: return layout.width - p.x;
    case 2: return p.y;
    case 3: return layout.height - p.y;
    case 4: return std::hypot(dx, dy);
    case 5: return -std::hypot(dx, dy);
    default: return p.x;
    }
}

// ---------------------------------------------------------------------------
// Declarations

ParamDecl run_direction(const char *help = "Forward runs clockwise round rings and left to right along rows.")
{
    // All three direction declarations share the id "direction". reversed() reads value 1 of the
    // first two, and sweep_place reads all six values of the third.
    return choice("direction", "Direction", ParamKind::Direction, {"Forward", "Reverse"}, 0, help);
}

ParamDecl spin_direction()
{
    return choice("direction", "Direction", ParamKind::Direction, {"Clockwise", "Counter-clockwise"}, 0, "Which way it turns.");
}

ParamDecl sweep_direction()
{
    return choice("direction", "Direction", ParamKind::Direction, kSweepDirections, 0, "Which way the colours travel across the device.");
}

// ---------------------------------------------------------------------------
// Steady and pulsing

void render_static(const RenderInput &in, int, Rgb8 *out)
{
    const Rgb8 c = scale(in.color("color"), percent(in, "brightness"));
    // out must hold layout().count() colours; every renderer below writes exactly that many.
    std::fill(out, out + in.layout().count(), c);
}

// Black at frame 0, the full colour half a period later; each breath takes
// the next colour of the list.
void render_breathing(const RenderInput &in, int frame, Rgb8 *out)
{
    // Half a breath in frames, at least 1. Example: speed 50 gives 20, so a breath takes 40
    // frames, which is 1.6 s at the 25 frames a second the help texts assume.
    const long long half = std::max(1L, std::lround(1000.0 / speed_of(in)));
    const long long period = 2 * half;
    // Fraction of the current breath, taken with floor_mod of the frame by the period.
    const double phase = double(floor_mod(frame, period)) / double(period);
    // Rises from 0 at phase 0 to 1 at phase 0.5 and back. Example: phase 0.25 gives 0.5, which the
    // square turns into 0.25.
    double b = (1.0 - std::cos(2.0 * kPi * phase)) / 2.0;
    b *= b;  // eyes judge light roughly by its square root: linger in the dark
    // The colour index is the breath number, so each whole breath takes the next colour.
    const Rgb8 c = scale(pick(in.colors("colors"), floor_div(frame, period)), b);
    std::fill(out, out + in.layout().count(), c);
}

void render_strobe(const RenderInput &in, int frame, Rgb8 *out)
{
    // Integer division, kept at least 2 so each period has room for one dark frame. Speed 50 gives
    // 5 frames; speed 100 gives 2.
    const long long period = std::max(2, 250 / speed_of(in));
    // Clamped to 1..period-1, so every period has at least one lit and one dark frame, whatever
    // the parameter says.
    const long long on = std::clamp<long long>(in.number("flash"), 1, period - 1);
    // Lit during the first `on` frames of each period, in the colour of that flash's number.
    const Rgb8 c = floor_mod(frame, period) < on ? pick(in.colors("colors"), floor_div(frame, period)) : Rgb8{};
    std::fill(out, out + in.layout().count(), c);
}

void render_heartbeat(const RenderInput &in, int frame, Rgb8 *out)
{
    // Real-valued, so beats need not start on whole frames. Example: speed 40 gives about 21.4
    // frames, 70 beats a minute.
    const double period = 1500.0 / (30.0 + speed_of(in));  // frames per beat
    // Divided by 25 frames a second.
    const double tau = wrap(frame, period) / 25.0;         // seconds into the beat
    // Starts at 1 on the beat and decays with a 0.06 s time constant.
    const double lub = std::exp(-tau / 0.06);
    // Starts 0.2 s into the beat at 0.7 and decays with a 0.07 s time constant.
    const double dub = tau >= 0.2 ? 0.7 * std::exp(-(tau - 0.2) / 0.07) : 0.0;
    const double rest = percent(in, "rest");
    // Brightness is the largest of rest, lub and dub, so it never drops below the rest glow.
    const Rgb8 c = scale(in.color("color"), std::max(rest, std::max(lub, dub)));
    std::fill(out, out + in.layout().count(), c);
}

// ---------------------------------------------------------------------------
// Colour cycles

void render_spectrum_cycle(const RenderInput &in, int frame, Rgb8 *out)
{
    // Hue turns per frame. Example: speed 50 gives 0.01, one turn in 100 frames (4 s).
    const double per_frame = speed_of(in) / 5000.0;
    // Held in 1/192-turn steps. Example: speed 1 gives 0.0002 per frame, so the hue changes every
    // 26 frames.
    const double hue = held(frame, per_frame, kPhaseStep) * per_frame;
    const Rgb8 c = hsv(hue, 1.0, percent(in, "brightness"));
    std::fill(out, out + in.layout().count(), c);
}

double spin_turns(const RenderInput &in, int frame)
{
    // Example: speed 50 gives 0.04 turns per frame, one turn every 25 frames.
    const double turns = double(frame) * speed_of(in) / 1250.0;  // speed / 5 turns per 10 s
    return reversed(in) ? -turns : turns;
}

void render_rainbow_spin(const RenderInput &in, int frame, Rgb8 *out)
{
    // At least one rainbow, so the hold rate below is never zero.
    const int count = std::max(1, in.number("count"));
    // The hold uses count times the turn rate, because an LED's hue changes count times as fast as
    // the ring turns.
    const double turns = spin_turns(in, held(frame, count * speed_of(in) / 1250.0, kPhaseStep));
    const LedLayout &l = in.layout();
    // Hue is count × (angle fraction − turns), so with count 2 the ring shows two whole rainbows
    // that move as turns grows.
    for (int i = 0; i < l.count(); ++i)
        out[i] = hsv(count * (l.leds[std::size_t(i)].angle / 360.0 - turns));
}

void render_two_color_spin(const RenderInput &in, int frame, Rgb8 *out)
{
    // At least one pair, so each colour appears `pairs` times round the ring.
    const int pairs = std::max(1, in.number("count"));
    const double turns = spin_turns(in, held(frame, pairs * speed_of(in) / 1250.0, kPhaseStep));
    const double blend = percent(in, "size");
    const Rgb8 a = in.color("color"), b = in.color("color2");
    const LedLayout &l = in.layout();
    for (int i = 0; i < l.count(); ++i) {
        // x is +1 at the middle of each first-colour sector and −1 at the middle of each
        // second-colour sector.
        const double x = std::cos(2.0 * kPi * pairs * (l.leds[std::size_t(i)].angle / 360.0 - turns));
        // Blend 0 gives a hard switch where x crosses 0. Otherwise smoothstep spreads the change
        // over x in [−blend, blend]; a blend of 1 covers the whole cosine range, so the colours
        // mix all the way round.
        const double t = blend <= 0.0 ? (x > 0.0 ? 0.0 : 1.0) : smoothstep(-blend, blend, -x);
        out[i] = lerp(a, b, t);
    }
}

// Phase of a 2-D sweep at an LED: one wave is `size` long, and waves pass a
// point speed / 5 times in 10 s.
double sweep_phase(const RenderInput &in, int frame, int led)
{
    // From 0.1 at size 1 to 2.0 at size 100, in drawing units. Example: size 50 gives about 1.04.
    const double wavelength = 0.1 + 1.9 * (std::clamp(in.number("size"), 1, 100) - 1) / 99.0;
    const double place = sweep_place(in.layout(), in.layout().leds[std::size_t(led)], in.number("direction"));
    const double per_frame = speed_of(in) / 1250.0;
    // place / wavelength counts waves across the device, and the subtracted term counts waves that
    // have passed. Example: speed 30 gives 0.024 per frame, above kPhaseStep, so every frame
    // moves.
    return place / wavelength - held(frame, per_frame, kPhaseStep) * per_frame;
}

void render_rainbow_wave(const RenderInput &in, int frame, Rgb8 *out)
{
    // sweep_phase reads the parameters and the layout again for each LED.
    for (int i = 0; i < in.layout().count(); ++i)
        out[i] = hsv(sweep_phase(in, frame, i));
}

void render_gradient_sweep(const RenderInput &in, int frame, Rgb8 *out)
{
    const std::vector<Rgb8> &colors = in.colors("colors");
    for (int i = 0; i < in.layout().count(); ++i)
        out[i] = palette(colors, sweep_phase(in, frame, i), true);
}

// ---------------------------------------------------------------------------
// Moving lights

// Wipe k paints its colour over wipe k - 1's; a single colour alternates
// with black. The device starts dark.
void render_color_wipe(const RenderInput &in, int frame, Rgb8 *out)
{
    const Order order(in.layout(), reversed(in));
    const long long n = order.longest();
    // LEDs painted so far, in whole steps. Example: speed 50 paints one LED every 2 frames, 12.5 a
    // second, which is speed / 4.
    const long long step = floor_div((long long)frame * speed_of(in), 100);
    // n + 1 states: 0 .. n LEDs painted; the full state doubles as a pause.
    const long long wipe = floor_div(step, n + 1);
    const long long lit = floor_mod(step, n + 1);
    const std::vector<Rgb8> &colors = in.colors("colors");
    auto wipe_color = [&](long long k) {
        // Wipe −1 is what the first wipe paints over, and it is dark, so the device starts dark.
        if (k < 0)
            return Rgb8{};
        if (colors.size() == 1)
            return k % 2 == 0 ? colors.front() : Rgb8{};
        return pick(colors, k);
    };
    const Rgb8 now = wipe_color(wipe), before = wipe_color(wipe - 1);
    // LEDs whose cell lies in [0, lit) take the new colour, and a cell only partly reached blends.
    // Example: a 12-LED ring beside a 24-LED one (cell 2) with lit 3 puts its LED at u 2 halfway
    // between the colours.
    for (int i = 0; i < in.layout().count(); ++i)
        out[i] = lerp(before, now, coverage(order.at(i), 0.0, double(lit)));
}

void render_chase(const RenderInput &in, int frame, Rgb8 *out)
{
    const Order order(in.layout(), reversed(in));
    const long long n = order.longest();
    // Between 1 and 8 blocks, whatever the parameter says.
    const long long blocks = std::clamp(in.number("count"), 1, 8);
    // Example: n 24 and 2 blocks give room 11, so each block is at least one LED shorter than its
    // share.
    const long long room = std::max(1LL, n / blocks - 1);  // keep a gap between blocks
    // Example: size 25, n 24, 2 blocks gives 0.25 × 24 / 2 = 3 LEDs.
    const long long len = std::clamp<long long>(std::lround(percent(in, "size") * n / blocks), 1, room);
    // Integer division, so the blocks jump by whole LEDs. Example: n 24 at speed 50 moves 0.48
    // LEDs a frame on average.
    const long long step = floor_div((long long)frame * speed_of(in) * n, 2500);  // speed / 10 laps per 10 s
    const Rgb8 on = in.color("color"), off = in.color("color2");
    for (int i = 0; i < in.layout().count(); ++i) {
        const Along a = order.at(i);
        double lit = 0.0;
        // Block j starts j × n / blocks places ahead of the first. Coverage is taken with period n
        // on rows as well as rings, so a block leaving the end comes back in at the start. An LED
        // takes the strongest block.
        for (long long j = 0; j < blocks; ++j)
            lit = std::max(lit, coverage(a, double(step + j * n / blocks), double(len), double(n)));
        out[i] = lerp(off, on, lit);
    }
}

void render_theater_chase(const RenderInput &in, int frame, Rgb8 *out)
{
    const Order order(in.layout(), reversed(in));
    // The spacing is kept to 2..8, so at least every other LED is off.
    const long long spacing = std::clamp(in.number("count"), 2, 8);
    // Example: speed 50 gives one step every 2.5 frames, 10 steps a second.
    const long long step = floor_div((long long)frame * speed_of(in), 125);  // speed / 5 steps a second
    const std::vector<Rgb8> &colors = in.colors("colors");
    const Rgb8 off = in.color("color2");
    for (int i = 0; i < in.layout().count(); ++i) {
        // Uses the slot, not u, so each ring or row steps by its own LEDs. Reversal comes from the
        // mirrored slot.
        const long long k = order.at(i).slot - step;
        // k / spacing numbers each lit LED, so a lit LED keeps its colour as the pattern steps
        // along.
        out[i] = floor_mod(k, spacing) == 0 ? pick(colors, floor_div(k, spacing)) : off;
    }
}

void render_marquee(const RenderInput &in, int frame, Rgb8 *out)
{
    const Order order(in.layout(), reversed(in));
    const long long width = std::clamp(in.number("count"), 1, 8);
    const long long step = floor_div((long long)frame * speed_of(in), 125);
    const std::vector<Rgb8> &colors = in.colors("colors");
    for (int i = 0; i < in.layout().count(); ++i) {
        // Example: width 2 at step 0 puts slots 0 and 1 in stripe 0 and slots 2 and 3 in stripe 1.
        // Each step shifts every stripe by one slot.
        const long long stripe = floor_div(order.at(i).slot - step, width);
        // A one-colour list alternates the colour with black on odd stripes. Longer lists cycle by
        // stripe number.
        out[i] = colors.size() == 1 ? (floor_mod(stripe, 2) == 0 ? colors.front() : Rgb8{}) : pick(colors, stripe);
    }
}

// Bright at the head (d = 0), fading over the tail behind it (d > 0), with the
// head's leading edge blended over one cell.
double comet_profile(double d, double tail, double cell)
{
    // Dark more than one cell ahead of the head or beyond the tail's end.
    if (d < -cell || d > tail)
        return 0.0;
    // The leading edge is a linear ramp: 1 at d = 0, falling to 0 one cell ahead.
    if (d < 0.0)
        return 1.0 + d / cell;
    // The tail falls off quadratically to 0 at d = tail. Example: tail 10 and d 5 give 0.25.
    const double k = 1.0 - d / tail;
    return k * k;
}

void render_comet(const RenderInput &in, int frame, Rgb8 *out)
{
    const Order order(in.layout(), reversed(in));
    const double n = order.longest();
    const double tail = std::max(1.0, percent(in, "size") * n);
    // Rows: the comet comes in at the start and leaves past the end.
    const double period = order.cyclic() ? n : n + tail;
    const double per_frame = speed_of(in) / 1250.0;  // laps
    // Head of the first comet, in 0..period places. The rate given to held is in places per frame,
    // so the head is held until it has moved an eighth of an LED. Example: a ring of 24 at speed
    // 50 moves 0.96 places a frame, so every frame differs.
    const double head0 = wrap(held(frame, per_frame * period, 0.125) * per_frame, 1.0) * period;
    const int comets = std::clamp(in.number("count"), 1, 6);
    const std::vector<Rgb8> &colors = in.colors("colors");
    for (int i = 0; i < in.layout().count(); ++i) {
        const Along a = order.at(i);
        double best = 0.0;
        int which = 0;
        for (int j = 0; j < comets; ++j) {
            // Comets are spaced period / comets apart.
            const double head = wrap(head0 + j * period / comets, period);
            double d = head - a.u;
            // On rings d is moved into [−cell, period − cell). An LED just ahead of a head then
            // sees a small negative d, not nearly a whole lap behind.
            if (order.cyclic())
                d = wrap(d + a.cell, period) - a.cell;
            const double b = comet_profile(d, tail, a.cell);
            // The LED takes the brightest comet's colour; on a tie the lower j wins.
            if (b > best)
                best = b, which = j;
        }
        out[i] = scale(pick(colors, which), best);
    }
}

// One LED bouncing from end to end, speed / 4 LEDs a second, leaving a trail
// over the LEDs it passed most recently.
void render_scanner(const RenderInput &in, int frame, Rgb8 *out)
{
    const Order order(in.layout(), false);
    const long long n = order.longest();
    // A bounce out and back takes 2(n − 1) steps, and each end is reached once. Example: n 8 gives
    // period 14, and pos 10 maps to head 4. With n 1 the period is 1, so the head stays at 0.
    const long long period = std::max(1LL, 2 * (n - 1));
    // Example: speed 50 advances one step every 2 frames, 12.5 LEDs a second.
    const long long pos = floor_mod(floor_div((long long)frame * speed_of(in), 100), period);
    // The first n steps go out; later steps come back as period − pos.
    const double head = double(pos < n ? pos : period - pos);
    // The trail length in whole LEDs.
    const double trail = std::round(percent(in, "size") * n);
    const Rgb8 c = in.color("color");
    for (int i = 0; i < in.layout().count(); ++i) {
        const Along a = order.at(i);
        // The head lights one cell and fades linearly over the neighbouring cell.
        double b = std::max(0.0, 1.0 - std::abs(a.u - head) / a.cell);
        if (trail > 0.0 && n > 1) {
            // Steps since the head last crossed this LED, either on the way out (pos − u) or on
            // the way back (pos − (period − u)), both wrapped, taking the smaller. Example: n 8, u
            // 2, pos 5 gives min(3, 7) = 3.
            const double since = std::min(wrap(double(pos) - a.u, double(period)), wrap(double(pos) - (double(period) - a.u), double(period)));
            if (since > 0.0 && since <= trail) {
                // Dividing by trail + 1 leaves the last trailing LED slightly lit. Example: trail
                // 3 and since 1 give k 0.75, brightness about 0.56.
                const double k = 1.0 - since / (trail + 1.0);
                b = std::max(b, k * k);
            }
        }
        out[i] = scale(c, b);
    }
}

// Balls thrown up with no loss, each a little lower and quicker than the one
// before. On rings they rise up both sides from the bottom.
void render_bounce(const RenderInput &in, int frame, Rgb8 *out)
{
    const LedLayout &l = in.layout();
    const Order order(l, reversed(in));
    const bool ring = order.cyclic();
    // At most 6 balls, which is the size of the height array.
    const int balls = std::clamp(in.number("count"), 1, 6);
    const double first_period = 1250.0 / speed_of(in);  // frames: speed / 50 bounces a second
    const std::vector<Rgb8> &colors = in.colors("colors");
    // Held until the first ball has moved about an eighth of an LED on average.
    const int f = held(frame, 2.0 * order.longest() / first_period, 0.125);
    double height[6];
    for (int j = 0; j < balls; ++j) {
        // Each ball peaks 13% lower than the one before; ball 5 reaches 0.35.
        const double top = 1.0 - 0.13 * j;
        // The bounce time scales with the square root of the peak, so lower balls are quicker. The
        // 0.29 × j offset starts each ball at a different point of its bounce.
        const double phase = wrap(double(f) / (first_period * std::sqrt(top)) + 0.29 * j, 1.0);
        // The parabola is 0 at phase 0 and 1 and peaks at phase 0.5.
        height[j] = 4.0 * phase * (1.0 - phase) * top;  // 0..1 of the way up
    }
    for (int i = 0; i < l.count(); ++i) {
        const Along a = order.at(i);
        double place, cell;
        if (ring) {
            // up is 0 at angle 0 and 1 at angle 180, falling back to 0 at 360, so both sides of
            // the ring rise together.
            const double up = 1.0 - std::abs(wrap(l.leds[std::size_t(i)].angle, 360.0) - 180.0) / 180.0;
            // Reverse flips the heights, so balls start from angle 180.
            place = in.number("direction") == 1 ? 1.0 - up : up;
            // Each side of the ring covers 0..1, so an LED spans 2 / slots of the height.
            cell = 2.0 / a.slots;
        } else {
            // On rows the first LED is height 0 and the last is height 1.
            place = order.longest() > 1 ? a.u / (order.longest() - 1) : 0.0;
            cell = order.longest() > 1 ? a.cell / (order.longest() - 1) : 1.0;
        }
        double best = 0.0;
        int which = 0;
        for (int j = 0; j < balls; ++j) {
            // Linear fall-off over one cell; the LED takes the colour of the brightest ball.
            const double b = std::max(0.0, 1.0 - std::abs(place - height[j]) / cell);
            if (b > best)
                best = b, which = j;
        }
        out[i] = scale(pick(colors, which), best);
    }
}

// LEDs run in one by one from the far end and pile up at the start; the pile
// is full on the last frame of the applied length.
void render_stack(const RenderInput &in, int frame, Rgb8 *out)
{
    const Order order(in.layout(), reversed(in));
    const long long n = order.longest();
    const long long total = n * (n + 1) / 2;  // steps: LED k travels n - k places
    const long long last = in.length() - 1;
    // Maps frame 0 to step 0 and the last frame to total, in a straight line. A length of one
    // frame (last 0) shows the full pile. Example: n 4 and length 11 put frame 5 at step 5.
    const long long step = last <= 0 ? total : std::clamp<long long>(floor_div((long long)frame * total, last), 0, total);
    // Landed LEDs k and the steps they took: cum(k) = k n - k (k - 1) / 2.
    long long landed = 0;
    // Counts the LEDs whose cumulative steps have been used up. Example: n 4 gives cum values 4,
    // 7, 9 and 10, so step 5 has one LED landed.
    while (landed < n && (landed + 1) * n - (landed + 1) * landed / 2 <= step)
        ++landed;
    // used is cum(landed): 4 in the example.
    const long long used = landed * n - landed * (landed - 1) / 2;
    // The moving LED enters at place n − 1 and moves one place per step. Example: step 5 with used
    // 4 puts it at place 2.
    const double moving = double(n - 1 - (step - used));
    const std::vector<Rgb8> &colors = in.colors("colors");
    for (int i = 0; i < in.layout().count(); ++i) {
        const Along a = order.at(i);
        // The pile fills places [0, landed).
        const double piled = coverage(a, 0.0, double(landed));
        // The falling LED is one place wide, and there is none once every LED has landed.
        const double falling = landed < n ? coverage(a, moving, 1.0) : 0.0;
        // Pile LEDs take their place's colour, and the falling LED already wears the colour of
        // place `landed`, where it will land.
        if (piled >= falling)
            out[i] = scale(pick(colors, (long long)a.u), piled);
        else
            out[i] = scale(pick(colors, landed), falling);
    }
}

void render_meteor_rain(const RenderInput &in, int frame, Rgb8 *out)
{
    const Order order(in.layout(), reversed(in));
    const double n = order.longest();
    const double tail = std::max(1.0, percent(in, "size") * n);
    // On rows the period is n + 2 × tail, so the trail has left before the next pass begins.
    const double period = order.cyclic() ? n : n + 2.0 * tail;
    // Places per frame.
    const double per_frame = speed_of(in) / 1250.0 * period;
    // Left unwrapped so the pass count below keeps growing from pass to pass.
    const double head = held(frame, per_frame, 0.125) * per_frame;  // unwrapped
    const double random = percent(in, "intensity");
    const Rgb8 c = in.color("color");
    for (int i = 0; i < in.layout().count(); ++i) {
        const Along a = order.at(i);
        const double rel = head - a.u;
        // Number of periods the head has passed this LED. d is the distance behind the head within
        // that pass.
        const long long pass = (long long)std::floor(rel / period);
        const double d = rel - double(pass) * period;
        double b;
        // Fully lit within one cell behind the head.
        if (d < a.cell) {
            b = 1.0;
        } else {
            // Each LED fades at its own pace on each pass; a few burn out.
            double rate = 1.0 + random * (2.0 * hash01(in.seed(), u32(i), u32(pass)) - 1.0) * 0.8;
            // Above, rate is spread by ±80% × randomness around 1, hashed per LED and pass so any
            // frame renders the same. Here, with chance 0.3 × randomness, an LED fades three times
            // as fast.
            if (hash01(in.seed(), u32(i), u32(pass), 1) < random * 0.3)
                rate *= 3.0;
            // Example: with rate 1, an LED one tail behind the head is at e^−3, about 0.05.
            b = std::exp(-3.0 * rate * (d - a.cell) / tail);
        }
        out[i] = scale(c, b);
    }
}

// ---------------------------------------------------------------------------
// Sparkles

void render_twinkle(const RenderInput &in, int frame, Rgb8 *out)
{
    // Frames per twinkle, at least 4. Example: speed 50 gives 25 frames (1 s).
    const long long period = std::max(4L, std::lround(1500.0 / (speed_of(in) + 10)));
    const double density = percent(in, "intensity");
    const std::vector<Rgb8> &colors = in.colors("colors");
    // Held in steps of 1/48 of a twinkle. Example: speed 1 gives a period of 136 frames, so frames
    // are held in pairs.
    frame = held(frame, 1.0 / double(period), 1.0 / 48.0);
    for (int i = 0; i < in.layout().count(); ++i) {
        // A hashed offset within the period for each LED, so twinkles do not start together.
        const long long x = frame + hash32(in.seed(), u32(i), 0x51) % period;
        // The LED's twinkle number. It decides whether this twinkle lights and in which colour.
        const long long cycle = floor_div(x, period);
        Rgb8 c{};
        if (hash01(in.seed(), u32(i), u32(cycle), 1) < density) {
            // sin² rises from 0 to 1 halfway through the twinkle and falls back to 0.
            const double s = std::sin(kPi * double(x - cycle * period) / double(period));
            c = scale(pick(colors, hash32(in.seed(), u32(i), u32(cycle), 2)), s * s);
        }
        out[i] = c;
    }
}

// The latest spark at or before the frame, within the last few slots, sets
// the LED's brightness: decay^(slots since it).
void render_sparkle(const RenderInput &in, int frame, Rgb8 *out)
{
    // Frames per slot, at least 1. Example: speed 50 gives 4.
    const long long slot_len = std::max(1L, std::lround(200.0 / (speed_of(in) + 1)));
    // The chance that an LED sparks in a slot, at most a quarter.
    const double chance = percent(in, "intensity") * 0.25;
    frame = held(frame, 1.0 / double(slot_len), 1.0 / 16.0);
    const long long slot = floor_div(frame, slot_len);
    const Rgb8 base = in.color("color"), spark = in.color("color2");
    for (int i = 0; i < in.layout().count(); ++i) {
        double b = 0.0;
        // Looks back at most 8 slots for the newest spark; older sparks are ignored.
        for (long long back = 0; back < 8; ++back) {
            const long long k = slot - back;
            if (hash01(in.seed(), u32(i), u32(k)) < chance) {
                // Brightness shrinks by 0.3 per slot length since the spark's slot began. Example:
                // slot length 4, six frames later gives 0.3^1.5, about 0.16.
                b = std::pow(0.3, double(frame - k * slot_len) / double(slot_len));
                break;
            }
        }
        out[i] = lerp(base, spark, b);
    }
}

void render_starfield(const RenderInput &in, int frame, Rgb8 *out)
{
    const int s = speed_of(in);
    const double base = 7500.0 / (s + 5);  // frames a star lives, on average
    const double density = percent(in, "intensity");
    const Rgb8 star = in.color("color"), sky = in.color("color2");
    // Held in steps of 1/150 of the average star life.
    frame = held(frame, 1.0 / base, 1.0 / 150.0);
    for (int i = 0; i < in.layout().count(); ++i) {
        // Each LED's star life is 0.7..1.3 times the average, and the next line gives each LED its
        // own offset.
        const double life = base * (0.7 + 0.6 * hash01(in.seed(), u32(i), 7));
        const double x = frame + hash01(in.seed(), u32(i), 8) * life;
        const long long cycle = (long long)std::floor(x / life);
        const double phase = x / life - double(cycle);
        double b = 0.0;
        if (hash01(in.seed(), u32(i), u32(cycle), 1) < density) {
            // Fades in over the first 20% of a life and out over the last 20%.
            const double envelope = smoothstep(0.0, 0.2, phase) * (1.0 - smoothstep(0.8, 1.0, phase));
            const double r = hash01(in.seed(), u32(i), u32(cycle), 2);
            const double peak = 0.35 + 0.65 * r * r;  // mostly faint, a few bright
            // The noise's time axis runs faster with speed, and each LED samples its own row of
            // it.
            const double shimmer = 0.7 + 0.3 * value_noise(in.seed() ^ 0x5f3u, frame * (s + 5) / 600.0, i * 7.31);
            b = envelope * peak * shimmer;
        }
        out[i] = lerp(sky, star, b);
    }
}

// ---------------------------------------------------------------------------
// Nature

void render_candle(const RenderInput &in, int frame, Rgb8 *out)
{
    const LedLayout &l = in.layout();
    const double per_frame = (0.6 + 0.12 * speed_of(in)) / 25.0;  // noise knots
    // Held until t has moved a tenth of a knot.
    const double t = held(frame, per_frame, 0.1) * per_frame;
    const double flicker = percent(in, "intensity");
    const std::uint32_t seed = in.seed();
    // Quick small flicker, plus now and then a draught that bends the flame low.
    const double draught = smoothstep(0.6, 0.95, value_noise(seed ^ 0x4u, t * 0.3));
    const double quick = 0.55 * value_noise(seed, t) + 0.3 * value_noise(seed ^ 0x1u, t * 2.3) + 0.15 * value_noise(seed ^ 0x2u, t * 5.1);
    // Never below 0.08, so the flame does not go out.
    const double level = std::max(0.08, 1.0 - flicker * (0.6 * quick + 0.7 * draught));
    const Rgb8 c = in.color("color");
    const Rgb8 ember = Rgb8{c.r, std::uint8_t(c.g * 0.45), std::uint8_t(c.b * 0.2)};  // dim flames redden
    for (int i = 0; i < l.count(); ++i) {
        const LedPoint &p = l.leds[std::size_t(i)];
        // Per-LED dimming from noise over the LED's position, up to 30% × flicker.
        const double local = 1.0 - flicker * 0.3 * value_noise(seed ^ 0x3u, t * 1.7, p.x * 3.0, p.y * 3.0);
        const double b = clamp01(level * local);
        // A low b both dims the LED and shifts it toward the ember colour.
        out[i] = scale(lerp(ember, c, b), b);
    }
}

void render_fire(const RenderInput &in, int frame, Rgb8 *out)
{
    const LedLayout &l = in.layout();
    const Order order(l, false);
    const double per_frame = (0.2 + 0.03 * speed_of(in)) / 25.0;  // drawing heights the flames rise
    // The rate passed to held is four times per_frame, so t is held until it has moved 0.025.
    const double t = held(frame, 4.0 * per_frame, 0.1) * per_frame;
    const double reach = 0.25 + 0.9 * percent(in, "intensity");
    // The heat list begins with black, so the coolest parts are dark.
    std::vector<Rgb8> heat{Rgb8{}};
    for (Rgb8 c : in.colors("colors"))
        heat.push_back(c);
    const std::uint32_t seed = in.seed();
    for (int i = 0; i < l.count(); ++i) {
        const double h = height_of(l, order, i);
        const double x = l.leds[std::size_t(i)].x;
        const double n = 0.65 * value_noise(seed, x * 5.0, h * 4.0 - t * 4.0, t * 0.7) +
                         0.35 * value_noise(seed ^ 0x9u, x * 11.0, h * 9.0 - t * 7.0, t * 1.1);
        // Starts at 1.15 at the bottom and falls by h / reach, with noise adding up to ±0.7.
        // Example: intensity 60 gives reach 0.79, so h 0.5 with n 0.5 gives about 0.52.
        const double hot = clamp01(1.15 - h / reach + (n - 0.5) * 1.4);
        out[i] = palette(heat, hot, false);
    }
}

// One strike in every slot of 200 / (speed + 10) s, at a hashed moment: one
// to four flashes of one to three frames, with short gaps.
void render_lightning(const RenderInput &in, int frame, Rgb8 *out)
{
    const LedLayout &l = in.layout();
    const long long period = std::lround(5000.0 / (speed_of(in) + 10));  // >= 45 frames
    const long long slot = floor_div(frame, period);
    const long long local = frame - slot * period;
    const std::uint32_t seed = in.seed();
    const std::uint32_t key = u32(slot);
    // One to four flashes per strike.
    const int flashes = 1 + int(hash32(seed, key, 1) % 4);
    // The first flash starts within the first period − 40 frames of the slot, which leaves room
    // for the rest. Example: at the 45-frame minimum it starts in frames 0..4.
    long long t = hash32(seed, key, 2) % std::uint32_t(std::max(1LL, period - 40));
    double level = 0.0;
    int which = -1;
    for (int j = 0; j < flashes; ++j) {
        // Each flash lasts 1 to 3 frames.
        const long long dur = 1 + hash32(seed, key, 3, u32(j)) % 3;
        if (local >= t && local < t + dur) {
            // In a strike of several flashes, the first is dimmed to 60%.
            level = (0.45 + 0.55 * hash01(seed, key, 4, u32(j))) * (j == 0 && flashes > 1 ? 0.6 : 1.0);
            which = j;
            break;
        }
        // A gap of 2 to 6 frames before the next flash.
        t += dur + 2 + hash32(seed, key, 5, u32(j)) % 5;
    }
    const Rgb8 bolt = in.color("color"), sky = in.color("color2");
    // Each flash is brightest round a hashed point of the drawing.
    const double cx = hash01(seed, key, 6, u32(which)) * l.width, cy = hash01(seed, key, 7, u32(which)) * l.height;
    for (int i = 0; i < l.count(); ++i) {
        double b = 0.0;
        if (which >= 0) {
            const LedPoint &p = l.leds[std::size_t(i)];
            // Brightest near the hashed centre, never below 55% of the flash's level.
            b = level * (0.55 + 0.45 * clamp01(1.2 - std::hypot(p.x - cx, p.y - cy) / 0.8));
        }
        out[i] = lerp(sky, bolt, b);
    }
}

void render_ripple(const RenderInput &in, int frame, Rgb8 *out)
{
    const LedLayout &l = in.layout();
    const long long gap = std::max(4L, std::lround(2000.0 / (speed_of(in) + 20)));  // frames between drops
    // A ripple lives three drop gaps, which is why the loop below looks back three slots.
    const double life = 3.0 * gap;
    const double width = 0.04 + 0.2 * percent(in, "size");
    // Held until the ring has spread an eighth of its width.
    frame = held(frame, 1.0 / life, width / 8.0);
    const long long slot = floor_div(frame, gap);
    const std::vector<Rgb8> &colors = in.colors("colors");
    const std::uint32_t seed = in.seed();
    std::fill(out, out + l.count(), Rgb8{});
    for (long long k = slot - 3; k <= slot; ++k) {
        const double age = double(frame - k * gap);
        if (age >= life)
            continue;
        // The drop's point and colour are hashed from its slot number, so they are the same on
        // every frame.
        const double px = hash01(seed, u32(k), 1) * l.width, py = hash01(seed, u32(k), 2) * l.height;
        const Rgb8 c = pick(colors, hash32(seed, u32(k), 3));
        // The radius grows from 0 to 1 over the ripple's life as its brightness fades to 0.
        const double radius = age / life, fade = 1.0 - age / life;
        for (int i = 0; i < l.count(); ++i) {
            const LedPoint &p = l.leds[std::size_t(i)];
            const double d = std::hypot(p.x - px, p.y - py);
            // The ring is `width` wide on each side of the radius. Overlapping ripples add
            // together through add().
            const double b = std::max(0.0, 1.0 - std::abs(d - radius) / width) * fade;
            if (b > 0.0)
                out[i] = add(out[i], scale(c, b));
        }
    }
}

void render_plasma(const RenderInput &in, int frame, Rgb8 *out)
{
    const LedLayout &l = in.layout();
    const int s = speed_of(in);
    // Held until t has moved 0.02.
    frame = held(frame, s / 500.0, 0.02);
    const double t = frame * s / 500.0;
    // Size 1 gives 4 waves per drawing unit and size 100 gives 0.6, so a larger size means bigger
    // blobs.
    const double k = 2.0 * kPi * (0.6 + 3.4 * (100 - std::clamp(in.number("size"), 1, 100)) / 99.0);
    const std::vector<Rgb8> &colors = in.colors("colors");
    for (int i = 0; i < l.count(); ++i) {
        const LedPoint &p = l.leds[std::size_t(i)];
        const double r = std::hypot(p.x - l.width / 2.0, p.y - l.height / 2.0);
        // A sum of four sines, each between −1 and 1, so v lies in −4..4.
        const double v = std::sin(p.x * k + t) + std::sin(p.y * k * 0.8 - t * 0.7) + std::sin((p.x + p.y) * k * 0.6 + t * 1.3) +
                         std::sin(r * k * 1.4 - t);
        // v / 8 + 0.5 maps v onto 0..1. The frame term adds a slow drift through the colours.
        out[i] = palette(colors, v / 8.0 + 0.5 + frame * s / 25000.0, true);
    }
}

void render_aurora(const RenderInput &in, int frame, Rgb8 *out)
{
    const LedLayout &l = in.layout();
    // Example: speed 30 gives 0.7 / 25 = 0.028 noise units a frame.
    const double per_frame = (0.1 + speed_of(in) / 50.0) / 25.0;
    const double t = held(frame, per_frame, 0.03) * per_frame;
    const double brightness = percent(in, "intensity");
    const std::vector<Rgb8> &colors = in.colors("colors");
    const std::uint32_t seed = in.seed();
    for (int i = 0; i < l.count(); ++i) {
        const LedPoint &p = l.leds[std::size_t(i)];
        const double hue = value_noise(seed, p.x * 1.7 + t * 0.35, t * 0.2);
        const double curtain = value_noise(seed ^ 0x55u, p.x * 5.0 - t * 0.8, p.y * 0.8 + t * 0.3);
        // 1 at y 0, falling to 0.55 at the bottom edge.
        const double top = l.height > 0.f ? 0.55 + 0.45 * (1.0 - p.y / l.height) : 1.0;
        // The 0.08 floor keeps a faint glow between curtains.
        const double b = brightness * (0.08 + 0.92 * smoothstep(0.35, 0.85, curtain)) * top;
        out[i] = scale(palette(colors, hue * 1.4 - 0.2, false), b);
    }
}

// Night to daylight over the applied length, the bottom of the device first:
// black on the first frame and the daylight colour on the last.
void render_sunrise(const RenderInput &in, int frame, Rgb8 *out)
{
    const LedLayout &l = in.layout();
    const Order order(l, false);
    const int last = in.length() - 1;
    // Steps of 1/400 of the way on long lengths; the last frame is exact.
    double p = last <= 0 || frame >= last ? 1.0 : clamp01(double(held(frame, 1.0 / last, 1.0 / 400.0)) / last);
    // Sunset plays the same ramp backwards.
    if (in.number("mode") == 1)
        p = 1.0 - p;
    // Runs from black through four fixed dawn colours to the chosen daylight colour.
    const std::vector<Rgb8> sky{Rgb8{}, hex(0x300008), hex(0xa01000), hex(0xff5010), hex(0xffb060), in.color("color")};
    for (int i = 0; i < l.count(); ++i) {
        // Higher LEDs lag. The bottom reaches full colour at p 0.7 and the top at p 1. Example: p
        // 0.5 at the top gives about 0.29.
        const double q = clamp01((p - 0.3 * height_of(l, order, i)) / 0.7);
        out[i] = palette(sky, q, false);
    }
}

// ---------------------------------------------------------------------------
// Signals

void render_police(const RenderInput &in, int frame, Rgb8 *out)
{
    const LedLayout &l = in.layout();
    const long long step = std::max(1, 125 / speed_of(in));  // frames per flash or gap
    // Eight phases, each `step` frames long: flash, gap, flash, gap in the first colour, then the
    // same in the second.
    const long long phase = floor_mod(floor_div(frame, step), 8);
    const bool lit = phase % 2 == 0;
    const bool second = phase >= 4;
    const Rgb8 c = second ? in.color("color2") : in.color("color");
    const bool halves = in.number("mode") == 0;
    for (int i = 0; i < l.count(); ++i) {
        // By angle, so LEDs on the centre line split evenly (12 o'clock right, 6 o'clock left).
        const bool left = l.leds[std::size_t(i)].angle >= 180.f;
        // In Halves, the first colour lights LEDs at angles of 180 or more, and the second lights
        // the rest. In Whole device every LED lights.
        const bool mine = !halves || left != second;
        out[i] = lit && mine ? c : Rgb8{};
    }
}

// ---------------------------------------------------------------------------

std::vector<EffectDecl> build_library()
{
    using K = ParamKind;
    std::vector<EffectDecl> v;
    // Wraps effect() so each declaration is appended to v in call order. That order is the
    // library's order, with spatial and live effects after these.
    auto add_effect = [&](const char *id, const char *name, const char *help, bool random, std::vector<ParamDecl> params,
                          RenderFn render) { v.push_back(effect(id, name, help, random, std::move(params), render)); };

    add_effect("static", "Static", "One colour on every LED.", false,
               {color("color", "Colour", 0x00a0ff, "The colour."),
                number("brightness", "Brightness", K::Intensity, 0, 100, 100, "100 is the colour itself.")},
               render_static);
    add_effect("breathing", "Breathing", "The whole device fades in and out; black at the start, full colour half a breath later.", false,
               {color_list({0xff2a6d, 0x05d9e8}, "Each breath takes the next colour."),
                speed(50, "One breath every 80 / speed seconds (50: 1.6 s).")},
               render_breathing);
    add_effect("heartbeat", "Heartbeat", "A double beat, lub-dub, over a resting glow.", false,
               {color("color", "Colour", 0xff0030, "The colour of the beat."),
                speed(40, "Beats a minute: 30 + speed (40: 70 a minute)."),
                number("rest", "Rest glow", K::Intensity, 0, 100, 10, "Brightness between beats, %.")},
               render_heartbeat);
    add_effect("strobe", "Strobe", "Hard flashes: on for a few frames at the start of every period.", false,
               {color_list({0xffffff}, "Each flash takes the next colour."),
                speed(50, "One flash every 250 / speed frames (50: five a second)."),
                number("flash", "Flash length", K::Count, 1, 10, 1, "Frames each flash stays on (at most the period less one).")},
               render_strobe);
    add_effect("spectrum_cycle", "Spectrum cycle", "Every LED the same colour, going round the colour wheel from red.", false,
               {speed(50, "Once round the wheel every 200 / speed seconds (50: 4 s)."),
                number("brightness", "Brightness", K::Intensity, 0, 100, 100, "Overall brightness, %.")},
               render_spectrum_cycle);
    add_effect("rainbow_spin", "Rainbow spin", "A rainbow laid round each ring by angle, turning; other devices turn round their centre.", false,
               {speed(50, "Turns per 10 s: speed / 5 (50: one turn a second)."),
                number("count", "Rainbows", K::Count, 1, 6, 1, "Rainbows round each ring."), spin_direction()},
               render_rainbow_spin);
    add_effect("rainbow_wave", "Rainbow wave", "Rainbow bands travelling across the device.", false,
               {speed(30, "Waves passing a point in 10 s: speed / 5."),
                number("size", "Wave length", K::Size, 1, 100, 50, "Length of one rainbow: 1 is a tenth of the device, 100 twice its size."),
                sweep_direction()},
               render_rainbow_wave);
    add_effect("gradient_sweep", "Gradient sweep", "A blend of your colours travelling across the device, the last blending back into the first.", false,
               {color_list({0xff0080, 0x7928ca, 0x00c8ff}, "The colours, in order."),
                speed(30, "Gradients passing a point in 10 s: speed / 5."),
                number("size", "Length", K::Size, 1, 100, 60, "Length of the whole gradient: 1 is a tenth of the device, 100 twice its size."),
                sweep_direction()},
               render_gradient_sweep);
    add_effect("two_color_spin", "Two-colour spin", "Each ring split into two colours, turning.", false,
               {color("color", "Colour 1", 0xff1040, "First colour."), color("color2", "Colour 2", 0x1060ff, "Second colour."),
                speed(30, "Turns per 10 s: speed / 5."),
                number("count", "Pairs", K::Count, 1, 6, 1, "How many times each colour comes round a ring."),
                number("size", "Blend", K::Size, 0, 100, 20, "0 is a hard edge, 100 a smooth blend all the way round."),
                spin_direction()},
               render_two_color_spin);
    add_effect("color_wipe", "Colour wipe",
               "Paints the LEDs one by one along each ring or row, then paints over them with the next colour; starts dark.", false,
               {color_list({0x00ff60, 0x0040ff}, "Each wipe takes the next colour; a single colour alternates with black."),
                speed(50, "LEDs painted a second: speed / 4."), run_direction()},
               render_color_wipe);
    add_effect("chase", "Chase", "Blocks of colour running round each ring or along each row over a background.", false,
               {color("color", "Colour", 0xff5000, "The blocks."), color("color2", "Background", 0x000000, "Between the blocks."),
                speed(50, "Laps per 10 s: speed / 10."),
                number("size", "Length", K::Size, 1, 100, 25, "How much of each ring or row the blocks cover together, %."),
                number("count", "Blocks", K::Count, 1, 8, 2, "Blocks on each ring or row."), run_direction()},
               render_chase);
    add_effect("theater_chase", "Theater chase", "Every third (or n-th) LED of each ring or row lit, stepping along.", false,
               {color_list({0xffb000}, "Lit LEDs take these colours in turn."), color("color2", "Background", 0x000000, "The unlit LEDs."),
                speed(50, "Steps a second: speed / 5."), number("count", "Spacing", K::Count, 2, 8, 3, "One LED lit in every this many."),
                run_direction()},
               render_theater_chase);
    add_effect("marquee", "Marquee", "Stripes of alternating colours stepping along each ring or row.", false,
               {color_list({0xff0000, 0xffffff}, "The stripes' colours in turn; a single colour alternates with black."),
                speed(40, "Steps a second: speed / 5."), number("count", "Stripe width", K::Count, 1, 8, 2, "LEDs in each stripe."),
                run_direction()},
               render_marquee);
    add_effect("comet", "Comet", "A bright head with a fading tail, running round each ring or along each row.", false,
               {color_list({0x00e5ff}, "Each comet takes the next colour."),
                speed(50, "Laps per 10 s: speed / 5 (on rows a lap includes the tail leaving)."),
                number("size", "Tail", K::Size, 1, 100, 40, "Tail length, % of a ring or row."),
                number("count", "Comets", K::Count, 1, 6, 1, "Comets, evenly spaced."), run_direction()},
               render_comet);
    add_effect("scanner", "Scanner",
               "One LED bouncing from end to end of each ring or row (round a ring and back), with a fading trail.", false,
               {color("color", "Colour", 0xff0000, "The colour."),
                speed(50, "LEDs a second: speed / 4; the lit LED after f frames is step f * speed / 100 of the bounce."),
                number("size", "Trail", K::Size, 0, 100, 30, "Trail length, % of a ring or row; 0 lights one LED only.")},
               render_scanner);
    add_effect("bounce", "Bounce", "Balls bouncing up from the start of each row; on rings up both sides from the bottom.", false,
               {color_list({0xff3030, 0x30ff60, 0x3080ff}, "Ball colours in turn."),
                speed(50, "The first ball bounces speed / 50 times a second; the others are a little quicker."),
                number("count", "Balls", K::Count, 1, 6, 3, "How many balls."),
                run_direction("Forward bounces from the start of rows and the bottom of rings; Reverse from the other end.")},
               render_bounce);
    add_effect("stack", "Stack", "LEDs run in from the far end and pile up; the pile is full at the end of the applied length.", false,
               {color_list({0x00ff80, 0x00a0ff, 0xff40a0}, "Each LED of the pile takes the next colour."),
                run_direction("Forward piles up at the start of rows and at the first LED of rings.")},
               render_stack);
    add_effect("meteor_rain", "Meteor rain", "A meteor running round each ring or along each row, its trail fading at random.", true,
               {color("color", "Colour", 0xc8e6ff, "The meteor."), speed(50, "Passes per 10 s: speed / 5."),
                number("size", "Trail", K::Size, 1, 100, 50, "Trail length, % of a ring or row."),
                number("intensity", "Randomness", K::Intensity, 0, 100, 60, "0: an even fade; higher: ragged, flickering trails."),
                run_direction()},
               render_meteor_rain);
    add_effect("twinkle", "Twinkle", "LEDs fading in and out at random in your colours.", true,
               {color_list({0xffd28a, 0x8ab4ff, 0xff8ad2}, "Each twinkle picks one of these."),
                speed(50, "Each twinkle lasts 60 / (speed + 10) seconds (50: 1 s)."),
                number("intensity", "Density", K::Intensity, 0, 100, 40, "Chance, %, that an LED twinkles in each of its turns; 0 is dark.")},
               render_twinkle);
    add_effect("sparkle", "Sparkle", "Quick random sparks over a base colour.", true,
               {color("color", "Base", 0x0a1030, "Colour between sparks."), color("color2", "Spark", 0xffffff, "Colour of a spark."),
                speed(50, "New sparks every 8 / (speed + 1) seconds; sparks fade over about that time."),
                number("intensity", "Density", K::Intensity, 0, 100, 30, "How many LEDs spark; 0 shows the base colour only.")},
               render_sparkle);
    add_effect("starfield", "Starfield", "A night sky: stars of random brightness slowly come and go and shimmer.", true,
               {color("color", "Stars", 0xe6ecff, "Star colour."), color("color2", "Sky", 0x000008, "Colour between stars."),
                speed(30, "A star lives about 300 / (speed + 5) seconds."),
                number("intensity", "Stars", K::Intensity, 0, 100, 45, "Chance, %, that an LED holds a star in each of its turns.")},
               render_starfield);
    add_effect("candle", "Candle", "A warm, flickering flame.", true,
               {color("color", "Colour", 0xff8c28, "The flame at full brightness."),
                speed(40, "Flicker rate: 0.6 + speed * 0.12 changes a second."),
                number("intensity", "Flicker", K::Intensity, 0, 100, 50, "How deep the flicker goes; 0 is a steady light.")},
               render_candle);
    add_effect("fire", "Fire", "Flames rising from the bottom of the device (from the start of a flat strip).", true,
               {color_list({0xb00000, 0xff5000, 0xffc000, 0xfff0b0}, "Heat colours from cool to hot, after black."),
                speed(50, "Flames rise 0.2 + speed * 0.03 device heights a second."),
                number("intensity", "Height", K::Intensity, 0, 100, 60, "How high the flames reach.")},
               render_fire);
    add_effect("lightning", "Lightning", "A dark sky with one strike of one to four flashes in every period, at a random moment.", true,
               {color("color", "Flash", 0xdce6ff, "Colour of a flash."), color("color2", "Sky", 0x000000, "Colour between flashes."),
                speed(50, "One strike every 200 / (speed + 10) seconds (50: 3.3 s).")},
               render_lightning);
    add_effect("ripple", "Ripple", "Drops falling at random points; rings of colour spread from them and fade.", true,
               {color_list({0x00a0ff, 0x00ffc8, 0xa040ff}, "Each drop takes one of these."),
                speed(50, "A drop every 80 / (speed + 20) seconds; each ripple lasts three drops."),
                number("size", "Ring width", K::Size, 1, 100, 40, "Width of the spreading ring.")},
               render_ripple);
    add_effect("plasma", "Plasma", "Soft, flowing blobs of colour across the device.", false,
               {color_list({0xff0080, 0xff8c00, 0x00ffa0, 0x0070ff}, "The colours the blobs flow through."),
                speed(30, "How fast the blobs flow: 1 is nearly still, 100 churns."), number("size", "Blob size", K::Size, 1, 100, 50, "Larger is fewer, bigger blobs.")},
               render_plasma);
    add_effect("aurora", "Aurora", "Slow drifting curtains of light, brighter at the top.", true,
               {color_list({0x00ff78, 0x00d2b4, 0x7a3cff}, "The curtains' colours."), speed(30, "How fast the curtains drift: 1 is nearly still, 100 sweeps past."),
                number("intensity", "Brightness", K::Intensity, 0, 100, 80, "Overall brightness, %.")},
               render_aurora);
    add_effect("sunrise", "Sunrise", "Night to daylight over the whole applied length, the bottom of the device first.", false,
               {color("color", "Daylight", 0xfff2d8, "The colour on the last frame."),
                choice("mode", "Mode", K::Choice, {"Sunrise", "Sunset"}, 0, "Sunset runs from daylight to night.")},
               render_sunrise);
    add_effect("police", "Police", "Two double flashes, one colour then the other: on opposite halves or on the whole device.", false,
               {color("color", "Colour 1", 0xff0000, "First double flash (left half)."),
                color("color2", "Colour 2", 0x0000ff, "Second double flash (right half)."),
                speed(50, "Each flash and each gap lasts 125 / speed frames (50: 2 frames)."),
                choice("mode", "Style", K::Choice, {"Halves", "Whole device"}, 0, "Flash the left and right halves, or everything.")},
               render_police);
    // add_spatial_effects and add_live_effects append after the effects above, in that order.
    add_spatial_effects(v);
    add_live_effects(v);
    return v;
}

}  // namespace

const std::vector<EffectDecl> &effect_library()
{
    // Built once on first use; a function-local static is initialised once even with several
    // threads. The returned reference stays valid for the rest of the program.
    static const std::vector<EffectDecl> library = build_library();
    return library;
}

}  // namespace hd::fx
