// Live mode: an effect that follows the sound, sent to chosen rows instead
// of the timeline. A thread of its own takes what the sound source has
// captured as it arrives (looking every 10 ms at most), analyses it
// (AudioAnalyser, 25 frames a second) and, as each analysis frame
// completes, renders the effect into every row (once for the rows of one
// device) and posts one kLiveRow command per row to the row's writer
// (FrameComputer's), which shows it at once. Frames follow the sound, not a
// clock of their own; a beat heard in the frame still being gathered goes
// out at once, without waiting for the frame's end. When the sound stops
// coming, frames go on from silence.
//
// The rows' routes are read under the project guard, never held while
// anything is sent. Nothing is allocated per frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_frame.h"
#include "effects/effect.h"

namespace hd {

class FrameComputer;
namespace audio {
class AudioSource;
class AudioAnalyser;
}  // namespace audio

class LiveRunner {
public:
    struct Row {
        int row = -1;
        // Where the row's LEDs sit for the effect: the device's own layout,
        // or its place on the rig canvas for an effect over the rig. Kept
        // as a copy, so the canvas may change while the loop renders.
        fx::LedLayout layout;
    };

    // Sends through `compute`'s writers, which must outlive this object.
    explicit LiveRunner(FrameComputer &compute);
    ~LiveRunner();
    LiveRunner(const LiveRunner &) = delete;
    LiveRunner &operator=(const LiveRunner &) = delete;

    // Starts the sound and the loop. False, with the reason in `why` and
    // nothing started, when the sound cannot start or `effect` is not live.
    bool start(std::unique_ptr<audio::AudioSource> source, const fx::EffectDecl &effect, const fx::ParamValues &values,
               const std::vector<Row> &rows, std::string *why);
    // Ends the loop and the sound, and the live rows go dark: what plays
    // next (the timeline's frame under the playhead) shows on them.
    void stop();
    bool running() const { return running_.load(); }
    // Another effect, values or rows while running, from the next frame on.
    void change(const fx::EffectDecl &effect, const fx::ParamValues &values, const std::vector<Row> &rows);

    // Frames sent since start, and the sound of the last one.
    int frames() const { return frames_.load(); }
    audio::AudioFrame last_sound() const;

    // With no sound for this long, a frame of silence is sent, so lights
    // fade out instead of freezing on the last beat.
    static constexpr int kSilenceAfterMs = 80;
    // The longest the loop waits for sound before it looks again (the
    // desktop's capture wakes it as each 10 ms fragment arrives).
    static constexpr int kWaitMs = 10;

private:
    void loop();
    void send(const audio::AudioFrame &sound);
    // The rows' colours to their writers: `dark` sends black instead.
    void post_rows(bool dark);

    FrameComputer &compute_;
    std::unique_ptr<audio::AudioSource> source_;
    std::unique_ptr<audio::AudioAnalyser> analyser_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<int> frames_{0};

    // What to render: changed by change() on any thread, read by the loop.
    mutable std::mutex setting_mutex_;
    const fx::EffectDecl *effect_ = nullptr;
    fx::ParamValues values_;
    // Rows whose LEDs sit alike get the same colours from an effect, which
    // reads nothing else of a row: they are kept side by side, and
    // alike_before_[k] says row k takes the colours rendered for row k - 1.
    std::vector<Row> rows_;
    std::vector<std::uint8_t> alike_before_;
    audio::AudioFrame last_sound_;

    // The loop's scratch, sized at start.
    std::vector<float> samples_;
};

}  // namespace hd
