// Applying an effect of the library to rows of the timeline: at the
// playhead, into every chosen row, as one undo step, all or nothing.
#include <QtTest>
#include <cstring>

#include "devices/catalogue.h"
#include "effects/effect.h"
#include "effects/effect_blocks.h"
#include "effects/rig_canvas.h"
#include "timeline/timeline_editor.h"
#include "timeline_fixture.h"

using namespace hd;
using namespace hd::test;

namespace {

int frame_x(int frame) { return kOrigin + 2 * frame; }

// A colour per frame that steps every 5 frames, so runs merge: frame f shows
// red (f / 5) * 10 on LED k + its index.
void steps_of_five(const fx::RenderInput &in, int frame, fx::Rgb8 *out)
{
    const int level = in.number("level");
    for (int k = 0; k < in.layout().count(); ++k)
        out[k] = fx::Rgb8{std::uint8_t(frame / 5 * 10 + k), std::uint8_t(level), 0};
}
const fx::EffectDecl kSteps{"steps", "Steps", "A new colour every 5 frames.", false,
                            {{"level", "Level", fx::ParamKind::Intensity, 0, 255, 7, {}, {}, "Green of every LED."}},
                            steps_of_five};

// The tables and colours of the first rows, to see that a refused apply
// changed nothing.
QByteArray state_of(Project &p, int rows)
{
    QByteArray out;
    ReadLock lock(p.guard());
    const BlockTables &t = p.tables();
    for (int r = 0; r < rows; ++r) {
        out.append(reinterpret_cast<const char *>(&t.block_count[r]), sizeof(int));
        out.append(reinterpret_cast<const char *>(t.block_x1[r]), sizeof(int) * kBlockSlots);
        out.append(reinterpret_cast<const char *>(t.block_x2[r]), sizeof(int) * kBlockSlots);
        out.append(reinterpret_cast<const char *>(t.block_motion[r]), kBlockSlots);
        const RowRecord &rec = p.model().rows[r];
        for (int i = 1; i < t.block_count[r]; ++i)
            for (int k = 0; k < rec.led_count; ++k) {
                const Rgb c = p.model().led(rec.box, rec.port, i, k);
                out.append(char(c.r)).append(char(c.g)).append(char(c.b));
            }
    }
    return out;
}

}  // namespace

class TstEffectApply : public QObject {
    Q_OBJECT
    Project project;
    TimelineEditor ed{project};
    BlockTables &tables() { return project.tables(); }
    ProjectModel &model() { return project.model(); }

    // Rows: 0 and 2 a 54-LED fan, 1 a 12-LED fan, 3 the keyboard.
    void setup_rows()
    {
        reset_timeline(ed, 4);
        const int types[] = {17, 1, 17, kKeyboardType};
        WriteLock lock(project.guard());
        for (int r = 0; r < 4; ++r) {
            RowRecord &rec = model().rows[r];
            rec.box = r == 3 ? kKeyboardBox : 0;
            rec.port = r == 3 ? kKeyboardPort : r;
            rec.kind = r == 3 ? kKeyboardKind : 4;
            rec.type = types[r];
            rec.led_count = led_count(types[r]);
            model().port_row[rec.box][rec.port] = r;
        }
        model().clear_colors();
    }
    void set_rows_device()
    {
        const int types[] = {17, 1, 17, kKeyboardType};
        for (int r = 0; r < 4; ++r)
            ed.set_row_device(r, 0, types[r]);
    }

private slots:
    void init()
    {
        setup_rows();
        set_rows_device();
        ed.move_playhead(frame_x(0));
        model().zoom = 1;
    }

    // 40 frames at frame 10 into three rows: eight blocks of 5 frames each,
    // each row in its device's LEDs, the rows of one device sharing colours.
    void applies_into_every_chosen_row()
    {
        ed.move_playhead(frame_x(10));
        fx::ParamValues v = fx::default_values(kSteps);
        v.numbers[0] = 99;
        const auto outcome = ed.apply_effect(kSteps, v, 40, {0, 1, 2});
        QVERIFY(outcome);
        QCOMPARE(outcome.blocks, 24);
        HD_EXPECT_CONSISTENT(ed);
        for (int r : {0, 1, 2}) {
            QCOMPARE(tables().block_count[r], 9);
            const RowRecord &rec = model().rows[r];
            for (int i = 1; i <= 8; ++i) {
                QCOMPARE(tables().block_x1[r][i], frame_x(10 + 5 * (i - 1)));
                QCOMPARE(tables().block_x2[r][i], frame_x(10 + 5 * i));
                QCOMPARE(int(tables().block_motion[r][i]), 0);
                const BlockColors *c = model().block_colors(rec.box, rec.port, i);
                QVERIFY(c);
                QCOMPARE(int(c->count), rec.led_count);
                const int last = rec.led_count - 1;
                QCOMPARE(model().led(rec.box, rec.port, i, last).r, (i - 1) * 10 + last);
                QCOMPARE(model().led(rec.box, rec.port, i, 0).g, 99);
            }
        }
        QVERIFY(model().block_colors(0, 0, 3) == model().block_colors(0, 2, 3));
        QVERIFY(model().block_colors(0, 0, 3) != model().block_colors(0, 1, 3));
        QCOMPARE(tables().block_count[3], 1);  // not chosen
    }

    // One Ctrl+Z takes the whole apply back, Ctrl+Y brings it again.
    void one_undo_step_for_the_whole_apply()
    {
        put_blocks(project, 0, {{frame_x(0), frame_x(10)}, {frame_x(20), frame_x(30)}});
        ed.rebuild_row(0);
        const QByteArray before = state_of(project, 4);
        ed.move_playhead(frame_x(5));  // inside the first block: starts after it
        QVERIFY(ed.apply_effect(kSteps, fx::default_values(kSteps), 25, {0, 1, 3}));
        HD_EXPECT_CONSISTENT(ed);
        const QByteArray after = state_of(project, 4);
        QVERIFY(after != before);
        // Row 0: the first block, the effect from frame 10, then the block
        // that stood at 20, pushed to 35.
        QCOMPARE(tables().block_count[0], 1 + 1 + 5 + 1);
        QCOMPARE(tables().block_x1[0][2], frame_x(10));
        QCOMPARE(tables().block_x1[0][7], frame_x(35));
        QCOMPARE(tables().block_x2[0][7], frame_x(45));
        QCOMPARE(tables().block_count[3], 6);  // the keyboard row too

        QVERIFY(ed.restore_snapshot());
        HD_EXPECT_CONSISTENT(ed);
        QVERIFY(state_of(project, 4) == before);
        QVERIFY(ed.redo_snapshot());
        HD_EXPECT_CONSISTENT(ed);
        QVERIFY(state_of(project, 4) == after);
    }

    // Refusals change nothing, not even the undo list.
    void a_refused_apply_changes_nothing_data()
    {
        QTest::addColumn<int>("playhead");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("full_row");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("free_frames");
        QTest::newRow("too long for the timeline") << 0 << 1001 << false << int(EffectApply::Outcome::Status::NoRoom)
                                                   << 1000;
        // Row 1's blocks from 920 to 980 move along together: 60 of the 100
        // frames after 900 are theirs.
        QTest::newRow("later blocks take the room") << 900 << 41 << false << int(EffectApply::Outcome::Status::NoRoom)
                                                    << 40;
        QTest::newRow("a full row") << 0 << 10 << true << int(EffectApply::Outcome::Status::RowFull) << 0;
    }
    void a_refused_apply_changes_nothing()
    {
        QFETCH(int, playhead);
        QFETCH(int, length);
        QFETCH(bool, full_row);
        QFETCH(int, status);
        QFETCH(int, free_frames);
        put_blocks(project, 1, {{frame_x(920), frame_x(950)}, {frame_x(960), frame_x(980)}});
        if (full_row) {
            WriteLock lock(project.guard());
            for (int i = 1; i < kBlockSlots; ++i) {
                tables().block_x1[1][i] = frame_x(i - 1);
                tables().block_x2[1][i] = frame_x(i);
            }
            tables().block_count[1] = kBlockSlots;
        }
        ed.rebuild_row(1);
        ed.move_playhead(frame_x(playhead));
        const QByteArray before = state_of(project, 4);
        const int steps = ed.undo().depth();
        const auto outcome = ed.apply_effect(kSteps, fx::default_values(kSteps), length, {0, 1});
        QCOMPARE(int(outcome.status), status);
        QCOMPARE(outcome.row, length > 1000 ? 0 : 1);
        QCOMPARE(outcome.free_frames, free_frames);
        QVERIFY(state_of(project, 4) == before);
        QCOMPARE(ed.undo().depth(), steps);
        QVERIFY(!EffectApply::describe("Steps", outcome).isEmpty());
    }

    // An effect that follows the sound plays live only: asked to apply, it
    // is refused and says where it runs.
    void a_live_effect_is_never_written_into_blocks()
    {
        const fx::EffectDecl *pulse = fx::find_effect("beat_pulse");
        QVERIFY(pulse && pulse->live);
        const QByteArray before = state_of(project, 4);
        const int steps = ed.undo().depth();
        const auto outcome = ed.apply_effect(*pulse, fx::default_values(*pulse), 50, {0, 1});
        QCOMPARE(outcome.status, EffectApply::Outcome::Status::Live);
        QVERIFY(state_of(project, 4) == before);
        QCOMPARE(ed.undo().depth(), steps);
        QVERIFY(EffectApply::describe("Beat pulse", outcome).contains("Live"));
    }

    // Over the rig each row renders at its place. Three 12-LED fans 200 px
    // apart, left to right: a left-to-right sweep lights each one later than
    // the one to its left, by the distance over the speed; swapped places
    // swap the timing. A ripple from the middle reaches the two fans as far
    // from it on the same frame.
    void spatial_effects_follow_the_pictures_places()
    {
        {
            WriteLock lock(project.guard());
            for (int r = 0; r < 3; ++r) {
                model().rows[r].type = 1;
                model().rows[r].led_count = 12;
                model().rows[r].kind = 4;
            }
        }
        for (int r = 0; r < 3; ++r)
            ed.set_row_device(r, 0, 1);
        const fx::EffectDecl *sweep = fx::find_effect("linear_sweep");
        const fx::EffectDecl *ripple = fx::find_effect("radial_ripple");
        QVERIFY(sweep && sweep->spatial && ripple && ripple->spatial);
        fx::ParamValues v = fx::default_values(*sweep);
        const int speed = v.numbers[4];
        QCOMPARE(sweep->params[4].id, std::string("speed"));
        v.numbers[5] = 100;  // one band as wide as the canvas: lit once passed

        // The frame each row first shows `lit` on some LED, from its blocks.
        const auto first_lit = [&](int r, fx::Rgb8 lit, bool any_colour) {
            const RowRecord &rec = model().rows[r];
            for (int i = 1; i < tables().block_count[r]; ++i)
                for (int k = 0; k < rec.led_count; ++k) {
                    const Rgb c = model().led(rec.box, rec.port, i, k);
                    if (any_colour ? (c.r || c.g || c.b) : (c.r == lit.r && c.g == lit.g && c.b == lit.b))
                        return (tables().block_x1[r][i] - kOrigin) / 2;
                }
            return -1;
        };
        const auto apply_at = [&](const fx::EffectDecl &e, const fx::ParamValues &values, std::vector<float> lefts) {
            setup_rows();
            set_rows_device();
            {
                WriteLock lock(project.guard());
                for (int r = 0; r < 3; ++r) {
                    model().rows[r].type = 1;
                    model().rows[r].led_count = 12;
                }
            }
            for (int r = 0; r < 3; ++r)
                ed.set_row_device(r, 0, 1);
            ed.move_playhead(kOrigin);
            fx::RigCanvas canvas;
            std::vector<fx::PlacedDevice> placed;
            for (int r = 0; r < 3; ++r) {
                fx::PlacedDevice d;
                d.row = r;
                d.type = 1;
                d.left = lefts[std::size_t(r)];
                d.top = 0;
                d.width = d.height = 80;
                placed.push_back(d);
            }
            canvas.place(placed);
            const bool applied = bool(ed.apply_effect(e, values, 250, {0, 1, 2}, &canvas));
            return applied && ed.check_consistency().isEmpty() ? canvas.extent() : -1.f;
        };
        const fx::Rgb8 lit = sweep->params[1].colors.front();
        const float extent = apply_at(*sweep, v, {0, 200, 400});
        QVERIFY(extent > 0);
        const int a = first_lit(0, lit, false), b = first_lit(1, lit, false), c = first_lit(2, lit, false);
        // 200 px is 200 / extent canvas lengths; the front moves speed / 100
        // of them a second, 25 frames.
        const double apart = 200.0 / extent / (speed / 100.0) * 25.0;
        QVERIFY2(a >= 0 && b > a && c > b, qPrintable(QString("%1 %2 %3").arg(a).arg(b).arg(c)));
        QVERIFY2(std::abs((b - a) - apart) <= 1.0 && std::abs((c - b) - apart) <= 1.0,
                 qPrintable(QString("%1 %2 %3, %4 apart").arg(a).arg(b).arg(c).arg(apart)));
        QVERIFY(apply_at(*sweep, v, {400, 200, 0}) > 0);
        QCOMPARE(first_lit(0, lit, false), c);
        QCOMPARE(first_lit(2, lit, false), a);
        QCOMPARE(first_lit(1, lit, false), b);

        // The ripple from the middle: rows 0 and 2 as far from it, row 1 in
        // the middle, reached first.
        QVERIFY(apply_at(*ripple, fx::default_values(*ripple), {0, 200, 400}) > 0);
        QCOMPARE(first_lit(0, {}, true), first_lit(2, {}, true));
        QVERIFY(first_lit(0, {}, true) > first_lit(1, {}, true));
    }

    // A row with little room left gets coarser steps, never more blocks
    // than it can hold.
    void a_nearly_full_row_gets_coarser_steps()
    {
        {
            WriteLock lock(project.guard());
            // 995 one-pixel blocks in the first 500 frames.
            for (int i = 1; i <= 995; ++i) {
                tables().block_x1[0][i] = kOrigin + (i - 1);
                tables().block_x2[0][i] = kOrigin + i;
            }
            tables().block_count[0] = 996;
        }
        ed.rebuild_row(0);
        ed.move_playhead(frame_x(600));
        const auto outcome = ed.apply_effect(kSteps, fx::default_values(kSteps), 100, {0});
        QVERIFY(outcome);
        QCOMPARE(tables().block_count[0], kBlockSlots);
        QVERIFY(outcome.hold > 1);
        QCOMPARE(tables().block_x2[0][kBlockSlots - 1], frame_x(700));
        HD_EXPECT_CONSISTENT(ed);
    }
};

QTEST_MAIN(TstEffectApply)
#include "tst_effect_apply.moc"
