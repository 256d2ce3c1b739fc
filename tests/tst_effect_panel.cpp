// The effect panel's preview and Apply, without the main window: the chosen
// effect plays into the preview relay for the checked rows only, follows a
// changed parameter at once, leaves the project alone, and Apply writes it
// as one undo step.
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

#include "devices/catalogue.h"
#include "effects/effect.h"
#include "output/preview_relay.h"
#include "timeline/timeline_editor.h"
#include "timeline_fixture.h"
#include "ui/effect_panel.h"

using namespace hd;
using namespace hd::test;

class TstEffectPanel : public QObject {
    Q_OBJECT
    Project project;
    TimelineEditor ed{project};
    PreviewRelay relay;

    // What the relay last got for a row, as colours.
    std::vector<fx::Rgb8> published(int row)
    {
        int r[kMaxLeds], g[kMaxLeds], b[kMaxLeds];
        const int n = relay.snapshot(row, r, g, b);
        std::vector<fx::Rgb8> out;
        for (int k = 0; k < n; ++k)
            out.push_back(fx::Rgb8{std::uint8_t(r[k]), std::uint8_t(g[k]), std::uint8_t(b[k])});
        return out;
    }
    // Every frame the effect shows on a device with these values.
    static std::vector<std::vector<fx::Rgb8>> frames_of(const fx::EffectDecl &e, const fx::ParamValues &v, int type,
                                                        int length)
    {
        const fx::LedLayout &layout = fx::led_layout(type);
        const fx::RenderInput in(e, layout, v, length);
        std::vector<std::vector<fx::Rgb8>> out;
        for (int f = 0; f < length; ++f) {
            std::vector<fx::Rgb8> leds(std::size_t(layout.count()));
            e.render(in, f, leds.data());
            out.push_back(leds);
        }
        return out;
    }
    static bool among(const std::vector<fx::Rgb8> &leds, const std::vector<std::vector<fx::Rgb8>> &frames)
    {
        return !leds.empty() && std::find(frames.begin(), frames.end(), leds) != frames.end();
    }

private slots:
    void initTestCase()
    {
        reset_timeline(ed, 2);
        WriteLock lock(project.guard());
        const int types[] = {17, 1};
        for (int r = 0; r < 2; ++r) {
            RowRecord &rec = project.model().rows[r];
            rec.box = 0;
            rec.port = r;
            rec.kind = 4;
            rec.type = types[r];
            rec.led_count = led_count(types[r]);
            project.model().port_row[0][r] = r;
        }
    }

    void previews_the_checked_rows_follows_its_parameters_and_applies_once()
    {
        EffectPanel panel(ed, &relay);
        panel.set_rows({{0, "Quad"}, {1, "Plus"}}, {0});
        QVERIFY(panel.choose("Static"));
        const fx::EffectDecl &e = *panel.chosen();
        QSignalSpy ended(&panel, &EffectPanel::preview_ended);
        panel.show();

        // Row 0 shows frames of the effect; row 1 is not checked.
        const auto full = frames_of(e, panel.values(), 17, panel.length_frames());
        QTRY_VERIFY_WITH_TIMEOUT(panel.preview_frames() > 2 && among(published(0), full), 5000);
        QVERIFY(published(1).empty());

        // Dimmer: the preview follows at once.
        auto *brightness = panel.findChild<QSlider *>("param_brightness");
        QVERIFY(brightness);
        brightness->setValue(30);
        QCOMPARE(panel.values().numbers[1], 30);
        const auto dim = frames_of(e, panel.values(), 17, panel.length_frames());
        QVERIFY(dim != full);
        QTRY_VERIFY_WITH_TIMEOUT(among(published(0), dim), 5000);

        // Nothing of it is in the project yet.
        QCOMPARE(project.tables().block_count[0], 1);
        QCOMPARE(ed.undo().depth(), 0);

        // Apply: one block (every frame is the same) of the dim colour in
        // row 0, one undo step.
        auto *apply = panel.findChild<QPushButton *>("effectapply");
        QVERIFY(apply && apply->isEnabled());
        apply->click();
        QCOMPARE(project.tables().block_count[0], 2);
        QCOMPARE(project.tables().block_x2[0][1], kOrigin + 2 * panel.length_frames());
        QCOMPARE(project.model().led(0, 0, 1, 53).b, int(dim[0][53].b));
        QCOMPARE(project.tables().block_count[1], 1);
        QCOMPARE(ed.undo().depth(), 1);
        HD_EXPECT_CONSISTENT(ed);

        panel.hide();
        QCOMPARE(ended.count(), 1);
    }

    // Controls are built from the declarations: a choice offers its labels.
    void controls_follow_the_declaration()
    {
        EffectPanel panel(ed, &relay);
        QVERIFY(panel.choose("rainbow_wave"));
        const fx::EffectDecl &e = *panel.chosen();
        for (const fx::ParamDecl &p : e.params) {
            QWidget *w = panel.findChild<QWidget *>(QString::fromStdString("param_" + p.id));
            QVERIFY2(w, p.id.c_str());
            if (p.kind == fx::ParamKind::Direction) {
                auto *box = qobject_cast<QComboBox *>(w);
                QVERIFY(box);
                QCOMPARE(box->count(), int(p.choices.size()));
            }
        }
        QVERIFY(!panel.choose("no such effect"));
        QCOMPARE(panel.chosen(), &e);
    }
};

QTEST_MAIN(TstEffectPanel)
#include "tst_effect_panel.moc"
