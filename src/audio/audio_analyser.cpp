#include "audio/audio_analyser.h"

#include <aubio/aubio.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace hd::audio {

namespace {

// The 60 dB the frame shows: -60 dB and below is 0, 0 dB is 1.
constexpr float kFloorDb = -60.0f;
// aubio's onset window and step. 256 samples is about 6 ms at 44.1 kHz,
// well inside a 40 ms frame, and fine enough steps for the tempo to come
// out within a beat a minute (512 gave 122 for 120).
constexpr int kOnsetWindow = 1024;
constexpr int kHop = 256;
// Sound quieter than the frame can show finds no beats.
constexpr float kSilenceDb = kFloorDb;
// Two onsets closer than this are one (a sixteenth at 300 beats a minute).
constexpr float kMinOnsetGapMs = 50.0f;
// aubio's tempo is shown when aubio says it is sure of it, or when it has
// stayed within 2 % for two seconds: aubio's own confidence often stays 0
// for many seconds of a steady beat.
constexpr float kMinTempoConfidence = 0.1f;
constexpr float kSteadyTempoChange = 0.02f;
constexpr int kSteadyTempoFrames = 2 * AudioAnalyser::kFramesPerSecond;

// FFTW's planner (and aubio's, which plans FFTW transforms when made) is
// not thread-safe; only executing a plan is. Every analyser makes and
// destroys its plans under this one lock.
std::mutex &planner_mutex()
{
    static std::mutex m;
    return m;
}

float to_unit(float db) { return std::clamp((db - kFloorDb) / -kFloorDb, 0.0f, 1.0f); }

}  // namespace

struct AudioAnalyser::Engine {
    explicit Engine(int rate);
    ~Engine() { release(); }
    void release();
    double band_power(int band) const
    {
        double power = 0.0;
        for (int k = bin_lo[std::size_t(band)]; k < bin_hi[std::size_t(band)]; ++k) {
            const double re = fft_out[k][0], im = fft_out[k][1];
            power += re * re + im * im;
        }
        return power;
    }
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    // The last kFftSize samples, a ring; history_pos is the oldest.
    std::vector<float> history = std::vector<float>(std::size_t(kFftSize), 0.0f);
    int history_pos = 0;
    std::vector<float> window = std::vector<float>(std::size_t(kFftSize), 0.0f);
    float *fft_in = nullptr;
    fftwf_complex *fft_out = nullptr;
    fftwf_plan plan = nullptr;
    // Bins [bin_lo[b], bin_hi[b]) make band b.
    std::array<int, kBands> bin_lo{}, bin_hi{};
    // The power a full-scale sine at each band's centre puts into it.
    std::array<double, kBands> full_scale_power{};

    aubio_onset_t *onset = nullptr;
    aubio_tempo_t *tempo = nullptr;
    fvec_t *hop_in = nullptr;
    fvec_t *onset_out = nullptr;
    fvec_t *tempo_out = nullptr;
};

AudioAnalyser::Engine::Engine(int rate)
{
    const double pi = std::acos(-1.0);
    for (int i = 0; i < kFftSize; ++i) {
        // Periodic Hann: its overlapping copies sum flat.
        window[std::size_t(i)] = float(0.5 - 0.5 * std::cos(2.0 * pi * i / kFftSize));
    }
    // Calibration: each band reads 1 for a full-scale sine at its centre
    // (the geometric mean of its edges), 20 log10(A) dB for amplitude A.
    // Its reference is the power such a sine puts into the band's bins,
    // measured below with the same window and transform; for wide bands
    // that is N * sum(w^2) / 4 (Parseval, positive frequencies), for the
    // lowest ones, a bin or two wide, a share of the window's main lobe.
    // A sine near an edge shares its power with the neighbour. Noise reads
    // higher in the wider (upper) bands, as bands add power rather than
    // average it.
    const double bin_hz = double(rate) / kFftSize;
    for (int b = 0; b < kBands; ++b) {
        // Bins whose centre lies in the band; a band narrower than a bin
        // (the lowest ones at high rates) takes the bin its middle is in.
        int lo = int(std::ceil(band_low_hz(b) / bin_hz));
        int hi = int(std::ceil(band_high_hz(b) / bin_hz));
        if (hi <= lo) {
            lo = int(std::lround(std::sqrt(double(band_low_hz(b)) * band_high_hz(b)) / bin_hz));
            hi = lo + 1;
        }
        bin_lo[std::size_t(b)] = std::clamp(lo, 1, kFftSize / 2);
        bin_hi[std::size_t(b)] = std::clamp(hi, bin_lo[std::size_t(b)], kFftSize / 2 + 1);
    }

    fft_in = fftwf_alloc_real(std::size_t(kFftSize));
    fft_out = fftwf_alloc_complex(std::size_t(kFftSize / 2 + 1));
    hop_in = new_fvec(kHop);
    onset_out = new_fvec(1);
    tempo_out = new_fvec(1);
    {
        std::lock_guard<std::mutex> lock(planner_mutex());
        if (fft_in && fft_out)
            plan = fftwf_plan_dft_r2c_1d(kFftSize, fft_in, fft_out, FFTW_ESTIMATE);
        onset = new_aubio_onset("default", kOnsetWindow, kHop, uint_t(rate));
        tempo = new_aubio_tempo("default", kOnsetWindow, kHop, uint_t(rate));
    }
    if (!plan || !onset || !tempo || !hop_in || !onset_out || !tempo_out) {
        release();
        throw std::runtime_error("the sound analysis could not be set up");
    }
    for (int b = 0; b < kBands; ++b) {
        // Sine and cosine averaged: near the lowest bins the image at the
        // negative frequency makes a single phase read a little off.
        const double hz = std::sqrt(double(band_low_hz(b)) * band_high_hz(b));
        double power = 0.0;
        for (double phase : {0.0, pi / 2}) {
            for (int i = 0; i < kFftSize; ++i)
                fft_in[i] = window[std::size_t(i)] * float(std::cos(2.0 * pi * hz * i / rate + phase));
            fftwf_execute(plan);
            power += band_power(b) / 2.0;
        }
        full_scale_power[std::size_t(b)] = power;
    }
    aubio_onset_set_silence(onset, kSilenceDb);
    aubio_onset_set_minioi_ms(onset, kMinOnsetGapMs);
    aubio_tempo_set_silence(tempo, kSilenceDb);
}

void AudioAnalyser::Engine::release()
{
    {
        std::lock_guard<std::mutex> lock(planner_mutex());
        if (plan)
            fftwf_destroy_plan(plan);
        if (onset)
            del_aubio_onset(onset);
        if (tempo)
            del_aubio_tempo(tempo);
    }
    plan = nullptr;
    onset = nullptr;
    tempo = nullptr;
    if (hop_in)
        del_fvec(hop_in);
    if (onset_out)
        del_fvec(onset_out);
    if (tempo_out)
        del_fvec(tempo_out);
    hop_in = onset_out = tempo_out = nullptr;
    fftwf_free(fft_in);
    fftwf_free(fft_out);
    fft_in = nullptr;
    fft_out = nullptr;
}

float AudioAnalyser::band_low_hz(int band)
{
    band = std::clamp(band, 0, kBands);
    return kLowestHz * std::pow(kHighestHz / kLowestHz, float(band) / float(kBands));
}

float AudioAnalyser::band_high_hz(int band) { return band_low_hz(band + 1); }

static int checked_rate(int rate)
{
    if (rate < 8000 || rate > 384000)
        throw std::invalid_argument("a sample rate of " + std::to_string(rate) + " Hz cannot be analysed");
    return rate;
}

AudioAnalyser::AudioAnalyser(int sample_rate)
    : sample_rate_(checked_rate(sample_rate)),
      frame_samples_(int(std::lround(double(sample_rate) / kFramesPerSecond))),
      engine_(std::make_unique<Engine>(sample_rate))
{
}

AudioAnalyser::~AudioAnalyser() = default;

void AudioAnalyser::feed(const float *mono, int count)
{
    Engine &e = *engine_;
    while (count > 0) {
        // Up to the next hop or frame end, whichever comes first; both are
        // handled at the same sample whatever the chunks were.
        const int n = std::min({count, kHop - hop_fill_, frame_samples_ - frame_fill_});
        float *hop = e.hop_in->data + hop_fill_;
        for (int i = 0; i < n; ++i) {
            const float s = mono[i];
            hop[i] = s;
            frame_sum_sq_ += double(s) * double(s);
            e.history[std::size_t(e.history_pos)] = s;
            e.history_pos = (e.history_pos + 1) % kFftSize;
        }
        mono += n;
        count -= n;
        hop_fill_ += n;
        frame_fill_ += n;
        if (hop_fill_ == kHop) {
            run_hop();
            hop_fill_ = 0;
        }
        if (frame_fill_ == frame_samples_) {
            finish_frame();
            frame_fill_ = 0;
        }
    }
}

void AudioAnalyser::run_hop()
{
    Engine &e = *engine_;
    aubio_onset_do(e.onset, e.hop_in, e.onset_out);
    if (e.onset_out->data[0] != 0.0f)
        ++frame_onsets_;
    aubio_tempo_do(e.tempo, e.hop_in, e.tempo_out);
}

void AudioAnalyser::finish_frame()
{
    Engine &e = *engine_;
    AudioFrame f;

    const double mean_sq = frame_sum_sq_ / frame_samples_;
    f.level = mean_sq > 0.0 ? to_unit(float(10.0 * std::log10(mean_sq))) : 0.0f;

    // The history unrolled oldest first, windowed.
    for (int i = 0; i < kFftSize; ++i) {
        const int k = (e.history_pos + i) % kFftSize;
        e.fft_in[i] = e.history[std::size_t(k)] * e.window[std::size_t(i)];
    }
    fftwf_execute(e.plan);
    for (int b = 0; b < kBands; ++b) {
        const double power = e.band_power(b);
        f.bands[b] = power > 0.0 ? to_unit(float(10.0 * std::log10(power / e.full_scale_power[std::size_t(b)]))) : 0.0f;
    }

    if (frame_onsets_ > 0) {
        f.beat = true;
        beats_ += frame_onsets_;
        frames_since_beat_ = 0;
    } else if (frames_since_beat_ < 1000) {
        ++frames_since_beat_;
    }
    f.beats = beats_;
    f.frames_since_beat = frames_since_beat_;
    const float bpm = aubio_tempo_get_bpm(e.tempo);
    if (bpm > 0.0f && std::fabs(bpm - steady_bpm_) <= kSteadyTempoChange * steady_bpm_) {
        steady_frames_ = std::min(steady_frames_ + 1, kSteadyTempoFrames);
    } else {
        steady_bpm_ = bpm;
        steady_frames_ = 0;
    }
    const bool sure = aubio_tempo_get_confidence(e.tempo) >= kMinTempoConfidence || steady_frames_ >= kSteadyTempoFrames;
    f.bpm = bpm > 0.0f && sure ? bpm : 0.0f;

    frame_sum_sq_ = 0.0;
    frame_onsets_ = 0;
    told_onsets_ = 0;
    last_ = f;
    push(f);
}

void AudioAnalyser::push(const AudioFrame &frame)
{
    if (queue_size_ == kQueued) {
        // The oldest goes unread; its beat moves to the next so a reader
        // that fell behind still sees it.
        const bool beat = queue_[std::size_t(queue_head_)].beat;
        queue_head_ = (queue_head_ + 1) % kQueued;
        --queue_size_;
        if (beat)
            queue_[std::size_t(queue_head_)].beat = true;
    }
    queue_[std::size_t((queue_head_ + queue_size_) % kQueued)] = frame;
    ++queue_size_;
}

bool AudioAnalyser::next(AudioFrame &out)
{
    if (queue_size_ == 0)
        return false;
    out = queue_[std::size_t(queue_head_)];
    queue_head_ = (queue_head_ + 1) % kQueued;
    --queue_size_;
    return true;
}

bool AudioAnalyser::early_beat(AudioFrame &out)
{
    if (frame_onsets_ <= told_onsets_)
        return false;
    told_onsets_ = frame_onsets_;
    out = last_;
    out.beat = true;
    out.beats = beats_ + frame_onsets_;
    out.frames_since_beat = 0;
    return true;
}

bool AudioAnalyser::latest(AudioFrame &out)
{
    if (queue_size_ == 0)
        return false;
    bool beat = false;
    for (int i = 0; i < queue_size_; ++i)
        beat = beat || queue_[std::size_t((queue_head_ + i) % kQueued)].beat;
    out = queue_[std::size_t((queue_head_ + queue_size_ - 1) % kQueued)];
    out.beat = beat;
    queue_size_ = 0;
    return true;
}

}  // namespace hd::audio
