// Rendered effects as timeline blocks: equal frames merge, runs the devices'
// fade reproduces become Motion blocks, and a result always fits the room
// the row has, while playing the blocks shows what was rendered.
#include <QtTest>

#include "effects/effect.h"
#include "effects/effect_blocks.h"
#include "output/reports.h"

using namespace hd;
using namespace hd::fx;

namespace {

// Frames of `n` LEDs, all LEDs one colour per frame.
std::vector<Rgb8> uniform_frames(const std::vector<Rgb8> &colors, int n)
{
    std::vector<Rgb8> out;
    for (Rgb8 c : colors)
        out.insert(out.end(), std::size_t(n), c);
    return out;
}

Rgb8 first_led(const EffectRun::Block &b)
{
    const Rgb c = b.colors.get()->at(0);
    return Rgb8{std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b)};
}

// One writer's levels, frame by frame, for a block sequence of one LED
// component: the writers' own fade step, called once a frame while a
// Motion block is under the playhead, jumping otherwise.
std::vector<int> writer_levels(const std::vector<std::pair<int, std::pair<int, bool>>> &blocks)
{
    std::vector<int> shown;
    int level = 0, step = 0;
    int recorded[2] = {-1, -1};
    int index = 1;
    for (const auto &[target, rest] : blocks) {
        const auto [frames, motion] = rest;
        const int d = fade_divisor(kOrigin, kOrigin + 2 * frames, 1);
        for (int f = 0; f < frames; ++f) {
            if (motion)
                fade_step(level, step, recorded, target, index, d);
            else
                level = target;
            shown.push_back(level);
        }
        ++index;
    }
    return shown;
}

// A made-up effect for the cap: another colour on every frame.
void every_frame(const RenderInput &in, int frame, Rgb8 *out)
{
    for (int k = 0; k < in.layout().count(); ++k)
        out[k] = Rgb8{std::uint8_t(frame), std::uint8_t(frame >> 8), std::uint8_t(k)};
}
const EffectDecl kEveryFrame{"every_frame", "Every frame", "A new colour every frame.", false, {}, every_frame};

}  // namespace

class TstEffectBlocks : public QObject {
    Q_OBJECT

private slots:
    void equal_frames_merge_into_one_block()
    {
        const Rgb8 a{10, 0, 0}, b{0, 20, 0}, c{0, 0, 30};
        const std::vector<Rgb8> frames = uniform_frames({a, a, a, b, b, c, a}, 4);
        const EffectRun run = blocks_of_frames(frames, 4, 1, 1, true);
        QCOMPARE(int(run.blocks.size()), 4);
        const int lengths[] = {3, 2, 1, 1};
        const Rgb8 colors[] = {a, b, c, a};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(run.blocks[std::size_t(i)].frames, lengths[i]);
            QVERIFY(first_led(run.blocks[std::size_t(i)]) == colors[i]);
            QVERIFY(!run.blocks[std::size_t(i)].motion);
        }
        QVERIFY(play_blocks(run) == frames);
    }

    // A run the writers' fade gives, frame for frame, comes back as one
    // Motion block; the test's levels come from the writers' own step.
    void a_run_the_fade_reproduces_becomes_one_motion_block_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("frames");
        QTest::newRow("rising over 10 frames") << 0 << 200 << 10;
        QTest::newRow("falling over 25 frames") << 250 << 3 << 25;
        QTest::newRow("odd length, uneven step") << 17 << 255 << 51;
        QTest::newRow("short: 4 frames") << 40 << 100 << 4;
    }
    void a_run_the_fade_reproduces_becomes_one_motion_block()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, frames);
        // Shown: `from` for 4 frames, the fade, then 2 frames of another
        // colour; green runs the other way, blue stays.
        const auto levels = [&](int a, int b) {
            return writer_levels({{a, {4, false}}, {b, {frames, true}}, {77, {2, false}}});
        };
        const std::vector<int> red = levels(from, to), green = levels(255 - from, 255 - to), blue = levels(9, 9);
        std::vector<Rgb8> rendered;
        for (std::size_t f = 0; f < red.size(); ++f)
            for (int k = 0; k < 3; ++k)  // three LEDs, the last dark
                rendered.push_back(k < 2 ? Rgb8{std::uint8_t(red[f]), std::uint8_t(green[f]), std::uint8_t(blue[f])}
                                         : Rgb8{});
        const EffectRun run = blocks_of_frames(rendered, 3, 1, 1, true);
        QCOMPARE(int(run.blocks.size()), 3);
        QVERIFY(!run.blocks[0].motion);
        QVERIFY(run.blocks[1].motion);
        QCOMPARE(run.blocks[1].frames, frames);
        QCOMPARE(int(first_led(run.blocks[1]).r), to);
        QVERIFY(play_blocks(run) == rendered);

        // Without a fade (the keyboard) the same frames stay frame blocks.
        const EffectRun plain = blocks_of_frames(rendered, 3, 1, 1, false);
        for (const EffectRun::Block &b : plain.blocks)
            QVERIFY(!b.motion);
        QVERIFY(plain.blocks.size() > run.blocks.size());
        QVERIFY(play_blocks(plain) == rendered);
    }

    // A smooth ramp that is not the fade's (the fade reaches its target
    // halfway through its block) is not turned into one.
    void a_ramp_the_fade_does_not_give_stays_as_frames()
    {
        std::vector<Rgb8> colors;
        for (int f = 0; f < 20; ++f)
            colors.push_back(Rgb8{std::uint8_t(10 * f), 0, 0});
        const std::vector<Rgb8> frames = uniform_frames(colors, 2);
        const EffectRun run = blocks_of_frames(frames, 2, 1, 1, true);
        QVERIFY(play_blocks(run) == frames);
        int motion_frames = 0;
        for (const EffectRun::Block &b : run.blocks)
            motion_frames += b.motion ? b.frames : 0;
        QVERIFY(motion_frames < 20);
    }

    // An effect that changes every frame, 40 s long, fits whatever room is
    // left: coarser steps, each holding its first frame, never more blocks.
    void a_result_fits_the_rows_room_data()
    {
        QTest::addColumn<int>("room");
        QTest::addColumn<int>("hold");
        QTest::newRow("an empty row") << 999 << 2;
        QTest::newRow("half full") << 500 << 2;
        QTest::newRow("little room") << 60 << 17;
        QTest::newRow("one slot") << 1 << 1000;
    }
    void a_result_fits_the_rows_room()
    {
        QFETCH(int, room);
        QFETCH(int, hold);
        const LedLayout layout = line_layout(5);
        RunOptions o;
        o.length = 1000;
        o.max_blocks = room;
        EffectRun run;
        QVERIFY(make_effect_run(kEveryFrame, default_values(kEveryFrame), layout, o, run));
        QVERIFY(int(run.blocks.size()) <= room);
        QCOMPARE(run.hold, hold);
        QCOMPARE(run.frames(), 1000);
        // Each block shows its first frame's colours.
        const std::vector<Rgb8> shown = play_blocks(run);
        QCOMPARE(int(shown.size()), 1000 * 5);
        for (int f = 0; f < 1000; f += 37) {
            const int sampled = f / hold * hold;
            QCOMPARE(int(shown[std::size_t(f * 5)].r), sampled & 0xff);
            QCOMPARE(int(shown[std::size_t(f * 5)].g), sampled >> 8);
        }
    }

    void no_room_or_no_leds_makes_nothing()
    {
        RunOptions o;
        o.max_blocks = 0;
        EffectRun run;
        QVERIFY(!make_effect_run(kEveryFrame, {}, line_layout(5), o, run));
        QVERIFY(run.blocks.empty());
        o.max_blocks = 10;
        QVERIFY(!make_effect_run(kEveryFrame, {}, LedLayout{}, o, run));
    }

    // Every effect of the library at its defaults, on a ring fan, the panel
    // and a strip: its blocks play back exactly what it rendered, and stay
    // within a full row's room.
    void every_effect_plays_back_what_it_rendered()
    {
        const LedLayout *layouts[] = {&led_layout(17), &led_layout(6), &led_layout(7)};
        for (const EffectDecl &e : effect_library()) {
            for (const LedLayout *layout : layouts) {
                const QByteArray what = QByteArray::fromStdString(e.id) + " on type " + QByteArray::number(layout->type);
                RunOptions o;
                o.length = 250;
                EffectRun run;
                QVERIFY2(make_effect_run(e, default_values(e), *layout, o, run), what);
                QVERIFY2(run.hold == 1, what);
                QVERIFY2(int(run.blocks.size()) <= 250, what);
                const int n = layout->count();
                std::vector<Rgb8> rendered(std::size_t(250 * n));
                const ParamValues v = default_values(e);
                const RenderInput in(e, *layout, v, 250);
                for (int f = 0; f < 250; ++f)
                    e.render(in, f, rendered.data() + std::size_t(f * n));
                QVERIFY2(play_blocks(run) == rendered, what);
            }
        }
    }
};

QTEST_APPLESS_MAIN(TstEffectBlocks)
#include "tst_effect_blocks.moc"
