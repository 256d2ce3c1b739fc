/*
 * Colour math for the effect runs: each generator returns its animation as steps of LED colours,
 * one block per step. Wave and Pulse carry a palette and an accumulator across calls in
 * GeneratorState. Tempo 1, Tempo 2, Motion and Heap Up are laid out on a 54-LED frame and leave
 * out or black out LEDs beyond it. The ring table and the rotation helpers reorder an existing
 * block's colours in place.
 */
#include "timeline/generators.h"

#include <algorithm>

namespace hd {

const Rgb kColorWheel12[12] = {{255, 0, 0},   {255, 127, 0}, {255, 255, 0}, {127, 255, 0},
                               {0, 255, 0},   {0, 255, 127}, {0, 255, 255}, {0, 127, 255},
                               {0, 0, 255},   {127, 0, 255}, {255, 0, 255}, {255, 0, 127}};
const Rgb kColorWheel6[6] = {{255, 0, 0}, {255, 127, 0}, {255, 255, 0}, {0, 255, 0}, {0, 0, 255}, {255, 0, 255}};
// random_color reads only the first five entries.
const Rgb kRandomColors[9] = {{255, 0, 0},   {255, 127, 0}, {255, 255, 0}, {127, 255, 0}, {0, 255, 0},
                              {0, 255, 127}, {0, 255, 255}, {0, 127, 255}, {0, 0, 255}};

GeneratorState::GeneratorState()
{
    // The wave palette repeats the 12-entry wheel: wave[13] is kColorWheel12[1].
    for (int i = 0; i < 60; ++i)
        wave[i] = kColorWheel12[i % 12];
}

Rgb random_color(int draw)
{
    // Adding 5 before the second modulo keeps negative draws in range: -3 % 5 is -3, and adding 5
    // gives 2.
    return kRandomColors[((draw % 5) + 5) % 5];
}

int wave_steps(int leds)
{
    // The 54-LED wave stops after 17 steps; the others go once round.
    const int n = std::clamp(leds, 1, 60);
    // Worked: 100 LEDs clamp to 60 steps, 54 LEDs give 17 steps, 12 LEDs give 12.
    return n == 54 ? 17 : n;
}

int tempo2_width_factor(int step)
{
    // Step 11 is 2 lengths wide, step 12 is 3, step 13 is 4, step 14 is 5, and every other step is
    // 1.
    return step >= 11 && step <= 14 ? step - 9 : 1;
}

std::vector<GenStep> make_wave(GeneratorState &st, int n)
{
    n = std::clamp(n, 1, 60);
    Rgb *p = st.wave;
    // Rows of 6, 18 and 54 LEDs get the 6-entry wheel copied into the palette, either at the start
    // or at 12 and 30. The copy stays in the state for later runs.
    if (n == 6) {
        std::copy(kColorWheel6, kColorWheel6 + 6, p);
    } else if (n == 18 || n == 54) {
        std::copy(kColorWheel6, kColorWheel6 + 6, p + 12);
        std::copy(kColorWheel6, kColorWheel6 + 6, p + 30);
    }
    const int steps = wave_steps(n);
    std::vector<GenStep> out;
    for (int s = 0; s < steps; ++s) {
        GenStep step;
        step.leds.assign(std::size_t(n), Rgb{});
        // Each step records the palette, then turns it one place: LED l takes l-1 and the last
        // wraps to 0. With [A,B,C], step 0 shows ABC and leaves CAB. The turned palette is kept,
        // so the next run goes on from there.
        const Rgb last = p[n - 1];
        for (int l = n - 1; l >= 0; --l) {
            step.leds[std::size_t(l)] = p[l];
            if (l > 0)
                p[l] = p[l - 1];
        }
        p[0] = last;
        out.push_back(std::move(step));
    }
    return out;
}

std::vector<GenStep> make_pulse(GeneratorState &st, Rgb color, int n)
{
    // The per-step change is a twelfth of the colour, rounded down per channel: red 255 gives 21.
    const Rgb d{color.r / 12, color.g / 12, color.b / 12};
    std::vector<GenStep> out;
    for (int s = 0; s < kPulseSteps; ++s) {
        // Twelve steps rise and twelve fall by the same amount, so a full run ends with the
        // accumulator where it began. Only the emitted colour is clamped, not the accumulator.
        const int sign = s < kPulseSteps / 2 ? 1 : -1;
        st.pulse.r += sign * d.r;
        st.pulse.g += sign * d.g;
        st.pulse.b += sign * d.b;
        const Rgb c{std::clamp(st.pulse.r, 0, 255), std::clamp(st.pulse.g, 0, 255), std::clamp(st.pulse.b, 0, 255)};
        out.push_back(GenStep{std::vector<Rgb>(std::size_t(n), c), 1});
    }
    return out;
}

std::vector<GenStep> make_tempo1(Rgb k, int n)
{
    // arr lasts across steps, so an LED stays lit until painted over. LEDs past 54 stay black.
    Rgb arr[54] = {};
    int a = 0, b = 18, c = 36, d = 45;
    std::vector<GenStep> out;
    for (int j = 0; j < kTempoSteps; ++j) {
        // Steps 0 to 8 paint the marked positions with k and later steps paint them black. a moves
        // up and b moves down every step; c and d move every other step.
        const Rgb color = j <= 8 ? k : Rgb{};
        GenStep step;
        step.leds.assign(std::size_t(n), Rgb{});
        for (int l = 0; l < n && l < 54; ++l) {
            if (l == a || l == a + 18 || l == c || l == c + 9 || l == b || l == b + 17 || l == d || l == d + 8)
                arr[l] = color;
            if (j == 8 && l == 9)
                arr[9] = k;
            step.leds[std::size_t(l)] = arr[l];
        }
        ++a;
        --b;
        if (j % 2 == 0) {
            ++c;
            --d;
        }
        // LED 49 is cleared after the step is recorded, so the change shows only from the next
        // step on.
        if (j >= 9)
            arr[49] = Rgb{};
        out.push_back(std::move(step));
    }
    return out;
}

std::vector<GenStep> make_tempo2(const Rgb col[4], int n)
{
    // Four groups of 5, 5, 3 and 3 LEDs move through [0,18), [18,36), [36,45) and [45,54),
    // wrapping to the start of their range. The last two groups move every other step.
    int g0[5] = {0, 1, 2, 3, 4}, g1[5] = {18, 19, 20, 21, 22}, g2[3] = {36, 37, 38}, g3[3] = {45, 46, 47};
    std::vector<GenStep> out;
    for (int j = 0; j < kTempoSteps; ++j) {
        GenStep step;
        step.leds.assign(std::size_t(n), Rgb{});
        for (int l = 0; l < n; ++l) {
            Rgb c{};
            if (std::find(g0, g0 + 5, l) != g0 + 5)
                c = col[0];
            if (std::find(g1, g1 + 5, l) != g1 + 5)
                c = col[1];
            if (std::find(g2, g2 + 3, l) != g2 + 3)
                c = col[2];
            if (std::find(g3, g3 + 3, l) != g3 + 3)
                c = col[3];
            step.leds[std::size_t(l)] = c;
        }
        step.width_factor = tempo2_width_factor(j);
        for (int &v : g0)
            v = v + 1 >= 18 ? 0 : v + 1;
        for (int &v : g1)
            v = v + 1 >= 36 ? 18 : v + 1;
        if (j % 2 == 0) {
            for (int &v : g2)
                v = v + 1 >= 45 ? 36 : v + 1;
            for (int &v : g3)
                v = v + 1 >= 54 ? 45 : v + 1;
        }
        out.push_back(std::move(step));
    }
    return out;
}

std::vector<GenStep> make_motion(const Rgb col[4], int n)
{
    // Two pairs move apart, one from LED 9 and one from LEDs 40 and 41. The else-if chain keeps
    // the first matching colour, and step 8 also lights LED 0.
    int a = 9, c = 9, b = 40, d = 41;
    const int leds = std::min(n, 54);
    std::vector<GenStep> out;
    for (int j = 0; j < kMotionSteps; ++j) {
        GenStep step;
        step.leds.assign(std::size_t(leds), Rgb{});
        for (int l = 0; l < leds; ++l) {
            Rgb x{};
            if (l == a || l == c)
                x = col[0];
            else if (l == a + 17 || l == c + 18)
                x = col[1];
            else if (l == b || l == d)
                x = col[2];
            else if (l == b + 9 || l == d + 8)
                x = col[3];
            if (j == 8 && l == 0)
                x = col[0];
            step.leds[std::size_t(l)] = x;
        }
        --a;
        ++c;
        if (j % 2 == 0) {
            --b;
            ++d;
        }
        out.push_back(std::move(step));
    }
    return out;
}

std::vector<GenStep> make_heapup(Rgb moving, Rgb heap, int n)
{
    Rgb arr[54] = {};
    const int leds = std::min(n, 54);
    std::vector<GenStep> out;
    auto emit_step = [&] { out.push_back(GenStep{std::vector<Rgb>(arr, arr + leds), 1}); };
    auto set = [&](int i, Rgb c) {
        // Indices outside 0..53 are ignored, so positions that run off the frame are skipped.
        if (i >= 0 && i < 54)
            arr[i] = c;
    };
    // Nine passes run for s = 34, 32, ..., 18, with h going from 9 down to 1. A pass makes h steps
    // and then h-1 clearing steps, 2h-1 in all. That gives 81 steps, and the 9 final clearing
    // steps make kHeapUpSteps, 90.
    int s = 34, e = 53, h = 9;
    while (s >= 17) {
        int m1[4] = {0, 1, 18, 19}, m2[4] = {36, 36, 45, 45};
        int t1[4] = {s - 18, s - 17, s, s + 1}, t2[4] = {e - 9, e - 9, e, e};
        // The moving colour is set without clearing its last place, which leaves a trail. On the
        // pass's last move, the heap colour is set at t1 and t2.
        for (int k = 0; k < h; ++k) {
            for (int i = 0; i < 4; ++i) {
                set(m1[i], moving);
                set(m2[i], moving);
            }
            if (k == h - 1)
                for (int i = 0; i < 4; ++i) {
                    set(t1[i], heap);
                    set(t2[i], heap);
                }
            emit_step();
            for (int i = 0; i < 4; ++i) {
                m1[i] += 2;
                m2[i] += 1;
            }
        }
        for (int k = 0; k < h - 1; ++k) {
            for (int i = 0; i < 4; ++i) {
                set(t1[i] - 2, Rgb{});
                set(t2[i] - 1, Rgb{});
            }
            emit_step();
            for (int i = 0; i < 4; ++i) {
                t1[i] -= 2;
                t2[i] -= 1;
            }
        }
        e -= 1;
        s -= 2;
        h -= 1;
    }
    // The final nine steps clear the rest, two places at a time on the first group and one on the
    // second.
    int t1[4] = {16, 17, 34, 35}, t2[4] = {44, 44, 53, 53};
    for (int k = 0; k < 9; ++k) {
        for (int i = 0; i < 4; ++i) {
            set(t1[i], Rgb{});
            set(t2[i], Rgb{});
        }
        emit_step();
        for (int i = 0; i < 4; ++i) {
            t1[i] -= 2;
            t2[i] -= 1;
        }
    }
    return out;
}

std::vector<std::pair<int, int>> device_rings(int type, int n)
{
    switch (type) {
    case 4: return {{0, 12}, {12, 18}};
    case 5: return {{0, 12}, {12, 24}, {24, 30}};
    case 16: return {{0, 12}, {12, 24}, {24, 36}};
    case 17: return {{0, 18}, {18, 36}, {36, 45}, {45, 54}};
    // Any other type is one ring over all n LEDs.
    default: return {{0, n}};
    }
}

namespace {
void rotate_range(std::vector<Rgb> &leds, int from, int to, bool forward)
{
    // Only `to` is cut to the LED count. A ring starting at or past it gets to - from below 2 and
    // is skipped, as is a ring of fewer than two LEDs.
    to = std::min(to, int(leds.size()));
    if (to - from < 2)
        return;
    // Forward moves the last LED to the front, so LED i takes i-1 and [A,B,C] becomes [C,A,B].
    // Backward moves the first LED to the end.
    if (forward)
        std::rotate(leds.begin() + from, leds.begin() + to - 1, leds.begin() + to);
    else
        std::rotate(leds.begin() + from, leds.begin() + from + 1, leds.begin() + to);
}
}  // namespace

void rotate_rings(std::vector<Rgb> &leds, int type, int dir)
{
    // dir 1 turns forward; any other value turns backward.
    for (auto [from, to] : device_rings(type, int(leds.size())))
        rotate_range(leds, from, to, dir == 1);
}

void cycle_leds(std::vector<Rgb> &leds, int dir)
{
    // Only dir 3 turns forward.
    rotate_range(leds, 0, int(leds.size()), dir == 3);
}

}  // namespace hd
