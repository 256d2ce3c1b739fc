// Sounds for measuring live mode: a made-up piece of music (a kick on every
// beat at 120 a minute, a bass line, hi-hats on the off-beats and a hiss
// under it all), so the bands move and aubio finds beats, written as a
// 16-bit mono WAV that WavSource and the player read like a user's file.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace hd::bench {

inline std::vector<float> music_like(int rate, double seconds)
{
    const double pi = std::acos(-1.0);
    std::vector<float> s(std::size_t(rate * seconds), 0.0f);
    std::uint32_t noise = 2024u;
    auto white = [&noise] {
        noise = noise * 1664525u + 1013904223u;
        return double(noise >> 8) / double(1u << 24) * 2.0 - 1.0;
    };
    // A, C, D, E an octave above 55 Hz, one note a second.
    const double notes[] = {55.0, 65.41, 73.42, 82.41};
    double bass_phase = 0.0, kick_phase = 0.0, last_white = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / rate;
        // Kick: a sine falling from 120 Hz to 45 Hz, dying within ~150 ms.
        const double since_kick = std::fmod(t, 0.5);
        if (since_kick < 1.0 / rate)
            kick_phase = 0.0;
        const double kick_hz = 45.0 + 75.0 * std::exp(-since_kick / 0.03);
        kick_phase += 2.0 * pi * kick_hz / rate;
        const double kick = 0.6 * std::sin(kick_phase) * std::exp(-since_kick / 0.12);
        // Bass: the note with two overtones, a little quieter on the kick.
        const double hz = notes[std::size_t(t) % 4];
        bass_phase += 2.0 * pi * hz / rate;
        const double bass = 0.15 * (std::sin(bass_phase) + 0.5 * std::sin(2.0 * bass_phase) + 0.25 * std::sin(3.0 * bass_phase));
        // Hats: high-passed noise (a first difference) on the off-beats.
        const double w = white();
        const double high = w - last_white;
        last_white = w;
        const double since_hat = std::fmod(t + 0.25, 0.5);
        const double hat = 0.12 * high * std::exp(-since_hat / 0.03);
        const double hiss = 0.01 * w;
        s[i] = float(std::clamp(kick + bass + hat + hiss, -1.0, 1.0));
    }
    return s;
}

// Mono 16-bit PCM; false when the file cannot be written.
inline bool write_wav(const std::string &path, const std::vector<float> &samples, int rate)
{
    std::ofstream f(path, std::ios::binary);
    if (!f)
        return false;
    auto u32 = [&f](std::uint32_t v) {
        const char b[4] = {char(v & 255), char((v >> 8) & 255), char((v >> 16) & 255), char(v >> 24)};
        f.write(b, 4);
    };
    auto u16 = [&f](std::uint16_t v) {
        const char b[2] = {char(v & 255), char(v >> 8)};
        f.write(b, 2);
    };
    const std::uint32_t data_bytes = std::uint32_t(samples.size() * 2);
    f.write("RIFF", 4);
    u32(36 + data_bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(std::uint32_t(rate));
    u32(std::uint32_t(rate) * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(data_bytes);
    for (float v : samples)
        u16(std::uint16_t(std::int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f))));
    return bool(f);
}

}  // namespace hd::bench
