// The desktop's own sound: what the default output plays, read back from
// its monitor through PulseAudio's client library (PipeWire desktops serve
// it too). libpulse's threaded main loop is the capture's own thread: it
// puts each 10 ms fragment into a ring that the analysis takes from.
//
// Not the blocking simple API: its read waits for as long as the server
// sends nothing (an output suspended with the session, a slow first block),
// and stopping would wait with it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "audio/audio_source.h"
#include "audio/sample_ring.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

namespace hd::audio {

class PulseCapture : public AudioSource {
public:
    // `source` names the sound server's source to record; empty records
    // the monitor of the default output.
    explicit PulseCapture(std::string source = {});
    ~PulseCapture() override;
    PulseCapture(const PulseCapture &) = delete;
    PulseCapture &operator=(const PulseCapture &) = delete;

    // Connects before it returns, so a missing server is known at once
    // (a server that does not answer is given up after 5 s). Forgets
    // samples of an earlier run.
    bool start() override;
    // Returns without waiting for the server; the samples already caught
    // stay to be taken.
    void stop() override;
    int sample_rate() const override { return kRate; }
    int take(float *out, int max) override;
    std::string why() const override;
    // Returns as soon as a fragment arrives (or the capture failed).
    void wait_for_sound(std::chrono::steady_clock::time_point until) override;
    // The server went away or dropped the recording while capturing; no
    // more samples come and why() says what happened.
    bool failed() const { return failed_.load(std::memory_order_acquire); }

    static constexpr int kRate = 48000;

private:
    static void on_context_state(pa_context *context, void *self);
    static void on_stream_state(pa_stream *stream, void *self);
    static void on_read(pa_stream *stream, std::size_t bytes, void *self);
    bool refuse(int error, const char *device);
    void lost(int error);
    void set_why(std::string text);

    const std::string source_;
    SampleRing ring_{kRate};
    pa_threaded_mainloop *loop_ = nullptr;
    pa_context *context_ = nullptr;
    pa_stream *stream_ = nullptr;
    // Touched on the loop's thread or under its lock only.
    bool running_ = false;
    bool timed_out_ = false;
    std::atomic<bool> failed_{false};
    // Rung by the loop's thread after each fragment it put in the ring.
    std::mutex arrival_mutex_;
    std::condition_variable arrival_;
    mutable std::mutex why_mutex_;
    std::string why_;
};

}  // namespace hd::audio
