// Sound as an input: the analyser on signals made here (silence, sines,
// a click train), the file source played by the clock, and the sample ring
// between a source's thread and the analysis.
#include <QtTest>

#include <sndfile.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <cstdint>
#include <vector>

#include "audio/audio_analyser.h"
#include "audio/sample_ring.h"
#include "audio/wav_source.h"

using namespace hd::audio;

namespace {

const double kPi = std::acos(-1.0);

// The frame's 0 .. 1 scale for a loudness in dB.
float unit(double db) { return float(std::clamp((db + 60.0) / 60.0, 0.0, 1.0)); }

std::vector<float> sine(int rate, double hz, double amplitude, double seconds)
{
    std::vector<float> s(std::size_t(std::lround(seconds * rate)));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = float(amplitude * std::sin(2.0 * kPi * hz * double(i) / rate));
    return s;
}

// Drum-like clicks: 50 ms of noise dying away with 10 ms, the same noise
// every run. `at` gets where each click starts, in samples.
std::vector<float> clicks(int rate, const std::vector<double> &times, double seconds, std::vector<long> *at)
{
    std::vector<float> s(std::size_t(std::lround(seconds * rate)), 0.0f);
    std::uint32_t seed = 12345;
    for (double t : times) {
        const long start = std::lround(t * rate);
        at->push_back(start);
        for (long i = 0; i < long(0.05 * rate) && start + i < long(s.size()); ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double noise = double(seed >> 8) / double(1 << 23) - 1.0;
            s[std::size_t(start + i)] += float(0.8 * noise * std::exp(-double(i) / (0.01 * rate)));
        }
    }
    return s;
}

std::vector<double> every(double first, double gap, double until)
{
    std::vector<double> t;
    for (double x = first; x < until; x += gap)
        t.push_back(x);
    return t;
}

// Fed `chunk` samples at a time, every frame read as it completes.
std::vector<AudioFrame> analyse(const std::vector<float> &s, int rate, int chunk)
{
    AudioAnalyser a(rate);
    std::vector<AudioFrame> frames;
    AudioFrame f;
    for (std::size_t p = 0; p < s.size(); p += std::size_t(chunk)) {
        a.feed(s.data() + p, int(std::min<std::size_t>(std::size_t(chunk), s.size() - p)));
        while (a.next(f))
            frames.push_back(f);
    }
    return frames;
}

int band_of(float hz)
{
    for (int b = 0; b < kBands; ++b)
        if (hz >= AudioAnalyser::band_low_hz(b) && hz < AudioAnalyser::band_high_hz(b))
            return b;
    return -1;
}

int loudest(const AudioFrame &f) { return int(std::max_element(f.bands, f.bands + kBands) - f.bands); }

bool same(const AudioFrame &a, const AudioFrame &b)
{
    return a.level == b.level && std::equal(a.bands, a.bands + kBands, b.bands) && a.beat == b.beat &&
           a.beats == b.beats && a.frames_since_beat == b.frames_since_beat && a.bpm == b.bpm;
}

// A sound file of `frames` frames, channels interleaved.
bool write_sound(const QString &path, int rate, int channels, int format, const std::vector<float> &interleaved)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE *f = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!f)
        return false;
    const sf_count_t frames = sf_count_t(interleaved.size()) / channels;
    const bool ok = sf_writef_float(f, interleaved.data(), frames) == frames;
    return sf_close(f) == 0 && ok;
}

// Polls take() until `want` samples came or 10 s passed.
std::vector<float> take_until(AudioSource &source, std::size_t want)
{
    std::vector<float> got, chunk(4096);
    QDeadlineTimer deadline(10000);
    while (got.size() < want && !deadline.hasExpired()) {
        const int n = source.take(chunk.data(), int(chunk.size()));
        got.insert(got.end(), chunk.begin(), chunk.begin() + n);
        if (n == 0)
            QThread::msleep(5);
    }
    return got;
}

}  // namespace

class TstAudioAnalyser : public QObject {
    Q_OBJECT

private slots:
    void band_edges_are_log_spaced()
    {
        QCOMPARE(AudioAnalyser::band_low_hz(0), kLowestHz);
        QVERIFY(std::fabs(AudioAnalyser::band_high_hz(kBands - 1) - kHighestHz) < 0.5f);
        const float ratio = AudioAnalyser::band_high_hz(0) / AudioAnalyser::band_low_hz(0);
        for (int b = 0; b < kBands; ++b) {
            QCOMPARE(AudioAnalyser::band_high_hz(b), AudioAnalyser::band_low_hz(b + 1));
            QVERIFY(std::fabs(AudioAnalyser::band_high_hz(b) / AudioAnalyser::band_low_hz(b) - ratio) < 1e-3f);
        }
    }

    void silence_shows_nothing_data()
    {
        QTest::addColumn<int>("rate");
        QTest::newRow("44.1 kHz") << 44100;
        QTest::newRow("48 kHz") << 48000;
    }
    void silence_shows_nothing()
    {
        QFETCH(int, rate);
        AudioAnalyser a(rate);
        QCOMPARE(a.frame_samples(), int(std::lround(rate / 25.0)));
        const std::vector<AudioFrame> frames = analyse(std::vector<float>(std::size_t(3 * rate), 0.0f), rate, 1000);
        QCOMPARE(int(frames.size()), 75);
        for (const AudioFrame &f : frames) {
            QCOMPARE(f.level, 0.0f);
            for (float band : f.bands)
                QCOMPARE(band, 0.0f);
            QVERIFY(!f.beat);
            QCOMPARE(f.beats, 0);
            QCOMPARE(f.frames_since_beat, 1000);
            QCOMPARE(f.bpm, 0.0f);
        }
    }

    // A sine reads its amplitude in dB in the band that holds it (a
    // full-scale sine 1), at least 24 dB less in bands not next to it, and
    // its RMS level (a sine's RMS is 3 dB under its peak).
    void a_sine_shows_in_its_band_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<double>("hz");
        QTest::addColumn<double>("amplitude");
        QTest::newRow("100 Hz at -6 dB") << 44100 << 100.0 << 0.5;
        QTest::newRow("5 kHz at -6 dB") << 44100 << 5000.0 << 0.5;
        QTest::newRow("100 Hz at -6 dB, 48 kHz") << 48000 << 100.0 << 0.5;
        QTest::newRow("5 kHz at -6 dB, 48 kHz") << 48000 << 5000.0 << 0.5;
        QTest::newRow("1 kHz full scale") << 44100 << 1000.0 << 1.0;
        QTest::newRow("50 Hz at -40 dB") << 44100 << 50.0 << 0.01;
        QTest::newRow("12 kHz at -20 dB") << 48000 << 12000.0 << 0.1;
    }
    void a_sine_shows_in_its_band()
    {
        QFETCH(int, rate);
        QFETCH(double, hz);
        QFETCH(double, amplitude);
        const std::vector<AudioFrame> frames = analyse(sine(rate, hz, amplitude, 1.0), rate, 512);
        QCOMPARE(int(frames.size()), 25);
        const AudioFrame &f = frames.back();
        const int band = band_of(float(hz));
        QVERIFY(band >= 0);
        QCOMPARE(loudest(f), band);
        const float peak_db = float(20.0 * std::log10(amplitude));
        QVERIFY2(std::fabs(f.bands[band] - unit(peak_db)) < 0.03f,
                 qPrintable(QString("band %1 reads %2").arg(band).arg(f.bands[band])));
        for (int b = 0; b < kBands; ++b)
            if (std::abs(b - band) > 1)
                QVERIFY2(f.bands[b] <= std::max(0.0f, f.bands[band] - 0.4f), qPrintable(QString("band %1 reads %2").arg(b).arg(f.bands[b])));
        const float level = unit(20.0 * std::log10(amplitude / std::sqrt(2.0)));
        QVERIFY2(std::fabs(f.level - level) < 0.01f, qPrintable(QString("level %1, not %2").arg(f.level).arg(level)));
    }

    // The bands show the last 2048 samples only: a low tone that turns
    // high leaves its band empty once the transform no longer reaches it.
    void the_bands_follow_the_sound()
    {
        const int rate = 44100;
        std::vector<float> s = sine(rate, 100.0, 0.5, 0.5);
        const std::vector<float> high = sine(rate, 5000.0, 0.5, 0.5);
        s.insert(s.end(), high.begin(), high.end());
        const std::vector<AudioFrame> frames = analyse(s, rate, 1000);
        const int low_band = band_of(100.0f), high_band = band_of(5000.0f);
        // Frame 11 ends before the change, frame 13 2048 samples after it.
        QCOMPARE(loudest(frames[11]), low_band);
        QCOMPARE(frames[11].bands[high_band], 0.0f);
        QVERIFY(frames[12].bands[low_band] > 0.5f && frames[12].bands[high_band] > 0.5f);
        QCOMPARE(loudest(frames[13]), high_band);
        QCOMPARE(frames[13].bands[low_band], 0.0f);
    }

    // Every band, at every rate, reads 1 for a full-scale sine at its
    // centre; at 96 kHz some of the lowest are narrower than a bin.
    void every_band_hears_its_centre_data()
    {
        QTest::addColumn<int>("rate");
        QTest::newRow("44.1 kHz") << 44100;
        QTest::newRow("48 kHz") << 48000;
        QTest::newRow("96 kHz") << 96000;
    }
    void every_band_hears_its_centre()
    {
        QFETCH(int, rate);
        for (int b = 0; b < kBands; ++b) {
            const double hz = std::sqrt(double(AudioAnalyser::band_low_hz(b)) * AudioAnalyser::band_high_hz(b));
            const AudioFrame f = analyse(sine(rate, hz, 1.0, 0.2), rate, 4096).back();
            QVERIFY2(std::fabs(f.bands[b] - 1.0f) < 0.03f, qPrintable(QString("band %1 reads %2").arg(b).arg(f.bands[b])));
        }
    }

    // Clicks every half second over 8.5 s: each is a beat in its own
    // frame or the next (the detection lags a few ms), nothing else is,
    // and the tempo comes out at 120 before the end. Every click is found
    // here, the first included, as it follows silence.
    void clicks_are_beats_data()
    {
        QTest::addColumn<int>("rate");
        QTest::newRow("44.1 kHz") << 44100;
        QTest::newRow("48 kHz") << 48000;
    }
    void clicks_are_beats()
    {
        QFETCH(int, rate);
        std::vector<long> at;
        const std::vector<float> s = clicks(rate, every(0.25, 0.5, 8.4), 8.5, &at);
        const std::vector<AudioFrame> frames = analyse(s, rate, 1764);
        const int per_frame = AudioAnalyser(rate).frame_samples();
        QCOMPARE(int(at.size()), 17);

        std::vector<int> click_frames, beat_frames;
        for (long a : at)
            click_frames.push_back(int(a / per_frame));
        int since = 1000;
        for (int i = 0; i < int(frames.size()); ++i) {
            if (frames[std::size_t(i)].beat)
                beat_frames.push_back(i);
            since = frames[std::size_t(i)].beat ? 0 : std::min(since + 1, 1000);
            QCOMPARE(frames[std::size_t(i)].frames_since_beat, since);
            QCOMPARE(frames[std::size_t(i)].beats, int(beat_frames.size()));
        }
        QCOMPARE(beat_frames.size(), click_frames.size());
        for (std::size_t k = 0; k < click_frames.size(); ++k)
            QVERIFY2(beat_frames[k] >= click_frames[k] && beat_frames[k] <= click_frames[k] + 1,
                     qPrintable(QString("click %1 in frame %2, beat in frame %3").arg(k).arg(click_frames[k]).arg(beat_frames[k])));
        QVERIFY2(std::fabs(frames.back().bpm - 120.0f) <= 3.0f, qPrintable(QString("bpm %1").arg(frames.back().bpm)));
        // No tempo before there were beats enough to have one.
        QCOMPARE(frames[std::size_t(click_frames[2])].bpm, 0.0f);
    }

    // A beat is told as soon as it is heard, before its frame is complete:
    // fed a hop at a time, each click is told once, early, with the count
    // the completed frame then carries, and at most a frame before it.
    void a_beat_is_told_before_its_frame_ends()
    {
        const int rate = 48000;
        std::vector<long> at;
        const std::vector<float> s = clicks(rate, every(0.31, 0.5, 3.9), 4.0, &at);
        AudioAnalyser a(rate);
        const int hop = 256;
        std::vector<long> told_at;    // samples fed when a beat was told
        std::vector<int> told_beats;  // and its count
        std::vector<int> frame_beats; // counts of the completed frames with a beat
        std::vector<long> frame_at;   // samples fed when those completed
        for (long fed = 0; fed < long(s.size()); fed += hop) {
            a.feed(s.data() + fed, int(std::min<long>(hop, long(s.size()) - fed)));
            AudioFrame f;
            while (a.next(f))
                if (f.beat) {
                    frame_beats.push_back(f.beats);
                    frame_at.push_back(fed + hop);
                }
            if (a.early_beat(f)) {
                QVERIFY(f.beat);
                QCOMPARE(f.frames_since_beat, 0);
                told_beats.push_back(f.beats);
                told_at.push_back(fed + hop);
                QVERIFY(!a.early_beat(f));  // told once
            }
        }
        QCOMPARE(int(at.size()), 8);
        QCOMPARE(told_beats.size(), at.size());
        QCOMPARE(told_beats, frame_beats);
        for (std::size_t k = 0; k < at.size(); ++k) {
            QVERIFY(told_at[k] > at[k]);
            QVERIFY2(told_at[k] <= frame_at[k] && frame_at[k] - told_at[k] <= a.frame_samples(),
                     qPrintable(QString("click %1 told at %2, its frame at %3").arg(k).arg(told_at[k]).arg(frame_at[k])));
        }
    }

    // The same sound cut differently gives the very same frames.
    void chunks_do_not_matter()
    {
        const int rate = 44100;
        std::vector<long> at;
        std::vector<float> s = clicks(rate, every(0.3, 0.45, 3.0), 3.0, &at);
        const std::vector<float> tone = sine(rate, 440.0, 0.2, 3.0);
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] += tone[i];
        const std::vector<AudioFrame> whole = analyse(s, rate, 4410);
        QCOMPARE(int(whole.size()), 75);
        QVERIFY(whole.back().beats > 3);
        for (int chunk : {1, 100, 1023}) {
            const std::vector<AudioFrame> cut = analyse(s, rate, chunk);
            QCOMPARE(cut.size(), whole.size());
            for (std::size_t i = 0; i < cut.size(); ++i)
                QVERIFY2(same(cut[i], whole[i]), qPrintable(QString("chunks of %1: frame %2 differs").arg(chunk).arg(i)));
        }
    }

    // A reader slower than the frames: latest() gives the newest frame and
    // any beat since the last read; next() gives the newest kQueued frames
    // in order, a dropped frame's beat moved onto the oldest kept.
    void a_slow_reader_loses_no_beat()
    {
        const int rate = 44100;
        std::vector<long> at;
        // One click in the first and the third second, none in the others.
        const std::vector<float> s = clicks(rate, {0.3, 2.3}, 4.0, &at);
        const std::vector<AudioFrame> all = analyse(s, rate, 441);

        AudioAnalyser a(rate);
        AudioFrame f;
        QVERIFY(!a.latest(f));
        for (int second = 0; second < 4; ++second) {
            a.feed(s.data() + std::size_t(second * rate), rate);
            QVERIFY(a.latest(f));
            QCOMPARE(f.beat, second % 2 == 0);
            // Otherwise the newest frame itself.
            const AudioFrame &newest = all[std::size_t(25 * second + 24)];
            QCOMPARE(f.beats, newest.beats);
            QCOMPARE(f.frames_since_beat, newest.frames_since_beat);
            QCOMPARE(f.level, newest.level);
            QVERIFY(!a.latest(f));
        }
        QCOMPARE(f.beats, 2);

        AudioAnalyser b(rate);
        b.feed(s.data(), rate);
        std::vector<AudioFrame> kept;
        while (b.next(f))
            kept.push_back(f);
        QCOMPARE(int(kept.size()), AudioAnalyser::kQueued);
        QVERIFY(kept.front().beat);  // from frame 7 or 8, dropped
        for (int i = 0; i < AudioAnalyser::kQueued; ++i) {
            const AudioFrame &same_frame = all[std::size_t(25 - AudioAnalyser::kQueued + i)];
            QCOMPARE(kept[std::size_t(i)].frames_since_beat, same_frame.frames_since_beat);
            QCOMPARE(kept[std::size_t(i)].beat, i == 0 || same_frame.beat);
        }
    }

    void bad_rates_are_refused()
    {
        QVERIFY_EXCEPTION_THROWN(AudioAnalyser(0), std::invalid_argument);
        QVERIFY_EXCEPTION_THROWN(AudioAnalyser(-44100), std::invalid_argument);
    }

    // A file played by the clock: all of it, in order, mono as the mean of
    // the channels; then nothing more unless it loops.
    void a_file_plays_in_order_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("loop");
        QTest::addColumn<float>("tolerance");
        QTest::newRow("mono 16-bit") << 44100 << 1 << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << false << 1.0f / 32768;
        QTest::newRow("stereo float") << 48000 << 2 << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << false << 1e-6f;
        QTest::newRow("stereo float, looping") << 22050 << 2 << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << true << 1e-6f;
    }
    void a_file_plays_in_order()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, format);
        QFETCH(bool, loop);
        QFETCH(float, tolerance);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("tone.wav");
        // Left 1 kHz, right a slow ramp, so a swapped or dropped channel shows.
        const int frames = rate / 2;
        std::vector<float> file(std::size_t(frames) * std::size_t(channels));
        std::vector<float> expected(static_cast<std::size_t>(frames));
        for (int i = 0; i < frames; ++i) {
            const float left = float(0.5 * std::sin(2.0 * kPi * 1000.0 * i / rate));
            const float right = float(i) / float(frames) - 0.5f;
            file[std::size_t(i * channels)] = left;
            if (channels == 2)
                file[std::size_t(i * channels + 1)] = right;
            expected[std::size_t(i)] = channels == 2 ? (left + right) / 2.0f : left;
        }
        QVERIFY(write_sound(path, rate, channels, format, file));

        WavSource source(path.toStdString(), loop);
        QCOMPARE(source.take(file.data(), 100), 0);  // not started
        QVERIFY2(source.start(), source.why().c_str());
        QCOMPARE(source.sample_rate(), rate);
        const std::size_t want = loop ? std::size_t(frames) * 5 / 2 : std::size_t(frames);
        const std::vector<float> got = take_until(source, want);
        QVERIFY2(got.size() >= want, qPrintable(QString("%1 of %2 samples").arg(got.size()).arg(want)));
        for (std::size_t i = 0; i < want; ++i)
            QVERIFY2(std::fabs(got[i] - expected[i % std::size_t(frames)]) <= tolerance,
                     qPrintable(QString("sample %1: %2, not %3").arg(i).arg(got[i]).arg(expected[i % std::size_t(frames)])));
        if (!loop) {
            QCOMPARE(got.size(), want);
            float spare[16];
            QCOMPARE(source.take(spare, 16), 0);
        }
        source.stop();
        float spare[16];
        QCOMPARE(source.take(spare, 16), 0);
    }

    // A reader that took nothing for over a second gets the newest second,
    // in order, like a capture that overflowed. (This one waits for the
    // clock itself: it is what is under test.)
    void a_late_reader_gets_the_newest_second()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("ramp.wav");
        // A ramp: every sample different, so where the second starts shows.
        const int rate = 8000, frames = 4000;
        std::vector<float> ramp(static_cast<std::size_t>(frames));
        for (int i = 0; i < frames; ++i)
            ramp[std::size_t(i)] = float(i) / frames - 0.5f;
        QVERIFY(write_sound(path, rate, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, ramp));
        // A clock the test moves: 1.3 s pass between start and the take.
        auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
        WavSource source(path.toStdString(), true, [&now] { return now; });
        QVERIFY2(source.start(), source.why().c_str());
        now += std::chrono::milliseconds(1300);
        std::vector<float> got(std::size_t(3 * rate));
        QCOMPARE(source.take(got.data(), int(got.size())), rate);
        // Where the file stood a second ago, then on without a gap,
        // round the loop.
        const auto first = std::find(ramp.begin(), ramp.end(), got[0]);
        QVERIFY(first != ramp.end());
        const std::size_t start = std::size_t(first - ramp.begin());
        for (std::size_t i = 0; i < std::size_t(rate); ++i)
            QCOMPARE(got[i], ramp[(start + i) % ramp.size()]);
    }

    void a_file_that_cannot_play_says_why_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("missing") << "missing.wav" << QByteArray();
        QTest::newRow("not sound") << "notes.wav" << QByteArray("these are words, not sound\n");
    }
    void a_file_that_cannot_play_says_why()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        WavSource source(path.toStdString());
        QVERIFY(!source.start());
        const QString why = QString::fromStdString(source.why());
        QVERIFY2(why.contains(path), qPrintable(why));
        // libsndfile's own words follow the name.
        QVERIFY2(why.size() > path.size() + 25, qPrintable(why));
        float spare[16];
        QCOMPARE(source.take(spare, 16), 0);
    }

    // Samples numbered 1, 2, ... written in `puts` pieces; the reader gets
    // the newest `capacity` of them, oldest first, also when taking in two
    // goes.
    void the_ring_keeps_the_newest_data()
    {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QList<int>>("puts");
        QTest::newRow("fits") << 8 << QList<int>{3, 2};
        QTest::newRow("just fills") << 8 << QList<int>{8};
        QTest::newRow("overflows over two puts") << 8 << QList<int>{5, 7};
        QTest::newRow("one put larger than the ring") << 8 << QList<int>{20};
        QTest::newRow("round many times") << 5 << QList<int>{3, 4, 4, 4, 1};
    }
    void the_ring_keeps_the_newest()
    {
        QFETCH(int, capacity);
        QFETCH(QList<int>, puts);
        SampleRing ring(capacity);
        QCOMPARE(ring.capacity(), capacity);
        int total = 0;
        for (int n : puts) {
            std::vector<float> piece;
            for (int i = 0; i < n; ++i)
                piece.push_back(float(++total));
            ring.put(piece.data(), n);
        }
        std::vector<float> got(64);
        int n = ring.take(got.data(), 2);
        n += ring.take(got.data() + n, 64);
        const int kept = std::min(total, capacity);
        QCOMPARE(n, kept);
        for (int i = 0; i < kept; ++i)
            QCOMPARE(got[std::size_t(i)], float(total - kept + 1 + i));
        QCOMPARE(ring.take(got.data(), 64), 0);
        // clear() forgets what waits, and what follows comes through.
        const float more[3] = {100, 101, 102};
        ring.put(more, 3);
        ring.clear();
        QCOMPARE(ring.take(got.data(), 64), 0);
        ring.put(more, 2);
        QCOMPARE(ring.take(got.data(), 64), 2);
        QCOMPARE(got[0], 100.0f);
        QCOMPARE(got[1], 101.0f);
    }

    // A writer on its own thread laps a slow reader many times over (as the
    // sound server does when nobody takes the sound for a second): every
    // sample taken is one that was written, and the last take ends with the
    // newest. Under ThreadSanitizer this also checks that a lap is no data
    // race.
    void a_writer_lapping_the_reader()
    {
        SampleRing ring(64);
        std::atomic<bool> done{false};
        std::thread writer([&] {
            float next = 1.0f;
            float piece[24];
            for (int round = 0; round < 20000; ++round) {
                for (float &x : piece)
                    x = next++;
                ring.put(piece, 24);
            }
            done.store(true);
        });
        std::vector<float> got(64);
        float last = 0.0f;
        bool written = true;
        auto take_all = [&] {
            const int n = ring.take(got.data(), 64);
            for (int i = 0; i < n; ++i) {
                const float x = got[std::size_t(i)];
                written = written && x == std::floor(x) && x >= 1.0f && x <= 480000.0f;
                last = std::max(last, x);
            }
        };
        while (!done.load())
            take_all();
        writer.join();
        take_all();
        QVERIFY(written);
        QCOMPARE(last, 480000.0f);
    }
};

QTEST_APPLESS_MAIN(TstAudioAnalyser)
#include "tst_audio_analyser.moc"
