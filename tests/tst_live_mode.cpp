// The editor's Live mode: the Live toggle beside Play and the effect panel's
// "Go live" run a live effect from a sound file on the rows, to the virtual
// boxes; Play takes the boxes back; a sound that cannot start says why and
// leaves everything as it was. The project is never touched.
#include <QtTest>

#include <QPushButton>
#include <QStatusBar>

#include "effects/effect.h"
#include "output/reports.h"
#include "sound_fixture.h"
#include "timeline/time_bar.h"
#include "timeline/timeline_editor.h"
#include "ui/effect_panel.h"
#include "ui/main_window.h"
#include "window_world.h"

using namespace hd;

namespace {

constexpr int kRate = 44100;

// Kind-4 reports to a port of box 0 since the last reset, oldest first.
std::vector<std::vector<std::uint8_t>> reports_to_port(int port)
{
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto &r : vbox::reports_to("box0"))
        if (r.size() == std::size_t(kReport4Size) && r[3] == port + 1 && r[4] == 0x24)
            out.push_back(r);
    return out;
}

bool lit(const std::vector<std::uint8_t> &report)
{
    for (std::size_t i = 5; i < report.size(); ++i)
        if (report[i] != 0)
            return true;
    return false;
}

// A loud low tone: Spectrum bars lights the fans' low side.
std::vector<float> tone(double seconds)
{
    std::vector<float> s(std::size_t(kRate * seconds));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = 0.7f * float(std::sin(2.0 * M_PI * 120.0 * double(i) / kRate));
    return s;
}

}  // namespace

class TstLiveMode : public QObject {
    Q_OBJECT
    window_world::WindowWorld world;
    QTemporaryDir sounds;

    static void show(MainWindow &w)
    {
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }

private slots:
    void initTestCase() { QVERIFY(world.set_up()); }
    void init()
    {
        world.reset();
        vbox::configure("0,1,2,3,4,5", "", nullptr);
    }

    void the_live_toggle_follows_the_sound_until_play()
    {
        world.store_quads({{0, 0, "Orbix Quad"}, {0, 1, "Orbix Quad"}});
        const QString wav = sounds.filePath("tone.wav");
        QVERIFY(test::write_wav(wav, tone(2.0), kRate));
        MainWindow w;
        show(w);
        QCOMPARE(w.row_count(), 2);
        w.set_audio_file(wav);
        vbox::reset();

        QPushButton *live = w.findChild<QPushButton *>("btn_live");
        QVERIFY(live && live == w.live_button());
        QTest::mouseClick(live, Qt::LeftButton);
        QVERIFY(w.live());
        QVERIFY(live->isChecked());
        QVERIFY2(w.statusBar()->currentMessage().contains("Spectrum bars on 2 rows"),
                 qPrintable(w.statusBar()->currentMessage()));
        // Both fans light up with the tone, frame after frame.
        QTRY_VERIFY_WITH_TIMEOUT(reports_to_port(0).size() > 10 && lit(reports_to_port(0).back()) &&
                                     lit(reports_to_port(1).back()),
                                 10000);

        // Live again stops it and the fans go dark; once more starts it.
        QTest::mouseClick(live, Qt::LeftButton);
        QVERIFY(!w.live());
        QVERIFY(!live->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(!lit(reports_to_port(0).back()) && !lit(reports_to_port(1).back()), 5000);
        QTest::mouseClick(live, Qt::LeftButton);
        QVERIFY(w.live());
        QTRY_VERIFY_WITH_TIMEOUT(lit(reports_to_port(0).back()), 10000);

        // Play takes the boxes back for the timeline (empty here: dark).
        QTest::mouseClick(w.play_button(), Qt::LeftButton);
        QVERIFY(!w.live());
        QVERIFY(!live->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(!lit(reports_to_port(0).back()), 5000);
        // Live never wrote into the project.
        QCOMPARE(w.timebar()->editor().undo().depth(), 0);
        QVERIFY(!w.timebar()->editor().has_content());
    }

    void the_panels_go_live_runs_the_chosen_effect_on_the_checked_rows()
    {
        world.store_quads({{0, 0, "Orbix Quad"}, {0, 1, "Orbix Quad"}});
        const QString wav = sounds.filePath("clicks.wav");
        QVERIFY(test::write_wav(wav, test::click_train(kRate, 3.0, 120.0, 0.25), kRate));
        MainWindow w;
        show(w);
        w.set_audio_file(wav);
        w.show_effect_panel();
        EffectPanel *panel = w.effect_panel();
        QVERIFY(panel->choose("beat_pulse"));
        auto *go = panel->findChild<QPushButton *>("effectapply");
        QVERIFY(go);
        QCOMPARE(go->text(), QString("&Go live"));
        QVERIFY(go->isEnabled());
        vbox::reset();
        QTest::mouseClick(go, Qt::LeftButton);
        QVERIFY(w.live());
        QCOMPARE(go->text(), QString("Li&ve on"));
        QVERIFY2(w.statusBar()->currentMessage().contains("Beat pulse on 1 row"),
                 qPrintable(w.statusBar()->currentMessage()));
        // The checked row (the current one, port 0) flashes; port 1 is not
        // live and gets nothing.
        const auto flashed = [] {
            const auto reports = reports_to_port(0);
            return std::any_of(reports.begin(), reports.end(), lit);
        };
        QTRY_VERIFY_WITH_TIMEOUT(flashed(), 10000);
        QVERIFY(reports_to_port(1).empty());
        // Closing the panel leaves live running.
        panel->close();
        QVERIFY(w.live());
        // Going back to the set-up takes the rows down, and live with them.
        w.set_device();
        QVERIFY(!w.live());
        QVERIFY(!w.live_button()->isChecked());
        QCOMPARE(w.timebar()->editor().undo().depth(), 0);
    }

    void without_a_device_row_live_says_what_it_needs()
    {
        MainWindow w;  // no layout stored: no rows
        show(w);
        QCOMPARE(w.row_count(), 0);
        QTest::mouseClick(w.live_button(), Qt::LeftButton);
        QVERIFY(!w.live());
        QVERIFY(!w.live_button()->isChecked());
        QVERIFY2(w.statusBar()->currentMessage().contains("needs a device row"),
                 qPrintable(w.statusBar()->currentMessage()));
    }

    void a_sound_that_cannot_start_says_why()
    {
        world.store_quads({{0, 0, "Orbix Quad"}});
        MainWindow w;
        show(w);
        w.set_audio_file(sounds.filePath("nothing-here.wav"));
        vbox::reset();
        QTest::mouseClick(w.live_button(), Qt::LeftButton);
        QVERIFY(!w.live());
        QVERIFY(!w.live_button()->isChecked());
        const QString said = w.statusBar()->currentMessage();
        QVERIFY2(said.startsWith("Live could not start") && said.contains("nothing-here.wav"), qPrintable(said));
        QVERIFY(reports_to_port(0).empty());
    }
};

QTEST_MAIN(TstLiveMode)
#include "tst_live_mode.moc"
