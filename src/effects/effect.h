// An effect: a pure function of its parameters, a device's LED layout, the
// frame number and a seed, giving one colour per LED. Each effect declares
// its parameters once (EffectDecl::params); the effect panel builds its
// controls from that declaration, `--list-effects` prints it and the tests
// walk it. Nothing lists an effect's parameters a second time.
//
// The same parameters, layout, length, frame and seed always give the same
// colours: effects that look random draw from hash(seed, ...), never from a
// running generator, so a preview, a thumbnail and the applied blocks agree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/audio_frame.h"
#include "effects/led_layout.h"

namespace hd::fx {

struct Rgb8 {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(Rgb8 a, Rgb8 b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
    friend bool operator!=(Rgb8 a, Rgb8 b) { return !(a == b); }
};

enum class ParamKind {
    Color,      // one colour; `colors` holds its default
    ColorList,  // 1 .. max colours; `colors` holds the default list
    Speed,      // min .. max, larger is faster
    Size,       // min .. max, how much of the device a feature covers
    Count,      // min .. max, how many of something
    Direction,  // an index into `choices` (for example "Forward", "Reverse")
    Intensity,  // min .. max, how strong (brightness, density, ...)
    Toggle,     // 0 or 1
    Choice,     // an index into `choices`
    Position,   // 0 .. 100: a place across the canvas, % of its width (ids ending
                // in "x") or height ("y"); a click on the device area sets both
    Angle,      // 0 .. 359 degrees, clockwise from pointing right (90 points
                // down); a drag on the device area sets it
};
const char *param_kind_name(ParamKind kind);  // "color", "speed", ...

struct ParamDecl {
    std::string id;    // "speed": stable, used by the command line and files
    std::string name;  // "Speed": shown
    ParamKind kind = ParamKind::Speed;
    int min = 0, max = 100, def = 50;  // numbers; ColorList: max colours
    std::vector<Rgb8> colors;          // Color / ColorList defaults
    std::vector<std::string> choices;  // Direction / Choice labels
    std::string help;                  // one line
};

// The values of one effect's parameters, in its declaration's order.
struct ParamValues {
    std::vector<int> numbers;               // Color / ColorList entries unused
    std::vector<std::vector<Rgb8>> colors;  // used by Color / ColorList only
    std::uint32_t seed = 1;
};

struct EffectDecl;

// What an effect renders from: the layout, its values and the applied
// length (effects such as a sunrise span the whole length).
class RenderInput {
public:
    RenderInput(const EffectDecl &effect, const LedLayout &layout, const ParamValues &values, int length)
        : effect_(effect), layout_(layout), values_(values), length_(length < 1 ? 1 : length)
    {
    }
    const LedLayout &layout() const { return layout_; }
    int length() const { return length_; }  // frames, >= 1
    std::uint32_t seed() const { return values_.seed; }
    // A parameter by its id; the declaration's default when the values lack
    // it. Asking for an id the effect does not declare is a programming
    // error (asserted), and reads 0 / black.
    int number(const char *id) const;
    Rgb8 color(const char *id) const;
    const std::vector<Rgb8> &colors(const char *id) const;

private:
    int find(const char *id) const;
    const EffectDecl &effect_;
    const LedLayout &layout_;
    const ParamValues &values_;
    int length_;
};

// Writes layout().count() colours for `frame` (0-based, 25 frames a second).
using RenderFn = void (*)(const RenderInput &in, int frame, Rgb8 *out);
// A live effect's frame: the same, from what the sound does now.
using LiveFn = void (*)(const RenderInput &in, const audio::AudioFrame &sound, int frame, Rgb8 *out);

struct EffectDecl {
    std::string id;    // "rainbow_wave"
    std::string name;  // "Rainbow wave"
    std::string help;  // one line
    bool random = false;  // uses the seed (the panel shows it with "Shuffle")
    std::vector<ParamDecl> params;
    RenderFn render = nullptr;
    // Renders over the rig canvas: the layout it is given places each LED
    // where it sits among all the devices (x, y across the whole canvas,
    // the longer side 0..1; width and height the canvas's extent), so one
    // sweep crosses every device in turn.
    bool spatial = false;
    // Follows the sound, frame by frame (live_effects.h): such an effect is
    // never written into blocks. Its `render` plays it to a made-up beat
    // and spectrum, for the thumbnails and the preview.
    LiveFn live = nullptr;
};

// Every effect, in the order the panel lists them.
const std::vector<EffectDecl> &effect_library();
// By id or by shown name; null when there is none.
const EffectDecl *find_effect(const std::string &id_or_name);

// Every parameter at its default, seed 1.
ParamValues default_values(const EffectDecl &effect);
// Values clamped to their declared ranges (lists to 1 .. max colours).
ParamValues clamp_values(const EffectDecl &effect, ParamValues values);

// Every effect and its parameters as JSON, for `--list-effects`.
std::string effects_json();

}  // namespace hd::fx
