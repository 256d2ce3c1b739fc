#include "effects/effect_blocks.h"

#include <algorithm>
#include <cstring>

#include "output/reports.h"

namespace hd::fx {

namespace {

// A fade longer than this is not looked for: 10 s of one Motion block.
constexpr int kLongestFade = 250;

bool same(const Rgb8 *a, const Rgb8 *b, int n)
{
    return std::memcmp(a, b, sizeof(Rgb8) * std::size_t(n)) == 0;
}

ColorsRef colors_of(const Rgb8 *frame, int n)
{
    ColorsRef ref = ColorsRef::make(n);
    BlockColors *c = ref.fill();
    for (int k = 0; k < n; ++k) {
        c->r()[k] = frame[k].r;
        c->g()[k] = frame[k].g;
        c->b()[k] = frame[k].b;
    }
    return ref;
}

// The divisor the writers use for a Motion block `frames` long (it depends
// on the length only, whatever the zoom and the block's place).
int divisor(int frames)
{
    return fade_divisor(kOrigin, kOrigin + 2 * frames, 1);
}

// Fades `levels` (3 per LED) one frame toward `target`, as a writer does.
struct FadeState {
    std::vector<int> level, step, recorded;  // recorded: 2 per component
    void start(const Rgb8 *from, int n)
    {
        level.resize(std::size_t(3 * n));
        step.assign(std::size_t(3 * n), 0);
        recorded.assign(std::size_t(6 * n), -1);
        for (int k = 0; k < n; ++k) {
            level[std::size_t(3 * k)] = from[k].r;
            level[std::size_t(3 * k + 1)] = from[k].g;
            level[std::size_t(3 * k + 2)] = from[k].b;
        }
    }
    void advance(const Rgb8 *target, int n, int block, int d)
    {
        for (int k = 0; k < n; ++k) {
            const int t[3] = {target[k].r, target[k].g, target[k].b};
            for (int c = 0; c < 3; ++c) {
                const std::size_t i = std::size_t(3 * k + c);
                int(&rec)[2] = *reinterpret_cast<int(*)[2]>(&recorded[2 * i]);
                fade_step(level[i], step[i], rec, t[c], block, d);
            }
        }
    }
    bool shows(const Rgb8 *frame, int n) const
    {
        for (int k = 0; k < n; ++k)
            if (level[std::size_t(3 * k)] != frame[k].r || level[std::size_t(3 * k + 1)] != frame[k].g ||
                level[std::size_t(3 * k + 2)] != frame[k].b)
                return false;
        return true;
    }
};

// Whether the first frame of a fade from `before` toward `target` with
// divisor d shows `f1`, each component stepped as a writer steps it.
bool first_step_shows(const Rgb8 *before, const Rgb8 *target, const Rgb8 *f1, int n, int d)
{
    for (int k = 0; k < n; ++k) {
        const int from[3] = {before[k].r, before[k].g, before[k].b};
        const int to[3] = {target[k].r, target[k].g, target[k].b};
        const int shown[3] = {f1[k].r, f1[k].g, f1[k].b};
        for (int c = 0; c < 3; ++c) {
            int level = from[c], step = 0;
            int recorded[2] = {-1, -1};
            fade_step(level, step, recorded, to[c], 1, d);
            if (level != shown[c])
                return false;
        }
    }
    return true;
}

// How many frames from `first` on (at least 2) one Motion block starting
// from `before` reproduces exactly; 0 when none does.
int fade_run(const Rgb8 *frames, int count, int n, int first, const Rgb8 *before, FadeState &fade,
             std::vector<std::uint8_t> &settling)
{
    const int most = std::min(kLongestFade, count - first);
    const Rgb8 *f1 = frames + std::size_t(first) * std::size_t(n);
    // A fade moves each component by the same step every frame, then, at
    // its target, stops; the writers' clamping may add up to two odd moves
    // on the way (past 0 or 255, then back to the target). A component that
    // did not move on the first frame has a step of 0 and never moves in
    // the block. Find how far the frames keep to that; only lengths within
    // it can be a fade.
    settling.assign(std::size_t(3 * n), 0);
    int extent = 1;
    for (; extent < most; ++extent) {
        const Rgb8 *prev = frames + std::size_t(first + extent - 1) * std::size_t(n);
        const Rgb8 *cur = prev + n;
        bool ok = true;
        for (int k = 0; k < n && ok; ++k) {
            const int s[3] = {f1[k].r - before[k].r, f1[k].g - before[k].g, f1[k].b - before[k].b};
            const int d[3] = {cur[k].r - prev[k].r, cur[k].g - prev[k].g, cur[k].b - prev[k].b};
            for (int c = 0; c < 3 && ok; ++c) {
                if (s[c] == 0) {
                    ok = d[c] == 0;
                    continue;
                }
                std::uint8_t &odd = settling[std::size_t(3 * k + c)];
                if (odd == 0 && d[c] == s[c])
                    continue;  // still moving by its step
                if (odd == 0)
                    odd = 1;  // left its step: from here on it settles
                if (d[c] != 0 && ++odd > 3)
                    ok = false;
            }
        }
        if (!ok)
            break;
    }
    for (int length = extent; length >= 2; --length) {
        const Rgb8 *target = frames + std::size_t(first + length - 1) * std::size_t(n);
        const int d = divisor(length);
        // The first frame rules most lengths out, mostly at the first LED.
        if (!first_step_shows(before, target, f1, n, d))
            continue;
        fade.start(before, n);
        fade.advance(target, n, 1, d);
        bool ok = fade.shows(f1, n);
        for (int f = 1; f < length && ok; ++f) {
            fade.advance(target, n, 1, d);
            ok = fade.shows(frames + std::size_t(first + f) * std::size_t(n), n);
        }
        if (ok)
            return length;
    }
    return 0;
}

}  // namespace

int EffectRun::frames() const
{
    int total = 0;
    for (const Block &b : blocks)
        total += b.frames;
    return total;
}

EffectRun blocks_of_frames(const std::vector<Rgb8> &frames, int leds, int hold, int last_hold, bool fades)
{
    EffectRun run;
    run.leds = leds;
    run.hold = std::max(1, hold);
    if (leds < 1)
        return run;
    const int steps = int(frames.size() / std::size_t(leds));
    auto at = [&](int s) { return frames.data() + std::size_t(s) * std::size_t(leds); };
    auto frames_of = [&](int s) { return s == steps - 1 ? last_hold : run.hold; };
    FadeState fade;
    std::vector<std::uint8_t> settling;
    int s = 0;
    while (s < steps) {
        // A plain block: this step and the equal ones after it.
        int plain = 1;
        while (s + plain < steps && same(at(s), at(s + plain), leds))
            ++plain;
        // A fade is only known frame by frame, and only after a block whose
        // colours the device shows. It cannot outrun two or more equal
        // frames: a fade whose first two frames are equal has stopped at its
        // target at once, which is what the plain block shows.
        int motion = 0;
        if (fades && run.hold == 1 && s > 0 && plain == 1)
            motion = fade_run(frames.data(), steps, leds, s, at(s - 1), fade, settling);
        EffectRun::Block block;
        const int taken = motion > plain ? motion : plain;
        block.motion = motion > plain;
        block.colors = colors_of(at(s + taken - 1), leds);
        block.frames = 0;
        for (int k = 0; k < taken; ++k)
            block.frames += frames_of(s + k);
        run.blocks.push_back(std::move(block));
        s += taken;
    }
    return run;
}

bool make_effect_run(const EffectDecl &effect, const ParamValues &values, const LedLayout &layout,
                     const RunOptions &options, EffectRun &out)
{
    out = EffectRun{};
    const int n = layout.count();
    if (n < 1 || options.max_blocks < 1 || !effect.render)
        return false;
    const int length = std::max(1, options.length);
    const ParamValues v = clamp_values(effect, values);
    const RenderInput in(effect, layout, v, length);
    std::vector<Rgb8> all(std::size_t(length) * std::size_t(n));
    for (int f = 0; f < length; ++f)
        effect.render(in, f, all.data() + std::size_t(f) * std::size_t(n));
    std::vector<Rgb8> sampled;
    for (int hold = 1;; ++hold) {
        const int steps = (length + hold - 1) / hold;
        const int last_hold = length - (steps - 1) * hold;
        if (hold == 1) {
            out = blocks_of_frames(all, n, 1, 1, options.fades);
        } else {
            sampled.resize(std::size_t(steps) * std::size_t(n));
            for (int s = 0; s < steps; ++s)
                std::copy_n(all.data() + std::size_t(s) * std::size_t(hold) * std::size_t(n), n,
                            sampled.data() + std::size_t(s) * std::size_t(n));
            out = blocks_of_frames(sampled, n, hold, last_hold, options.fades);
        }
        if (int(out.blocks.size()) <= options.max_blocks)
            return true;
    }
}

std::vector<Rgb8> play_blocks(const EffectRun &run)
{
    std::vector<Rgb8> shown;
    const int n = run.leds;
    if (n < 1 || run.blocks.empty())
        return shown;
    std::vector<Rgb8> target(static_cast<std::size_t>(n)), now(static_cast<std::size_t>(n));
    auto read = [n](const ColorsRef &c, std::vector<Rgb8> &into) {
        for (int k = 0; k < n; ++k) {
            const Rgb v = c.get()->at(k);
            into[std::size_t(k)] = Rgb8{std::uint8_t(v.r), std::uint8_t(v.g), std::uint8_t(v.b)};
        }
    };
    read(run.blocks.front().colors, now);
    FadeState fade;
    for (std::size_t b = 0; b < run.blocks.size(); ++b) {
        const EffectRun::Block &block = run.blocks[b];
        read(block.colors, target);
        if (block.motion) {
            fade.start(now.data(), n);
            const int d = divisor(block.frames);
            for (int f = 0; f < block.frames; ++f) {
                fade.advance(target.data(), n, int(b) + 1, d);
                for (int k = 0; k < n; ++k)
                    now[std::size_t(k)] = Rgb8{std::uint8_t(fade.level[std::size_t(3 * k)]),
                                               std::uint8_t(fade.level[std::size_t(3 * k + 1)]),
                                               std::uint8_t(fade.level[std::size_t(3 * k + 2)])};
                shown.insert(shown.end(), now.begin(), now.end());
            }
        } else {
            now = target;
            for (int f = 0; f < block.frames; ++f)
                shown.insert(shown.end(), now.begin(), now.end());
        }
    }
    return shown;
}

}  // namespace hd::fx
