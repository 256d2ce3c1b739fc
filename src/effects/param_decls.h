// Building blocks of the effects' parameter declarations, shared by the
// device effects and the rig's: one place says what "a speed" or "a colour
// list" is declared as, and how a render reads one back.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "effects/effect.h"

namespace hd::fx::decl {

// 0xRRGGBB as a colour.
inline Rgb8 hex(std::uint32_t v) { return Rgb8{std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)}; }

inline ParamDecl number(const char *id, const char *name, ParamKind kind, int min, int max, int def, const char *help)
{
    ParamDecl p;
    p.id = id;
    p.name = name;
    p.kind = kind;
    p.min = min;
    p.max = max;
    p.def = def;
    p.help = help;
    return p;
}

inline ParamDecl speed(int def, const char *help)
{
    return number("speed", "Speed", ParamKind::Speed, 1, 100, def, help);
}

inline ParamDecl color(const char *id, const char *name, std::uint32_t def, const char *help)
{
    ParamDecl p = number(id, name, ParamKind::Color, 0, 0, 0, help);
    p.colors = {hex(def)};
    return p;
}

inline ParamDecl color_list(std::vector<std::uint32_t> defs, const char *help)
{
    ParamDecl p = number("colors", "Colours", ParamKind::ColorList, 1, 8, 1, help);
    for (std::uint32_t c : defs)
        p.colors.push_back(hex(c));
    return p;
}

inline ParamDecl choice(const char *id, const char *name, ParamKind kind, std::vector<std::string> choices, int def,
                        const char *help)
{
    ParamDecl p = number(id, name, kind, 0, int(choices.size()) - 1, def, help);
    p.choices = std::move(choices);
    return p;
}

// An effect's declaration, as every kind of effect starts it; the rig's and
// the sound's then mark themselves.
inline EffectDecl effect(const char *id, const char *name, const char *help, bool random, std::vector<ParamDecl> params,
                         RenderFn render)
{
    EffectDecl e;
    e.id = id;
    e.name = name;
    e.help = help;
    e.random = random;
    e.params = std::move(params);
    e.render = render;
    return e;
}

// Reading them back while rendering: a speed is never below 1 (renders
// divide by it), a percentage is a fraction 0..1.
inline int speed_of(const RenderInput &in) { return std::max(1, in.number("speed")); }
inline double percent(const RenderInput &in, const char *id)
{
    return std::clamp(in.number(id) / 100.0, 0.0, 1.0);
}

}  // namespace hd::fx::decl
