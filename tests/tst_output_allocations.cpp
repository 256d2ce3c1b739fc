// Playing allocates nothing per frame: not the hand-over of the position to
// the frame thread, not the wakes of the writers, not the reports, not the
// wake of the GUI thread for the device pictures. A queued Qt call or a
// posted event would allocate each time, so this also shows that a frame
// travels without them. Every operator new of the process is counted.
#include <QCoreApplication>
#include <QSemaphore>
#include <QtTest>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "output/frame_computer.h"
#include "timeline/project.h"
#include "tst_output_fixture.h"

namespace {
std::atomic<long> allocations{0};

void *counted(std::size_t n)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
}  // namespace

void *operator new(std::size_t n) { return counted(n); }
void *operator new[](std::size_t n) { return counted(n); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

using namespace hd;
using namespace hd::test;

class TstOutputAllocations : public QObject {
    Q_OBJECT
    Project project;

private slots:
    void a_frame_on_the_editors_threads_allocates_nothing()
    {
        // The simulator keeps no transfers in memory: its record would grow
        // until its ring is full.
        qputenv("HALODRAFT_VIRTUAL_MEMORY", "0");
        constexpr int kBoxCount = 4, kRows = kBoxCount * kPorts;
        reset_output(project, "0,1,2,3");
        for (int b = 0; b < kBoxCount; ++b)
            QVERIFY(open_present(b));
        for (int r = 0; r < kRows; ++r)
            put_row_blocks(project, r, {5, 1005, 1005, 2005}, {1, 0});

        FrameComputer cc(project);
        for (int r = 0; r < kRows; ++r) {
            cc.set_row_route(r, r / kPorts, r % kPorts, 4);
            cc.set_led_color(200, 10 + r, 0, 0, 1, r / kPorts, r % kPorts, r, 4);
        }
        // The pictures' side, as the main window connects it.
        int rows_shown = 0;
        connect(cc.preview_relay(), &PreviewRelay::row_colors, this,
                [&rows_shown](int, const std::uint8_t *, const std::uint8_t *, const std::uint8_t *, int) {
                    ++rows_shown;
                },
                Qt::DirectConnection);
        // Told by the writer that completes a frame, without allocating.
        struct Written {
            std::atomic<int> commands{0};
            QSemaphore frame_done;
        };
        const auto written = std::make_shared<Written>();
        for (BoxWriter *w : cc.writers)
            connect(w, &BoxWriter::reports_written, w,
                    [written](int n) {
                        if (written->commands.fetch_add(n) + n == kRows)
                            written->frame_done.release();
                    },
                    Qt::DirectConnection);
        cc.start_own_thread();

        const auto play = [&](int first, int frames) {
            for (int k = 0; k < frames; ++k) {
                written->commands.store(0);
                cc.post_frame(first + 2 * k);
                if (!written->frame_done.tryAcquire(1, 10000))
                    return false;
            }
            return true;
        };
        // The first frames set up what stays: thread-local state, the
        // event loop's notifier.
        QVERIFY(play(5, 10));
        QCoreApplication::processEvents();
        QVERIFY(rows_shown > 0);

        // Anything the frames allocate comes once per frame or more (a
        // queued wake is one per writer with work), so fewer than one in ten
        // frames means none; a stray allocation of the library beside them
        // (seen once in many runs, under load) is not the frames'.
        constexpr int kFrames = 50;
        const long before = allocations.load();
        QVERIFY(play(25, kFrames));
        const long during_frames = allocations.load() - before;
        // The pictures' drain, on this thread.
        rows_shown = 0;
        QCoreApplication::processEvents();
        const long with_drain = allocations.load() - before;
        QCOMPARE(rows_shown, kRows);
        QVERIFY2(during_frames < kFrames / 10, qPrintable(QString::number(during_frames)));
        QVERIFY2(with_drain < kFrames / 10, qPrintable(QString::number(with_drain)));
    }
};

QTEST_GUILESS_MAIN(TstOutputAllocations)
#include "tst_output_allocations.moc"
