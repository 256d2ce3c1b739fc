/*
 * Looks up effects, resolves their parameter values and describes the whole library as JSON.
 * RenderInput finds a parameter's index by its id in the effect's declaration, then reads the
 * caller's value at that index, falling back to the declared default when the values are too short
 * or a colour list is empty. default_values and clamp_values give ParamValues one entry per
 * declared parameter, in declaration order, so indexes line up with the declaration. effects_json
 * walks effect_library() and writes each parameter's range and default by kind, adding a seed
 * entry for random effects.
 */
#include "effects/effect.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cassert>
#include <cstring>

namespace hd::fx {

const char *param_kind_name(ParamKind kind)
{
    switch (kind) {
    case ParamKind::Color: return "color";
    case ParamKind::ColorList: return "color list";
    case ParamKind::Speed: return "speed";
    case ParamKind::Size: return "size";
    case ParamKind::Count: return "count";
    case ParamKind::Direction: return "direction";
    case ParamKind::Intensity: return "intensity";
    case ParamKind::Toggle: return "on/off";
    case ParamKind::Choice: return "choice";
    case ParamKind::Position: return "position";
    case ParamKind::Angle: return "angle";
    }
    // Reached only by a value outside the enum's listed kinds.
    return "";
}

int RenderInput::find(const char *id) const
{
    // Linear search comparing std::string to the C string; the first parameter with that id wins.
    const auto &params = effect_.params;
    for (std::size_t i = 0; i < params.size(); ++i)
        if (params[i].id == id)
            return int(i);
    // With NDEBUG the assert vanishes and callers get -1, which they read as 0 or an empty list.
    assert(!"an effect asked for a parameter it does not declare");
    return -1;
}

int RenderInput::number(const char *id) const
{
    const int i = find(id);
    if (i < 0)
        return 0;
    // Values shorter than the declaration fall back here, e.g. values holding two numbers asked
    // for the third parameter read that parameter's def.
    if (std::size_t(i) < values_.numbers.size())
        return values_.numbers[std::size_t(i)];
    return effect_.params[std::size_t(i)].def;
}

Rgb8 RenderInput::color(const char *id) const
{
    const std::vector<Rgb8> &list = colors(id);
    // Only the first colour of the list counts; an empty list reads black.
    return list.empty() ? Rgb8{} : list.front();
}

const std::vector<Rgb8> &RenderInput::colors(const char *id) const
{
    // Static, so the returned reference outlives the call when the id is unknown.
    static const std::vector<Rgb8> none;
    const int i = find(id);
    if (i < 0)
        return none;
    // An empty stored list counts as unset, so the declared colours are used instead.
    if (std::size_t(i) < values_.colors.size() && !values_.colors[std::size_t(i)].empty())
        return values_.colors[std::size_t(i)];
    return effect_.params[std::size_t(i)].colors;
}

const EffectDecl *find_effect(const std::string &id_or_name)
{
    // The first effect in library order whose id or name matches wins.
    for (const EffectDecl &e : effect_library())
        if (e.id == id_or_name || e.name == id_or_name)
            return &e;
    return nullptr;
}

ParamValues default_values(const EffectDecl &effect)
{
    ParamValues v;
    for (const ParamDecl &p : effect.params) {
        v.numbers.push_back(p.def);
        v.colors.push_back(p.colors);
    }
    return v;
}

ParamValues clamp_values(const EffectDecl &effect, ParamValues values)
{
    const std::size_t n = effect.params.size();
    // Padding adds 0 and empty lists; the switch then fills or clamps them, so a padded Speed with
    // min 10 reads 10, not its def.
    values.numbers.resize(n);
    values.colors.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const ParamDecl &p = effect.params[i];
        switch (p.kind) {
        case ParamKind::Color:
            if (values.colors[i].empty())
                values.colors[i] = p.colors;
            // Keeps only the first colour; if the declared default is empty too, this adds one
            // black colour.
            values.colors[i].resize(1);
            values.numbers[i] = 0;
            break;
        case ParamKind::ColorList:
            if (values.colors[i].empty())
                values.colors[i] = p.colors;
            // A max below 1 still allows one colour, e.g. max 0 and five colours leaves one; a
            // list with 3 colours and max 4 stays as is.
            if (int(values.colors[i].size()) > std::max(1, p.max))
                values.colors[i].resize(std::size_t(std::max(1, p.max)));
            values.numbers[i] = 0;
            break;
        case ParamKind::Direction:
        case ParamKind::Choice:
            // With three choices a stored 7 becomes 2; with no choices the bound is max(0, -1) =
            // 0.
            values.numbers[i] = std::clamp(values.numbers[i], 0, std::max(0, int(p.choices.size()) - 1));
            values.colors[i].clear();
            break;
        case ParamKind::Toggle:
            // Any nonzero value becomes 1.
            values.numbers[i] = values.numbers[i] ? 1 : 0;
            values.colors[i].clear();
            break;
        default:
            // std::clamp requires p.min <= p.max.
            values.numbers[i] = std::clamp(values.numbers[i], p.min, p.max);
            values.colors[i].clear();
            break;
        }
    }
    return values;
}

namespace {
QJsonArray json_colors(const std::vector<Rgb8> &colors)
{
    QJsonArray out;
    for (Rgb8 c : colors)
        out.append(QString::asprintf("#%02x%02x%02x", c.r, c.g, c.b));
    return out;
}
}  // namespace

std::string effects_json()
{
    QJsonArray effects;
    for (const EffectDecl &e : effect_library()) {
        QJsonArray params;
        for (const ParamDecl &p : e.params) {
            QJsonObject o;
            o["id"] = QString::fromStdString(p.id);
            o["name"] = QString::fromStdString(p.name);
            o["kind"] = QString::fromLatin1(param_kind_name(p.kind));
            o["help"] = QString::fromStdString(p.help);
            switch (p.kind) {
            case ParamKind::Color:
                o["default"] = json_colors(p.colors).first();
                break;
            case ParamKind::ColorList:
                o["min"] = std::max(1, p.min);
                o["max"] = std::max(1, p.max);
                o["default"] = json_colors(p.colors);
                break;
            case ParamKind::Direction:
            case ParamKind::Choice: {
                QJsonArray choices;
                for (const std::string &c : p.choices)
                    choices.append(QString::fromStdString(c));
                o["choices"] = choices;
                o["min"] = 0;
                // No choices gives a max of -1.
                o["max"] = int(p.choices.size()) - 1;
                o["default"] = p.def;
                break;
            }
            case ParamKind::Toggle:
                o["min"] = 0;
                o["max"] = 1;
                // Written as a JSON boolean, not a number.
                o["default"] = p.def != 0;
                break;
            default:
                o["min"] = p.min;
                o["max"] = p.max;
                o["default"] = p.def;
                break;
            }
            params.append(o);
        }
        // The seed is no ParamDecl; it appears only here, carrying ParamValues::seed's default of
        // 1.
        if (e.random) {
            QJsonObject o;
            o["id"] = "seed";
            o["name"] = "Seed";
            o["kind"] = "seed";
            o["min"] = 0;
            // UINT32_MAX does not fit a signed 32-bit int, so it goes in as a double, which holds
            // it exactly.
            o["max"] = double(UINT32_MAX);
            o["default"] = 1;
            o["help"] = "The same seed always gives the same result; Shuffle draws another.";
            params.append(o);
        }
        QJsonObject eo;
        eo["id"] = QString::fromStdString(e.id);
        eo["name"] = QString::fromStdString(e.name);
        eo["help"] = QString::fromStdString(e.help);
        eo["random"] = e.random;
        eo["spatial"] = e.spatial;
        // True exactly when the effect has a LiveFn.
        eo["live"] = e.live != nullptr;
        eo["parameters"] = params;
        effects.append(eo);
    }
    return QJsonDocument(effects).toJson(QJsonDocument::Indented).toStdString();
}

}  // namespace hd::fx
