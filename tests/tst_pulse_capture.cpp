// Capturing the desktop's sound: against a private PulseAudio server whose
// only output is a null sink, a WAV played there comes back through the
// capture as it was played; without a server the capture refuses in words;
// it stops and ends while sound flows, and a server that dies ends it
// quietly.
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "audio/pulse_capture.h"
#include "private_pulse.h"
#include "sound_fixture.h"

using hd::audio::PulseCapture;
using hd::test::PrivatePulse;
using hd::test::ScopedEnvironment;

namespace {

constexpr int kRate = 48000;
constexpr float kLoud = 0.25f;   // the tone peaks at 0.5 (-6 dBFS)
constexpr float kQuiet = 0.01f;  // silence, with room for a resampler's noise

struct Segment {
    double seconds;
    double hz;  // 0: silence
};

// A mono 16-bit WAV of the segments one after the other, the tones at -6 dBFS.
bool write_wav(const QString &path, const std::vector<Segment> &segments)
{
    std::vector<float> samples;
    for (const Segment &s : segments)
        for (int i = 0; i < int(s.seconds * kRate); ++i)
            samples.push_back(s.hz > 0 ? float(0.5 * std::sin(2 * M_PI * s.hz * i / kRate)) : 0.0f);
    return hd::test::write_wav(path, samples, kRate);
}

// Takes everything the capture hands over, polling until `enough` says so
// or `ms` have passed; returns all of it.
std::vector<float> listen(PulseCapture &capture, int ms, const std::function<bool(const std::vector<float> &)> &enough)
{
    std::vector<float> heard;
    std::vector<float> buffer(4800);
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        int n;
        while ((n = capture.take(buffer.data(), int(buffer.size()))) > 0)
            heard.insert(heard.end(), buffer.begin(), buffer.begin() + n);
        if (enough(heard))
            break;
        QTest::qWait(5);
    }
    return heard;
}

std::ptrdiff_t first_loud(const std::vector<float> &s)
{
    const auto it = std::find_if(s.begin(), s.end(), [](float x) { return std::fabs(x) > kLoud; });
    return it == s.end() ? -1 : it - s.begin();
}

std::ptrdiff_t last_loud(const std::vector<float> &s)
{
    const auto it = std::find_if(s.rbegin(), s.rend(), [](float x) { return std::fabs(x) > kLoud; });
    return it == s.rend() ? -1 : std::ptrdiff_t(s.size()) - 1 - (it - s.rbegin());
}

float peak(const std::vector<float> &s, std::ptrdiff_t from, std::ptrdiff_t to)
{
    float p = 0;
    for (std::ptrdiff_t i = std::max<std::ptrdiff_t>(0, from); i < std::min<std::ptrdiff_t>(to, s.size()); ++i)
        p = std::max(p, std::fabs(s[std::size_t(i)]));
    return p;
}

bool heard_loud(const std::vector<float> &s) { return first_loud(s) >= 0; }

void drain(PulseCapture &capture)
{
    std::vector<float> buffer(4800);
    while (capture.take(buffer.data(), int(buffer.size())) > 0) {
    }
}

}  // namespace

class TstPulseCapture : public QObject {
    Q_OBJECT

private:
    QTemporaryDir files_;
    QString tone_;  // a long steady tone, for the tests that need sound flowing

    // Plays the tone into the server until `capture` hears it.
    bool plays_the_tone_to(PrivatePulse &pulse, PulseCapture &capture)
    {
        return pulse.play(tone_) && heard_loud(listen(capture, 10000, heard_loud));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(files_.isValid());
        tone_ = files_.filePath("tone.wav");
        QVERIFY(write_wav(tone_, {{30.0, 1000.0}}));
    }

    // 1.5 s of silence, half a second of 1 kHz, silence: the capture hears
    // the silence, then the tone at its pitch, level and length, then
    // silence again.
    void hears_what_the_desktop_plays()
    {
        PrivatePulse pulse;
        HD_REQUIRE_PULSE(pulse);
        const QString wav = files_.filePath("burst.wav");
        QVERIFY(write_wav(wav, {{1.5, 0}, {0.5, 1000.0}, {0.3, 0}}));

        PulseCapture capture;
        QVERIFY2(capture.start(), capture.why().c_str());
        QCOMPARE(capture.sample_rate(), kRate);
        QVERIFY(pulse.play(wav));
        // Enough: the tone and a tenth of a second after it.
        const auto heard_after = [](const std::vector<float> &s) {
            const std::ptrdiff_t last = last_loud(s);
            return last >= 0 && std::ptrdiff_t(s.size()) > last + kRate / 10;
        };
        const std::vector<float> heard = listen(capture, 10000, heard_after);
        QVERIFY2(!capture.failed(), capture.why().c_str());
        const std::ptrdiff_t first = first_loud(heard), last = last_loud(heard);
        QVERIFY2(first >= 0, qPrintable(QString("no tone in %1 samples, the loudest %2\n%3")
                                            .arg(heard.size())
                                            .arg(peak(heard, 0, heard.size()))
                                            .arg(pulse.server_log())));
        // The file's 1.5 s of silence came first (the capture began before
        // the file); a resampler's ring just before the tone is let pass.
        QVERIFY2(first > kRate * 5 / 4, qPrintable(QString("the tone came after %1 samples").arg(first)));
        QVERIFY2(peak(heard, 0, first - kRate / 100) < kQuiet,
                 qPrintable(QString("before the tone: %1").arg(peak(heard, 0, first - kRate / 100))));
        // Its first tenth of a second: -6 dBFS and 1 kHz (100 periods, two
        // sign changes each).
        QVERIFY2(std::fabs(peak(heard, first, first + kRate / 10) - 0.5f) < 0.08f,
                 qPrintable(QString("the tone peaks at %1").arg(peak(heard, first, first + kRate / 10))));
        int changes = 0;
        for (std::ptrdiff_t i = first + 1; i < first + kRate / 10; ++i)
            changes += (heard[std::size_t(i)] < 0) != (heard[std::size_t(i - 1)] < 0);
        QVERIFY2(std::abs(changes - 200) <= 6, qPrintable(QString("%1 sign changes").arg(changes)));
        // As long as it was played, whole.
        const double seconds = double(last - first) / kRate;
        QVERIFY2(std::fabs(seconds - 0.5) < 0.02, qPrintable(QString("the tone lasted %1 s").arg(seconds)));
        // Silence again after it, past the sine's last quarter period.
        QVERIFY(heard_after(heard));
        QVERIFY2(peak(heard, last + kRate / 1000, last + kRate / 10) < kQuiet,
                 qPrintable(QString("after the tone: %1").arg(peak(heard, last + kRate / 1000, last + kRate / 10))));
        qInfo("the tone came after %td quiet samples, peaked at %.3f, made %d sign changes in 0.1 s, lasted %.4f s",
              first, double(peak(heard, first, first + kRate / 10)), changes, seconds);
        QVERIFY(pulse.wait_played(10000));
    }

    // No server: start() says so at once and the capture stays harmless.
    void refuses_without_a_server_data()
    {
        QTest::addColumn<bool>("named");
        // PULSE_SERVER names a socket nobody listens on.
        QTest::newRow("the named server is not there") << true;
        // Nothing named, an empty runtime directory, and no autospawn: as on
        // a desktop without a sound server.
        QTest::newRow("no server where the desktop's would be") << false;
    }
    void refuses_without_a_server()
    {
        QFETCH(bool, named);
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        ScopedEnvironment env;
        env.unset("DISPLAY");  // libpulse may read a server's address off the X root window
        env.set("XDG_RUNTIME_DIR", empty.path());
        env.set("PULSE_RUNTIME_PATH", empty.path());
        // A client.conf of its own turns autospawn off (libpulse never
        // autospawns for root or for a named server anyway).
        const QString conf = empty.filePath("client.conf");
        QFile f(conf);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("autospawn = no\n");
        f.close();
        env.set("PULSE_CLIENTCONFIG", conf);
        if (named)
            env.set("PULSE_SERVER", "unix:" + empty.filePath("native"));
        else
            env.unset("PULSE_SERVER");

        PulseCapture capture;
        QVERIFY(!capture.start());
        const QString why = QString::fromStdString(capture.why());
        QVERIFY2(why.startsWith("No sound server to listen to: ") && why.endsWith("--audio-file FILE."),
                 qPrintable(why));
        float x;
        QCOMPARE(capture.take(&x, 1), 0);
        QVERIFY(!capture.failed());
        capture.stop();  // harmless after a failed start
    }

    // A server that is there, asked for a source it does not have.
    void names_the_source_it_did_not_find()
    {
        PrivatePulse pulse;
        HD_REQUIRE_PULSE(pulse);
        PulseCapture capture("no_such_source.monitor");
        QVERIFY(!capture.start());
        const QString why = QString::fromStdString(capture.why());
        QVERIFY2(why.contains("\"no_such_source.monitor\"") && !why.contains("No sound server"), qPrintable(why));
    }

    // While a tone plays: stopping, ending, or stopping and starting again
    // returns, and a stopped capture hands over nothing new while a second
    // one still hears the tone.
    void ends_while_sound_plays_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("stop, then destroy") << "stop";
        QTest::newRow("destroy while capturing") << "destroy";
        QTest::newRow("stop and start again") << "restart";
    }
    void ends_while_sound_plays()
    {
        QFETCH(QString, how);
        PrivatePulse pulse;
        HD_REQUIRE_PULSE(pulse);
        auto capture = std::make_unique<PulseCapture>();
        PulseCapture witness;
        QVERIFY2(capture->start(), capture->why().c_str());
        QVERIFY2(witness.start(), witness.why().c_str());
        QVERIFY(plays_the_tone_to(pulse, *capture));

        if (how == "destroy") {
            capture.reset();
        } else {
            capture->stop();
            QVERIFY(!capture->failed());
            drain(*capture);
            // The witness hears a fresh tenth of a second of the tone...
            drain(witness);
            const std::vector<float> later = listen(
                witness, 10000, [](const std::vector<float> &s) { return s.size() >= std::size_t(kRate / 10); });
            QVERIFY(peak(later, 0, later.size()) > kLoud);
            // ...of which the stopped capture got nothing.
            float x;
            QCOMPARE(capture->take(&x, 1), 0);
            if (how == "restart") {
                QVERIFY2(capture->start(), capture->why().c_str());
                QVERIFY(heard_loud(listen(*capture, 10000, heard_loud)));
            }
            capture.reset();
        }
        QVERIFY(pulse.playing());  // it all happened while the sound flowed
        QVERIFY(!witness.failed());
    }

    // Whoever waits for sound is woken as each fragment arrives, long
    // before the deadline it gave, and then finds samples to take.
    void wakes_its_reader_as_sound_arrives()
    {
        PrivatePulse pulse;
        HD_REQUIRE_PULSE(pulse);
        PulseCapture capture;
        QVERIFY2(capture.start(), capture.why().c_str());
        QVERIFY(plays_the_tone_to(pulse, capture));
        std::vector<float> buffer(4800);
        for (int round = 0; round < 10; ++round) {
            drain(capture);
            QElapsedTimer waited;
            waited.start();
            capture.wait_for_sound(std::chrono::steady_clock::now() + std::chrono::seconds(5));
            QVERIFY2(waited.elapsed() < 1000, qPrintable(QString("round %1 waited %2 ms").arg(round).arg(waited.elapsed())));
            QVERIFY(capture.take(buffer.data(), int(buffer.size())) > 0);
        }
    }

    // The output suspended (as when the session loses the seat): no sound
    // comes any more, and stopping still returns (a read that waits for
    // sound would wait for ever).
    void stops_while_the_output_is_suspended()
    {
        PrivatePulse pulse;
        HD_REQUIRE_PULSE(pulse);
        PulseCapture capture;
        QVERIFY2(capture.start(), capture.why().c_str());
        QVERIFY(plays_the_tone_to(pulse, capture));
        // Returns once the server has suspended it.
        QVERIFY(pulse.pactl({"suspend-sink", PrivatePulse::kSink, "1"}));
        capture.stop();
        QVERIFY(!capture.failed());
    }

    // The server dies mid-way: the capture's thread ends by itself and says
    // why; a new start finds no server.
    void ends_quietly_when_the_server_goes()
    {
        PrivatePulse pulse;
        HD_REQUIRE_PULSE(pulse);
        PulseCapture capture;
        QVERIFY2(capture.start(), capture.why().c_str());
        QVERIFY(!listen(capture, 10000, [](const std::vector<float> &s) { return s.size() >= 4800; }).empty());
        QVERIFY(!capture.failed());
        pulse.kill();
        QTRY_VERIFY_WITH_TIMEOUT(capture.failed(), 10000);
        // No more sound will come: a wait for it returns at once.
        QElapsedTimer waited;
        waited.start();
        capture.wait_for_sound(std::chrono::steady_clock::now() + std::chrono::seconds(5));
        QVERIFY(waited.elapsed() < 1000);
        QVERIFY2(QString::fromStdString(capture.why()).startsWith("The sound server stopped sending sound"),
                 capture.why().c_str());
        QVERIFY(!capture.start());
        QVERIFY2(QString::fromStdString(capture.why()).startsWith("No sound server to listen to"),
                 capture.why().c_str());
    }
};

QTEST_GUILESS_MAIN(TstPulseCapture)
#include "tst_pulse_capture.moc"
