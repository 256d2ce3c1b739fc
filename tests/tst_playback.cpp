// The whole road of a frame with virtual controller boxes: paint an LED on a
// device picture, play, and read the report the box received and the color
// the picture shows.
#include <QSettings>
#include <QtTest>

#include "app/globals.h"
#include "output/hid_port.h"
#include "output/box_writer.h"
#include "platform/virtual_box/virtual_box.h"
#include "timeline/time_bar.h"
#include "ui/main_window.h"
#include "views/edit_fan.h"
#include "views/ring_view.h"

using namespace hd;

class TstPlayback : public QObject {
    Q_OBJECT
    QTemporaryDir home;

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
        const QString folder = home.path() + "/Vk/HaloDraft";
        QDir().mkpath(folder);
        QSettings s(folder + "/BoxInformatin.ini", QSettings::IniFormat);
        s.setValue("/0/device4", 17);
        s.setValue("/0/name4", "Orbix Quad");
        s.setValue("/Controllerbox/status", 1);
        dpi_factor = 1.0;
    }

    void painted_led_plays_on_the_box_and_the_picture()
    {
        vbox::configure("0", "", nullptr);
        use_virtual_boxes();
        MainWindow w;  // its set-up finds box 0 and completes the stored layout
        QCOMPARE(int(box_present[4][0]), 1);
        QCOMPARE(w.row_count(), 1);
        RingView *view = w.row_widget(0)->ring_view();
        view->setRGB(0, 255, 0);
        const int c = view->side() / 2;
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(c, c - int(0.93 * c)));  // LED 0
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(c, c + int(0.93 * c)));  // LED 9

        TimeBar *tb = w.timebar();
        const std::size_t before = vbox::reports_to("box0").size();
        tb->pushstart();
        QCOMPARE(tb->editor().playing(), 1);
        tb->playback_timer()->stop();  // ticks are driven by hand below
        view->save_map();  // the picture goes dark; only playback can light it again
        QCOMPARE(view->led_color(0, 0).g, 0);
        for (int i = 0; i < 5; ++i)
            tb->frame_timer();

        QTRY_VERIFY_WITH_TIMEOUT(vbox::reports_to("box0").size() >= before + 5, 5000);
        const std::vector<std::uint8_t> report = vbox::reports_to("box0").back();
        QCOMPARE(int(report.size()), 193);
        const std::uint8_t header[] = {0x00, 0x32, 0x52, 0x05, 0x24};  // port 4 is 5 on the wire
        for (int i = 0; i < 5; ++i)
            QCOMPARE(int(report[std::size_t(i)]), int(header[i]));
        // Green, red, blue per LED: LED 0 and LED 9 are green, LED 1 is dark.
        QCOMPARE(int(report[5]), 255);
        QCOMPARE(int(report[6]), 0);
        QCOMPARE(int(report[7]), 0);
        QCOMPARE(int(report[5 + 27]), 255);
        QCOMPARE(int(report[8]), 0);
        for (std::size_t i = 167; i < 193; ++i)
            QCOMPARE(int(report[i]), 0);

        // The picture mirrors what was sent.
        QTRY_COMPARE_WITH_TIMEOUT(view->led_color(0, 0).g, 255, 5000);
        QCOMPARE(view->led_color(0, 1).g, 0);
        tb->pushstop();
    }
};

QTEST_MAIN(TstPlayback)
#include "tst_playback.moc"
