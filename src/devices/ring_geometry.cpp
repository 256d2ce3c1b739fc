/*
 * Gives each ring member its LED count and outer band, maps a point in the square ring widget to
 * an LED, and builds the ordered drawing steps of the rings. ring_shape feeds both ring_hit and
 * ring_plan. ring_hit picks a ring by the point's distance from the centre, as a fraction of the
 * half side, and picks the LED by angle. ring_plan lays out the same LEDs as pie sectors whose
 * start angles match the offsets the hit test adds.
 */
#include "devices/ring_geometry.h"

#include <algorithm>
#include <cmath>

namespace hd {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kGrey = 100;

const char *const kFanPicture = "Images/Orbix_b.png";
const char *const kLogoPicture = "Images/VKLOGO.png";

// Which ring a radial position r (distance / c) falls in, by [lo, hi] bands
// whose ends are open or closed as each member needs.
struct Band {
    double lo, hi;
    bool lo_closed, hi_closed;
    bool contains(double r) const
    {
        const bool above = lo_closed ? r >= lo : r > lo;
        const bool below = hi_closed ? r <= hi : r < hi;
        return above && below;
    }
};

// Angle after the ring's offset, wrapped below 360 and truncated.
int wrapped_degrees(double angle, int offset)
{
    // Incoming angles lie in 0..360 and the offsets are small, so one subtraction is enough.
    // Straight above the centre the clockwise angle is exactly 360; with offset 0 it wraps to 0
    // and lands in sector 0 rather than one past the last.
    double a = angle + offset;
    if (a >= 360.0)
        a -= 360.0;
    return int(a);
}

// LED first + j starts at first_start + j * step degrees and spans span degrees; a span smaller
// than the step leaves a gap, as in the triad's middle ring (step 30, span 28).
std::vector<LedSector> even_ring(int first, int count, double first_start, double step, double span)
{
    std::vector<LedSector> out;
    out.reserve(std::size_t(count));
    for (int j = 0; j < count; ++j)
        out.push_back({first + j, first_start + step * j, span});
    return out;
}

RingStep pies(int offset, int size, std::vector<LedSector> sectors, int pen)
{
    RingStep s;
    s.kind = RingStep::Pies;
    s.offset = offset;
    s.size = size;
    s.sectors = std::move(sectors);
    s.pen = pen;
    return s;
}

RingStep centred(RingStep::Kind kind, int side, int diameter, int grey = 0, int pen = 0, const char *picture = nullptr)
{
    RingStep s;
    s.kind = kind;
    s.size = diameter;
    s.offset = ring_centred_offset(side, diameter);
    s.grey = grey;
    s.pen = pen;
    s.picture = picture;
    return s;
}

// A black disc with a picture on it and a grey rim: the centre of most rings.
void picture_disc(std::vector<RingStep> &plan, int side, int diameter, const char *picture, int pen)
{
    // The disc comes first, then the optional picture and the rim last; a null picture leaves a
    // bare disc.
    plan.push_back(centred(RingStep::Disc, side, diameter));
    if (picture)
        plan.push_back(centred(RingStep::Picture, side, diameter, 0, 0, picture));
    plan.push_back(centred(RingStep::Outline, side, diameter, kGrey, pen));
}

// Types without an entry get nullptr, which picture_disc turns into a disc without a picture.
const char *taichi_picture(int type)
{
    switch (type) {
    case 1:
    case 2:
    case 3: return kFanPicture;
    case 8: return kLogoPicture;
    case 9:
    case 12: return "Images/q5_b.png";
    case 13: return "Images/q6_b.png";
    case 14: return "Images/Glow Fitting.png";
    default: return nullptr;
    }
}

}  // namespace

// Only SingleRingView takes its LED count and outer-band scale from the caller; Ring18View has 18
// LEDs at 0.8, and Ring30View, TriadRingView and QuadRingView have 30, 36 and 54 at 0.85.
RingShape ring_shape(RingMember member, int taichi_leds, double taichi_scale)
{
    switch (member) {
    case RingMember::SingleRingView: return {member, taichi_leds, taichi_scale};
    case RingMember::Ring18View: return {member, 18, 0.8};
    case RingMember::Ring30View: return {member, 30, 0.85};
    case RingMember::TriadRingView: return {member, 36, 0.85};
    case RingMember::QuadRingView: return {member, 54, 0.85};
    }
    return {};
}

int sector_angle(const RingShape &shape)
{
    switch (shape.member) {
    // Integer division: 12 LEDs give 30 degrees and 16 give 22; zero LEDs give one 360-degree
    // sector.
    case RingMember::SingleRingView: return shape.leds > 0 ? 360 / shape.leds : 360;
    case RingMember::QuadRingView: return 20;
    default: return 30;
    }
}

int ring_diameter(int side, double fraction, int minus) { return int(fraction * side - minus); }

int ring_centred_offset(int side, int diameter) { return (ring_inner_extent(side) - diameter) / 2 + 1; }

// Degrees clockwise from 12 o'clock in widget coordinates, where y grows downward: right of the
// centre gives 90, below 180, left 270 and straight above exactly 360. The cosine is clamped so
// rounding cannot push acos outside its domain.
double ring_clockwise_angle(int x, int y, int c)
{
    const double dx = x - c, dy = y - c;
    const double dist = std::sqrt(dx * dx + dy * dy);
    if (dist == 0.0)
        return 0.0;
    const double cosine = std::clamp(dy / dist, -1.0, 1.0);
    double a = std::acos(cosine) * 180.0 / kPi + 180.0;
    if (x > c)
        a = 360.0 - a;
    return a;
}

double ring_ccw_angle(int x, int y, int c)
{
    // On the vertical through the centre the slope is infinite; the angle
    // there is plainly 90 above and 270 below.
    if (x == c)
        return y < c ? 90.0 : 270.0;
    // The atan result is negated because y grows downward, then shifted by quadrant (left by 180,
    // below-right by 360), giving 0 at 3 o'clock, 90 above and rising counter-clockwise.
    double p = -std::atan(double(y - c) / double(x - c)) * 180.0 / kPi;
    if (x <= c)
        p += 180.0;
    else if (y >= c)
        p += 360.0;
    if (p >= 360.0)
        p -= 360.0;
    return p;
}

int taichi18_outer_led(int sector)
{
    // Sectors count 30-degree steps counter-clockwise from 3 o'clock while LED numbers run the
    // other way: sector 0 is LED 2 and sector 3 is LED 11.
    static const int table[12] = {2, 1, 0, 11, 10, 9, 8, 7, 6, 5, 4, 3};
    return sector >= 0 && sector < 12 ? table[sector] : -1;
}

int taichi18_inner_led(int sector)
{
    static const int table[6] = {13, 12, 17, 16, 15, 14};
    return sector >= 0 && sector < 6 ? table[sector] : -1;
}

int ring_hit(const RingShape &shape, int side, int x, int y)
{
    // c is both the centre coordinate and the radius, so r is 1 on the inscribed circle; a side
    // below 2, or a point exactly on the centre, hits nothing.
    const int c = side / 2;
    if (c <= 0)
        return -1;
    const double dx = x - c, dy = y - c;
    const double dist = std::sqrt(dx * dx + dy * dy);
    const double r = dist / c;
    if (dist == 0.0)
        return -1;

    switch (shape.member) {
    case RingMember::SingleRingView: {
        if (!Band{shape.scale, 1.0, true, true}.contains(r))
            return -1;
        const int a = wrapped_degrees(ring_clockwise_angle(x, y, c), 15);
        const int led = a / sector_angle(shape);
        // With 16 LEDs the sector is 22 degrees, so angles that wrap to 352..359 give 16, which is
        // not an LED and returns -1; zero LEDs always return -1.
        return led < shape.leds ? led : -1;
    }
    case RingMember::Ring18View: {
        // Example: a ccw angle of 45 gives outer sector 1, which is LED 1, or inner sector 0,
        // which is LED 13. Radii between 0.7 and 0.8, and below 0.45, return -1.
        const int p = int(ring_ccw_angle(x, y, c));
        if (Band{shape.scale, 1.0, true, true}.contains(r))
            return taichi18_outer_led(p / 30);
        if (Band{0.45, 0.7, true, false}.contains(r))
            return taichi18_inner_led(p / 60);
        return -1;
    }
    case RingMember::Ring30View: {
        const int a = wrapped_degrees(ring_clockwise_angle(x, y, c), 0);
        if (Band{shape.scale, 1.0, true, true}.contains(r))
            return a / 30;
        if (Band{0.5, 0.7, false, false}.contains(r))
            return 12 + a / 30;
        if (Band{0.2, 0.4, false, false}.contains(r)) {
            const int q = a / 60;
            // The six inner LEDs are 60 degrees each: a clockwise angle of 200 gives q 3 and LED
            // 24, matching ring_plan's inner ring, which starts at 181 degrees; q 0..2 give LEDs
            // 27..29.
            return q < 3 ? q + 27 : q + 21;
        }
        return -1;
    }
    case RingMember::TriadRingView: {
        const int a = wrapped_degrees(ring_clockwise_angle(x, y, c), 0);
        if (Band{shape.scale, 1.0, true, true}.contains(r))
            return a / 30;
        if (Band{0.5, 0.7, false, false}.contains(r))
            return 12 + a / 30;
        if (Band{0.2, 0.4, false, false}.contains(r))
            return 24 + a / 30;
        return -1;
    }
    case RingMember::QuadRingView: {
        const double angle = ring_clockwise_angle(x, y, c);
        // The offsets 10 and 20 mirror the plan's start angles of -10 and -20, so the sector
        // centred on 12 o'clock is LED 0 of the outer ring and LED 36 of the third ring.
        if (Band{shape.scale, 1.0, true, true}.contains(r))
            return wrapped_degrees(angle, 10) / 20;
        if (Band{0.6, 0.8, false, false}.contains(r))
            return 18 + wrapped_degrees(angle, 0) / 20;
        if (Band{0.39, 0.5, false, false}.contains(r))
            return 36 + wrapped_degrees(angle, 20) / 40;
        if (Band{0.2, 0.39, false, false}.contains(r))
            return 45 + wrapped_degrees(angle, 0) / 40;
        return -1;
    }
    }
    return -1;
}

std::vector<RingStep> ring_plan(const RingShape &shape, int side, int pen, int type)
{
    // d is the full extent used by the outer pies, which start at offset pen; every inner ring is
    // centred with ring_centred_offset. D subtracts before truncating: with side 200, D(0.834) is
    // int(166.8) = 166.
    const int d = ring_inner_extent(side);
    const auto D = [side](double f, int minus = 0) { return ring_diameter(side, f, minus); };
    std::vector<RingStep> plan;

    switch (shape.member) {
    case RingMember::SingleRingView: {
        const int a = sector_angle(shape);
        plan.push_back(pies(pen, d, even_ring(0, shape.leds, -15, a, a), pen));
        const int body = D(0.834);
        picture_disc(plan, side, body, taichi_picture(type), 3);
        // Types 1 to 3 also get a logo picture and rim at 0.3 of the side, on top of the fan
        // picture.
        if (type >= 1 && type <= 3) {
            plan.push_back(centred(RingStep::Picture, side, D(0.3), 0, 0, kLogoPicture));
            plan.push_back(centred(RingStep::Outline, side, D(0.3), kGrey, 3));
        }
        break;
    }
    case RingMember::Ring18View: {
        // Sector i of the tables spans 30i .. 30i + 30 counter-clockwise from
        // 3 o'clock, i.e. it starts 60 - 30i degrees clockwise from 12.
        std::vector<LedSector> outer, inner;
        for (int i = 0; i < 12; ++i)
            outer.push_back({taichi18_outer_led(i), 60.0 - 30.0 * i, 30});
        for (int i = 0; i < 6; ++i)
            inner.push_back({taichi18_inner_led(i), 30.0 - 60.0 * i, 60});
        plan.push_back(pies(pen, d, outer, pen));
        picture_disc(plan, side, D(0.834), kFanPicture, pen);
        const int in = D(0.66, 2);
        plan.push_back(pies(ring_centred_offset(side, in), in, inner, pen));
        picture_disc(plan, side, D(0.49), kLogoPicture, pen);
        break;
    }
    case RingMember::Ring30View: {
        plan.push_back(pies(pen, d, even_ring(0, 12, 0, 30, 30), pen));
        picture_disc(plan, side, D(0.834), kFanPicture, pen);
        const int mid = D(0.68, 2);
        plan.push_back(pies(ring_centred_offset(side, mid), mid, even_ring(12, 12, 0, 30, 30), pen));
        picture_disc(plan, side, D(0.52), nullptr, pen);
        const int in = D(0.35, 2);
        plan.push_back(pies(ring_centred_offset(side, in), in, even_ring(24, 6, 181, 60, 58), pen));
        picture_disc(plan, side, D(0.22), kLogoPicture, pen);
        break;
    }
    case RingMember::TriadRingView: {
        plan.push_back(pies(pen, d, even_ring(0, 12, 0, 30, 30), pen));
        picture_disc(plan, side, D(0.834), kFanPicture, pen);
        const int mid = D(0.66, 2);
        plan.push_back(pies(ring_centred_offset(side, mid), mid, even_ring(12, 12, 1, 30, 28), pen));
        picture_disc(plan, side, D(0.52), nullptr, pen);
        const int in = D(0.32, 2);
        plan.push_back(pies(ring_centred_offset(side, in), in, even_ring(24, 12, 0, 30, 30), pen));
        picture_disc(plan, side, D(0.22), kLogoPicture, pen);
        break;
    }
    case RingMember::QuadRingView: {
        plan.push_back(pies(pen, d, even_ring(0, 18, -10, 20, 20), pen));
        plan.push_back(centred(RingStep::Disc, side, D(0.88)));
        plan.push_back(centred(RingStep::Outline, side, D(0.88), kGrey, pen));
        const int r2 = D(0.8);
        plan.push_back(pies(ring_centred_offset(side, r2), r2, even_ring(18, 18, 0, 20, 20), pen));
        plan.push_back(centred(RingStep::Disc, side, D(0.7)));
        plan.push_back(centred(RingStep::Picture, side, D(0.7), 0, 0, kFanPicture));
        plan.push_back(centred(RingStep::Outline, side, D(0.7), 0, pen));
        plan.push_back(centred(RingStep::Outline, side, D(0.7), kGrey, pen));
        const int r3 = D(0.5, 2);
        plan.push_back(pies(ring_centred_offset(side, r3), r3, even_ring(36, 9, -20, 40, 40), pen));
        picture_disc(plan, side, D(0.38), nullptr, pen);
        const int r4 = D(0.36, 2);
        plan.push_back(pies(ring_centred_offset(side, r4), r4, even_ring(45, 9, 0, 40, 40), pen));
        plan.push_back(centred(RingStep::Disc, side, D(0.23)));
        plan.push_back(centred(RingStep::Picture, side, D(0.23), 0, 0, kLogoPicture));
        plan.push_back(centred(RingStep::Outline, side, D(0.23), 0, pen));
        break;
    }
    }
    return plan;
}

PlaybackRule playback_rule(const RingShape &shape)
{
    // A single ring always gets the pair 12 and 11, whatever its own LED count; the other members
    // get their LED count and one less.
    if (shape.member == RingMember::SingleRingView)
        return {12, 11};
    return {shape.leds, shape.leds - 1};
}

// Storage takes the larger of the LED count and the playback limit, so a single ring whose limit
// exceeds its LED count gets room for the limit.
int ring_storage_leds(const RingShape &shape) { return std::max(shape.leds, playback_rule(shape).limit); }

}  // namespace hd
