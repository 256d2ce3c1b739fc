// Two projects side by side: an editor changes only the project it was given,
// and each frame computer plays only its own.
#include <QtTest>
#include <memory>

#include "output/frame_computer.h"
#include "timeline/project.h"
#include "timeline/timeline_editor.h"

using namespace hd;

namespace {

constexpr int kBox = 3, kPort = 2, kKind = 4, kType = 1, kLeds = 12;

// One row on (box 3, port 2), a 12-LED device driven by 180-LED reports.
void set_up_row(Project &p)
{
    WriteLock lock(p.guard());
    p.tables().device_row_count = 1;
    RowRecord &rec = p.model().rows[0];
    rec.box = kBox;
    rec.port = kPort;
    rec.kind = kKind;
    rec.type = kType;
    rec.led_count = kLeds;
    p.model().port_row[kBox][kPort] = 0;
}

// The commands one frame at x sends, as "name(box,port,block,on,fade)".
QStringList frame_at(Project &p, int x)
{
    FrameComputer cc(p, nullptr, FrameComputer::WriterThreads::None);
    cc.set_row_route(0, kBox, kPort, kKind);
    QStringList lines;
    QObject::connect(&cc, &FrameComputer::send_cmd180, [&lines](int a, int b, int c, int d, int e) {
        lines << QStringLiteral("cmd180(%1,%2,%3,%4,%5)").arg(a).arg(b).arg(c).arg(d).arg(e);
    });
    cc.receive_frame(x);
    return lines;
}

}  // namespace

class TstProject : public QObject {
    Q_OBJECT
private slots:
    void an_editor_changes_only_its_own_project()
    {
        auto edited = std::make_unique<Project>();
        auto untouched = std::make_unique<Project>();
        set_up_row(*edited);
        set_up_row(*untouched);

        TimelineEditor ed(*edited);
        ed.set_row_device(0, 0, kType);
        ed.set_row_device(0, 1, kBox);
        ed.set_row_device(0, 2, kPort);
        QCOMPARE(&ed.project(), edited.get());
        // A click on every LED of a new block at the playhead, as the device view sends it.
        int block = 0;
        connect(&ed, &TimelineEditor::send_id, this, [&block](int b, int) { block = b; });
        for (int k = 0; k < kLeds; ++k) {
            QVERIFY(ed.newblock(200, 100, 50, k, kType));
            ed.save_color(200, 100, 50, k, block, kBox, kPort, 0, kKind);
        }
        ed.commit(0);
        QCOMPARE(block, 1);

        QCOMPARE(edited->tables().block_count[0], 2);
        QCOMPARE(edited->tables().block_x1[0][1], kOrigin);
        QVERIFY(edited->tables().block_x2[0][1] > kOrigin);
        const Rgb lit = edited->model().led(kBox, kPort, 1, kLeds - 1);
        QCOMPARE((QList<int>{lit.r, lit.g, lit.b}), (QList<int>{200, 100, 50}));

        QCOMPARE(untouched->tables().block_count[0], 1);
        QCOMPARE(untouched->tables().block_x1[0][1], 0);
        QCOMPARE(untouched->tables().block_x2[0][1], 0);
        QCOMPARE(untouched->model().allocated_blocks(), std::size_t(0));
        QVERIFY(edited->content_fingerprint() != untouched->content_fingerprint());

        // Inside the new block: the edited project's row is switched on with
        // block 1, the untouched one's stays dark (it has no block to light).
        const int x = kOrigin + 10;
        QCOMPARE(frame_at(*edited, x), QStringList{"cmd180(3,2,1,1,0)"});
        QCOMPARE(frame_at(*untouched, x), QStringList{});
    }
};

QTEST_MAIN(TstProject)
#include "tst_project.moc"
