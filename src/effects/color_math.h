// Colour arithmetic, hashing and value noise for the effects: plain inline
// functions over Rgb8, no widgets and no state. Effects that look random take
// every number from hash32(seed, ...), so any frame can be rendered on its
// own and always comes out the same.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "effects/effect.h"

namespace hd::fx {

constexpr double kPi = 3.14159265358979323846;

// Division and remainder rounding toward minus infinity: frame -1 is in the
// period before frame 0, not in the same one.
inline long long floor_div(long long a, long long b)
{
    const long long q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
inline long long floor_mod(long long a, long long b) { return a - floor_div(a, b) * b; }

// A signed number as the hash's unsigned input, wrapping.
inline std::uint32_t u32(long long v) { return std::uint32_t(std::uint64_t(v)); }

// 0..1, and NaN to 0.
inline double clamp01(double v) { return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0; }

inline std::uint8_t unit_to_byte(double v) { return std::uint8_t(clamp01(v) * 255.0 + 0.5); }

inline double smoothstep(double edge0, double edge1, double x)
{
    const double t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3.0 - 2.0 * t);
}

// `h` in turns (any real number, wrapped), s and v in 0..1.
inline Rgb8 hsv(double h, double s = 1.0, double v = 1.0)
{
    h -= std::floor(h);
    const double h6 = h * 6.0;
    int sector = int(h6);
    if (sector > 5)
        sector = 5;
    const double f = h6 - sector;
    const double p = v * (1.0 - s), q = v * (1.0 - s * f), t = v * (1.0 - s * (1.0 - f));
    double r = v, g = t, b = p;
    switch (sector) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
    }
    return Rgb8{unit_to_byte(r), unit_to_byte(g), unit_to_byte(b)};
}

inline std::uint8_t lerp_byte(std::uint8_t a, std::uint8_t b, double t)
{
    return std::uint8_t(std::lround(a + (double(b) - a) * clamp01(t)));
}

// a at t = 0, b at t = 1.
inline Rgb8 lerp(Rgb8 a, Rgb8 b, double t)
{
    return Rgb8{lerp_byte(a.r, b.r, t), lerp_byte(a.g, b.g, t), lerp_byte(a.b, b.b, t)};
}

// The colour at brightness k (0..1); k = 1 gives the colour itself.
inline Rgb8 scale(Rgb8 c, double k) { return lerp(Rgb8{}, c, k); }

// Light adds up; channels stop at 255.
inline Rgb8 add(Rgb8 a, Rgb8 b)
{
    auto sat = [](int v) { return std::uint8_t(v > 255 ? 255 : v); };
    return Rgb8{sat(a.r + b.r), sat(a.g + b.g), sat(a.b + b.b)};
}

// A list's colour at `t` turns: cyclic lists blend the last colour back into
// the first; open lists run from the first (t <= 0) to the last (t >= 1).
inline Rgb8 palette(const std::vector<Rgb8> &colors, double t, bool cyclic)
{
    if (colors.empty())
        return Rgb8{};
    const std::size_t m = colors.size();
    if (m == 1)
        return colors.front();
    double x;
    if (cyclic) {
        t -= std::floor(t);
        x = t * double(m);
    } else {
        x = clamp01(t) * double(m - 1);
    }
    std::size_t i = std::size_t(x);
    if (i >= m)
        i = m - 1;
    const std::size_t j = cyclic ? (i + 1) % m : (i + 1 < m ? i + 1 : i);
    return lerp(colors[i], colors[j], x - double(i));
}

// Integer hashing: well spread 32-bit output from a seed and three values.
inline std::uint32_t mix32(std::uint32_t x)
{
    x ^= x >> 16;
    x *= 0x85ebca6bu;
    x ^= x >> 13;
    x *= 0xc2b2ae35u;
    x ^= x >> 16;
    return x;
}

inline std::uint32_t hash32(std::uint32_t seed, std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0)
{
    std::uint32_t h = mix32(seed + 0x9e3779b9u);
    h = mix32(h ^ (a + 0x7f4a7c15u));
    h = mix32(h ^ (b + 0x94d049bbu));
    h = mix32(h ^ (c + 0xbf58476du));
    return h;
}

// [0, 1)
inline double hash01(std::uint32_t seed, std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0)
{
    return double(hash32(seed, a, b, c) >> 8) * (1.0 / 16777216.0);
}

// Smooth value noise in [0, 1): random values on the integer lattice, eased
// in between. Pass y = z = 0 for fewer dimensions.
inline double value_noise(std::uint32_t seed, double x, double y = 0.0, double z = 0.0)
{
    const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    const auto ix = std::uint32_t(std::int32_t(std::int64_t(fx))), iy = std::uint32_t(std::int32_t(std::int64_t(fy))),
               iz = std::uint32_t(std::int32_t(std::int64_t(fz)));
    const double tx = smoothstep(0.0, 1.0, x - fx), ty = smoothstep(0.0, 1.0, y - fy), tz = smoothstep(0.0, 1.0, z - fz);
    auto at = [&](std::uint32_t dx, std::uint32_t dy, std::uint32_t dz) { return hash01(seed, ix + dx, iy + dy, iz + dz); };
    auto mix = [](double a, double b, double t) { return a + (b - a) * t; };
    const double x00 = mix(at(0, 0, 0), at(1, 0, 0), tx), x10 = mix(at(0, 1, 0), at(1, 1, 0), tx);
    const double x01 = mix(at(0, 0, 1), at(1, 0, 1), tx), x11 = mix(at(0, 1, 1), at(1, 1, 1), tx);
    return mix(mix(x00, x10, ty), mix(x01, x11, ty), tz);
}

}  // namespace hd::fx
