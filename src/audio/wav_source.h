// A sound file (WAV, FLAC, Ogg, ... whatever libsndfile reads) played in
// real time, for demos and tests without a sound server: the file is read
// whole into memory, mixed to mono, and take() hands over the samples that
// are due by the steady clock since start().
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/audio_source.h"

namespace hd::audio {

class WavSource : public AudioSource {
public:
    // Longer files are refused rather than held in memory.
    static constexpr int kMaxSeconds = 600;

    // `loop`: start again at the end; otherwise take() returns 0 once the
    // whole file was handed over.
    explicit WavSource(std::string path, bool loop = true);

    bool start() override;
    void stop() override;
    int sample_rate() const override { return rate_; }
    int take(float *out, int max) override;
    std::string why() const override { return why_; }

private:
    const std::string path_;
    const bool loop_;
    std::vector<float> samples_;
    int rate_ = 0;
    bool running_ = false;
    std::chrono::steady_clock::time_point started_{};
    // Samples handed over (or skipped) since start().
    std::int64_t delivered_ = 0;
    std::string why_;
};

}  // namespace hd::audio
