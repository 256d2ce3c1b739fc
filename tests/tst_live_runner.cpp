// Live mode end to end below the widgets: a WAV file played in real time,
// analysed, a live effect rendered and sent through the frame computer's
// writers to virtual boxes. What reached the box is read back from the
// virtual boxes' record.
#include <QtTest>

#include <atomic>
#include <tuple>

#include "audio/wav_source.h"
#include "effects/effect.h"
#include "live/live_runner.h"
#include "output/frame_computer.h"
#include "sound_fixture.h"
#include "tst_output_fixture.h"

using namespace hd;
using namespace hd::test;

namespace {

constexpr int kRate = 44100;

// One kind-4 report to port 0 of box 0, as the box got it.
struct Shown {
    long long ms;
    int r, g, b;  // LED 0
};

std::vector<Shown> shown_on_port0()
{
    std::vector<Shown> out;
    for (const vbox::Transfer &t : vbox::transfers())
        if (t.device == "box0" && t.out && t.bytes.size() == std::size_t(kReport4Size) && t.bytes[3] == 1 &&
            t.bytes[4] == 0x24)
            out.push_back({t.ms, t.bytes[6], t.bytes[5], t.bytes[7]});
    return out;
}

int brightness(const Shown &s) { return std::max({s.r, s.g, s.b}); }

fx::ParamValues values_of(const char *id, std::initializer_list<std::pair<const char *, int>> numbers,
                          std::vector<fx::Rgb8> colors = {})
{
    const fx::EffectDecl &e = *fx::find_effect(id);
    fx::ParamValues v = fx::default_values(e);
    for (std::size_t i = 0; i < e.params.size(); ++i) {
        for (const auto &[pid, value] : numbers)
            if (e.params[i].id == pid)
                v.numbers[i] = value;
        if (!colors.empty() &&
            (e.params[i].kind == fx::ParamKind::ColorList || e.params[i].kind == fx::ParamKind::Color))
            v.colors[i] = colors;
    }
    return v;
}

// Sound that arrives all at once on the first look, as after a stall:
// several analysis frames complete together.
class BurstSource : public audio::AudioSource {
public:
    explicit BurstSource(std::vector<float> samples) : samples_(std::move(samples)) {}
    bool start() override { return true; }
    void stop() override {}
    int sample_rate() const override { return kRate; }
    int take(float *out, int max) override
    {
        const int n = std::min(max, int(samples_.size() - given_));
        std::copy(samples_.begin() + long(given_), samples_.begin() + long(given_) + n, out);
        given_ += std::size_t(n);
        return n;
    }
    std::string why() const override { return {}; }

private:
    std::vector<float> samples_;
    std::size_t given_ = 0;
};

// An effect that counts its renderings and paints each LED with its
// device's type and its own number, so a row's colours tell which
// rendering they came from.
std::atomic<int> renders{0};
void counting_live(const fx::RenderInput &in, const audio::AudioFrame &, int, fx::Rgb8 *out)
{
    renders.fetch_add(1);
    for (int i = 0; i < in.layout().count(); ++i)
        out[i] = {std::uint8_t(in.layout().type), std::uint8_t(i), 7};
}

}  // namespace

class TstLiveRunner : public QObject {
    Q_OBJECT
    Project project;
    QTemporaryDir dir;

    std::vector<LiveRunner::Row> fan_row() { return {{0, fx::led_layout(17)}}; }

private slots:
    void init()
    {
        reset_output(project, "0");
        QVERIFY(open_present(0));
        WriteLock lock(project.guard());
        project.tables().device_row_count = 2;
    }

    // A click every half second: the box flashes once per click, half a
    // second apart, and goes dark once the file has ended.
    void the_beat_pulse_flashes_on_the_beats()
    {
        const QString wav = dir.filePath("clicks.wav");
        QVERIFY(write_wav(wav, click_train(kRate, 4.0, 120.0, 0.5), kRate));
        FrameComputer compute(project);
        compute.set_row_route(0, 0, 0, 4);
        LiveRunner live(compute);
        std::string why;
        const auto white = values_of("beat_pulse", {{"decay", 6}}, {{255, 255, 255}});
        QVERIFY2(live.start(std::make_unique<audio::WavSource>(wav.toStdString(), false), *fx::find_effect("beat_pulse"),
                            white, fan_row(), &why),
                 why.c_str());
        QVERIFY(live.running());
        // Past the end of the sound the lights go dark again.
        QTRY_VERIFY_WITH_TIMEOUT(live.last_sound().frames_since_beat > 12 && live.frames() > 110, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!shown_on_port0().empty() && brightness(shown_on_port0().back()) == 0, 5000);
        live.stop();
        QVERIFY(!live.running());

        std::vector<long long> flashes;
        int before = 0;
        for (const Shown &s : shown_on_port0()) {
            if (brightness(s) == 255 && before < 200)
                flashes.push_back(s.ms);
            before = brightness(s);
        }
        // Seven clicks; the onset detector may need the first to settle.
        QVERIFY2(flashes.size() == 7 || flashes.size() == 6, qPrintable(QString::number(flashes.size())));
        const double mean = double(flashes.back() - flashes.front()) / double(flashes.size() - 1);
        QVERIFY2(std::abs(mean - 500.0) < 60.0, qPrintable(QString::number(mean)));
    }

    // Another effect while running takes over from the next frame; a row
    // without a box route gets nothing and stops nothing.
    void a_change_while_running_takes_over()
    {
        const QString wav = dir.filePath("quiet.wav");
        QVERIFY(write_wav(wav, std::vector<float>(kRate, 0.0f), kRate));
        FrameComputer compute(project);
        compute.set_row_route(0, 0, 0, 4);
        compute.set_row_route(1, 16, 0, 10);  // the keyboard: stays with the timeline
        LiveRunner live(compute);
        const fx::EffectDecl &glow = *fx::find_effect("bass_glow");
        std::vector<LiveRunner::Row> rows = fan_row();
        rows.push_back({1, fx::led_layout(20)});
        std::string why;
        QVERIFY(live.start(std::make_unique<audio::WavSource>(wav.toStdString(), true), glow,
                           values_of("bass_glow", {{"floor", 100}}, {{0, 255, 0}}), rows, &why));
        QTRY_VERIFY_WITH_TIMEOUT(!shown_on_port0().empty() && shown_on_port0().back().g == 255, 10000);
        live.change(glow, values_of("bass_glow", {{"floor", 100}}, {{255, 0, 0}}), rows);
        QTRY_VERIFY_WITH_TIMEOUT(shown_on_port0().back().r == 255 && shown_on_port0().back().g == 0, 10000);
        live.stop();
        for (const vbox::Transfer &t : vbox::transfers())
            QVERIFY(t.device != "keyboard");
    }

    // A click and then two frames of silence taken in one look: the beat
    // still flashes at full brightness, not already fading.
    void a_beat_among_frames_taken_together_flashes_in_full()
    {
        FrameComputer compute(project);
        compute.set_row_route(0, 0, 0, 4);
        LiveRunner live(compute);
        std::string why;
        std::vector<float> sound = click_train(kRate, 0.6, 60.0, 0.45);
        QVERIFY(live.start(std::make_unique<BurstSource>(sound), *fx::find_effect("beat_pulse"),
                           values_of("beat_pulse", {{"decay", 8}}, {{255, 255, 255}}), fan_row(), &why));
        QTRY_VERIFY_WITH_TIMEOUT(live.last_sound().beats == 1, 10000);
        live.stop();
        int brightest = 0;
        for (const Shown &s : shown_on_port0())
            brightest = std::max(brightest, brightness(s));
        QCOMPARE(brightest, 255);
    }

    // Rows of the same device take one rendering a frame between them;
    // each row still gets its own device's colours, and a turned copy of
    // a layout is a layout of its own.
    void rows_of_one_device_share_a_rendering()
    {
        fx::EffectDecl counting;
        counting.id = "counting";
        counting.name = "Counting";
        counting.live = counting_live;
        FrameComputer compute(project);
        LiveRunner live(compute);
        fx::LedLayout turned = fx::led_layout(17);
        turned.leds[0].angle += 90.f;
        // Fans on rows 0, 2 and 3, a two-ring fan on row 1, the turned fan on row 4.
        const std::vector<LiveRunner::Row> rows = {
            {0, fx::led_layout(17)}, {1, fx::led_layout(4)}, {2, fx::led_layout(17)}, {3, fx::led_layout(17)}, {4, turned}};
        renders.store(0);
        std::string why;
        QVERIFY(live.start(std::make_unique<BurstSource>(std::vector<float>(kRate / 2, 0.0f)), counting, {}, rows, &why));
        QTRY_VERIFY_WITH_TIMEOUT(live.frames() >= 5, 10000);
        std::uint8_t got[3][kReport4Leds];
        for (const auto &[row, type, leds] : {std::tuple{0, 17, 54}, {1, 4, 18}, {2, 17, 54}, {3, 17, 54}, {4, 17, 54}}) {
            compute.live_colors().copy(row, got, leds);
            QCOMPARE(int(got[0][0]), type);
            QCOMPARE(int(got[1][leds - 1]), leds - 1);
        }
        live.stop();
        QCOMPARE(renders.load(), 3 * live.frames());
    }

    void a_sound_that_cannot_start_starts_nothing()
    {
        FrameComputer compute(project);
        compute.set_row_route(0, 0, 0, 4);
        LiveRunner live(compute);
        const int reports = int(vbox::reports_to("box0").size());
        std::string why;
        QVERIFY(!live.start(std::make_unique<audio::WavSource>(dir.filePath("missing.wav").toStdString(), false),
                            *fx::find_effect("beat_pulse"), fx::default_values(*fx::find_effect("beat_pulse")), fan_row(),
                            &why));
        QVERIFY(QString::fromStdString(why).contains("missing.wav"));
        QVERIFY(!live.running());
        // Not a live effect: refused the same way.
        QVERIFY(!live.start(std::make_unique<audio::WavSource>(dir.filePath("missing.wav").toStdString(), false),
                            *fx::find_effect("rainbow_wave"), fx::default_values(*fx::find_effect("rainbow_wave")),
                            fan_row(), &why));
        QCOMPARE(int(vbox::reports_to("box0").size()), reports);
    }
};

QTEST_GUILESS_MAIN(TstLiveRunner)
#include "tst_live_runner.moc"
