// Sounds the live tests play: written as WAV files with libsndfile, so the
// code under test reads them as it reads a user's file.
#pragma once

#include <sndfile.h>

#include <QString>
#include <cmath>
#include <cstdint>
#include <vector>

namespace hd::test {

// `seconds` of silence with a drum-like click every 60 / bpm seconds from
// `first` seconds on: 40 ms of noise dying away within about 10 ms, the
// same noise every run.
inline std::vector<float> click_train(int rate, double seconds, double bpm, double first)
{
    std::vector<float> s(std::size_t(rate * seconds), 0.0f);
    const int burst = rate / 25;
    std::uint32_t noise = 12345u;
    for (double t = first; t < seconds; t += 60.0 / bpm) {
        const std::size_t at = std::size_t(t * rate);
        for (int i = 0; i < burst && at + std::size_t(i) < s.size(); ++i) {
            noise = noise * 1664525u + 1013904223u;
            const float white = float(noise >> 8) / float(1u << 24) * 2.0f - 1.0f;
            s[at + std::size_t(i)] = 0.8f * white * float(std::exp(-double(i) / (rate / 100.0)));
        }
    }
    return s;
}

// Mono 16-bit WAV; false when it cannot be written.
inline bool write_wav(const QString &path, const std::vector<float> &samples, int rate)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *f = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!f)
        return false;
    const sf_count_t n = sf_writef_float(f, samples.data(), sf_count_t(samples.size()));
    return sf_close(f) == 0 && n == sf_count_t(samples.size());
}

}  // namespace hd::test
