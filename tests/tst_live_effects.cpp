// The effects that follow the sound, fed analysis frames made by hand: each
// shows the part of the sound it is about (beats, loudness, bands) and
// nothing else, and none of them is ever written into the timeline.
#include <QtTest>

#include <set>

#include "effects/effect.h"
#include "effects/live_effects.h"
#include "effects/rig_canvas.h"

using namespace hd::fx;
using hd::audio::AudioFrame;
using hd::audio::kBands;

namespace {

// Looks an effect up by id and stops the whole run with qFatal when it is unknown or has no live
// function, so callers can use the reference and call its live member without checks.
const EffectDecl &effect(const char *id)
{
    const EffectDecl *e = find_effect(id);
    if (!e || !e->live)
        qFatal("no live effect %s", id);
    return *e;
}

// Renders one frame of a live effect for the given layout and sound into a fresh buffer of
// layout.count() colours; a null values pointer means the effect's defaults, otherwise the
// caller's values are copied in.
std::vector<Rgb8> live(const char *id, const LedLayout &layout, const AudioFrame &sound,
                       const ParamValues *values = nullptr)
{
    const EffectDecl &e = effect(id);
    const ParamValues v = values ? *values : default_values(e);
    std::vector<Rgb8> out(std::size_t(layout.count()));
    // The frame number passed is 0 throughout, so only the sound frame decides what shows.
    e.live(RenderInput(e, layout, v, 1), sound, 0, out.data());
    return out;
}

// Counts LEDs with any channel above zero: {0, 0, 1} counts as lit, {0, 0, 0} does not.
int lit(const std::vector<Rgb8> &c)
{
    int n = 0;
    for (Rgb8 x : c)
        n += (x.r | x.g | x.b) != 0 ? 1 : 0;
    return n;
}

// The largest channel, so a full red and a full white both read 255 and a fade can be compared
// whatever the colour.
int brightness(Rgb8 c) { return std::max({int(c.r), int(c.g), int(c.b)}); }

AudioFrame quiet() { return AudioFrame{}; }

// One band at v and the overall level set to the same v; every other band keeps its default. band
// must lie in 0..kBands-1.
AudioFrame only_band(int band, float v)
{
    AudioFrame s;
    s.bands[band] = v;
    s.level = v;
    return s;
}

// The position found indexes params and also the numbers and colors of ParamValues, as the tests
// below use it. An unknown id ends the run, so the return after qFatal is never reached.
int param_index(const EffectDecl &e, const char *id)
{
    for (std::size_t i = 0; i < e.params.size(); ++i)
        if (e.params[i].id == id)
            return int(i);
    qFatal("no parameter %s", id);
    return -1;
}

}  // namespace

class TstLiveEffects : public QObject {
    Q_OBJECT
private slots:
    void silence_leaves_every_live_effect_dark_but_the_glows_floor()
    {
        // Every live effect in the library is checked on layout 17: any that shows something on
        // silence fails, except bass_glow, whose floor must light every LED but stay below 40.
        for (const EffectDecl &e : effect_library()) {
            if (!e.live)
                continue;
            const std::vector<Rgb8> c = live(e.id.c_str(), led_layout(17), quiet());
            if (e.id == "bass_glow")
                QVERIFY2(lit(c) == int(c.size()) && brightness(c[0]) < 40, e.id.c_str());
            else
                QVERIFY2(lit(c) == 0, e.id.c_str());
        }
    }

    void beat_pulse_flashes_the_next_colour_and_fades_over_its_frames()
    {
        const EffectDecl &e = effect("beat_pulse");
        const ParamValues v = default_values(e);
        // The colours and decay are read from the defaults, so the cases keep following them if
        // the defaults change.
        const std::vector<Rgb8> &colors = v.colors[std::size_t(param_index(e, "colors"))];
        const int decay = v.numbers[std::size_t(param_index(e, "decay"))];
        struct Case {
            int beats, since;
            Rgb8 expected;
        };
        // beats counts from 1, so beat n shows colour n - 1, wrapping round the list; since stands
        // for frames_since_beat.
        const Case cases[] = {
            {1, 0, colors[0]},          // the first beat: the first colour, full
            {2, 0, colors[1]},          // the next beat: the next colour
            {4, 0, colors[0]},          // round the list again
            {1, decay, Rgb8{}},         // faded out after `decay` frames
            {1, decay + 5, Rgb8{}},
        };
        for (const Case &c : cases) {
            AudioFrame s;
            s.beats = c.beats;
            s.frames_since_beat = c.since;
            // The beat flag is set only on the frame of the beat itself.
            s.beat = c.since == 0;
            const std::vector<Rgb8> out = live("beat_pulse", led_layout(1), s);
            for (Rgb8 x : out)
                QCOMPARE(x, c.expected);
        }
        // Halfway through the fade, half as bright.
        AudioFrame half;
        half.beats = 1;
        half.frames_since_beat = decay / 2;
        const Rgb8 mid = live("beat_pulse", led_layout(1), half)[0];
        // Integer halving: decay 6 gives 3 frames and a share of 0.5; decay 7 gives 3 frames and 1
        // - 3/7, about 0.57. The tolerance of 2 allows for whole channel values.
        const double share = 1.0 - double(decay / 2) / decay;
        QVERIFY(std::abs(brightness(mid) - share * brightness(colors[0])) <= 2);
    }

    void level_ring_fills_a_fan_round_with_the_loudness()
    {
        const LedLayout &fan = led_layout(1);  // one ring of 12
        for (float level : {0.0f, 0.25f, 0.5f, 1.0f}) {
            AudioFrame s;
            s.level = level;
            const std::vector<Rgb8> c = live("level_ring", fan, s);
            // The lit count is the level times 12, rounded: 0.25 lights 3, 0.5 lights 6, 1.0 all
            // 12.
            QCOMPARE(lit(c), int(std::lround(level * 12)));
        }
        // Half full clockwise is the first six in the ring's running
        // order; counter-clockwise the other six.
        AudioFrame s;
        s.level = 0.5f;
        const EffectDecl &e = effect("level_ring");
        ParamValues back = default_values(e);
        back.numbers[std::size_t(param_index(e, "direction"))] = 1;
        const std::vector<Rgb8> cw = live("level_ring", fan, s), ccw = live("level_ring", fan, s, &back);
        for (int i = 0; i < fan.count(); ++i) {
            // index is the LED's place in the ring's running order, which need not match its place
            // in leds, so the check goes by index rather than by i.
            const int index = fan.leds[std::size_t(i)].index;
            QCOMPARE(brightness(cw[std::size_t(i)]) > 0, index < 6);
            QCOMPARE(brightness(ccw[std::size_t(i)]) > 0, index >= 6);
        }
    }

    void spectrum_bars_rise_in_the_column_of_the_loud_band()
    {
        const LedLayout &panel = led_layout(6);
        // Leftmost and rightmost x of the panel, the columns the lowest and highest bands must
        // land in.
        float left = 1e9f, right = -1e9f;
        for (const LedPoint &p : panel.leds) {
            left = std::min(left, p.x);
            right = std::max(right, p.x);
        }
        // The lowest band at full: only the leftmost column, bottom to top.
        std::vector<Rgb8> c = live("spectrum_bars", panel, only_band(0, 1.0f));
        QVERIFY(lit(c) > 0);
        for (int i = 0; i < panel.count(); ++i)
            if (brightness(c[std::size_t(i)]) > 0)
                QCOMPARE(panel.leds[std::size_t(i)].x, left);
        // The highest band at half: the rightmost column's lower half only.
        c = live("spectrum_bars", panel, only_band(kBands - 1, 0.5f));
        QVERIFY(lit(c) > 0);
        for (int i = 0; i < panel.count(); ++i) {
            const LedPoint &p = panel.leds[std::size_t(i)];
            if (brightness(c[std::size_t(i)]) > 0) {
                QCOMPARE(p.x, right);
                // Larger y is lower, so the lower half is y at or past half the height; the
                // epsilon absorbs float rounding.
                QVERIFY(p.y >= panel.height * 0.5f - 1e-4f);
            }
        }
        // Fewer columns than bands: whichever band is loud, some column shows it.
        for (int band = 0; band < kBands; ++band)
            QVERIFY2(lit(live("spectrum_bars", panel, only_band(band, 1.0f))) > 0, qPrintable(QString::number(band)));
        // A strip has no height for bars: a loud band brightens its part.
        const LedLayout strip = line_layout(16);
        c = live("spectrum_bars", strip, only_band(0, 1.0f));
        QVERIFY(brightness(c.front()) > 200);
        QCOMPARE(brightness(c.back()), 0);
        // A memory module stands up: the low notes at its bottom.
        const LedLayout &memory = led_layout(15);
        int bottom = 0, top = 0;
        // bottom ends as the LED with the largest y, top as the one with the smallest.
        for (int i = 1; i < memory.count(); ++i) {
            if (memory.leds[std::size_t(i)].y > memory.leds[std::size_t(bottom)].y)
                bottom = i;
            if (memory.leds[std::size_t(i)].y < memory.leds[std::size_t(top)].y)
                top = i;
        }
        c = live("spectrum_bars", memory, only_band(0, 1.0f));
        QVERIFY(brightness(c[std::size_t(bottom)]) > 200);
        QCOMPARE(brightness(c[std::size_t(top)]), 0);
    }

    void bass_glow_follows_the_low_bands_only()
    {
        const LedLayout &fan = led_layout(1);
        // Brightness on silence, which the top band alone must not raise.
        const int floor = brightness(live("bass_glow", fan, quiet())[0]);
        AudioFrame bass;
        // Bands 0 to 3 at full must drive the glow to 255.
        for (int b = 0; b < 4; ++b)
            bass.bands[b] = 1.0f;
        QCOMPARE(brightness(live("bass_glow", fan, bass)[0]), 255);
        QCOMPARE(brightness(live("bass_glow", fan, only_band(kBands - 1, 1.0f))[0]), floor);
    }

    void the_rigs_spectrum_puts_low_notes_on_one_side_of_the_case()
    {
        RigCanvas canvas;
        canvas.place({{0, 1, 0.f, 0.f, 100.f, 100.f, 0}, {1, 1, 400.f, 0.f, 100.f, 100.f, 0}});
        const EffectDecl &e = effect("rig_spectrum");
        QVERIFY(e.spatial);
        ParamValues right = default_values(e);
        right.numbers[std::size_t(param_index(e, "direction"))] = 1;
        // First the defaults (null), where band 0 lights row 0 and leaves row 1 dark, then
        // direction 1, where the two sides swap.
        for (const ParamValues *v : {static_cast<const ParamValues *>(nullptr), static_cast<const ParamValues *>(&right)}) {
            const std::vector<Rgb8> low_fan = live("rig_spectrum", canvas.row_layout(v ? 1 : 0), only_band(0, 1.0f), v);
            const std::vector<Rgb8> high_fan = live("rig_spectrum", canvas.row_layout(v ? 0 : 1), only_band(0, 1.0f), v);
            QVERIFY(lit(low_fan) > 0);
            QCOMPARE(lit(high_fan), 0);
        }
    }

    void sensitivity_scales_what_the_sound_shows()
    {
        const EffectDecl &e = effect("level_ring");
        AudioFrame s;
        s.level = 0.25f;
        ParamValues v = default_values(e);
        const int at = param_index(e, "sensitivity");
        std::vector<int> counts;
        for (int sensitivity : {0, 50, 100}) {
            v.numbers[std::size_t(at)] = sensitivity;
            counts.push_back(lit(live("level_ring", led_layout(1), s, &v)));
        }
        // At sensitivity 0 a quarter level shows as 0.0625 of 12, 0.75, which rounds to 1; at 100
        // it becomes 1.0 and fills all 12.
        QCOMPARE(counts, (std::vector<int>{1, 3, 12}));  // 1/4, 1 and 4 times a quarter of 12
    }

    void the_preview_plays_them_to_a_steady_beat()
    {
        // The made-up song beats every 12.5 frames from frame 0.
        std::set<int> beats;
        // Beats at half frames land on the next whole frame: 12.5 on 13, 37.5 on 38, 62.5 on 63,
        // 87.5 on 88.
        for (int f = 0; f < 100; ++f)
            if (demo_sound(f).beat)
                beats.insert(f);
        QCOMPARE(beats, (std::set<int>{0, 13, 25, 38, 50, 63, 75, 88}));
        // And the render the panel shows is the live effect on that song.
        const EffectDecl &e = effect("beat_pulse");
        const ParamValues v = default_values(e);
        const LedLayout &fan = led_layout(17);
        std::vector<Rgb8> a(std::size_t(fan.count())), b(std::size_t(fan.count()));
        // Frames 0 and 13 are beats and 5 falls between them; for each, render on frame f must
        // match live on demo_sound(f) exactly.
        for (int f : {0, 5, 13}) {
            e.render(RenderInput(e, fan, v, 250), f, a.data());
            e.live(RenderInput(e, fan, v, 250), demo_sound(f), f, b.data());
            QCOMPARE(a, b);
        }
    }
};

// No QApplication is made: these tests only call functions and never create widgets.
QTEST_APPLESS_MAIN(TstLiveEffects)
#include "tst_live_effects.moc"
