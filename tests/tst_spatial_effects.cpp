// The effects that render over the rig canvas, on canvas layouts made by
// hand: their declarations; purity; that a device's LEDs rendered alone get
// the colours they get with the whole rig (each device row renders apart);
// and exact fronts: the frame a sweep, a ripple or a wash reaches each LED.
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "effects/color_math.h"
#include "effects/effect.h"
#include "effects/led_layout.h"
#include "rgb8_text.h"


using namespace hd::fx;

namespace {

constexpr int kFrames = 300;
const Rgb8 kBlack{}, kA{200, 100, 0}, kB{0, 60, 240}, kRed{255, 0, 0}, kGreen{0, 255, 0};

struct Pt {
    float x, y;
};

// A device's LEDs at their canvas places on a w x h canvas, as the editor
// hands a spatial effect one device row.
LedLayout canvas(float w, float h, const std::vector<Pt> &pts)
{
    LedLayout l;
    l.type = 0;
    l.shape = LedLayout::Shape::Line;
    l.width = w;
    l.height = h;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        LedPoint p;
        p.x = pts[i].x;
        p.y = pts[i].y;
        p.index = int(i);
        p.group_size = int(pts.size());
        l.leds.push_back(p);
    }
    return l;
}

// A rig on a 1 x 0.6 canvas: three 12-LED fans along the top, a 6 x 6 panel
// below the right one and a 20-LED strip along the bottom.
std::vector<LedLayout> rig_devices()
{
    std::vector<LedLayout> devices;
    for (float cx : {0.15f, 0.45f, 0.75f}) {
        std::vector<Pt> ring;
        for (int k = 0; k < 12; ++k)
            ring.push_back({cx + 0.1f * float(std::sin(k * M_PI / 6)), 0.15f - 0.1f * float(std::cos(k * M_PI / 6))});
        devices.push_back(canvas(1.f, 0.6f, ring));
    }
    std::vector<Pt> panel, strip;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            panel.push_back({0.6f + 0.06f * c, 0.28f + 0.04f * r});
    for (int k = 0; k < 20; ++k)
        strip.push_back({0.02f + 0.0505f * k, 0.57f});
    devices.push_back(canvas(1.f, 0.6f, panel));
    devices.push_back(canvas(1.f, 0.6f, strip));
    return devices;
}

LedLayout merged(const std::vector<LedLayout> &devices)
{
    LedLayout all = devices.front();
    all.leds.clear();
    for (const LedLayout &d : devices)
        all.leds.insert(all.leds.end(), d.leds.begin(), d.leds.end());
    return all;
}

const LedLayout &rig()
{
    static const LedLayout l = merged(rig_devices());
    return l;
}

// An evenly spaced grid of LEDs, one device covering a w x h canvas.
LedLayout grid(float w, float h, int cols, int rows)
{
    std::vector<Pt> pts;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            pts.push_back({w * (c + 0.5f) / cols, h * (r + 0.5f) / rows});
    return canvas(w, h, pts);
}

std::vector<const EffectDecl *> spatial_effects()
{
    std::vector<const EffectDecl *> out;
    for (const EffectDecl &e : effect_library())
        if (e.spatial)
            out.push_back(&e);
    return out;
}

const EffectDecl &effect(const char *id)
{
    const EffectDecl *e = find_effect(id);
    if (!e)
        qFatal("no effect %s", id);
    return *e;
}

int lum(Rgb8 c) { return c.r + c.g + c.b; }

bool near(Rgb8 a, Rgb8 b, int tol)
{
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

using Numbers = std::vector<std::pair<std::string, int>>;
using Colors = std::vector<std::pair<std::string, std::vector<Rgb8>>>;

// Defaults with some numbers and colours replaced, clamped as the panel does.
ParamValues values(const EffectDecl &e, const Numbers &numbers, const Colors &colors = {}, std::uint32_t seed = 1)
{
    ParamValues v = default_values(e);
    auto at = [&](const std::string &id) {
        for (std::size_t i = 0; i < e.params.size(); ++i)
            if (e.params[i].id == id)
                return i;
        qFatal("%s has no parameter %s", e.id.c_str(), id.c_str());
        return std::size_t(0);
    };
    for (const auto &[id, n] : numbers)
        v.numbers[at(id)] = n;
    for (const auto &[id, c] : colors)
        v.colors[at(id)] = c;
    v.seed = seed;
    return clamp_values(e, v);
}

std::vector<Rgb8> render(const EffectDecl &e, const LedLayout &l, const ParamValues &v, int frame)
{
    const RenderInput in(e, l, v, kFrames);
    std::vector<Rgb8> out(std::size_t(l.count()));
    e.render(in, frame, out.data());
    return out;
}

// Frames [0, frames) back to back. Each frame is rendered twice into buffers
// prefilled with different patterns and a guard past the end: both must
// agree (every LED written, nothing else) and the guard survive.
std::vector<Rgb8> run(const EffectDecl &e, const LedLayout &l, const ParamValues &v, bool *complete = nullptr)
{
    const std::size_t n = std::size_t(l.count());
    std::vector<Rgb8> all;
    const RenderInput in(e, l, v, kFrames);
    std::vector<Rgb8> a(n + 1), b(n + 1);
    const Rgb8 guard{7, 77, 177};
    bool ok = true;
    for (int f = 0; f < kFrames; ++f) {
        std::fill(a.begin(), a.end(), Rgb8{1, 2, 3});
        std::fill(b.begin(), b.end(), Rgb8{254, 253, 252});
        a.back() = b.back() = guard;
        e.render(in, f, a.data());
        e.render(in, f, b.data());
        ok = ok && a.back() == guard && b.back() == guard && std::equal(a.begin(), a.end() - 1, b.begin());
        all.insert(all.end(), a.begin(), a.end() - 1);
    }
    if (complete)
        *complete = ok;
    return all;
}

// The first frame < limit at which a one-LED layout shows `want`, and
// whether every frame before it showed `before`; -1 when it never does.
std::pair<int, bool> first_frame(const EffectDecl &e, const LedLayout &one, const ParamValues &v, Rgb8 want, Rgb8 before,
                                 int limit = 200)
{
    bool clean = true;
    for (int f = 0; f < limit; ++f) {
        const Rgb8 c = render(e, one, v, f).front();
        if (c == want)
            return {f, clean};
        clean = clean && c == before;
    }
    return {-1, clean};
}

}  // namespace

Q_DECLARE_METATYPE(Pt)
Q_DECLARE_METATYPE(hd::fx::Rgb8)

class TestSpatialEffects : public QObject {
    Q_OBJECT
private slots:
    void declarations();
    void every_effect_data();
    void every_effect();
    void sweep_timing_data();
    void sweep_timing();
    void sweep_bands_and_rainbow();
    void ripple_timing_data();
    void ripple_timing();
    void wash_covers_behind_the_front_data();
    void wash_covers_behind_the_front();
    void spiral_turns_round_its_centre_data();
    void spiral_turns_round_its_centre();
    void fire_is_hottest_at_the_canvas_bottom();
    void rain_falls_down();
    void spotlight_is_one_wandering_spot();
    void plasma_is_continuous_across_devices();
};

void TestSpatialEffects::declarations()
{
    // Which effects there must be, and which take a centre or an angle.
    struct Want {
        const char *id;
        bool centre, angle, random;
    };
    const std::vector<Want> wanted{{"linear_sweep", false, true, false}, {"color_wash", false, true, false},
                                   {"radial_ripple", true, false, false}, {"spiral", true, false, false},
                                   {"spotlight", false, false, true},    {"canvas_plasma", false, false, false},
                                   {"fire_rising", false, false, true},  {"rain", false, false, true}};
    auto has = [](const EffectDecl &e, const char *id, ParamKind kind) {
        return std::any_of(e.params.begin(), e.params.end(), [&](const ParamDecl &p) { return p.id == id && p.kind == kind; });
    };
    for (const Want &w : wanted) {
        const EffectDecl &e = effect(w.id);
        QVERIFY2(e.spatial, w.id);
        QCOMPARE(e.random, w.random);
        QVERIFY2(has(e, "x", ParamKind::Position) == w.centre && has(e, "y", ParamKind::Position) == w.centre, w.id);
        QVERIFY2(has(e, "angle", ParamKind::Angle) == w.angle, w.id);
        QVERIFY2(has(e, "speed", ParamKind::Speed), w.id);
    }
    QVERIFY(spatial_effects().size() >= wanted.size());

    std::set<std::string> ids, names;
    for (const EffectDecl &e : effect_library())
        QVERIFY2(ids.insert(e.id).second && names.insert(e.name).second, e.id.c_str());
    for (const EffectDecl *e : spatial_effects()) {
        const QByteArray where = QByteArray::fromStdString(e->id);
        QVERIFY2(!e->name.empty() && !e->help.empty() && e->render, where.constData());
        QCOMPARE(find_effect(e->name), e);
        std::set<std::string> pids, positions;
        for (const ParamDecl &p : e->params) {
            const QByteArray at = where + "." + QByteArray::fromStdString(p.id);
            QVERIFY2(pids.insert(p.id).second && !p.name.empty() && !p.help.empty(), at.constData());
            if (p.kind != ParamKind::Color && p.kind != ParamKind::ColorList)
                QVERIFY2(p.min <= p.def && p.def <= p.max, at.constData());
            switch (p.kind) {
            case ParamKind::Position:
                QVERIFY2(p.min == 0 && p.max == 100 && (p.id.back() == 'x' || p.id.back() == 'y'), at.constData());
                positions.insert(p.id);
                break;
            case ParamKind::Angle: QVERIFY2(p.min == 0 && p.max == 359, at.constData()); break;
            case ParamKind::Speed: QVERIFY2(p.min >= 1, at.constData()); break;
            case ParamKind::Choice:
            case ParamKind::Direction:
                QVERIFY2(p.choices.size() >= 2 && p.min == 0 && p.max == int(p.choices.size()) - 1, at.constData());
                break;
            case ParamKind::ColorList: QVERIFY2(!p.colors.empty() && int(p.colors.size()) <= p.max, at.constData()); break;
            case ParamKind::Color: QVERIFY2(p.colors.size() == 1, at.constData()); break;
            default: break;
            }
        }
        // Positions come as x / y pairs, so one click sets a point.
        for (const std::string &id : positions) {
            std::string partner = id;
            partner.back() = id.back() == 'x' ? 'y' : 'x';
            QVERIFY2(positions.count(partner) == 1, (where + "." + QByteArray::fromStdString(id)).constData());
        }
    }
}

void TestSpatialEffects::every_effect_data()
{
    QTest::addColumn<QString>("id");
    for (const EffectDecl *e : spatial_effects())
        QTest::newRow(e->id.c_str()) << QString::fromStdString(e->id);
}

// Pure, complete, lit and moving at its defaults; seeded exactly when it
// says so; and each device rendered alone, in any LED order, gets the
// colours it has within the whole rig.
void TestSpatialEffects::every_effect()
{
    QFETCH(QString, id);
    const EffectDecl &e = effect(id.toLatin1().constData());
    const ParamValues v = default_values(e);
    bool complete = false;
    const std::vector<Rgb8> frames = run(e, rig(), v, &complete);
    QVERIFY(complete);
    QVERIFY(frames == run(e, rig(), v));
    QVERIFY(std::any_of(frames.begin(), frames.end(), [](Rgb8 c) { return c != kBlack; }));
    const std::size_t n = std::size_t(rig().count());
    bool moves = false;
    for (std::size_t f = 1; f < kFrames && !moves; ++f)
        moves = !std::equal(frames.begin(), frames.begin() + std::ptrdiff_t(n), frames.begin() + std::ptrdiff_t(f * n));
    QVERIFY(moves);
    ParamValues other = v;
    other.seed = 2;
    QCOMPARE(run(e, rig(), other) != frames, e.random);

    const std::vector<LedLayout> devices = rig_devices();
    LedLayout backwards = rig();
    std::reverse(backwards.leds.begin(), backwards.leds.end());
    for (int f : {0, 1, 37, 150, 299}) {
        const std::vector<Rgb8> whole = render(e, rig(), v, f);
        QVERIFY(std::equal(whole.begin(), whole.end(), frames.begin() + std::ptrdiff_t(std::size_t(f) * n)));
        std::vector<Rgb8> apart;
        for (const LedLayout &d : devices) {
            const std::vector<Rgb8> c = render(e, d, v, f);
            apart.insert(apart.end(), c.begin(), c.end());
        }
        QCOMPARE(apart, whole);
        std::vector<Rgb8> reversed = render(e, backwards, v, f);
        std::reverse(reversed.begin(), reversed.end());
        QCOMPARE(reversed, whole);
    }
}

// Each LED is a device of its own (a one-LED "fan"); the two-colour sweep
// turns it colour 1 on the first frame f with f / 25 * speed / 100 >= its
// distance from the canvas's starting edge along the angle.
void TestSpatialEffects::sweep_timing_data()
{
    QTest::addColumn<float>("w");
    QTest::addColumn<float>("h");
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("speed");
    QTest::addColumn<std::vector<Pt>>("points");
    QTest::addColumn<std::vector<int>>("first");
    // speed 40: 0.016 canvas lengths a frame, so first = ceil(distance * 62.5).
    QTest::newRow("left to right") << 1.f << 1.f << 0 << 40 << std::vector<Pt>{{0.1f, 0.5f}, {0.5f, 0.5f}, {0.9f, 0.5f}}
                                   << std::vector<int>{7, 32, 57};
    QTest::newRow("left to right, swapped") << 1.f << 1.f << 0 << 40 << std::vector<Pt>{{0.9f, 0.5f}, {0.5f, 0.5f}, {0.1f, 0.5f}}
                                            << std::vector<int>{57, 32, 7};
    // speed 20: 0.008 a frame, first = ceil(distance * 125).
    QTest::newRow("left to right, slower") << 1.f << 1.f << 0 << 20 << std::vector<Pt>{{0.1f, 0.5f}, {0.5f, 0.5f}, {0.9f, 0.5f}}
                                           << std::vector<int>{13, 63, 113};
    // From the right edge: distance 1 - x.
    QTest::newRow("right to left") << 1.f << 0.5f << 180 << 40 << std::vector<Pt>{{0.1f, 0.25f}, {0.5f, 0.25f}, {0.9f, 0.25f}}
                                   << std::vector<int>{57, 32, 7};
    QTest::newRow("top to bottom") << 1.f << 1.f << 90 << 40 << std::vector<Pt>{{0.9f, 0.2f}, {0.1f, 0.6f}, {0.5f, 0.7f}}
                                   << std::vector<int>{13, 38, 44};
    // From the bottom edge of a 0.5 high canvas: distance 0.5 - y.
    QTest::newRow("bottom to top") << 1.f << 0.5f << 270 << 40 << std::vector<Pt>{{0.3f, 0.12f}, {0.6f, 0.3f}, {0.2f, 0.45f}}
                                   << std::vector<int>{24, 13, 4};
    // Down and right: distance (x + y) / sqrt 2 from the top-left corner.
    QTest::newRow("diagonal") << 1.f << 1.f << 45 << 40 << std::vector<Pt>{{0.2f, 0.3f}, {0.6f, 0.1f}, {0.7f, 0.7f}}
                              << std::vector<int>{23, 31, 62};
}

void TestSpatialEffects::sweep_timing()
{
    QFETCH(float, w);
    QFETCH(float, h);
    QFETCH(int, angle);
    QFETCH(int, speed);
    QFETCH(std::vector<Pt>, points);
    QFETCH(std::vector<int>, first);
    const EffectDecl &e = effect("linear_sweep");
    // Bands a whole canvas length wide: an LED stays lit well past its first frame.
    const ParamValues v = values(e, {{"mode", 0}, {"angle", angle}, {"speed", speed}, {"size", 100}}, {{"color", {kA}}, {"color2", {kB}}});
    std::vector<int> got;
    for (const Pt &p : points) {
        const auto [frame, clean] = first_frame(e, canvas(w, h, {p}), v, kA, kB);
        QVERIFY2(clean, "colour 2 until the front arrives");
        got.push_back(frame);
    }
    QCOMPARE(got, first);
    // Left to right, one LED's first frame follows its left neighbour's by
    // the distance between them over the speed.
    if (angle == 0) {
        for (std::size_t i = 1; i < points.size(); ++i) {
            const double seconds = (points[i].x - points[i - 1].x) / (speed / 100.0);
            QCOMPARE(got[i] - got[i - 1], int(std::lround(seconds * 25.0)));
        }
    }
}

void TestSpatialEffects::sweep_bands_and_rainbow()
{
    const EffectDecl &e = effect("linear_sweep");
    // Bands 0.1 wide at 0.016 a frame: the LED at x = 0.1 is colour 1 while
    // the front is 0 .. 0.1 past it (frames 7 .. 12), colour 2 for the next
    // band (13 .. 18), then colour 1 again (19 .. 24 or 25).
    const ParamValues v = values(e, {{"speed", 40}, {"size", 10}}, {{"color", {kA}}, {"color2", {kB}}});
    const LedLayout one = canvas(1.f, 0.5f, {{0.1f, 0.25f}});
    for (const auto &[frame, want] : std::vector<std::pair<int, Rgb8>>{{6, kB}, {7, kA}, {12, kA}, {13, kB}, {18, kB}, {19, kA}, {24, kA}, {26, kB}})
        QCOMPARE(render(e, one, v, frame).front(), want);
    // The rainbow travels with the front: what x shows at frame f, x + 0.16
    // shows ten frames later; one column shares one colour.
    const ParamValues rainbow = values(e, {{"mode", 1}, {"speed", 40}, {"size", 30}});
    const LedLayout two = canvas(1.f, 0.5f, {{0.1f, 0.1f}, {0.26f, 0.4f}, {0.1f, 0.45f}});
    for (int f : {10, 33, 120}) {
        const std::vector<Rgb8> now = render(e, two, rainbow, f), later = render(e, two, rainbow, f + 10);
        QVERIFY(near(now[0], later[1], 2));
        QCOMPARE(now[0], now[2]);
        QVERIFY(!near(now[0], now[1], 20));
    }
    // The hue runs one turn every two bands behind the front: 0.06 behind
    // it is hue 0.1, one band (0.3) behind it hue 0.5.
    const LedLayout one_led = canvas(1.f, 0.5f, {{0.1f, 0.25f}});
    QVERIFY(near(render(e, one_led, rainbow, 10).front(), hsv(0.1), 2));
    QVERIFY(near(render(e, one_led, rainbow, 25).front(), hsv(0.5), 2));
}

void TestSpatialEffects::ripple_timing_data()
{
    QTest::addColumn<int>("cx");
    QTest::addColumn<int>("cy");
    QTest::addColumn<std::vector<Pt>>("points");
    QTest::addColumn<std::vector<int>>("first");
    // Canvas 1 x 0.5, speed 40: rings spread 0.016 a frame; first = ceil(d * 62.5).
    // From the middle (0.5, 0.25): left and right 0.3 away (frame 19), a
    // mirrored pair 0.2 away (13), and a far corner 0.492 away (31).
    QTest::newRow("middle") << 50 << 50
                            << std::vector<Pt>{{0.2f, 0.25f}, {0.8f, 0.25f}, {0.62f, 0.41f}, {0.38f, 0.09f}, {0.95f, 0.45f}}
                            << std::vector<int>{19, 19, 13, 13, 31};
    // From the top-left corner: 0.320 (21) and 0.838 (53) away.
    QTest::newRow("corner") << 0 << 0 << std::vector<Pt>{{0.2f, 0.25f}, {0.8f, 0.25f}} << std::vector<int>{21, 53};
}

void TestSpatialEffects::ripple_timing()
{
    QFETCH(int, cx);
    QFETCH(int, cy);
    QFETCH(std::vector<Pt>, points);
    QFETCH(std::vector<int>, first);
    const EffectDecl &e = effect("radial_ripple");
    const ParamValues v = values(e, {{"x", cx}, {"y", cy}, {"speed", 40}, {"size", 10}}, {{"colors", {kRed, kGreen}}});
    std::vector<int> got;
    for (const Pt &p : points) {
        const LedLayout one = canvas(1.f, 0.5f, {p});
        int lit = -1;
        for (int f = 0; f < 200 && lit < 0; ++f) {
            const Rgb8 c = render(e, one, v, f).front();
            if (c != kBlack) {
                lit = f;
                // The leading edge of the first ring: its colour, nearly full.
                QVERIFY2(c.r >= 200 && c.g == 0 && c.b == 0, qPrintable(QString::asprintf("%d,%d,%d", c.r, c.g, c.b)));
            }
        }
        got.push_back(lit);
    }
    QCOMPARE(got, first);
    // The second ring, 0.2 behind the first, takes the second colour: the
    // LED 0.3 from the middle meets it at frame ceil(0.5 * 62.5) = 32.
    if (cx == 50) {
        const LedLayout left = canvas(1.f, 0.5f, {points.front()});
        QCOMPARE(render(e, left, v, 31).front(), kBlack);
        const Rgb8 c = render(e, left, v, 32).front();
        QVERIFY(c.g >= 200 && c.r == 0);
    }
}

void TestSpatialEffects::wash_covers_behind_the_front_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("frame");
    QTest::addColumn<std::vector<Rgb8>>("colors");
    QTest::addColumn<int>("axis");  // 0: x, 1: y, 2: 1 - x
    QTest::addColumn<double>("reach");
    QTest::addColumn<Rgb8>("now");
    QTest::addColumn<Rgb8>("before");
    // Canvas 1 x 0.5, speed 40: the front travels 0.016 a frame; a wash
    // crosses it in 1 (left to right) or 0.5 (top to bottom) canvas lengths.
    const std::vector<Rgb8> two{kA, kB}, one{kA};
    QTest::newRow("first wash") << 0 << 20 << two << 0 << 0.32 << kA << kBlack;
    QTest::newRow("second wash over the first") << 0 << 70 << two << 0 << 0.12 << kB << kA;
    QTest::newRow("top to bottom") << 90 << 20 << two << 1 << 0.32 << kA << kBlack;
    QTest::newRow("top to bottom, second wash") << 90 << 40 << two << 1 << 0.14 << kB << kA;
    QTest::newRow("right to left") << 180 << 20 << two << 2 << 0.32 << kA << kBlack;
    QTest::newRow("one colour alternates with black") << 0 << 70 << one << 0 << 0.12 << kBlack << kA;
}

void TestSpatialEffects::wash_covers_behind_the_front()
{
    QFETCH(int, angle);
    QFETCH(int, frame);
    QFETCH(std::vector<Rgb8>, colors);
    QFETCH(int, axis);
    QFETCH(double, reach);
    QFETCH(Rgb8, now);
    QFETCH(Rgb8, before);
    const EffectDecl &e = effect("color_wash");
    const LedLayout l = grid(1.f, 0.5f, 10, 5);  // LEDs at 0.05 + 0.1 k: never on a front
    const std::vector<Rgb8> c = render(e, l, values(e, {{"angle", angle}, {"speed", 40}}, {{"colors", colors}}), frame);
    int behind = 0;
    for (int i = 0; i < l.count(); ++i) {
        const LedPoint &p = l.leds[std::size_t(i)];
        const double place = axis == 0 ? p.x : axis == 1 ? p.y : 1.0 - p.x;
        behind += place <= reach;
        QCOMPARE(c[std::size_t(i)], place <= reach ? now : before);
    }
    QVERIFY(behind > 0 && behind < l.count());
}

void TestSpatialEffects::spiral_turns_round_its_centre_data()
{
    QTest::addColumn<int>("cx");
    QTest::addColumn<int>("cy");
    QTest::addColumn<int>("direction");
    QTest::newRow("middle, clockwise") << 50 << 50 << 0;
    QTest::newRow("middle, counter-clockwise") << 50 << 50 << 1;
    QTest::newRow("off centre") << 30 << 60 << 0;
}

// Straight spokes, one arm, speed 50: 0.04 turns a frame, so in 5 frames the
// arm moves 72 degrees round the centre.
void TestSpatialEffects::spiral_turns_round_its_centre()
{
    QFETCH(int, cx);
    QFETCH(int, cy);
    QFETCH(int, direction);
    const EffectDecl &e = effect("spiral");
    const ParamValues v = values(e, {{"x", cx}, {"y", cy}, {"direction", direction}, {"speed", 50}, {"count", 1}, {"size", 0}},
                                 {{"colors", {kA}}});
    const double x0 = cx / 100.0, y0 = cy / 100.0, r = 0.2;
    auto at = [&](double degrees) {
        const double a = degrees * M_PI / 180.0;  // clockwise on a canvas whose y runs down
        return Pt{float(x0 + r * std::cos(a)), float(y0 + r * std::sin(a))};
    };
    const double turn = direction == 0 ? 72.0 : -72.0;
    for (double start : {60.0, 100.0, 250.0}) {
        const LedLayout pair = canvas(1.f, 1.f, {at(start), at(start + turn)});
        const std::vector<Rgb8> before = render(e, pair, v, 0), after = render(e, pair, v, 5);
        QVERIFY2(near(before[0], after[1], 3), qPrintable(QString::number(start)));
        QVERIFY(!near(before[0], after[0], 10));
    }
    // Same angle, twice as far: straight spokes give the same colour.
    const LedLayout spoke = canvas(1.f, 1.f, {at(130.0), Pt{float(x0 + 0.1 * std::cos(130.0 * M_PI / 180.0)), float(y0 + 0.1 * std::sin(130.0 * M_PI / 180.0))}});
    const std::vector<Rgb8> c = render(e, spoke, v, 0);
    QVERIFY(near(c[0], c[1], 2));
}

void TestSpatialEffects::fire_is_hottest_at_the_canvas_bottom()
{
    const EffectDecl &e = effect("fire_rising");
    // Two devices: a strip along the top of the canvas and one along the bottom.
    std::vector<Pt> top, bottom;
    for (int k = 0; k < 20; ++k) {
        top.push_back({0.025f + 0.05f * k, 0.02f});
        bottom.push_back({0.025f + 0.05f * k, 0.58f});
    }
    auto heat = [&](const std::vector<Pt> &strip, int height) {
        long sum = 0;
        const ParamValues v = values(e, {{"intensity", height}});
        for (int f = 0; f < 200; f += 4)
            for (Rgb8 c : render(e, canvas(1.f, 0.6f, strip), v, f))
                sum += lum(c);
        return sum;
    };
    QVERIFY(heat(bottom, 60) > 3 * heat(top, 60));
    QVERIFY(heat(top, 100) > 2 * heat(top, 0));
}

// The light of an LED low in a column follows that of one higher up, a
// drop's fall between them later: between 0.2 / 1.25 and 0.2 / 0.75 s at
// speed 50 (1 canvas length a second), 4 .. 6.7 frames.
void TestSpatialEffects::rain_falls_down()
{
    const EffectDecl &e = effect("rain");
    const LedLayout high = canvas(1.f, 0.6f, {{0.5f, 0.1f}}), low = canvas(1.f, 0.6f, {{0.5f, 0.3f}});
    const ParamValues v = values(e, {{"speed", 50}, {"intensity", 100}}, {{"color", {kA}}, {"color2", {kBlack}}});
    std::vector<int> up, down;
    for (int f = 0; f < 500; ++f) {
        up.push_back(lum(render(e, high, v, f).front()));
        down.push_back(lum(render(e, low, v, f).front()));
    }
    QVERIFY(std::count_if(up.begin(), up.end(), [](int x) { return x > 0; }) > 20);
    int best = 0;
    long best_score = -1;
    for (int lag = -20; lag <= 20; ++lag) {
        long score = 0;
        for (int f = 20; f < 480; ++f)  // up[f - lag] stays inside 0 .. 499
            score += long(up[std::size_t(f - lag)]) * down[std::size_t(f)];
        if (score > best_score)
            best_score = score, best = lag;
    }
    QVERIFY2(best >= 4 && best <= 7, qPrintable(QString::number(best)));
    // A dry sky stays the sky's colour.
    const ParamValues dry = values(e, {{"intensity", 0}}, {{"color2", {kB}}});
    for (int f = 0; f < 100; f += 3)
        for (Rgb8 c : render(e, rig(), dry, f))
            QCOMPARE(c, kB);
}

// At every frame the LEDs off the background lie within one spot (radius
// 0.03 + size * 0.004), and over time the spot visits much of the canvas.
void TestSpatialEffects::spotlight_is_one_wandering_spot()
{
    const EffectDecl &e = effect("spotlight");
    const LedLayout l = grid(1.f, 0.6f, 20, 12);
    const ParamValues v = values(e, {{"size", 20}, {"count", 1}}, {{"color", {kA}}, {"color2", {kBlack}}});
    const double radius = 0.03 + 20 * 0.004;
    std::vector<bool> visited(std::size_t(l.count()));
    for (int f = 0; f < kFrames; f += 2) {
        const std::vector<Rgb8> c = render(e, l, v, f);
        std::vector<LedPoint> lit;
        for (int i = 0; i < l.count(); ++i)
            if (c[std::size_t(i)] != kBlack) {
                lit.push_back(l.leds[std::size_t(i)]);
                visited[std::size_t(i)] = true;
            }
        for (const LedPoint &a : lit)
            for (const LedPoint &b : lit)
                QVERIFY(std::hypot(a.x - b.x, a.y - b.y) <= 2.0 * radius + 1e-6);
    }
    QVERIFY(std::count(visited.begin(), visited.end(), true) > l.count() / 4);
}

// Two LEDs a thousandth apart, on different devices, get nearly one colour;
// the field flows over time.
void TestSpatialEffects::plasma_is_continuous_across_devices()
{
    const EffectDecl &e = effect("canvas_plasma");
    const ParamValues v = default_values(e);
    const LedLayout a = canvas(1.f, 0.6f, {{0.5f, 0.3f}}), b = canvas(1.f, 0.6f, {{0.501f, 0.3f}});
    int changes = 0;
    Rgb8 last = render(e, a, v, 0).front();
    for (int f = 0; f < 100; ++f) {
        const Rgb8 ca = render(e, a, v, f).front();
        QVERIFY(near(ca, render(e, b, v, f).front(), 12));
        changes += ca != last;
        last = ca;
    }
    QVERIFY(changes > 50);
}

QTEST_GUILESS_MAIN(TestSpatialEffects)
#include "tst_spatial_effects.moc"
