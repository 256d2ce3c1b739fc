// A sound file (WAV, FLAC, Ogg, ... whatever libsndfile reads) played in
// real time, for demos and tests without a sound server: the file is read
// whole into memory, mixed to mono, and take() hands over the samples that
// are due by the steady clock since start().
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio/audio_source.h"

namespace hd::audio {

class WavSource : public AudioSource {
public:
    // Longer files are refused rather than held in memory.
    static constexpr int kMaxSeconds = 600;

    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // `loop`: start again at the end; otherwise take() returns 0 once the
    // whole file was handed over. `clock` tells the time (the steady clock
    // when empty); tests hand it a clock they move themselves.
    explicit WavSource(std::string path, bool loop = true, Clock clock = {});

    bool start() override;
    void stop() override;
    int sample_rate() const override { return rate_; }
    int take(float *out, int max) override;
    std::string why() const override { return why_; }

private:
    const std::string path_;
    const bool loop_;
    const Clock clock_;
    std::vector<float> samples_;
    int rate_ = 0;
    bool running_ = false;
    std::chrono::steady_clock::time_point started_{};
    // Samples handed over (or skipped) since start().
    std::int64_t delivered_ = 0;
    std::string why_;
};

}  // namespace hd::audio
