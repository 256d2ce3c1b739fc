// The effects that paint the whole rig canvas. An LED's colour follows from
// its canvas place (x, y), the frame, the parameters and the seed only: each
// device row is rendered on its own, with its LEDs at their canvas places, so
// nothing here may look at an LED's index or at where the other LEDs of the
// same call sit. Only the canvas's extent (layout width and height) is used.
//
// Distances and speeds are in canvas lengths (the canvas's longer side is 1)
// so one front keeps one pace across the case, device after device. The
// fronts of the sweeps, the wash and the ripple are exact: after f frames a
// front has travelled f / 25 * speed / 100 canvas lengths, and an LED changes
// on the first frame the front has reached it.
//
// Per-LED work stays at a few multiplies: directions, centres and paths are
// worked out once per frame, and the wavy effects use short polynomial sines
// and arctangents and a one-round lattice hash rather than the library's
// slower exact ones.
#include "effects/spatial_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "effects/color_math.h"
#include "effects/param_decls.h"

namespace hd::fx {

namespace {

using namespace decl;

// ---------------------------------------------------------------------------
// Small arithmetic

// Per-LED floor without the library call; values stay far inside int range.
int fast_floor(double v)
{
    const int i = int(v);
    return i - (v < double(i) ? 1 : 0);
}

// Canvas lengths a front has travelled after `frame` frames: speed / 100 a second.
double travelled(int frame, int speed) { return double(frame) * speed / 2500.0; }

// The frame an effect's clock shows: slow settings hold a frame until the
// pattern has moved by `step`, so runs of equal frames stay long.
int held(int frame, double per_frame, double step)
{
    if (!(per_frame > 0.0))
        return frame;
    const int q = std::max(1, int(step / per_frame));
    return int(frame - floor_mod(frame, q));
}

// lerp() and palette() of color_math.h with plain rounding in place of the
// library call: the same bytes but for exact rounding ties, and a few times
// quicker in the per-LED loops.
std::uint8_t mix_byte(std::uint8_t a, std::uint8_t b, double t) { return std::uint8_t(int(a + (double(b) - a) * t + 0.5)); }

Rgb8 mix(Rgb8 a, Rgb8 b, double t)
{
    t = clamp01(t);
    return Rgb8{mix_byte(a.r, b.r, t), mix_byte(a.g, b.g, t), mix_byte(a.b, b.b, t)};
}

Rgb8 shade(Rgb8 c, double k) { return mix(Rgb8{}, c, k); }

// A cyclic list's colour at `t` turns, the last colour blending back into the first.
Rgb8 cycle(const std::vector<Rgb8> &colors, double t)
{
    const int m = int(colors.size());
    if (m <= 1)
        return m ? colors.front() : Rgb8{};
    const double x = (t - fast_floor(t)) * m;
    int i = int(x);
    if (i >= m)
        i = m - 1;
    return mix(colors[std::size_t(i)], colors[std::size_t(i + 1 < m ? i + 1 : 0)], x - i);
}

// sin(2 pi t) within about 0.001: a parabola through the zeros and peaks,
// bent towards the sine.
double sin_turns(double t)
{
    const double x = t - fast_floor(t + 0.5);  // -0.5 .. 0.5
    const double y = 8.0 * x * (1.0 - 2.0 * std::abs(x));
    return y + 0.225 * (y * std::abs(y) - y);
}

// The direction of (dx, dy) in turns, [0, 1), clockwise from pointing right
// (y runs down); within 1e-5 rad.
double angle_turns(double dx, double dy)
{
    const double ax = std::abs(dx), ay = std::abs(dy);
    const double hi = std::max(ax, ay);
    if (!(hi > 0.0))
        return 0.0;
    const double z = std::min(ax, ay) / hi, z2 = z * z;
    double a = z * (0.9998660 + z2 * (-0.3302995 + z2 * (0.1801410 + z2 * (-0.0851330 + z2 * 0.0208351))));
    if (ay > ax)
        a = kPi / 2.0 - a;
    if (dx < 0.0)
        a = kPi - a;
    if (dy < 0.0)
        a = 2.0 * kPi - a;
    return a / (2.0 * kPi);
}

// One multiply-xorshift round: cheap enough per LED, and spread well enough
// for flames and raindrops.
std::uint32_t lattice(std::uint32_t seed, int ix, int iy)
{
    std::uint32_t h = std::uint32_t(ix) * 0x8da6b343u + std::uint32_t(iy) * 0xd8163841u + seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

double lattice01(std::uint32_t seed, int ix, int iy) { return double(lattice(seed, ix, iy) >> 8) * (1.0 / 16777216.0); }

// Smooth 2-D value noise in [0, 1) on the lattice above.
double noise2(std::uint32_t seed, double x, double y)
{
    const int ix = fast_floor(x), iy = fast_floor(y);
    double tx = x - ix, ty = y - iy;
    tx = tx * tx * (3.0 - 2.0 * tx);
    ty = ty * ty * (3.0 - 2.0 * ty);
    const double a = lattice01(seed, ix, iy), b = lattice01(seed, ix + 1, iy);
    const double c = lattice01(seed, ix, iy + 1), d = lattice01(seed, ix + 1, iy + 1);
    const double top = a + (b - a) * tx, bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

// A direction of travel over the canvas, degrees clockwise from pointing
// right, and the canvas rectangle [0, width] x [0, height] measured along it.
struct Heading {
    double c = 1.0, s = 0.0;  // unit vector
    double start = 0.0;       // smallest projection over the canvas: its starting edge
    double extent = 1.0;      // the canvas's length along the direction
    // How far past the starting edge an LED lies.
    double along(const LedPoint &p) const { return double(p.x) * c + double(p.y) * s - start; }
};

Heading heading(const LedLayout &l, int degrees)
{
    Heading h;
    const int d = int(floor_mod(degrees, 360));
    // The four axis directions exact, so their fronts meet rows and columns
    // of LEDs on the same frame.
    switch (d) {
    case 0: h.c = 1.0, h.s = 0.0; break;
    case 90: h.c = 0.0, h.s = 1.0; break;
    case 180: h.c = -1.0, h.s = 0.0; break;
    case 270: h.c = 0.0, h.s = -1.0; break;
    default:
        h.c = std::cos(d * kPi / 180.0);
        h.s = std::sin(d * kPi / 180.0);
        break;
    }
    const double w = l.width, ht = l.height;
    h.start = std::min(0.0, w * h.c) + std::min(0.0, ht * h.s);
    h.extent = std::abs(w * h.c) + std::abs(ht * h.s);
    return h;
}

// ---------------------------------------------------------------------------
// Declarations

// The point an effect centres on, as a pair a click on the device area sets.
std::vector<ParamDecl> centre(const char *what)
{
    const std::string x = std::string(what) + ", % of the canvas's width from its left edge.";
    const std::string y = std::string(what) + ", % of the canvas's height from its top edge.";
    ParamDecl px = number("x", "Centre x", ParamKind::Position, 0, 100, 50, "");
    ParamDecl py = number("y", "Centre y", ParamKind::Position, 0, 100, 50, "");
    px.help = x;
    py.help = y;
    return {px, py};
}

ParamDecl angle(const char *help) { return number("angle", "Angle", ParamKind::Angle, 0, 359, 0, help); }

const char *const kAngleHelp =
    "Direction of travel in degrees, clockwise from pointing right: 0 runs left to right, 90 top to bottom, 180 right to left.";

// ---------------------------------------------------------------------------
// Fronts

// Bands of two colours (or one rainbow every two bands) travelling along the
// angle. Ahead of the first band every LED shows colour 2; an LED turns
// colour 1 on the first frame the front has reached it.
void render_linear_sweep(const RenderInput &in, int frame, Rgb8 *out)
{
    const LedLayout &l = in.layout();
    const Heading h = heading(l, in.number("angle"));
    const double front = travelled(frame, speed_of(in));
    const double per_band = 100.0 / std::max(1, in.number("size"));  // 1 / band width
    if (in.number("mode") == 1) {
        const double per_rainbow = per_band / 2.0;
        for (int i = 0; i < l.count(); ++i)
            out[i] = hsv((front - h.along(l.leds[std::size_t(i)])) * per_rainbow);
        return;
    }
    const Rgb8 lit = in.color("color"), other = in.color("color2");
    for (int i = 0; i < l.count(); ++i) {
        const double d = front - h.along(l.leds[std::size_t(i)]);
        out[i] = d >= 0.0 && (fast_floor(d * per_band) & 1) == 0 ? lit : other;
    }
}

// Wash k paints colour k over wash k - 1's, starting at the canvas's edge as
// the last one fills the far corner. The canvas starts dark; a single colour
// alternates with black.
void render_color_wash(const RenderInput &in, int frame, Rgb8 *out)
{
    const LedLayout &l = in.layout();
    const Heading h = heading(l, in.number("angle"));
    const double extent = std::max(h.extent, 1e-6);
    const double front = travelled(frame, speed_of(in));
    const long long wash = (long long)std::floor(front / extent);
    const double reach = front - double(wash) * extent;
    const std::vector<Rgb8> &colors = in.colors("colors");
    auto wash_color = [&](long long k) {
        if (k < 0 || colors.empty())
            return Rgb8{};
        if (colors.size() == 1)
            return k % 2 == 0 ? colors.front() : Rgb8{};
        return colors[std::size_t(k % (long long)colors.size())];
    };
    const Rgb8 now = wash_color(wash), before = wash_color(wash - 1);
    for (int i = 0; i < l.count(); ++i)
        out[i] = h.along(l.leds[std::size_t(i)]) <= reach ? now : before;
}

// Rings spreading from a point: ring k leaves the centre after k * 2 * width
// / (speed / 100) seconds; each is brightest at its leading edge and fades
// over its width. Nothing is lit before the first ring arrives.
void render_radial_ripple(const RenderInput &in, int frame, Rgb8 *out)
{
    const LedLayout &l = in.layout();
    const double cx = percent(in, "x") * l.width, cy = percent(in, "y") * l.height;
    const double reach = travelled(frame, speed_of(in));
    const double width = std::max(1, in.number("size")) / 100.0;
    const double per_period = 1.0 / (2.0 * width);
    const std::vector<Rgb8> &colors = in.colors("colors");
    const int m = std::max<int>(1, int(colors.size()));
    for (int i = 0; i < l.count(); ++i) {
        const LedPoint &p = l.leds[std::size_t(i)];
        const double dx = p.x - cx, dy = p.y - cy;
        const double behind = reach - std::sqrt(dx * dx + dy * dy);
        Rgb8 c{};
        if (behind >= 0.0 && !colors.empty()) {
            const int ring = fast_floor(behind * per_period);
            const double into = behind - ring * 2.0 * width;
            if (into < width)
                c = shade(colors[std::size_t(floor_mod(ring, m))], 1.0 - into / width);
        }
        out[i] = c;
    }
}

// ---------------------------------------------------------------------------
// Around a point

void render_spiral(const RenderInput &in, int frame, Rgb8 *out)
{
    const LedLayout &l = in.layout();
    const double cx = percent(in, "x") * l.width, cy = percent(in, "y") * l.height;
    const int arms = std::clamp(in.number("count"), 1, 8);
    const double twist = in.number("size") / 10.0;  // turns per canvas length outwards
    const int s = speed_of(in);
    double turns = held(frame, arms * s / 1250.0, 1.0 / 64.0) * s / 1250.0;  // speed / 5 turns per 10 s
    if (in.number("direction") == 1)
        turns = -turns;
    const std::vector<Rgb8> &colors = in.colors("colors");
    const int m = std::max<int>(1, int(colors.size()));
    for (int i = 0; i < l.count(); ++i) {
        const LedPoint &p = l.leds[std::size_t(i)];
        const double dx = p.x - cx, dy = p.y - cy;
        const double phase = arms * (angle_turns(dx, dy) - twist * std::sqrt(dx * dx + dy * dy) - turns);
        const int k = fast_floor(phase);
        const double tri = 1.0 - std::abs(2.0 * (phase - k) - 1.0);
        const double bright = tri * tri * (3.0 - 2.0 * tri);
        // Arm j keeps its colour as it turns: k counts arms, wrapping every turn.
        out[i] = colors.empty() ? Rgb8{} : shade(colors[std::size_t(floor_mod(floor_mod(k, arms), m))], bright);
    }
}

// Soft spots gliding from one random canvas point to the next, one leg every
// 50 / speed seconds, easing in and out of each point.
void render_spotlight(const RenderInput &in, int frame, Rgb8 *out)
{
    const LedLayout &l = in.layout();
    const int spots = std::clamp(in.number("count"), 1, 4);
    const double legs = double(frame) * speed_of(in) / 1250.0;
    const double radius = 0.03 + 0.004 * std::clamp(in.number("size"), 1, 100);
    const double inner = 0.35 * radius;
    const std::uint32_t seed = in.seed();
    double sx[4], sy[4];
    const long long leg = (long long)std::floor(legs);
    const double ease = smoothstep(0.0, 1.0, legs - double(leg));
    for (int j = 0; j < spots; ++j) {
        const auto ju = std::uint32_t(j);
        const double x0 = hash01(seed, u32(leg), ju, 1), y0 = hash01(seed, u32(leg), ju, 2);
        const double x1 = hash01(seed, u32(leg + 1), ju, 1), y1 = hash01(seed, u32(leg + 1), ju, 2);
        sx[j] = (x0 + (x1 - x0) * ease) * l.width;
        sy[j] = (y0 + (y1 - y0) * ease) * l.height;
    }
    const Rgb8 spot = in.color("color"), ground = in.color("color2");
    const double r2 = radius * radius, soft = 1.0 / (radius - inner);
    for (int i = 0; i < l.count(); ++i) {
        const LedPoint &p = l.leds[std::size_t(i)];
        double b = 0.0;
        for (int j = 0; j < spots; ++j) {
            const double dx = p.x - sx[j], dy = p.y - sy[j];
            const double d2 = dx * dx + dy * dy;
            if (d2 >= r2)
                continue;
            const double t = clamp01((std::sqrt(d2) - inner) * soft);
            b = std::max(b, 1.0 - t * t * (3.0 - 2.0 * t));
        }
        out[i] = mix(ground, spot, b);
    }
}

// ---------------------------------------------------------------------------
// Fields over the canvas

void render_canvas_plasma(const RenderInput &in, int frame, Rgb8 *out)
{
    const LedLayout &l = in.layout();
    const int s = speed_of(in);
    const double t = held(frame, s / 2500.0, 1.0 / 256.0) * s / 2500.0;  // turns
    const double k = 0.5 + 3.5 * (100 - std::clamp(in.number("size"), 1, 100)) / 99.0;  // waves per canvas length
    const double cx = l.width / 2.0, cy = l.height / 2.0;
    const double t1 = t, t2 = -0.7 * t, t3 = 1.3 * t, shift = 0.5 + 0.2 * t;
    const double ky = 0.8 * k, kd = 0.6 * k, kr = 1.4 * k;
    const std::vector<Rgb8> &colors = in.colors("colors");
    for (int i = 0; i < l.count(); ++i) {
        const LedPoint &p = l.leds[std::size_t(i)];
        const double dx = p.x - cx, dy = p.y - cy;
        const double v = sin_turns(p.x * k + t1) + sin_turns(p.y * ky + t2) + sin_turns((p.x + p.y) * kd + t3) +
                         sin_turns(std::sqrt(dx * dx + dy * dy) * kr - t1);
        out[i] = cycle(colors, v / 8.0 + shift);
    }
}

// Heat from the bottom edge of the canvas: a noise field scrolling upwards,
// cooling with height, through black and the colours from cool to hot.
void render_fire_rising(const RenderInput &in, int frame, Rgb8 *out)
{
    const LedLayout &l = in.layout();
    const double rise = (0.1 + 0.009 * speed_of(in)) * frame / 25.0;  // canvas lengths
    const double drift = 0.15 * frame / 25.0;
    const double reach = std::max(1e-6, (0.15 + 0.85 * percent(in, "intensity")) * l.height);
    const double per_reach = 1.0 / reach;
    const std::vector<Rgb8> &heat = in.colors("colors");
    const double m = double(heat.size());
    const std::uint32_t seed = in.seed(), seed2 = seed ^ 0x9e3779b9u;
    for (int i = 0; i < l.count(); ++i) {
        const LedPoint &p = l.leds[std::size_t(i)];
        const double up = l.height - p.y;
        const double n = 0.65 * noise2(seed, p.x * 6.0, (up - rise) * 6.0) +
                         0.35 * noise2(seed2, p.x * 13.0 + drift, (up - 1.6 * rise) * 13.0);
        const double hot = clamp01(1.1 - up * per_reach + (n - 0.5) * 1.4);
        // Black, then the colours: hot 0 .. 1 over m + 1 evenly spaced stops.
        const double x = hot * m;
        const int stop = std::min(int(x), int(m) - 1);
        out[i] = heat.empty() ? Rgb8{} : mix(stop > 0 ? heat[std::size_t(stop - 1)] : Rgb8{}, heat[std::size_t(stop)], x - stop);
    }
}

// Drops falling down columns of the canvas. Each column gets a chance of a
// drop every 0.4 s, at a hashed moment in that slot and a hashed pace round
// the set one; a drop enters at the canvas's top with its head brightest.
void render_rain(const RenderInput &in, int frame, Rgb8 *out)
{
    constexpr double kColumn = 0.03;  // canvas lengths
    constexpr double kSlot = 0.4;     // seconds
    const LedLayout &l = in.layout();
    const double t = frame / 25.0;
    const double fall = 0.2 + 0.016 * speed_of(in);  // canvas lengths a second
    const double slowest = 0.75 * fall, fastest = 1.25 * fall;
    const double tail = 0.03 + 0.0027 * std::clamp(in.number("size"), 1, 100);
    const std::uint32_t chance = std::uint32_t(std::lround(percent(in, "intensity") * 256.0));  // of 256
    const std::uint32_t seed = in.seed();
    const Rgb8 drop = in.color("color"), sky = in.color("color2");
    for (int i = 0; i < l.count(); ++i) {
        const LedPoint &p = l.leds[std::size_t(i)];
        const int column = fast_floor(p.x / kColumn);
        // Only drops that left the top in this window can be over the LED now.
        const int first = fast_floor((t - (p.y + tail) / slowest) / kSlot), last = fast_floor((t - p.y / fastest) / kSlot);
        double b = 0.0;
        for (int k = first; k <= last; ++k) {
            const std::uint32_t h = lattice(seed, column, k);
            if ((h & 0xffu) >= chance)
                continue;
            const double start = (k + double((h >> 8) & 0xfffu) / 4096.0) * kSlot;
            const double pace = fall * (0.75 + 0.5 * double(h >> 20) / 4096.0);
            const double below_head = (t - start) * pace - p.y;
            if (below_head >= 0.0 && below_head < tail)
                b = std::max(b, 1.0 - below_head / tail);
        }
        out[i] = mix(sky, drop, b);
    }
}

}  // namespace

void add_spatial_effects(std::vector<EffectDecl> &into)
{
    using K = ParamKind;
    auto add_effect = [&](const char *id, const char *name, const char *help, bool random, std::vector<ParamDecl> params,
                          RenderFn render) {
        EffectDecl e = effect(id, name, help, random, std::move(params), render);
        e.spatial = true;
        into.push_back(std::move(e));
    };
    auto with = [](std::vector<ParamDecl> a, std::vector<ParamDecl> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };

    add_effect("linear_sweep", "Linear sweep",
               "Bands of two colours, or a rainbow, sweeping across the whole rig at any angle; ahead of the first band LEDs show colour 2.",
               false,
               {choice("mode", "Colours", K::Choice, {"Two colours", "Rainbow"}, 0, "Bands of colour 1 and colour 2, or a rainbow every two bands."),
                color("color", "Colour 1", 0xff6a00, "The leading band, and every other band behind it."),
                color("color2", "Colour 2", 0x0030ff, "The bands between, and everything ahead of the front."),
                angle(kAngleHelp),
                speed(30, "The front travels speed / 100 canvas lengths a second (the canvas's longer side is 1): after f frames it is "
                          "f / 25 * speed / 100 past the canvas's starting edge."),
                number("size", "Band width", K::Size, 1, 100, 25, "Width of one band, hundredths of a canvas length.")},
               render_linear_sweep);
    add_effect("color_wash", "Colour wash",
               "A colour washing across the whole rig from one edge, then the next colour over it; starts dark.", false,
               {color_list({0xff0040, 0x00c0ff, 0x40ff40}, "Each wash takes the next colour; a single colour alternates with black."),
                speed(30, "The front travels speed / 100 canvas lengths a second; the next wash starts as one reaches the far edge."),
                angle(kAngleHelp)},
               render_color_wash);
    add_effect("radial_ripple", "Ripple from a point", "Rings of colour spreading from a point over the whole rig.", false,
               with(centre("Where the rings start"),
                    {speed(30, "Rings spread speed / 100 canvas lengths a second: the first reaches a point d away after "
                               "d / (speed / 100) seconds."),
                     number("size", "Ring width", K::Size, 1, 100, 10, "Width of a ring, hundredths of a canvas length; rings are two widths apart."),
                     color_list({0x00a0ff, 0x00ffc8, 0xa040ff}, "Each ring takes the next colour.")}),
               render_radial_ripple);
    add_effect("spiral", "Spiral", "Spiral arms turning around a point of the rig.", false,
               with(centre("The spiral's centre"),
                    {speed(30, "Turns per 10 s: speed / 5."), number("count", "Arms", K::Count, 1, 8, 3, "How many arms."),
                     number("size", "Twist", K::Size, 0, 100, 30,
                            "How tightly the arms wind: size / 10 turns per canvas length outwards; 0 gives straight spokes."),
                     color_list({0xff0080, 0x00c8ff, 0xffd000}, "The arms take these colours in turn."),
                     choice("direction", "Direction", K::Direction, {"Clockwise", "Counter-clockwise"}, 0, "Which way it turns.")}),
               render_spiral);
    add_effect("spotlight", "Spotlight", "A soft spot of light wandering over the whole rig along a random path.", true,
               {color("color", "Spot", 0xfff0c0, "The spot's colour."), color("color2", "Background", 0x000000, "Everywhere else."),
                speed(30, "The spot glides to a new random point every 50 / speed seconds."),
                number("size", "Spot size", K::Size, 1, 100, 30, "Radius: 0.03 + size * 0.004 canvas lengths."),
                number("count", "Spots", K::Count, 1, 4, 1, "Spots, each on its own path.")},
               render_spotlight);
    add_effect("canvas_plasma", "Canvas plasma", "Soft, flowing blobs of colour across the whole rig.", false,
               {color_list({0xff0080, 0xff8c00, 0x00ffa0, 0x0070ff}, "The colours the blobs flow through."),
                speed(30, "How fast the blobs flow: 1 is nearly still, 100 churns."),
                number("size", "Blob size", K::Size, 1, 100, 50, "Larger is fewer, bigger blobs: from 4 waves per canvas length down to half a wave.")},
               render_canvas_plasma);
    add_effect("fire_rising", "Rising fire", "Flames rising from the bottom of the canvas, hottest low down.", true,
               {color_list({0xb00000, 0xff5000, 0xffc000, 0xfff0b0}, "Heat colours from cool to hot, after black."),
                speed(50, "Flames rise 0.1 + speed * 0.009 canvas lengths a second."),
                number("intensity", "Height", K::Intensity, 0, 100, 60, "How high the flames reach: 100 licks the top of the canvas.")},
               render_fire_rising);
    add_effect("rain", "Rain", "Drops falling down the whole rig at random, each with a fading tail.", true,
               {color("color", "Drops", 0x60b0ff, "The drops' colour at the head."), color("color2", "Sky", 0x000000, "Between the drops."),
                speed(50, "Drops fall 0.2 + speed * 0.016 canvas lengths a second, each a quarter faster or slower at random."),
                number("size", "Drop length", K::Size, 1, 100, 30, "Length of a drop with its tail: 0.03 + size * 0.0027 canvas lengths."),
                number("intensity", "Density", K::Intensity, 0, 100, 50,
                       "Chance, %, of a drop in each 3-hundredths-wide column every 0.4 s; 0 is a dry sky.")},
               render_rain);
}

}  // namespace hd::fx
