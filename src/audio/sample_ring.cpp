#include "audio/sample_ring.h"

#include <algorithm>

namespace hd::audio {

SampleRing::SampleRing(int capacity)
    : capacity_(std::max(1, capacity)), buffer_(std::make_unique<std::atomic<float>[]>(std::size_t(capacity_)))
{
    for (int i = 0; i < capacity_; ++i)
        buffer_[std::size_t(i)].store(0.0f, std::memory_order_relaxed);
}

void SampleRing::put(const float *samples, int count)
{
    const std::uint64_t size = std::uint64_t(capacity_);
    std::uint64_t w = written_.load(std::memory_order_relaxed);
    // More than the ring holds: only the newest part can stay.
    if (std::uint64_t(count) > size) {
        samples += std::uint64_t(count) - size;
        w += std::uint64_t(count) - size;
        count = int(size);
    }
    for (int i = 0; i < count; ++i)
        buffer_[std::size_t((w + std::uint64_t(i)) % size)].store(samples[i], std::memory_order_relaxed);
    written_.store(w + std::uint64_t(count), std::memory_order_release);
}

int SampleRing::take(float *out, int max)
{
    const std::uint64_t size = std::uint64_t(capacity_);
    const std::uint64_t w = written_.load(std::memory_order_acquire);
    std::uint64_t r = read_.load(std::memory_order_relaxed);
    // The writer went round past us: what we had not read is gone.
    if (w - r > size)
        r = w - size;
    const int n = int(std::min<std::uint64_t>(w - r, std::uint64_t(std::max(0, max))));
    for (int i = 0; i < n; ++i)
        out[i] = buffer_[std::size_t((r + std::uint64_t(i)) % size)].load(std::memory_order_relaxed);
    // A writer that went round again while we copied may have overwritten
    // the oldest of these; the count still moves on, so the next take is
    // in order.
    read_.store(r + std::uint64_t(n), std::memory_order_release);
    return n;
}

void SampleRing::clear() { read_.store(written_.load(std::memory_order_acquire), std::memory_order_release); }

}  // namespace hd::audio
