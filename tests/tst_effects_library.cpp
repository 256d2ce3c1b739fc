// The effect library: every effect on several real layouts at its defaults
// and at its extremes (pure, complete, lit, seeded, every parameter used),
// then exact expectations per effect family.
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "effects/color_math.h"
#include "effects/effect.h"
#include "effects/led_layout.h"
#include "rgb8_text.h"


using namespace hd::fx;

namespace {

// Default frame count for run() and default effect length for run() and shot(), so an unqualified
// call renders all 300 frames of a 300-frame effect.
constexpr int kFrames = 300;
// Rgb8{} is the unlit value throughout: lit_leds, the comet and meteor tails and the stack pile
// all compare against it, as all_black does against its own Rgb8{}.
const Rgb8 kBlack{};

// Pairs the label printed by QVERIFY2 on failure with a layout that lives as long as the test
// binary, so the pointer can be kept in a static list.
struct NamedLayout {
    const char *name;
    const LedLayout *layout;
};

const LedLayout &fan12() { return led_layout(1); }
const LedLayout &fan54() { return led_layout(17); }
const LedLayout &panel() { return led_layout(6); }
const LedLayout &keyboard() { return led_layout(20); }
const LedLayout &strip30()
{
    // A function-local static is built once, on first use, so the pointer layouts() stores stays
    // valid for the whole run.
    static const LedLayout l = line_layout(30);
    return l;
}

const std::vector<NamedLayout> &layouts()
{
    // Built once. every_effect, every_parameter_matters and the stack and sunrise checks loop over
    // these five, so adding one widens all of them.
    static const std::vector<NamedLayout> all{
        {"54-LED fan", &fan54()}, {"12-LED fan", &fan12()}, {"panel", &panel()}, {"strip", &strip30()}, {"keyboard", &keyboard()}};
    return all;
}

// Every kind other than Color and ColorList keeps its value in ParamValues::numbers. extreme,
// declarations and every_parameter_matters use this to choose the numbers slot or the colors slot.
bool is_number(ParamKind k) { return k != ParamKind::Color && k != ParamKind::ColorList; }

// Channel sum from 0 to 765, used only to order brightness, for example along a comet's tail.
int lum(Rgb8 c) { return c.r + c.g + c.b; }

bool near(Rgb8 a, Rgb8 b, int tol = 1)
{
    // The channels are promoted to int before subtracting, so the difference never wraps. With tol
    // 1, 200 against 201 passes and 200 against 202 fails.
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

const EffectDecl &effect(const char *id)
{
    const EffectDecl *e = find_effect(id);
    // qFatal ends the process, so callers may dereference the result without a null check.
    if (!e)
        qFatal("no effect %s", id);
    return *e;
}

int param_index(const EffectDecl &e, const std::string &id)
{
    for (std::size_t i = 0; i < e.params.size(); ++i)
        if (e.params[i].id == id)
            return int(i);
    // A missing id is fatal here too. The return after qFatal only satisfies the compiler.
    qFatal("%s has no parameter %s", e.id.c_str(), id.c_str());
    return -1;
}

// Defaults with some numbers and colour lists replaced.
struct Args {
    // Both lists default to empty, so {} means pure defaults. The checks use the brace form
    // {{numbers}, {colour lists}}, for example {{{"speed", 50}}, {{"colors", {kA}}}}.
    Args(std::vector<std::pair<std::string, int>> n = {}, std::vector<std::pair<std::string, std::vector<Rgb8>>> c = {})
        : numbers(std::move(n)), colors(std::move(c))
    {
    }
    // Number overrides as (parameter id, value), applied in order, so a repeated id keeps its last
    // value.
    std::vector<std::pair<std::string, int>> numbers;
    // Whole colour lists by parameter id. A Color parameter takes a one-element list.
    std::vector<std::pair<std::string, std::vector<Rgb8>>> colors;
    // Always copied into the values by values_for, so every shot renders with seed 1 unless a
    // check changes it, as the meteor check does with 99.
    std::uint32_t seed = 1;
};

ParamValues values_for(const EffectDecl &e, const Args &a)
{
    // Starts from the declared defaults, so any parameter not named in Args keeps its default.
    ParamValues v = default_values(e);
    // An id the effect does not declare is fatal through param_index, so a misspelt override stops
    // the run instead of being ignored.
    for (const auto &[id, n] : a.numbers)
        v.numbers[std::size_t(param_index(e, id))] = n;
    for (const auto &[id, c] : a.colors)
        v.colors[std::size_t(param_index(e, id))] = c;
    // The seed is set unconditionally, overriding whatever default_values chose.
    v.seed = a.seed;
    // The result goes through clamp_values, so what renders is whatever that function keeps of the
    // overrides.
    return clamp_values(e, v);
}

// Frames [0, frames) back to back. Every frame is rendered into a buffer
// prefilled with one of two patterns and a guard past the end: both must
// agree (each LED written, and the same each time) and the guard survive.
std::vector<Rgb8> run(const EffectDecl &e, const LedLayout &l, const ParamValues &v, int frames = kFrames, int length = kFrames,
                      bool *complete = nullptr)
{
    const int n = l.count();
    // Frame f's n LEDs occupy [f * n, (f + 1) * n) of the result.
    std::vector<Rgb8> all(std::size_t(frames) * std::size_t(n));
    // `frames` and `length` are separate: the effect is told its length but may be asked for
    // frames past it, as the lightning check does with 996 frames of a 10-frame effect.
    const RenderInput first(e, l, v, length);
    const ParamValues copy = v;
    // Two inputs over separate but equal value objects. If the output depended on anything besides
    // the values, the frame and the length, the two buffers below could disagree.
    const RenderInput second(e, l, copy, length);
    // One slot past the n LEDs holds the guard, so a render that writes past count() is caught.
    std::vector<Rgb8> a(std::size_t(n) + 1), b(std::size_t(n) + 1);
    const Rgb8 guard{7, 77, 177};
    bool ok = true;
    for (int f = 0; f < frames; ++f) {
        // The two buffers start from different fills. An LED the render skips keeps {1, 2, 3} in
        // one and {254, 253, 252} in the other, so the comparison fails.
        std::fill(a.begin(), a.end(), Rgb8{1, 2, 3});
        std::fill(b.begin(), b.end(), Rgb8{254, 253, 252});
        // Reset for every frame, so one frame's damage cannot be hidden by the next frame's state.
        a.back() = b.back() = guard;
        e.render(first, f, a.data());
        e.render(second, f, b.data());
        // `ok` latches: once any frame fails it stays false. Only the first n slots are compared,
        // since the guard is checked on its own.
        ok = ok && a.back() == guard && b.back() == guard && std::equal(a.begin(), a.end() - 1, b.begin());
        // Only buffer a is kept. b exists only for the comparison above.
        std::copy(a.begin(), a.end() - 1, all.begin() + std::ptrdiff_t(f) * n);
    }
    // `complete` is optional. Callers that only want the frames pass nothing.
    if (complete)
        *complete = ok;
    return all;
}

std::vector<Rgb8> shot(const char *id, const LedLayout &l, const Args &a, int frame, int length = kFrames)
{
    const EffectDecl &e = effect(id);
    const ParamValues v = values_for(e, a);
    const RenderInput in(e, l, v, length);
    // Unlike run(), the buffer is not prefilled with a pattern, so this only reads what the render
    // writes and does not check completeness.
    std::vector<Rgb8> out(std::size_t(l.count()));
    e.render(in, frame, out.data());
    return out;
}

bool all_black(const std::vector<Rgb8> &c)
{
    // True for an empty vector as well, since std::all_of holds vacuously.
    return std::all_of(c.begin(), c.end(), [](Rgb8 x) { return x == Rgb8{}; });
}

bool all_equal(const std::vector<Rgb8> &c, Rgb8 want)
{
    // Also true for an empty vector, so a zero-LED layout passes every all_equal check.
    return std::all_of(c.begin(), c.end(), [&](Rgb8 x) { return x == want; });
}

// The effect's values with every number at its minimum or maximum and every
// colour list cut to one colour or filled to its maximum.
ParamValues extreme(const EffectDecl &e, bool high)
{
    // Eight distinct colours. A high ColorList takes the first min(p.max, 8), so a list capped at
    // 3 gets the first three.
    static const std::vector<Rgb8> many{{255, 0, 0},   {0, 255, 0},    {0, 0, 255},   {255, 255, 0},
                                        {0, 255, 255}, {255, 0, 255}, {255, 255, 255}, {90, 40, 10}};
    ParamValues v = default_values(e);
    for (std::size_t i = 0; i < e.params.size(); ++i) {
        const ParamDecl &p = e.params[i];
        // Numbers go to their declared bound. A single Color keeps its default, since only
        // ColorList is touched below.
        if (is_number(p.kind))
            v.numbers[i] = high ? p.max : p.min;
        else if (p.kind == ParamKind::ColorList)
            v.colors[i] = high ? std::vector<Rgb8>(many.begin(), many.begin() + std::min<std::ptrdiff_t>(p.max, 8))
                               : std::vector<Rgb8>{p.colors.front()};
    }
    // Clamped as values_for is, so the extremes are what clamp_values allows.
    return clamp_values(e, v);
}

// One exact expectation per row.
struct Check {
    // Row label for exact_data, so it must be unique enough to tell failures apart.
    const char *name;
    // Runs one check's comparisons. A failing QCOMPARE returns from this lambda only, and exact()
    // then ends with the failure recorded.
    std::function<void()> run;
};

// Declared here and defined after the test class, so exact_data and exact can call it. Both reach
// the same static list, so row indices agree.
const std::vector<Check> &checks();

}  // namespace

class TestEffectsLibrary : public QObject {
    Q_OBJECT
private slots:
    void declarations();
    void every_effect_data();
    void every_effect();
    // Reuses every_effect's rows, so each effect is a separate data row in both tests.
    void every_parameter_matters_data() { every_effect_data(); }
    void every_parameter_matters();
    void exact_data();
    void exact();
};

// Checks the library's declarations before anything renders: the named effects exist, ids and
// names are unique, and each parameter's kind matches its ranges, choices and colours.
void TestEffectsLibrary::declarations()
{
    // These ids must exist. The library may hold more, and those still go through the loop below.
    const std::vector<std::string> wanted{"static",        "breathing",      "spectrum_cycle", "rainbow_wave", "rainbow_spin", "comet",
                                          "meteor_rain",   "chase",          "theater_chase",  "marquee",      "color_wipe",   "scanner",
                                          "twinkle",       "sparkle",        "starfield",      "fire",         "candle",       "lightning",
                                          "strobe",        "police",         "heartbeat",      "ripple",       "plasma",       "gradient_sweep",
                                          "two_color_spin", "stack",         "bounce",         "aurora",       "sunrise"};
    for (const std::string &id : wanted)
        QVERIFY2(find_effect(id), id.c_str());
    // The library must be ordered with "static" first.
    QCOMPARE(effect_library().front().id, std::string("static"));

    std::set<std::string> ids, names;
    for (const EffectDecl &e : effect_library()) {
        const QByteArray where = QByteArray::fromStdString(e.id);
        // insert().second is false on a duplicate, so a repeated id or display name fails here.
        QVERIFY2(ids.insert(e.id).second && names.insert(e.name).second, where.constData());
        QVERIFY2(!e.name.empty() && !e.help.empty() && e.render, where.constData());
        // find_effect must resolve a display name to the same declaration as its id.
        QCOMPARE(find_effect(e.name), &e);
        std::set<std::string> pids;
        for (const ParamDecl &p : e.params) {
            const QByteArray at = where + "." + QByteArray::fromStdString(p.id);
            // Parameter ids need only be unique within one effect. values_for and param_index look
            // them up by id.
            QVERIFY2(pids.insert(p.id).second, at.constData());
            QVERIFY2(!p.name.empty() && !p.help.empty(), at.constData());
            switch (p.kind) {
            case ParamKind::Color:
                // A Color parameter holds exactly one default colour.
                QVERIFY2(p.colors.size() == 1, at.constData());
                break;
            case ParamKind::ColorList:
                // A ColorList's max is its length cap, and the default list must fit it. extreme()
                // relies on the non-empty list.
                QVERIFY2(p.max >= 1 && !p.colors.empty() && int(p.colors.size()) <= p.max, at.constData());
                break;
            case ParamKind::Direction:
            case ParamKind::Choice:
                // With min 0 and max as the last index, any value within range indexes choices
                // directly. For three choices, max must be 2.
                QVERIFY2(p.choices.size() >= 2 && p.min == 0 && p.max == int(p.choices.size()) - 1, at.constData());
                QVERIFY2(std::none_of(p.choices.begin(), p.choices.end(), [](const std::string &c) { return c.empty(); }), at.constData());
                break;
            default:
                // Every other kind is a plain number and must carry no choices or colours.
                QVERIFY2(p.choices.empty() && p.colors.empty(), at.constData());
                break;
            }
            // The default must lie within [min, max], which makes default_values a valid starting
            // point for every test.
            if (is_number(p.kind))
                QVERIFY2(p.min <= p.def && p.def <= p.max, at.constData());
            if (p.kind == ParamKind::Speed)
                QVERIFY2(p.min >= 1, at.constData());  // renders divide by it
        }
        // Only effects that look random take a seed, and those all do (the
        // rig's effects are checked with their own test).
        if (!e.spatial)
            QVERIFY2(e.random == (e.id == "meteor_rain" || e.id == "twinkle" || e.id == "sparkle" || e.id == "starfield" ||
                                  e.id == "fire" || e.id == "candle" || e.id == "lightning" || e.id == "ripple" ||
                                  e.id == "aurora"),
                     where.constData());
    }
}

// One row per library effect, named by its id. The row data is the index into effect_library().
void TestEffectsLibrary::every_effect_data()
{
    QTest::addColumn<int>("index");
    for (std::size_t i = 0; i < effect_library().size(); ++i)
        QTest::newRow(effect_library()[i].id.c_str()) << int(i);
}

// For each layout this checks completeness, determinism and a visible result at the defaults, then
// that the seed changes random effects. Last, a render on an empty layout must write nothing.
void TestEffectsLibrary::every_effect()
{
    QFETCH(int, index);
    const EffectDecl &e = effect_library()[std::size_t(index)];
    for (const NamedLayout &nl : layouts()) {
        const LedLayout &l = *nl.layout;
        // Every listed layout must have LEDs, otherwise the checks below would pass vacuously.
        QVERIFY2(l.count() > 0, nl.name);
        // Defaults come first, so at_defaults is filled on the first pass. The layout has LEDs, so
        // that first result is not empty.
        const ParamValues variants[] = {default_values(e), extreme(e, false), extreme(e, true)};
        std::vector<Rgb8> at_defaults;
        for (const ParamValues &v : variants) {
            bool complete = false;
            const std::vector<Rgb8> frames = run(e, l, v, kFrames, kFrames, &complete);
            QVERIFY2(complete, nl.name);
            // A second, independent run must reproduce the frames exactly. This catches state kept
            // between calls.
            QVERIFY2(frames == run(e, l, v), nl.name);
            if (at_defaults.empty())
                at_defaults = frames;
        }
        // Every effect shows something at its defaults.
        QVERIFY2(!all_black(at_defaults), nl.name);
        // Changing the seed alone must change at least one frame of a random effect.
        if (e.random) {
            ParamValues other = default_values(e);
            other.seed = 2;
            QVERIFY2(run(e, l, other) != at_defaults, nl.name);
        }
    }
    // An empty layout writes nothing.
    const LedLayout none;
    const ParamValues v = default_values(e);
    const RenderInput in(e, none, v, 10);
    Rgb8 guard{9, 9, 9};
    e.render(in, 3, &guard);
    QCOMPARE(guard, (Rgb8{9, 9, 9}));
}

// Each declared parameter changes the output somewhere: numbers from their
// minimum to their maximum, colours to another colour.
void TestEffectsLibrary::every_parameter_matters()
{
    QFETCH(int, index);
    const EffectDecl &e = effect_library()[std::size_t(index)];
    // One parameter at a time moves while all others stay at their defaults, so a difference is
    // due to that parameter alone.
    for (std::size_t i = 0; i < e.params.size(); ++i) {
        const ParamDecl &p = e.params[i];
        ParamValues a = default_values(e), b = a;
        if (is_number(p.kind)) {
            a.numbers[i] = p.min;
            b.numbers[i] = p.max;
        } else {
            // The list keeps its length but every entry becomes one fixed colour, so colour lists
            // are tested without changing their size.
            b.colors[i].assign(a.colors[i].size(), Rgb8{17, 200, 90});
        }
        bool differs = false;
        for (const NamedLayout &nl : layouts())
            differs = differs || run(e, *nl.layout, a) != run(e, *nl.layout, b);
        QVERIFY2(differs, p.id.c_str());
    }
}

void TestEffectsLibrary::exact_data()
{
    // One row per entry of checks(), labelled by its name, with the row index as data.
    QTest::addColumn<int>("row");
    for (std::size_t i = 0; i < checks().size(); ++i)
        QTest::newRow(checks()[i].name) << int(i);
}

void TestEffectsLibrary::exact()
{
    QFETCH(int, row);
    // The index comes from exact_data over the same static list, so it is always in range.
    checks()[std::size_t(row)].run();
}

namespace {

// kA has a zero blue channel and kB a zero red channel, which is why the add and palette sums
// below stay easy to predict.
const Rgb8 kA{200, 100, 0}, kB{0, 60, 240}, kRed{255, 0, 0}, kWhite{255, 255, 255};

// Indices of LEDs not equal to kBlack, in ascending order. The scanner and stack checks compare
// them with exact lists.
std::vector<int> lit_leds(const std::vector<Rgb8> &c)
{
    std::vector<int> out;
    for (std::size_t i = 0; i < c.size(); ++i)
        if (c[i] != kBlack)
            out.push_back(int(i));
    return out;
}

const std::vector<Check> &checks()
{
    // Built once on the first call. Entries are labelled lambdas, so a check is added by appending
    // one here, and exact_data picks it up.
    static const std::vector<Check> all{
        {"colour math",
         [] {
             // Hue runs over 0 to 1: 0 is red, 1/3 green, 2/3 blue and 0.5 cyan. A negative hue
             // wraps, so -0.5 equals 0.5.
             QCOMPARE(hsv(0.0), kRed);
             QCOMPARE(hsv(1.0 / 3.0), (Rgb8{0, 255, 0}));
             QCOMPARE(hsv(2.0 / 3.0), (Rgb8{0, 0, 255}));
             QCOMPARE(hsv(0.5), (Rgb8{0, 255, 255}));
             QCOMPARE(hsv(-0.5), hsv(0.5));
             // With a zero third argument the result is black whatever the hue.
             QCOMPARE(hsv(0.25, 1.0, 0.0), kBlack);
             // Scaling by 0.5 halves each channel: 200 becomes 100 and 100 becomes 50.
             QCOMPARE(scale(kA, 0.5), (Rgb8{100, 50, 0}));
             QCOMPARE(lerp(kA, kB, 0.0), kA);
             QCOMPARE(lerp(kA, kB, 1.0), kB);
             // Addition saturates per channel: kA plus kB gives 200, 100 + 60 = 160 and 0 + 240,
             // while white plus kA stays white.
             QCOMPARE(add(kA, kB), (Rgb8{200, 160, 240}));
             QCOMPARE(add(kWhite, kA), kWhite);
             QCOMPARE(palette({kA, kB}, 0.0, false), kA);
             QCOMPARE(palette({kA, kB}, 1.0, false), kB);
             // With the last argument true the palette is cyclic: 0.5 lands on the second colour
             // and 1.0 comes back to the first.
             QCOMPARE(palette({kA, kB}, 0.5, true), kB);
             QCOMPARE(palette({kA, kB}, 1.0, true), kA);
             QCOMPARE(hash32(1, 2, 3, 4), hash32(1, 2, 3, 4));
             double sum = 0.0;
             std::set<std::uint32_t> seen;
             // 4000 keys, each hashed three ways, make 12000 hashes. The mean of hash01 over these
             // keys must lie within 0.02 of 0.5.
             for (std::uint32_t k = 0; k < 4000; ++k) {
                 const double h = hash01(7, k);
                 QVERIFY(h >= 0.0 && h < 1.0);
                 sum += h;
                 seen.insert(hash32(7, k));
                 seen.insert(hash32(8, k));
                 seen.insert(hash32(7, 0, k));
             }
             QVERIFY(std::abs(sum / 4000.0 - 0.5) < 0.02);
             QVERIFY(seen.size() > 11990);  // a collision or two among 12000 is fair for 32 bits
             // Noise stays within [0, 1), and a step of 0.001 along the line changes it by less
             // than 0.01, so it is continuous at this scale.
             for (double x = -3.0; x < 3.0; x += 0.01) {
                 const double n = value_noise(3, x, 0.5 * x, 1.0);
                 QVERIFY(n >= 0.0 && n < 1.0);
                 QVERIFY(std::abs(n - value_noise(3, x + 0.001, 0.5 * (x + 0.001), 1.0)) < 0.01);
             }
             QCOMPARE(value_noise(3, 2.0, 5.0, 1.0), hash01(3, 2, 5, 1));  // lattice points are the hashed values
         }},
        {"static fills its colour",
         [] {
             // The colour list replaces the default colour. At brightness 50 the keyboard gets
             // exactly scale(kA, 0.5).
             QVERIFY(all_equal(shot("static", fan54(), {{}, {{"color", {kA}}}}, 17), kA));
             QVERIFY(all_equal(shot("static", keyboard(), {{{"brightness", 50}}, {{"color", {kA}}}}, 0), (Rgb8{100, 50, 0})));
         }},
        {"breathing: black at 0, full at half a period",
         [] {
             // speed 50: a breath of 2 * round(1000 / 50) = 40 frames; speed 10: 200.
             const Args a{{{"speed", 50}}, {{"colors", {kA, kB}}}};
             QVERIFY(all_black(shot("breathing", fan54(), a, 0)));
             // Frame 20 is half of the 40-frame breath, the peak, so it shows the first colour in
             // full. Frame 40 starts the next breath at black.
             QVERIFY(all_equal(shot("breathing", fan54(), a, 20), kA));
             QVERIFY(all_black(shot("breathing", fan54(), a, 40)));
             // Frame 60 is the peak of the second breath, which uses the second colour of the
             // list.
             QVERIFY(all_equal(shot("breathing", fan54(), a, 60), kB));
             // A quarter of the way in, the red channel lies strictly between black and full.
             const Rgb8 mid = shot("breathing", fan54(), a, 10).front();
             QVERIFY(mid.r > 0 && mid.r < kA.r);
             // At speed 10 the breath lasts 200 frames, so the peak falls on frame 100 and frame
             // 20 is still rising.
             QVERIFY(all_equal(shot("breathing", panel(), {{{"speed", 10}}, {{"colors", {kA}}}}, 100), kA));
             QVERIFY(!all_equal(shot("breathing", panel(), {{{"speed", 10}}, {{"colors", {kA}}}}, 20), kA));
         }},
        {"strobe: on for N frames every period",
         [] {
             // speed 50: a period of 250 / 50 = 5 frames.
             const Args a{{{"speed", 50}, {"flash", 2}}, {{"colors", {kA, kB}}}};
             // Two frames on, three off. The colours alternate per period, and frame 10 starts the
             // third period with kA again.
             const Rgb8 want[] = {kA, kA, kBlack, kBlack, kBlack, kB, kB, kBlack, kBlack, kBlack, kA};
             for (int f = 0; f < 11; ++f)
                 QVERIFY2(all_equal(shot("strobe", fan12(), a, f), want[f]), QByteArray::number(f));
             // speed 100: two frames, and the flash never fills the period.
             for (int f = 0; f < 6; ++f)
                 QVERIFY(all_equal(shot("strobe", fan12(), {{{"speed", 100}, {"flash", 10}}, {{"colors", {kA}}}}, f), f % 2 ? kBlack : kA));
         }},
        {"heartbeat: beat at 0, rest glow before the next",
         [] {
             // speed 40: 70 beats a minute, 21.4 frames a beat.
             const Args a{{{"speed", 40}, {"rest", 10}}, {{"color", {kA}}}};
             // Frame 0 is the beat, at full colour.
             QVERIFY(all_equal(shot("heartbeat", fan12(), a, 0), kA));
             // Frame 20 is just before the next beat at 21.4, where the rest glow of 10 shows a
             // tenth of kA: {20, 10, 0}.
             QVERIFY(all_equal(shot("heartbeat", fan12(), a, 20), (Rgb8{20, 10, 0})));
         }},
        {"spectrum cycle: one colour going round the wheel",
         [] {
             // speed 50: once round every 4 s = 100 frames.
             QVERIFY(all_equal(shot("spectrum_cycle", fan54(), {{{"speed", 50}}}, 0), kRed));
             // Frame 25 is a quarter turn, so the colour is hue 0.25. Frame 50 is half a turn,
             // cyan, matching hsv(0.5).
             QVERIFY(all_equal(shot("spectrum_cycle", fan54(), {{{"speed", 50}}}, 25), (Rgb8{128, 255, 0})));
             QVERIFY(all_equal(shot("spectrum_cycle", panel(), {{{"speed", 50}}}, 50), (Rgb8{0, 255, 255})));
             // Speed 25 halves the rate, so half a turn takes until frame 100.
             QVERIFY(all_equal(shot("spectrum_cycle", panel(), {{{"speed", 25}}}, 100), (Rgb8{0, 255, 255})));
             // Brightness 0 blacks out the whole frame whatever the hue.
             QVERIFY(all_equal(shot("spectrum_cycle", panel(), {{{"speed", 50}, {"brightness", 0}}}, 50), kBlack));
         }},
        {"rainbow spin: ring angles are hues",
         [] {
             // speed 50: one turn a second, so 5 frames turn it 72 degrees.
             for (const LedLayout *l : {&fan12(), &fan54()}) {
                 // Clockwise at frame 5 subtracts 72 degrees from each LED's angle, and direction
                 // 1 adds them. Both fan layouts must agree with hsv within 1.
                 const auto cw = shot("rainbow_spin", *l, {{{"speed", 50}}}, 5);
                 const auto ccw = shot("rainbow_spin", *l, {{{"speed", 50}, {"direction", 1}}}, 5);
                 // At frame 0 with count 2, the hue goes round twice per turn: an LED at 90
                 // degrees shows hue 0.5.
                 const auto at0 = shot("rainbow_spin", *l, {{{"count", 2}}}, 0);
                 for (int i = 0; i < l->count(); ++i) {
                     const double a = l->leds[std::size_t(i)].angle;
                     QVERIFY2(near(cw[std::size_t(i)], hsv((a - 72.0) / 360.0)), QByteArray::number(i));
                     QVERIFY2(near(ccw[std::size_t(i)], hsv((a + 72.0) / 360.0)), QByteArray::number(i));
                     QVERIFY2(near(at0[std::size_t(i)], hsv(2.0 * a / 360.0)), QByteArray::number(i));
                 }
             }
         }},
        {"rainbow wave: bands across the device",
         [] {
             // Left to right: one colour per column; a wave passes a point every
             // 1250 / speed frames.
             const auto &l = panel();
             // Frame 28 is 25 frames after frame 3, and at speed 50 one wave passes in 1250 / 50 =
             // 25 frames, so each LED nearly repeats.
             const auto c = shot("rainbow_wave", l, {{{"speed", 50}}}, 3);
             const auto later = shot("rainbow_wave", l, {{{"speed", 50}}}, 28);
             const auto down = shot("rainbow_wave", l, {{{"direction", 2}}}, 3);
             std::set<std::tuple<int, int, int>> hues;
             for (int i = 0; i < l.count(); ++i) {
                 for (int j = 0; j < l.count(); ++j) {
                     // By default, LEDs sharing an x show the same colour. With direction 2, LEDs
                     // sharing a y do.
                     if (std::abs(l.leds[std::size_t(i)].x - l.leds[std::size_t(j)].x) < 1e-6f)
                         QVERIFY(c[std::size_t(i)] == c[std::size_t(j)]);
                     if (std::abs(l.leds[std::size_t(i)].y - l.leds[std::size_t(j)].y) < 1e-6f)
                         QVERIFY(down[std::size_t(i)] == down[std::size_t(j)]);
                 }
                 QVERIFY(near(c[std::size_t(i)], later[std::size_t(i)]));
                 hues.insert({c[std::size_t(i)].r, c[std::size_t(i)].g, c[std::size_t(i)].b});
             }
             // At least three distinct colours across the panel, so the bands do not all collapse
             // into one.
             QVERIFY(hues.size() >= 3);
         }},
        {"gradient sweep of one colour is that colour",
         [] {
             // A one-colour list gives that colour at every frame sampled.
             for (int f : {0, 7, 123})
                 QVERIFY(all_equal(shot("gradient_sweep", keyboard(), {{}, {{"colors", {kB}}}}, f), kB));
             // Two colours: both show up, and blends between them.
             const auto c = shot("gradient_sweep", strip30(), {{{"size", 10}}, {{"colors", {kRed, kB}}}}, 0);
             std::set<int> reds;
             for (Rgb8 x : c)
                 reds.insert(x.r);
             // With red and kB, the red channel must span below 40 to above 215 through at least
             // six values, so blends appear between the two colours.
             QVERIFY(*reds.begin() < 40 && *reds.rbegin() > 215 && reds.size() >= 6);
         }},
        {"two-colour spin: halves by angle",
         [] {
             const Args a{{{"size", 0}}, {{"color", {kA}}, {"color2", {kB}}}};
             const auto c = shot("two_color_spin", fan12(), a, 0);
             int first = 0;
             for (int i = 0; i < fan12().count(); ++i) {
                 // The sign of the cosine splits the ring into halves. LEDs lying on the boundary
                 // (cosine near 0) are skipped, and the count of kA must be 5 to 7 of 12.
                 const double x = std::cos(fan12().leds[std::size_t(i)].angle * M_PI / 180.0);
                 if (std::abs(x) > 1e-6)
                     QCOMPARE(c[std::size_t(i)], x > 0 ? kA : kB);
                 first += c[std::size_t(i)] == kA;
             }
             QVERIFY(first >= 5 && first <= 7);
         }},
        {"colour wipe: k LEDs painted after k steps",
         [] {
             // speed 100: one LED a frame; 31 states per wipe on 30 LEDs.
             const Args a{{{"speed", 100}}, {{"colors", {kA, kB}}}};
             // Frame 7 at one LED a frame has LEDs 0 to 6 painted. Frames 30 and 31 are both full,
             // since a wipe on 30 LEDs has 31 states.
             auto c = shot("color_wipe", strip30(), a, 7);
             for (int i = 0; i < 30; ++i)
                 QCOMPARE(c[std::size_t(i)], i < 7 ? kA : kBlack);
             QVERIFY(all_equal(shot("color_wipe", strip30(), a, 30), kA));
             QVERIFY(all_equal(shot("color_wipe", strip30(), a, 31), kA));
             // Frame 33 is two steps into the second wipe, kB painting over kA from index 0.
             c = shot("color_wipe", strip30(), a, 33);
             for (int i = 0; i < 30; ++i)
                 QCOMPARE(c[std::size_t(i)], i < 2 ? kB : kA);
             // Direction 1 wipes from the far end, so frame 7 paints indices 23 to 29.
             c = shot("color_wipe", strip30(), {{{"speed", 100}, {"direction", 1}}, {{"colors", {kA, kB}}}}, 7);
             for (int i = 0; i < 30; ++i)
                 QCOMPARE(c[std::size_t(i)], i >= 23 ? kA : kBlack);
             // speed 50: half an LED a frame. A single colour wipes back to black.
             QCOMPARE(lit_leds(shot("color_wipe", strip30(), {{{"speed", 50}}}, 14)).size(), std::size_t(7));
             // With one colour the second wipe paints black: 31 states for the first wipe plus 30
             // steps leave all 30 LEDs dark.
             QVERIFY(all_black(shot("color_wipe", strip30(), {{{"speed", 100}}, {{"colors", {kA}}}}, 31 + 30)));
             // Every ring of a fan is full when the longest one is.
             int longest = 0;
             for (const LedPoint &p : fan54().leds)
                 longest = std::max(longest, p.group_size);
             // Rings wipe side by side. The fan fills exactly when the frame reaches the largest
             // group_size, and not one frame earlier.
             QVERIFY(all_equal(shot("color_wipe", fan54(), a, longest), kA));
             QVERIFY(!all_equal(shot("color_wipe", fan54(), a, longest - 1), kA));
         }},
        {"chase: fixed blocks moving one LED a step",
         [] {
             // 2 blocks of round(25% * 30 / 2) = 4 LEDs; speed 50 moves 0.6 LEDs a frame.
             const Args a{{{"speed", 50}, {"size", 25}, {"count", 2}}, {{"color", {kA}}, {"color2", {kB}}}};
             const auto start = shot("chase", strip30(), a, 0);
             for (int i = 0; i < 30; ++i)
                 QCOMPARE(start[std::size_t(i)], (i % 15) < 4 ? kA : kB);
             for (int f = 0; f < 60; ++f) {
                 const auto c = shot("chase", strip30(), a, f);
                 // std::count returns ptrdiff_t, and QCOMPARE needs matching types, hence 8L.
                 QCOMPARE(std::count(c.begin(), c.end(), kA), 8L);
                 QCOMPARE(std::count(c.begin(), c.end(), kB), 22L);
                 // 0.6 LEDs a frame, rounded down: frame 5 gives 5 * 50 * 30 / 2500 = 3, so frame
                 // 5 is the start pattern moved 3 LEDs along.
                 const int shift = f * 50 * 30 / 2500;
                 for (int i = 0; i < 30; ++i)
                     QCOMPARE(c[std::size_t((i + shift) % 30)], start[std::size_t(i)]);
             }
         }},
        {"theater chase: every third LED",
         [] {
             // speed 50: a step every 2.5 frames.
             const Args a{{{"speed", 50}}, {{"colors", {kA}}}};
             // One step per 2.5 frames: frame 3 is step 1 and frame 5 step 2. Direction 1 counts
             // places from the far end, so frame 3 lights indices with (29 - i) % 3 == 1.
             for (const auto &[frame, dir, lit] : std::vector<std::tuple<int, int, int>>{{0, 0, 0}, {3, 0, 1}, {5, 0, 2}, {3, 1, 1}}) {
                 const auto c = shot("theater_chase", strip30(), {{{"speed", 50}, {"direction", dir}}, {{"colors", {kA}}}}, frame);
                 for (int i = 0; i < 30; ++i) {
                     const int place = dir ? 29 - i : i;
                     QCOMPARE(c[std::size_t(i)], place % 3 == lit ? kA : kBlack);
                 }
             }
             const auto ring = shot("theater_chase", fan12(), a, 0);
             // On a ring, the LED's own index field picks every third LED instead of its position
             // in the buffer.
             for (int i = 0; i < 12; ++i)
                 QCOMPARE(ring[std::size_t(i)], fan12().leds[std::size_t(i)].index % 3 == 0 ? kA : kBlack);
         }},
        {"marquee: stripes of two",
         [] {
             const auto c = shot("marquee", strip30(), {{{"count", 2}}, {{"colors", {kRed, kWhite}}}}, 0);
             for (int i = 0; i < 30; ++i)
                 QCOMPARE(c[std::size_t(i)], (i / 2) % 2 ? kWhite : kRed);
             const auto later = shot("marquee", strip30(), {{{"count", 2}, {"speed", 50}}, {{"colors", {kRed, kWhite}}}}, 3);
             // At speed 50, frame 3 has moved the stripes exactly one LED, so each LED shows its
             // left neighbour's frame-0 colour.
             for (int i = 1; i < 30; ++i)
                 QCOMPARE(later[std::size_t(i)], c[std::size_t(i - 1)]);
         }},
        {"comet: head in front, tail fading behind",
         [] {
             // Tail 40% of 30 = 12 LEDs, lap 42 places; speed 50 puts the head at 8.4 at frame 5.
             const auto c = shot("comet", strip30(), {{{"speed", 50}, {"size", 40}}, {{"colors", {kA}}}}, 5);
             // The brightest LED is 8, the whole part of the head's 8.4.
             QCOMPARE(int(std::max_element(c.begin(), c.end(), [](Rgb8 x, Rgb8 y) { return lum(x) < lum(y); }) - c.begin()), 8);
             for (int i = 0; i < 30; ++i) {
                 // Ahead of the head everything from index 10 up is dark, while the tail brightens
                 // towards the head, never dimming from 0 to 8.
                 if (i >= 10)
                     QCOMPARE(c[std::size_t(i)], kBlack);
                 if (i > 0 && i <= 8)
                     QVERIFY(lum(c[std::size_t(i)]) >= lum(c[std::size_t(i - 1)]));
             }
             // The 12-LED tail reaches back past index 0, so LED 0 is still lit.
             QVERIFY(c[0] != kBlack);
         }},
        {"scanner: one LED bouncing end to end",
         [] {
             // speed 100: one LED a frame; the bounce on 30 LEDs is 58 steps.
             for (const auto &[frame, led] : std::vector<std::pair<int, int>>{{0, 0}, {10, 10}, {29, 29}, {35, 23}, {57, 1}, {58, 0}}) {
                 const auto c = shot("scanner", strip30(), {{{"speed", 100}, {"size", 0}}, {{"color", {kA}}}}, frame);
                 QCOMPARE(lit_leds(c), std::vector<int>{led});
                 QCOMPARE(c[std::size_t(led)], kA);
             }
             // speed 20: a step every 5 frames.
             QCOMPARE(lit_leds(shot("scanner", strip30(), {{{"speed", 20}, {"size", 0}}}, 52)), std::vector<int>{10});
             // The trail lies where it has been.
             auto c = shot("scanner", strip30(), {{{"speed", 100}, {"size", 30}}, {{"color", {kA}}}}, 10);
             QCOMPARE(c[10], kA);
             QVERIFY(c[9] != kBlack && lum(c[9]) < lum(kA) && lum(c[8]) < lum(c[9]));
             QCOMPARE(c[11], kBlack);
             // At frame 35 the scanner is on its way back at 23, so its trail lies at 24 and LED
             // 22 ahead of it is dark.
             c = shot("scanner", strip30(), {{{"speed", 100}, {"size", 30}}, {{"color", {kA}}}}, 35);
             QVERIFY(c[24] != kBlack && c[22] == kBlack);
         }},
        {"bounce: a ball from the ground to near the top",
         [] {
             int low = 99, high = -1;
             for (int f = 0; f < 100; ++f) {
                 const auto lit = lit_leds(shot("bounce", strip30(), {{{"count", 1}, {"speed", 50}}}, f));
                 // Each frame lights one LED or two adjacent ones, and over 100 frames the ball
                 // touches index 0 and climbs to at least 28.
                 QVERIFY(!lit.empty() && lit.size() <= 2 && lit.back() - lit.front() <= 1);
                 low = std::min(low, lit.front());
                 high = std::max(high, lit.back());
             }
             QCOMPARE(low, 0);
             QVERIFY(high >= 28);
         }},
        {"stack: full at the end of the length",
         [] {
             for (const NamedLayout &nl : layouts()) {
                 for (int length : {40, 250}) {
                     // On every layout and for both lengths the last frame is fully lit, while a
                     // third of the way in some LED is still dark.
                     const auto c = shot("stack", *nl.layout, {}, length - 1, length);
                     QVERIFY2(std::none_of(c.begin(), c.end(), [](Rgb8 x) { return x == kBlack; }), nl.name);
                     QVERIFY2(lit_leds(shot("stack", *nl.layout, {}, length / 3, length)).size() < std::size_t(nl.layout->count()), nl.name);
                 }
             }
             // The first frame has one LED lit, at the end: 29 by default, 0 with direction 1.
             QCOMPARE(lit_leds(shot("stack", strip30(), {}, 0, 300)), std::vector<int>{29});
             QCOMPARE(lit_leds(shot("stack", strip30(), {{{"direction", 1}}}, 0, 300)), std::vector<int>{0});
             // The pile only grows.
             std::size_t before = 0;
             for (int f = 0; f < 300; f += 10) {
                 const auto c = shot("stack", strip30(), {}, f, 300);
                 // Counts the lit run from index 0. Sampled every 10 frames, it must never shrink.
                 std::size_t pile = 0;
                 while (pile < c.size() && c[pile] != kBlack)
                     ++pile;
                 QVERIFY(pile >= before);
                 before = pile;
             }
         }},
        {"sunrise: dark at the start, daylight at the end, bottom first",
         [] {
             for (const NamedLayout &nl : layouts()) {
                 // Over 200 frames: black at frame 0 and the full colour at 199. Mode 1 runs it
                 // backwards, full first and dark last.
                 QVERIFY2(all_black(shot("sunrise", *nl.layout, {{}, {{"color", {kA}}}}, 0, 200)), nl.name);
                 QVERIFY2(all_equal(shot("sunrise", *nl.layout, {{}, {{"color", {kA}}}}, 199, 200), kA), nl.name);
                 QVERIFY2(all_equal(shot("sunrise", *nl.layout, {{{"mode", 1}}, {{"color", {kA}}}}, 0, 200), kA), nl.name);
                 QVERIFY2(all_black(shot("sunrise", *nl.layout, {{{"mode", 1}}}, 199, 200)), nl.name);
             }
             const auto &l = panel();
             const auto c = shot("sunrise", l, {}, 80, 200);
             // The smallest y is the top, so at frame 80 of 200 the lowest LED must be brighter
             // than the highest.
             const auto top = std::min_element(l.leds.begin(), l.leds.end(), [](auto a, auto b) { return a.y < b.y; }) - l.leds.begin();
             const auto bottom = std::max_element(l.leds.begin(), l.leds.end(), [](auto a, auto b) { return a.y < b.y; }) - l.leds.begin();
             QVERIFY(lum(c[std::size_t(bottom)]) > lum(c[std::size_t(top)]));
         }},
        {"police: double flashes on opposite halves",
         [] {
             // speed 50: each flash and gap 2 frames.
             const Args a{{{"speed", 50}}, {{"color", {kRed}}, {"color2", {kB}}}};
             const auto &l = fan12();
             // Frames 0 and 4 are the double flash on one side, frame 2 the gap between them, and
             // frame 8 the other side in the second colour.
             const auto first = shot("police", l, a, 0), gap = shot("police", l, a, 2), third = shot("police", l, a, 4),
                        other = shot("police", l, a, 8);
             int left = 0;
             for (int i = 0; i < l.count(); ++i) {
                 // Angles of 180 degrees or more form one half, which must hold 6 of the 12 LEDs.
                 const bool is_left = l.leds[std::size_t(i)].angle >= 180.f;
                 left += is_left;
                 QCOMPARE(first[std::size_t(i)], is_left ? kRed : kBlack);
                 QCOMPARE(third[std::size_t(i)], is_left ? kRed : kBlack);
                 QCOMPARE(other[std::size_t(i)], is_left ? kBlack : kB);
             }
             QCOMPARE(left, 6);
             QVERIFY(all_black(gap));
             // Mode 1 with one colour lights the whole ring red at frame 1.
             QVERIFY(all_equal(shot("police", l, {{{"speed", 50}, {"mode", 1}}, {{"color", {kRed}}}}, 1), kRed));
         }},
        {"twinkle density: none is dark, full lights every LED",
         [] {
             // Intensity 0 leaves every sampled frame dark.
             for (int f = 0; f < 200; f += 7)
                 QVERIFY(all_black(shot("twinkle", fan54(), {{{"intensity", 0}}}, f)));
             // speed 50: each twinkle lasts 25 frames.
             std::vector<bool> seen(std::size_t(fan54().count()));
             // At full intensity every LED of the 54 must light at least once within two 25-frame
             // twinkles.
             for (int f = 0; f < 50; ++f)
                 for (int i : lit_leds(shot("twinkle", fan54(), {{{"intensity", 100}, {"speed", 50}}}, f)))
                     seen[std::size_t(i)] = true;
             QVERIFY(std::all_of(seen.begin(), seen.end(), [](bool b) { return b; }));
         }},
        {"sparkle: base colour with sparks on it",
         [] {
             const Args none{{{"intensity", 0}}, {{"color", {kB}}}};
             // Intensity 0 shows only the base colour.
             for (int f = 0; f < 100; f += 9)
                 QVERIFY(all_equal(shot("sparkle", panel(), none, f), kB));
             int sparks = 0;
             // With default intensity and white sparks, more than 10 white LED-frames must appear
             // over 100 panel frames.
             for (int f = 0; f < 100; ++f)
                 for (Rgb8 c : shot("sparkle", panel(), {{}, {{"color", {kB}}, {"color2", {kWhite}}}}, f))
                     sparks += c == kWhite;
             QVERIFY(sparks > 10);
         }},
        {"meteor: even fade without randomness",
         [] {
             // Tail 50% of 30 = 15, lap 60 places; speed 50 puts the head at 12 at frame 5.
             const Args a{{{"speed", 50}, {"size", 50}, {"intensity", 0}}, {{"color", {kA}}}};
             Args other = a;
             other.seed = 99;
             const auto c = shot("meteor_rain", strip30(), a, 5);
             // Intensity 0 removes randomness, so seed 99 gives the same frame as seed 1.
             QCOMPARE(c, shot("meteor_rain", strip30(), other, 5));
             // The head sits exactly at 12 in full colour, with everything past it dark.
             QCOMPARE(c[12], kA);
             for (int i = 13; i < 30; ++i)
                 QCOMPARE(c[std::size_t(i)], kBlack);
             // The tail brightens steadily from index 0 to the head, and LED 2 is partly lit.
             for (int i = 1; i <= 12; ++i)
                 QVERIFY(lum(c[std::size_t(i)]) >= lum(c[std::size_t(i - 1)]));
             QVERIFY(lum(c[2]) > 0 && lum(c[2]) < lum(kA));
         }},
        {"lightning: one strike in every period",
         [] {
             // speed 50: a strike every round(5000 / 60) = 83 frames, at most
             // four flashes of at most three frames.
             const int period = 83;
             // Twelve periods of frames for an effect given length 10, so the strike rate must not
             // depend on the length.
             const auto frames = run(effect("lightning"), fan54(), default_values(effect("lightning")), 12 * period, 10);
             const int n = fan54().count();
             for (int k = 0; k < 12; ++k) {
                 int lit = 0;
                 // Counts frames with any lit LED in each 83-frame window: at least one strike and
                 // at most 4 flashes of 3 frames, so 1 to 12.
                 for (int f = k * period; f < (k + 1) * period; ++f)
                     lit += std::any_of(frames.begin() + std::ptrdiff_t(f) * n, frames.begin() + std::ptrdiff_t(f + 1) * n,
                                        [](Rgb8 c) { return c != kBlack; });
                 QVERIFY2(lit >= 1 && lit <= 12, QByteArray::number(k));
             }
         }},
        {"fire: hotter at the bottom",
         [] {
             for (const LedLayout *l : {&panel(), &fan54()}) {
                 float top = 1e9f, bottom = -1e9f;
                 // The smallest y is the top row and the largest the bottom row. Only LEDs exactly
                 // on those rows are summed.
                 for (const LedPoint &p : l->leds)
                     top = std::min(top, p.y), bottom = std::max(bottom, p.y);
                 long hot = 0, cool = 0;
                 for (int f = 0; f < 200; f += 5) {
                     const auto c = shot("fire", *l, {}, f);
                     for (int i = 0; i < l->count(); ++i) {
                         if (l->leds[std::size_t(i)].y == bottom)
                             hot += lum(c[std::size_t(i)]);
                         if (l->leds[std::size_t(i)].y == top)
                             cool += lum(c[std::size_t(i)]);
                     }
                 }
                 // Summed over 40 sampled frames, the bottom row must be more than twice as bright
                 // as the top.
                 QVERIFY(hot > 2 * cool);
             }
         }},
        {"candle without flicker is steady",
         [] {
             // Intensity 0 holds the colour steady at every sampled frame. The defaults must
             // flicker, differing between frames 0 and 40.
             for (int f : {0, 13, 250})
                 QVERIFY(all_equal(shot("candle", fan12(), {{{"intensity", 0}}, {{"color", {kA}}}}, f), kA));
             QVERIFY(shot("candle", fan12(), {}, 0) != shot("candle", fan12(), {}, 40));
         }},
    };
    return all;
}

}  // namespace

// GUI-less main: the tests need no widgets, so only a core application is created.
QTEST_GUILESS_MAIN(TestEffectsLibrary)
#include "tst_effects_library.moc"
