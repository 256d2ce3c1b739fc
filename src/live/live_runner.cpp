#include "live/live_runner.h"

#include <algorithm>
#include <chrono>

#include "audio/audio_analyser.h"
#include "audio/audio_source.h"
#include "output/box_writer.h"
#include "output/frame_computer.h"

namespace hd {

namespace {

// Route kinds whose reports the writers build from a row's colours; the
// keyboard (kind 10) has its own report family and stays with the timeline.
bool live_kind(int kind) { return kind == 0 || kind == 1 || kind == 2 || kind == 4; }

}  // namespace

LiveRunner::LiveRunner(FrameComputer &compute) : compute_(compute) {}

LiveRunner::~LiveRunner() { stop(); }

bool LiveRunner::start(std::unique_ptr<audio::AudioSource> source, const fx::EffectDecl &effect,
                       const fx::ParamValues &values, const std::vector<Row> &rows, std::string *why)
{
    stop();
    if (!effect.live) {
        if (why)
            *why = effect.name + " does not follow the sound.";
        return false;
    }
    if (!source || !source->start()) {
        if (why)
            *why = source ? source->why() : std::string("No sound source.");
        return false;
    }
    source_ = std::move(source);
    analyser_ = std::make_unique<audio::AudioAnalyser>(source_->sample_rate());
    // A second of sound: more than ever waits between two looks.
    samples_.assign(std::size_t(source_->sample_rate()), 0.0f);
    change(effect, values, rows);
    {
        std::lock_guard<std::mutex> lock(setting_mutex_);
        last_sound_ = audio::AudioFrame{};
    }
    frames_.store(0);
    stopping_.store(false);
    running_.store(true);
    thread_ = std::thread([this] { loop(); });
    return true;
}

void LiveRunner::stop()
{
    stopping_.store(true);
    if (thread_.joinable()) {
        thread_.join();
        post_rows(true);
    }
    if (source_)
        source_->stop();
    source_.reset();
    analyser_.reset();
    running_.store(false);
}

void LiveRunner::change(const fx::EffectDecl &effect, const fx::ParamValues &values, const std::vector<Row> &rows)
{
    if (!effect.live)
        return;
    std::vector<Row> kept;
    for (const Row &r : rows)
        if (r.row >= 0 && r.row < kMaxRows && r.layout.count() > 0)
            kept.push_back(r);
    // Each layout once per frame: the rows that share it follow the first.
    std::vector<Row> grouped;
    std::vector<std::uint8_t> alike;
    std::vector<std::uint8_t> placed(kept.size(), 0);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (placed[i])
            continue;
        const std::size_t first = grouped.size();
        grouped.push_back(std::move(kept[i]));
        alike.push_back(0);
        for (std::size_t j = i + 1; j < kept.size(); ++j)
            if (!placed[j] && kept[j].layout == grouped[first].layout) {
                placed[j] = 1;
                grouped.push_back(std::move(kept[j]));
                alike.push_back(1);
            }
    }
    const fx::ParamValues clamped = fx::clamp_values(effect, values);
    std::lock_guard<std::mutex> lock(setting_mutex_);
    effect_ = &effect;
    values_ = clamped;
    rows_.swap(grouped);
    alike_before_.swap(alike);
}

audio::AudioFrame LiveRunner::last_sound() const
{
    std::lock_guard<std::mutex> lock(setting_mutex_);
    return last_sound_;
}

void LiveRunner::loop()
{
    using Clock = std::chrono::steady_clock;
    const auto wait = std::chrono::milliseconds(kWaitMs);
    auto next = Clock::now();
    auto last_sent = next;
    bool silent = false;
    int told_beats = 0;  // beats sent before their frame completed
    audio::AudioFrame sound;
    while (!stopping_.load()) {
        for (;;) {
            const int n = source_->take(samples_.data(), int(samples_.size()));
            if (n > 0)
                analyser_->feed(samples_.data(), n);
            if (n < int(samples_.size()))
                break;
        }
        const auto now = Clock::now();
        bool sent = false;
        if (analyser_->latest(sound)) {
            silent = false;
            if (sound.beat && sound.beats <= told_beats) {
                // Shown already, as soon as it was heard: the flash goes on.
                sound.beat = false;
                sound.frames_since_beat = std::max(sound.frames_since_beat, 1);
            } else if (sound.beat) {
                // Frames that completed together are shown as one: a beat
                // in any of them starts its flash now, not a frame into
                // its fade.
                sound.frames_since_beat = 0;
            }
            send(sound);
            sent = true;
        }
        audio::AudioFrame early;
        if (analyser_->early_beat(early)) {
            // A beat in the frame still being gathered goes out now: the
            // frame's end may be up to a frame away.
            silent = false;
            told_beats = early.beats;
            sound = early;
            send(sound);
            sent = true;
        }
        if (sent) {
            last_sent = now;
        } else if (now - last_sent >= std::chrono::milliseconds(silent ? 1000 / 25 : kSilenceAfterMs)) {
            // No sound came: a quiet frame, the beats fading on from the last.
            const int frames_passed = silent ? 1 : kSilenceAfterMs * 25 / 1000;
            silent = true;
            audio::AudioFrame quiet;
            quiet.beats = sound.beats;
            quiet.bpm = sound.bpm;
            quiet.frames_since_beat = std::min(sound.frames_since_beat + frames_passed, 1000);
            sound = quiet;
            send(sound);
            last_sent = now;
        }
        next += wait;
        if (next < now)
            next = now + wait;  // fell behind (a loaded machine): no burst of catch-up looks
        source_->wait_for_sound(next);
        if (Clock::now() < next)
            next = Clock::now();  // woken by sound: the next wait runs from here
    }
}

void LiveRunner::send(const audio::AudioFrame &sound)
{
    fx::Rgb8 colors[kMaxLeds];
    {
        std::lock_guard<std::mutex> lock(setting_mutex_);
        last_sound_ = sound;
        const int frame = frames_.load();
        for (std::size_t k = 0; k < rows_.size(); ++k) {
            const Row &r = rows_[k];
            const int n = std::min(r.layout.count(), kMaxLeds);
            if (!alike_before_[k])
                effect_->live(fx::RenderInput(*effect_, r.layout, values_, 1), sound, frame, colors);
            compute_.live_colors().put(r.row, colors, n);
        }
    }
    post_rows(false);
    frames_.fetch_add(1);
}

void LiveRunner::post_rows(bool dark)
{
    int rows[kMaxRows];
    int count = 0;
    {
        std::lock_guard<std::mutex> lock(setting_mutex_);
        for (const Row &r : rows_) {
            if (count >= kMaxRows)
                break;
            if (dark)
                compute_.live_colors().put(r.row, nullptr, 0);
            rows[count++] = r.row;
        }
    }
    struct Target {
        int kind, box, port, row;
    };
    Target targets[kMaxRows];
    int targeted = 0;
    {
        ReadLock lock(compute_.project().guard());
        for (int k = 0; k < count; ++k) {
            const FrameComputer::Route &route = compute_.row_route[rows[k]];
            if (route.box >= 0 && route.box < kBoxes && route.port >= 0 && route.port < kPorts && live_kind(route.kind))
                targets[targeted++] = {route.kind, route.box, route.port, rows[k]};
        }
    }
    bool woken[kBoxes] = {};
    for (int k = 0; k < targeted; ++k) {
        const Target &t = targets[k];
        WriterCommand c;
        c.kind = kLiveRow;
        c.a[0] = t.kind;
        c.a[1] = t.box;
        c.a[2] = t.port;
        c.a[3] = t.row;
        compute_.writers[t.box]->queue(c);
        woken[t.box] = true;
    }
    for (int b = 0; b < kBoxes; ++b)
        if (woken[b])
            compute_.writers[b]->wake();
}

}  // namespace hd
