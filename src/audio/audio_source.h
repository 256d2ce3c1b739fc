// Where sound comes from: the desktop's own output (captured from the sound
// server) or a WAV file played in real time. A source hands over mono float
// samples at its own rate; whoever analyses takes what has arrived, from any
// one thread, without waiting, and may wait for more.
#pragma once

#include <chrono>
#include <string>
#include <thread>

namespace hd::audio {

class AudioSource {
public:
    virtual ~AudioSource() = default;
    // Starts the sound; false with why() set when it cannot (no sound
    // server, no such file, ...). Nothing else is affected by a failure.
    virtual bool start() = 0;
    virtual void stop() = 0;
    // Samples a second, valid after a successful start().
    virtual int sample_rate() const = 0;
    // Copies up to `max` samples that arrived since the last call into
    // `out` and returns how many; never blocks. Samples that were not taken
    // in time (about a second) are dropped, the oldest first.
    virtual int take(float *out, int max) = 0;
    // The reason of the last failure, in words for the user.
    virtual std::string why() const = 0;
    // Returns when new samples may have arrived, at `until` at the latest.
    // A source that is told when sound comes (the sound server) returns
    // then; the others sleep until `until`.
    virtual void wait_for_sound(std::chrono::steady_clock::time_point until) { std::this_thread::sleep_until(until); }
};

}  // namespace hd::audio
