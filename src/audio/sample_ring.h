// The samples between a source's own thread (the capture, the file's
// clock) and whoever analyses them: one writer, one reader, no lock, no
// allocation after construction. When the reader falls behind by the
// whole capacity the oldest samples are lost, never the newest; the writer
// may then overwrite a sample the reader is copying, so each sample is an
// atomic (relaxed: a plain load and store on common processors).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace hd::audio {

class SampleRing {
public:
    explicit SampleRing(int capacity);
    // Writer side.
    void put(const float *samples, int count);
    // Reader side: up to `max` samples, the oldest kept first.
    int take(float *out, int max);
    // Reader side: forgets everything waiting.
    void clear();
    // Whether samples wait to be taken.
    bool waiting() const { return written_.load(std::memory_order_acquire) != read_.load(std::memory_order_relaxed); }
    int capacity() const { return capacity_; }

private:
    int capacity_;
    std::unique_ptr<std::atomic<float>[]> buffer_;
    // Counts of samples ever written and ever read; their difference is
    // what waits. 64 bits: they never wrap.
    std::atomic<std::uint64_t> written_{0};
    std::atomic<std::uint64_t> read_{0};
};

}  // namespace hd::audio
