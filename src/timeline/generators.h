// The effect generators' color math, without widgets: each generator returns
// its animation as a list of steps, one block per step.
#pragma once

#include <functional>
#include <vector>

#include "timeline/model.h"

namespace hd {

struct GenStep {
    std::vector<Rgb> leds;
    int width_factor = 1;  // the block is this many times block_length wide
};

// Palette and accumulator kept between uses, as the editor keeps them.
struct GeneratorState {
    Rgb wave[60];
    Rgb pulse{0, 0, 0};
    GeneratorState();
};

extern const Rgb kColorWheel12[12];
extern const Rgb kColorWheel6[6];
extern const Rgb kRandomColors[9];

// A random color: entry (draw mod 5) of the random-color table.
Rgb random_color(int draw);

// How many steps each generator makes, known before it runs, so a run that
// cannot fit is refused before it changes anything (the wave's palette and
// the pulse's accumulator included).
constexpr int kPulseSteps = 24;
constexpr int kTempoSteps = 18;  // Tempo 1 and Tempo 2
constexpr int kMotionSteps = 9;
constexpr int kHeapUpSteps = 90;
int wave_steps(int leds);
// Tempo 2 slows down: steps 11 to 14 are 2 to 5 block lengths wide.
int tempo2_width_factor(int step);

std::vector<GenStep> make_wave(GeneratorState &st, int leds);
std::vector<GenStep> make_pulse(GeneratorState &st, Rgb color, int leds);
std::vector<GenStep> make_tempo1(Rgb k, int leds);
std::vector<GenStep> make_tempo2(const Rgb c[4], int leds);
// Motion and heap up are laid out on 54 LEDs; only the device's own are kept.
std::vector<GenStep> make_motion(const Rgb c[4], int leds);
std::vector<GenStep> make_heapup(Rgb moving, Rgb heap, int leds);

// Rings of a device type as [start, end) LED ranges.
std::vector<std::pair<int, int>> device_rings(int type, int leds);
// Clockwise (1): LED i takes LED i - 1 within each ring; counter-clockwise (0) the reverse.
void rotate_rings(std::vector<Rgb> &leds, int type, int dir);
// "Rotate +" (3) and "Rotate -" (2) over all LEDs as one ring.
void cycle_leds(std::vector<Rgb> &leds, int dir);

}  // namespace hd
