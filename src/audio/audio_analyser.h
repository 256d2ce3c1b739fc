// Turns a stream of mono samples into AudioFrames, 25 a second: the level
// (the frame's RMS, 0 dB being a square wave at full scale), the loudness
// in kBands log-spaced bands over the last kFftSize samples (a full-scale
// sine at a band's centre reads 1 there) and the beats (onsets) with the
// tempo. Samples may come in any chunks; the frames do not depend on how
// the stream was cut. Everything it needs is allocated when it is made, so
// feeding it allocates nothing.
#pragma once

#include <array>
#include <memory>

#include "audio/audio_frame.h"

namespace hd::audio {

class AudioAnalyser {
public:
    static constexpr int kFramesPerSecond = 25;
    // Samples in each transform: about 46 ms at 44.1 kHz, enough to tell
    // the lowest bands apart.
    static constexpr int kFftSize = 2048;
    // Frames kept until read. When more complete unread, the oldest is
    // dropped and its beat moves to the next oldest, so no beat is lost.
    static constexpr int kQueued = 8;

    // Throws std::invalid_argument for rates outside 8 kHz .. 384 kHz.
    explicit AudioAnalyser(int sample_rate);
    ~AudioAnalyser();
    AudioAnalyser(const AudioAnalyser &) = delete;
    AudioAnalyser &operator=(const AudioAnalyser &) = delete;

    // Any number of samples, -1 .. 1; completes a frame every
    // frame_samples() samples.
    void feed(const float *mono, int count);
    // The oldest frame not read yet, in order; false when none is waiting.
    bool next(AudioFrame &out);
    // The newest completed frame, and all waiting ones are read with it.
    // Its `beat` is true when any frame completed since the last read had
    // a beat, so a caller slower than the frames still sees every beat.
    // False when no frame completed since the last read.
    bool latest(AudioFrame &out);

    // A beat found in the frame still being gathered, not told before: the
    // last completed frame's level and bands with this beat counted
    // (`beat` set, `beats` one on, `frames_since_beat` 0), so that it can
    // be shown as soon as it is heard rather than at the frame's end. The
    // frame, once complete, still carries the beat. False when there is
    // none new.
    bool early_beat(AudioFrame &out);

    int sample_rate() const { return sample_rate_; }
    // sample_rate / 25, rounded.
    int frame_samples() const { return frame_samples_; }

    // Band edges, log-spaced: band b covers [band_low_hz(b), band_high_hz(b));
    // band_low_hz(0) is kLowestHz and band_high_hz(kBands - 1) kHighestHz.
    static float band_low_hz(int band);
    static float band_high_hz(int band);

private:
    struct Engine;

    void run_hop();
    void finish_frame();
    void push(const AudioFrame &frame);

    const int sample_rate_;
    const int frame_samples_;
    std::unique_ptr<Engine> engine_;

    // The frame being gathered.
    int frame_fill_ = 0;
    double frame_sum_sq_ = 0.0;
    int frame_onsets_ = 0;
    int told_onsets_ = 0;  // of frame_onsets_, told by early_beat
    AudioFrame last_{};    // the last completed frame
    // Fill of aubio's hop buffer.
    int hop_fill_ = 0;
    // What carries over from frame to frame.
    int beats_ = 0;
    int frames_since_beat_ = 1000;
    // aubio's tempo when it last moved, and the frames it has held since.
    float steady_bpm_ = 0.0f;
    int steady_frames_ = 0;

    std::array<AudioFrame, kQueued> queue_{};
    int queue_head_ = 0;  // the oldest
    int queue_size_ = 0;
};

}  // namespace hd::audio
