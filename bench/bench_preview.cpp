// The GUI side of the playback preview at full load: the preview relay
// drains 80 rows of 54 LEDs into 80 real device views (quad fans, all shown,
// offscreen Qt). Two roads are measured:
//   per_led: send_rgb per LED, re-emitted by a relaying object and routed to
//            the row's host, as the timeline and the main window did;
//   row:     one row_colors call per row into the host's set_play_row.
// "Drain" times the delivery alone; "DrainAndPaint" adds the repaints it
// causes. Every LED changes each frame, except in the "Unchanged" cases,
// where the same frame is sent again. The ring drawing itself is timed too:
// the plan painted with paths, against the cached picture composed and
// drawn.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <array>
#include <memory>

#include "app/globals.h"
#include "app/resources.h"
#include "output/preview_relay.h"
#include "views/edit_fan.h"
#include "views/ring_picture.h"
#include "views/ring_view.h"

using namespace hd;

namespace {

constexpr int kRows = kMaxRows;
constexpr int kLeds = 54;
constexpr int kQuadFan = 17;

// Stands in for the timeline, which re-emitted the relay's per-LED signal.
class Relaying : public QObject {
    Q_OBJECT
signals:
    void send_rgb(int r, int g, int b, int led, int row);
};

enum class Road { PerLed, Row };

struct Views {
    hd::Project project;  // the views show its (empty) colors
    QWidget panel;
    std::array<EditFan *, kRows> hosts{};
    PreviewRelay relay;
    Relaying relaying;
    int r[kLeds], g[kLeds], b[kLeds];

    explicit Views(Road road)
    {
        // Ten hosts a line, none hidden: every view repaints when it changes.
        panel.resize(1220, 980);
        for (int row = 0; row < kRows; ++row) {
            auto *h = new EditFan(project, &panel);
            h->create_view(kQuadFan, row / kPorts, row % kPorts, 4, row);
            h->set_row(row);
            h->shrink();
            h->move(120 * (row % 10), 120 * (row / 10));
            hosts[std::size_t(row)] = h;
        }
        panel.show();
        settle();
        if (road == Road::PerLed) {
            QObject::connect(&relay, &PreviewRelay::send_rgb, &relaying, &Relaying::send_rgb);
            QObject::connect(&relaying, &Relaying::send_rgb, &panel, [this](int r, int g, int b, int led, int row) {
                if (row >= 0 && row < kRows)
                    hosts[std::size_t(row)]->send_rgb(r, g, b, led, row);
            });
        } else {
            QObject::connect(
                &relay, &PreviewRelay::row_colors, &panel,
                [this](int row, const std::uint8_t *r, const std::uint8_t *g, const std::uint8_t *b, int count) {
                    if (row >= 0 && row < kRows)
                        hosts[std::size_t(row)]->set_play_row(row, r, g, b, count);
                },
                Qt::DirectConnection);
        }
    }

    // What the writers do for one frame: every row published.
    void publish(int frame)
    {
        for (int row = 0; row < kRows; ++row) {
            for (int i = 0; i < kLeds; ++i) {
                r[i] = (frame * 7 + i * 5 + row) & 255;
                g[i] = (frame * 3 + i * 11) & 255;
                b[i] = (frame + row * 3 + i) & 255;
            }
            relay.publish(row, r, g, b, kLeds);
        }
    }

    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

void run_drain(benchmark::State &state, Road road, bool paint, bool changing)
{
    Views v(road);
    int frame = 0;
    v.publish(frame);
    Views::settle();
    for (auto _ : state) {
        state.PauseTiming();
        v.publish(changing ? ++frame : frame);
        state.ResumeTiming();
        v.relay.drain();
        if (paint) {
            Views::settle();
        } else {
            state.PauseTiming();
            Views::settle();
            state.ResumeTiming();
        }
    }
}

void BM_Drain_PerLed(benchmark::State &state) { run_drain(state, Road::PerLed, false, true); }
void BM_Drain_Row(benchmark::State &state) { run_drain(state, Road::Row, false, true); }
void BM_DrainAndPaint_PerLed(benchmark::State &state) { run_drain(state, Road::PerLed, true, true); }
void BM_DrainAndPaint_Row(benchmark::State &state) { run_drain(state, Road::Row, true, true); }
void BM_DrainAndPaintUnchanged_PerLed(benchmark::State &state) { run_drain(state, Road::PerLed, true, false); }
void BM_DrainAndPaintUnchanged_Row(benchmark::State &state) { run_drain(state, Road::Row, true, false); }
BENCHMARK(BM_Drain_PerLed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Drain_Row)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrainAndPaint_PerLed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrainAndPaint_Row)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrainAndPaintUnchanged_PerLed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrainAndPaintUnchanged_Row)->Unit(benchmark::kMicrosecond);

// One quad fan view's drawing, side 80 (device panel) or 390 (enlarged).
std::array<Rgb, kLeds> frame_colors(int frame)
{
    std::array<Rgb, kLeds> c{};
    for (int i = 0; i < kLeds; ++i)
        c[std::size_t(i)] = {(frame * 7 + i * 5) & 255, (frame * 3 + i * 11) & 255, (frame + i) & 255};
    return c;
}

void BM_RingDrawing_PaintedPlan(benchmark::State &state)
{
    const int side = int(state.range(0)), pen = side > 100 ? 3 : 1;
    const RingShape shape = ring_shape(RingMember::QuadRingView);
    QImage target(ring_widget_side(side), ring_widget_side(side), QImage::Format_ARGB32_Premultiplied);
    int frame = 0;
    for (auto _ : state) {
        const auto c = frame_colors(++frame);
        target.fill(Qt::transparent);
        QPainter p(&target);
        paint_ring_plan(p, shape, side, pen, kQuadFan, c.data(), kLeds);
    }
}

void BM_RingDrawing_Cached(benchmark::State &state)
{
    const int side = int(state.range(0)), pen = side > 100 ? 3 : 1;
    const RingShape shape = ring_shape(RingMember::QuadRingView);
    QImage target(ring_widget_side(side), ring_widget_side(side), QImage::Format_ARGB32_Premultiplied);
    RingPicture picture;
    picture.build(shape, side, pen, kQuadFan, 1.0);
    int frame = 0;
    for (auto _ : state) {
        const auto c = frame_colors(++frame);
        target.fill(Qt::transparent);
        QPainter p(&target);
        p.drawImage(QPoint(0, 0), picture.compose(c.data(), kLeds));
    }
}

// Made once per size and device type, on the view's first paint.
void BM_RingDrawing_CacheBuild(benchmark::State &state)
{
    const int side = int(state.range(0)), pen = side > 100 ? 3 : 1;
    const RingShape shape = ring_shape(RingMember::QuadRingView);
    for (auto _ : state) {
        RingPicture picture;
        picture.build(shape, side, pen, kQuadFan, 1.0);
        benchmark::DoNotOptimize(picture.weighted_pixels());
    }
}
BENCHMARK(BM_RingDrawing_PaintedPlan)->Arg(80)->Arg(390)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RingDrawing_Cached)->Arg(80)->Arg(390)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RingDrawing_CacheBuild)->Arg(80)->Arg(390)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    dpi_factor = 1.0;
    // The pictures of the build tree (bench/.. holds Images/).
    resource_base = find_resource_base(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include "bench_preview.moc"
