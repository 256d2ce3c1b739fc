#include "effects/live_effects.h"

#include <algorithm>
#include <cmath>

#include "effects/color_math.h"
#include "effects/param_decls.h"

namespace hd::fx {

using audio::AudioFrame;
using audio::kBands;

AudioFrame demo_sound(int frame)
{
    AudioFrame s;
    const int f = std::max(0, frame);
    const int k = (2 * f) / 25;           // beats so far, less one
    const int beat_frame = (25 * k + 1) / 2;  // frame of beat k: round(k * 12.5)
    s.beats = k + 1;
    s.frames_since_beat = f - beat_frame;
    s.beat = s.frames_since_beat == 0;
    s.bpm = 120.0f;
    const double punch = std::exp(-s.frames_since_beat / 4.0);
    s.level = float(clamp01(0.45 + 0.45 * punch));
    for (int b = 0; b < kBands; ++b) {
        const double tilt = 0.75 - 0.03 * b;
        const double wander = 0.2 * std::sin(f * 0.23 + b * 0.8);
        const double kick = b < 4 ? 0.3 * punch : 0.1 * punch;
        s.bands[b] = float(clamp01(tilt + wander + kick - 0.15));
    }
    return s;
}

float band_at(const AudioFrame &sound, float position)
{
    const float p = std::clamp(position, 0.0f, float(kBands - 1));
    const int low = std::min(int(p), kBands - 2);
    const float t = p - float(low);
    return sound.bands[low] * (1.0f - t) + sound.bands[low + 1] * t;
}

namespace {

// Sensitivity 0 .. 100 scales what the sound shows by 1/4 .. 4, 50 leaving
// it as the analysis measured it.
double gain(const RenderInput &in) { return std::exp2((in.number("sensitivity") - 50) / 25.0); }

// Where an LED lies along its device, 0 .. 1: round a ring clockwise from
// 12 o'clock; otherwise along the device's longer side, from the leftmost
// LED's centre (0) to the rightmost's (1), or for a device standing up
// (a memory module) from the bottom LED's to the top one's.
class Along {
public:
    explicit Along(const LedLayout &l) : ring_(l.shape == LedLayout::Shape::Ring)
    {
        double seen[kMostColumns] = {};
        for (const LedPoint &p : l.leds) {
            left_ = std::min(left_, double(p.x));
            right_ = std::max(right_, double(p.x));
            top_ = std::min(top_, double(p.y));
            bottom_ = std::max(bottom_, double(p.y));
            bool known = false;
            for (int k = 0; k < columns_ && !known; ++k)
                known = std::abs(seen[k] - double(p.x)) < 1e-3;
            if (!known && columns_ < kMostColumns)
                seen[columns_++] = double(p.x);
        }
        upright_ = bottom_ - top_ > right_ - left_;
    }
    double operator()(const LedPoint &p) const
    {
        if (ring_)
            return double(p.angle) / 360.0;
        if (upright_)
            return bottom_ > top_ ? clamp01((bottom_ - double(p.y)) / (bottom_ - top_)) : 0.0;
        return across(p);
    }
    // From the leftmost LED's centre (0) to the rightmost's (1).
    double across(const LedPoint &p) const
    {
        return right_ > left_ ? clamp01((double(p.x) - left_) / (right_ - left_)) : 0.0;
    }
    // Enough columns side by side, each with height, for bars (a panel;
    // a memory module's two edges are not).
    bool has_columns(const LedLayout &l) const
    {
        return l.shape == LedLayout::Shape::Grid && columns_ >= kFewestColumns && bottom_ > top_;
    }
    // Columns side by side (as many as kMostColumns).
    int columns() const { return columns_; }

private:
    static constexpr int kFewestColumns = 3;
    static constexpr int kMostColumns = 64;
    int columns_ = 0;
    bool ring_;
    bool upright_ = false;
    double left_ = 1e9, right_ = -1e9, top_ = 1e9, bottom_ = -1e9;
};

// The loudest of the bands in [from, to] (positions as band_at takes them).
float loudest_band(const AudioFrame &sound, float from, float to)
{
    float v = std::max(band_at(sound, from), band_at(sound, to));
    for (int b = std::max(0, int(std::ceil(from))); b <= std::min(kBands - 1, int(to)); ++b)
        v = std::max(v, sound.bands[b]);
    return v;
}

// The bands shared out over the columns from the lowest notes on the left,
// each column showing the loudest of its share (a panel has fewer columns
// than there are bands); each bar rises from the bottom as high as that is
// loud, coloured from the list's
// first colour at the bottom to its last at the top. A device without
// columns (a strip, a memory module, a ring) spreads the bands along its
// length, each LED as bright as its band is loud.
void live_spectrum_bars(const RenderInput &in, const AudioFrame &sound, int, Rgb8 *out)
{
    const LedLayout &l = in.layout();
    const std::vector<Rgb8> &colors = in.colors("colors");
    const Along along(l);
    const bool bars = along.has_columns(l);
    // Half a column's share of the bands, either side of its centre.
    const float half = bars ? 0.5f * float(kBands - 1) / float(along.columns() - 1) : 0.0f;
    const double g = gain(in);
    for (int i = 0; i < l.count(); ++i) {
        const LedPoint &p = l.leds[std::size_t(i)];
        const float at = float((bars ? along.across(p) : along(p)) * (kBands - 1));
        const double v = clamp01(g * (bars ? loudest_band(sound, at - half, at + half) : band_at(sound, at)));
        if (bars) {
            // The LED's height above the bottom edge, as a share of the device.
            const double up = clamp01(1.0 - double(p.y) / double(l.height));
            out[i] = up <= v ? palette(colors, up, false) : Rgb8{};
        } else {
            out[i] = scale(palette(colors, v, false), v);
        }
    }
}

// The device fills with loudness: round a ring clockwise (or the other
// way), along anything else from the left.
void live_level_ring(const RenderInput &in, const AudioFrame &sound, int, Rgb8 *out)
{
    const LedLayout &l = in.layout();
    const std::vector<Rgb8> &colors = in.colors("colors");
    const double v = clamp01(gain(in) * sound.level);
    const bool back = in.number("direction") == 1;
    const Along along(l);
    for (int i = 0; i < l.count(); ++i) {
        const LedPoint &p = l.leds[std::size_t(i)];
        double f = l.shape == LedLayout::Shape::Ring ? (p.index + 0.5) / std::max(1, p.group_size) : along(p);
        if (back)
            f = 1.0 - f;
        out[i] = v > 0.0 && f <= v ? palette(colors, f, false) : Rgb8{};
    }
}

// Each beat flashes the next colour of the list, fading out over `decay`
// frames; dark before the first beat.
void live_beat_pulse(const RenderInput &in, const AudioFrame &sound, int, Rgb8 *out)
{
    const LedLayout &l = in.layout();
    const std::vector<Rgb8> &colors = in.colors("colors");
    Rgb8 c{};
    if (sound.beats > 0 && !colors.empty()) {
        const int decay = std::max(1, in.number("decay"));
        const double left = 1.0 - double(sound.frames_since_beat) / double(decay);
        c = scale(colors[std::size_t((sound.beats - 1) % int(colors.size()))], clamp01(left) * decl::percent(in, "brightness"));
    }
    std::fill(out, out + l.count(), c);
}

// The whole device glows with the bass (the bands below about 180 Hz),
// never below the floor.
void live_bass_glow(const RenderInput &in, const AudioFrame &sound, int, Rgb8 *out)
{
    const LedLayout &l = in.layout();
    constexpr int kBassBands = 4;
    double bass = 0.0;
    for (int b = 0; b < kBassBands; ++b)
        bass += sound.bands[b];
    const double floor = decl::percent(in, "floor");
    const double v = floor + (1.0 - floor) * clamp01(gain(in) * bass / kBassBands);
    std::fill(out, out + l.count(), scale(in.color("color"), v));
}

// Across the rig: the lowest notes on one side, the highest on the other,
// each place as bright as its band is loud, its colour from the list.
void live_rig_spectrum(const RenderInput &in, const AudioFrame &sound, int, Rgb8 *out)
{
    const LedLayout &l = in.layout();
    const std::vector<Rgb8> &colors = in.colors("colors");
    const bool back = in.number("direction") == 1;
    const double g = gain(in);
    for (int i = 0; i < l.count(); ++i) {
        double t = l.width > 0.f ? clamp01(double(l.leds[std::size_t(i)].x) / double(l.width)) : 0.0;
        if (back)
            t = 1.0 - t;
        const double v = clamp01(g * band_at(sound, float(t * (kBands - 1))));
        out[i] = scale(palette(colors, t, false), v);
    }
}

// The preview's render: the live effect to the made-up song.
template <LiveFn F>
void render_to_demo(const RenderInput &in, int frame, Rgb8 *out)
{
    F(in, demo_sound(frame), frame, out);
}

}  // namespace

void add_live_effects(std::vector<EffectDecl> &into)
{
    using namespace decl;
    using K = ParamKind;
    auto add_effect = [&](const char *id, const char *name, const char *help, bool spatial, std::vector<ParamDecl> params,
                          LiveFn live, RenderFn demo) {
        EffectDecl e = effect(id, name, help, false, std::move(params), demo);
        e.live = live;
        e.spatial = spatial;
        into.push_back(std::move(e));
    };
    const auto sensitivity = [] {
        return number("sensitivity", "Sensitivity", K::Intensity, 0, 100, 50,
                      "How much the sound shows: 0 quarters it, 100 makes it four times as strong, 50 shows it as measured.");
    };
    const auto direction = [](std::vector<std::string> choices, const char *help) {
        return choice("direction", "Direction", K::Direction, std::move(choices), 0, help);
    };

    add_effect("spectrum_bars", "Spectrum bars",
               "Live: one band of the sound per column, lowest on the left; bars rise with each band on panels and "
               "memory modules, strips and fans brighten with it.",
               false,
               {color_list({0x00ff40, 0xffe000, 0xff0000}, "From the bottom of a bar (or a quiet band) to its top."), sensitivity()},
               live_spectrum_bars, render_to_demo<live_spectrum_bars>);
    add_effect("level_ring", "Level ring", "Live: fans fill round with the loudness, other devices from the left.", false,
               {color_list({0x00c0ff, 0x8000ff, 0xff0060}, "From where the fill starts to where it ends."), sensitivity(),
                direction({"Clockwise", "Counter-clockwise"}, "Which way the fill runs.")},
               live_level_ring, render_to_demo<live_level_ring>);
    add_effect("beat_pulse", "Beat pulse", "Live: every beat flashes the next colour, which then fades.", false,
               {color_list({0xff0030, 0x0060ff, 0xffffff}, "Each beat takes the next colour."),
                number("decay", "Fade", K::Size, 1, 25, 8, "Frames the flash takes to fade out (25 frames a second)."),
                number("brightness", "Brightness", K::Intensity, 0, 100, 100, "How bright the flash starts.")},
               live_beat_pulse, render_to_demo<live_beat_pulse>);
    add_effect("bass_glow", "Bass glow", "Live: the whole device glows with the bass.", false,
               {color("color", "Colour", 0xff2000, "The glow's colour."), sensitivity(),
                number("floor", "Floor", K::Intensity, 0, 100, 10, "How bright the glow stays in silence.")},
               live_bass_glow, render_to_demo<live_bass_glow>);
    add_effect("rig_spectrum", "Spectrum across the rig",
               "Live: low notes on one side of the rig, high on the other, each place as bright as its notes are loud.", true,
               {color_list({0xff0000, 0xffd000, 0x00ff60, 0x0080ff}, "From the lowest notes to the highest."), sensitivity(),
                direction({"Low on the left", "Low on the right"}, "Which side the low notes are on.")},
               live_rig_spectrum, render_to_demo<live_rig_spectrum>);
}

}  // namespace hd::fx
