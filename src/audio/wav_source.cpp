/*
 * Reads a whole sound file into memory as mono when started, then hands samples out in step with a
 * clock. take() works out how many samples the time since start() makes due and copies those not
 * yet handed over, wrapping to the start when looping. stop() frees the samples, and take()
 * returns nothing until the next successful start().
 */
#include "audio/wav_source.h"

#include <sndfile.h>

#include <algorithm>
#include <memory>

namespace hd::audio {

WavSource::WavSource(std::string path, bool loop, Clock clock)
    : path_(std::move(path)), loop_(loop),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); }))
{
}

bool WavSource::start()
{
    stop();
    SF_INFO info{};
    std::unique_ptr<SNDFILE, int (*)(SNDFILE *)> file(sf_open(path_.c_str(), SFM_READ, &info), sf_close);
    if (!file) {
        why_ = "The sound file " + path_ + " cannot be read: " + sf_strerror(nullptr) + ".";
        return false;
    }
    if (info.frames <= 0 || info.channels <= 0 || info.samplerate <= 0) {
        why_ = "The sound file " + path_ + " holds no sound.";
        return false;
    }
    // The frame count is compared with kMaxSeconds worth of frames: at 48 kHz any file over
    // 28,800,000 frames is refused.
    if (info.frames > sf_count_t(kMaxSeconds) * info.samplerate) {
        why_ = "The sound file " + path_ + " is longer than " + std::to_string(kMaxSeconds / 60) +
               " minutes, too long to play from memory.";
        return false;
    }

    // Read in blocks and mix each to mono, so only the mono copy is held.
    std::vector<float> mono;
    mono.reserve(std::size_t(info.frames));
    const int channels = info.channels;
    std::vector<float> block(std::size_t(4096) * std::size_t(channels));
    for (;;) {
        const sf_count_t got = sf_readf_float(file.get(), block.data(), 4096);
        if (got <= 0)
            break;
        for (sf_count_t i = 0; i < got; ++i) {
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c)
                sum += block[std::size_t(i * channels + c)];
            // Each frame's channels are averaged: a stereo frame of 0.5 and -0.5 becomes 0.
            mono.push_back(sum / float(channels));
        }
    }
    // The header promised frames but none could be read, so the file's own error is the reason.
    if (mono.empty()) {
        why_ = "The sound file " + path_ + " cannot be read: " + sf_strerror(file.get()) + ".";
        return false;
    }

    samples_ = std::move(mono);
    rate_ = info.samplerate;
    delivered_ = 0;
    started_ = clock_();
    running_ = true;
    why_.clear();
    return true;
}

void WavSource::stop()
{
    running_ = false;
    samples_.clear();
    samples_.shrink_to_fit();
}

int WavSource::take(float *out, int max)
{
    if (!running_ || max <= 0)
        return 0;
    // Whole seconds and the rest apart, so the product cannot overflow
    // however long it plays.
    const std::int64_t ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(clock_() - started_).count();
    // For 2.5 s at 44,100 Hz: 2 * 44100 + 500,000,000 * 44100 / 1,000,000,000 = 88,200 + 22,050 =
    // 110,250 samples due.
    std::int64_t due = ns / 1000000000 * rate_ + ns % 1000000000 * rate_ / 1000000000;
    const auto length = std::int64_t(samples_.size());
    if (!loop_)
        due = std::min(due, length);
    // A caller that fell behind by more than a second loses the oldest,
    // as a live capture would.
    delivered_ = std::max(delivered_, due - std::int64_t(rate_));
    const int n = int(std::min<std::int64_t>(due - delivered_, max));
    for (int i = 0; i < n; ++i)
        out[i] = samples_[std::size_t((delivered_ + i) % length)];
    delivered_ += std::max(0, n);
    return std::max(0, n);
}

}  // namespace hd::audio
