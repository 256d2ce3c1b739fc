// The main window's close path.
#include <QCloseEvent>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

#include "app/globals.h"
#include "timeline/timebar.h"
#include "ui/mainwindow.h"
#include "ui/messagecloseapp.h"

using namespace hd;

class TstMainWindow : public QObject {
    Q_OBJECT
    QTemporaryDir home;

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
        dpi_factor = 1.0;
    }

    void window_is_fixed_frameless_and_titled()
    {
        MainWindow w;
        QCOMPARE(w.size(), QSize(1200, 800));
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(w.windowTitle(), QString("HaloDraft"));
        QVERIFY(w.timebar());
        QCOMPARE(settings_folder, home.path() + "/Vk/HaloDraft");
        QCOMPARE(controller_settings_path, home.path() + "/Vk/HaloDraft/BoxInformatin.ini");
        QCOMPARE(w.fan_position_path(), home.path() + "/Vk/HaloDraft/Fanpositionini.ini");
    }

    void close_request_goes_through_the_dialog()
    {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.close_dialog()->isHidden());

        QVERIFY(!w.close());  // the window manager's close request
        QVERIFY(w.isVisible());
        QVERIFY(w.close_dialog()->isVisible());

        w.close_dialog()->findChild<QPushButton *>("3")->click();  // Cancel
        QVERIFY(w.close_dialog()->isHidden());
        QVERIFY(w.isVisible());

        w.message_dialog();
        w.close_dialog()->findChild<QPushButton *>("2")->click();  // No
        QVERIFY(!w.isVisible());
    }
};

QTEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
