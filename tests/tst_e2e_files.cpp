// The editor as a user meets it: the real binary under a private X server
// (an Xvfb this test starts), driven with real mouse clicks and typed keys
// (xdotool), with the virtual controller boxes recording every transfer.
// It paints LEDs, saves through
// the real file dialog by typing a name without extension, changes the
// project, opens the saved file by typing its path, plays it and closes.
// A second editor starts without a stored set-up: the set-up offers the
// virtual keyboard, Done builds its row, keys are painted by click and by
// band, and playing sends them to the keyboard.
//
// Each step waits for something the user would see (a window, a title, a
// file, a transfer), never for a fixed time.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

#include "output/keyboard_usb.h"
#include "devices/keyboard_geometry.h"
#include "x_session.h"

using namespace hd;
using x_session::run_xdotool;
using x_session::visible_windows;
using x_session::XWindow;

namespace {

// Places in the 1200 x 800 main window, relative to its top-left corner.
const QPoint kRedPreset(994, 314);     // the red color of the palette presets
const QPoint kQuadSmall(245, 100);     // the Orbix Quad picture in the device area
const QPoint kQuadLed0(582, 101);      // outer ring, 12 o'clock, of the enlarged view
const QPoint kQuadLedRight(764, 282);  // outer ring, 3 o'clock
const QPoint kQuadLedLeft(400, 282);   // outer ring, 9 o'clock
const QPoint kOpenButton(95, 80);
const QPoint kSaveButton(145, 80);
// "No" of the close dialog: the middle of three buttons centred in a row
// 40 px above the dialog's bottom edge; the dialog is sized from its fonts.
QPoint close_dialog_no(const QRect &dialog) { return QPoint(dialog.width() / 2, dialog.height() - 40); }
const QPoint kKeyboardCheck(680, 140);  // the set-up's keyboard tick
const QPoint kSetupDone(1050, 680);
// The keyboard row's small view in the device area: a double click on it
// enlarges it for painting, its keys then drawn at 35 pixels a unit from
// this corner (device area 180,30, host 10,10, view 30,30 in the host).
const QPoint kKeyboardSmall(267, 164);
const QPoint kKeyboardLarge(220, 70);
// A band from the margin left of the keys over part of two rows, in the view.
const QPoint kBandFrom(20, 198);
const QPoint kBandTo(380, 262);

}  // namespace

class TstE2eFiles : public QObject {
    Q_OBJECT
    QTemporaryDir home;
    QProcess editor;
    QByteArray log;  // everything the editor printed so far
    QString capture;
    XWindow main_window;
    bool started_ = false;
    QProcess x_server;

    void dump(const char *why)
    {
        log += editor.readAll();
        qInfo("%s; editor %s, %s, exit code %d (%s); its windows:", why,
              editor.state() == QProcess::Running ? "running" : "not running",
              editor.exitStatus() == QProcess::CrashExit ? "crashed" : "exited", editor.exitCode(),
              qPrintable(editor.errorString()));
        for (const XWindow &w : visible_windows(editor.processId()))
            qInfo("  %s \"%s\" %d,%d %dx%d", qPrintable(w.id), qPrintable(w.name), w.geometry.x(), w.geometry.y(),
                  w.geometry.width(), w.geometry.height());
        qInfo("editor output (end):\n%s", log.right(4000).constData());
    }

    XWindow find_window(const std::function<bool(const XWindow &)> &match)
    {
        return x_session::find_window(editor.processId(), match);
    }

    void click(const QPoint &in_window, int repeat = 1)
    {
        const QPoint p = main_window.geometry.topLeft() + in_window;
        qInfo("click %d,%d x%d", p.x(), p.y(), repeat);
        run_xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
        if (repeat > 1)
            run_xdotool({"click", "--repeat", QString::number(repeat), "--delay", "60", "1"});
        else
            run_xdotool({"click", "1"});
    }

    void type_into(const QString &dialog_title, const QString &text)
    {
        x_session::type_into(editor.processId(), dialog_title, text);
    }

    // Starts the editor with `home_dir` as its home and, when given, this
    // stored controller layout; waits for its main window.
    void start_editor(const QString &home_dir, const QByteArray &layout)
    {
        if (editor.state() != QProcess::NotRunning) {  // one left by an earlier step
            editor.kill();
            editor.waitForFinished();
        }
        log.clear();
        started_ = false;
        const QString settings = home_dir + "/Vk/HaloDraft";
        QVERIFY(QDir().mkpath(settings));
        if (!layout.isEmpty()) {
            QFile f(settings + "/BoxInformatin.ini");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(layout);
        }
        capture = home_dir + "/capture.txt";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home_dir);
        env.insert("XDG_CONFIG_HOME", home_dir);
        // Its own runtime folder: the one-editor-per-user lock lives there,
        // and other tests start editors of their own meanwhile.
        QVERIFY(QDir().mkpath(home_dir + "/tmp"));
        QVERIFY(QDir().mkpath(home_dir + "/run"));
        QVERIFY(QFile::setPermissions(home_dir + "/run",
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        env.insert("TMPDIR", home_dir + "/tmp");
        env.insert("XDG_RUNTIME_DIR", home_dir + "/run");
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QT_XCB_GL_INTEGRATION", "none");  // no OpenGL is needed, and Xvfb has none worth using
        // The editor picks its virtual boxes (and the virtual keyboard) from the environment.
        env.insert("HALODRAFT_VIRTUAL_BOXES", "0");
        // Xlib and its extension libraries take Xlib's display lock through
        // function pointers the race checker cannot follow, so it calls their
        // lock use wrong; data races stay reported.
        env.insert("TSAN_OPTIONS", env.value("TSAN_OPTIONS") + " report_mutex_bugs=0");
        env.insert("HALODRAFT_CAPTURE", capture);
        editor.setProcessEnvironment(env);
        editor.setProcessChannelMode(QProcess::MergedChannels);
        editor.start(HALODRAFT_BINARY, QStringList());
        QVERIFY(editor.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(
            editor.state() != QProcess::Running ||
                !(main_window = find_window([](const XWindow &w) { return w.geometry.size() == QSize(1200, 800); })).id.isEmpty(),
            30000);
        QVERIFY2(editor.state() == QProcess::Running, "the editor ended at start");
        QCOMPARE(main_window.name, QString("HaloDraft"));
        started_ = true;
    }

    QString title() { return run_xdotool({"getwindowname", main_window.id}); }

    // The close dialog: the editor's one other window, at least 300 x 150.
    bool is_close_dialog(const XWindow &w) const
    {
        return w.id != main_window.id && w.geometry.width() >= 300 && w.geometry.height() >= 150 &&
               w.geometry.width() < main_window.geometry.width();
    }

    // The first whole frame sent to the keyboard from byte `from` of the
    // capture on in which key 0 is lit: its 8 LED reports in order.
    QList<QByteArray> lit_keyboard_frame(qint64 from)
    {
        QFile f(capture);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        f.seek(from);
        QList<QByteArray> frame;
        while (!f.atEnd()) {
            const QList<QByteArray> parts = f.readLine().trimmed().split(' ');
            if (parts.size() != 4 || parts[1] != "keyboard" || parts[2] != "out")
                continue;
            const QByteArray bytes = QByteArray::fromHex(parts[3]);
            if (bytes.size() != 64 || bytes[0] != 0)
                continue;  // the start report
            if (frame.isEmpty() && !(bytes[2] == 15 && bytes[4] == 0 && quint8(bytes[5]) == 255))
                continue;  // a frame begins with LED 0, here lit
            frame << bytes;
            if (frame.size() == 8)
                return frame;
        }
        return {};
    }

    // Kind-4 reports for box 0, port 4 in the capture from byte `from` on:
    // the number of LEDs lit full red (green-red-blue 00 ff 00) in each.
    QList<int> red_leds_per_report(qint64 from)
    {
        QList<int> out;
        QFile f(capture);
        if (!f.open(QIODevice::ReadOnly))
            return out;
        f.seek(from);
        while (!f.atEnd()) {
            const QList<QByteArray> parts = f.readLine().trimmed().split(' ');
            if (parts.size() != 4 || parts[1] != "box0" || parts[2] != "out" || !parts[3].startsWith("0032520524"))
                continue;
            const QByteArray bytes = QByteArray::fromHex(parts[3]);
            int red = 0;
            for (int i = 0; i < 54 && 5 + 3 * i + 2 < bytes.size(); ++i)
                if (quint8(bytes[5 + 3 * i]) == 0 && quint8(bytes[6 + 3 * i]) == 255 && quint8(bytes[7 + 3 * i]) == 0)
                    ++red;
            out << red;
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        // A private X server that picks a free display number itself: two
        // servers started one after the other can never race for one number.
        // -noreset: by default the server resets when its last client leaves,
        // and an editor started right after another one ends would then find
        // no display for a moment.
        x_server.start("Xvfb", {"-displayfd", "1", "-noreset", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"});
        QVERIFY2(x_server.waitForStarted(10000), "Xvfb is needed (package xvfb)");
        QTRY_VERIFY_WITH_TIMEOUT(x_server.canReadLine() || x_server.state() != QProcess::Running, 20000);
        const QByteArray display = x_server.readLine().trimmed();
        QVERIFY2(!display.isEmpty(), "Xvfb did not name its display");
        qputenv("DISPLAY", ":" + display);  // for xdotool, and inherited by the editor
        qInfo("X server on :%s", display.constData());
        QVERIFY(!run_xdotool({"version"}).isEmpty());
        QVERIFY(home.isValid());
        connect(&editor, &QProcess::readyRead, this, [this] { log += editor.readAll(); });
        start_editor(home.path(), "[0]\ndevice4=17\nname4=Orbix Quad\ndevice0=1\nname0=Orbix Plus\n[Controllerbox]\nstatus=1\n");
    }

    void paint_save_change_open_and_play()
    {
        // Paint two LEDs red in the enlarged Orbix Quad view.
        click(kRedPreset);
        click(kQuadSmall, 2);
        click(kQuadLed0);
        click(kQuadLedRight);
        QTRY_COMPARE_WITH_TIMEOUT(title(), QString("Untitled* - HaloDraft"), 10000);

        // Save: the block still being painted goes into the file, and the
        // typed name gets its extension.
        click(kSaveButton);
        type_into("Save file", "myshow");
        if (QTest::currentTestFailed())
            return;
        const QString saved = home.path() + "/Documents/HaloDraft/myshow.db";
        QTRY_COMPARE_WITH_TIMEOUT(title(), QString("myshow.db - HaloDraft"), 20000);
        QVERIFY(QFile::exists(saved));
        QVERIFY(!QFile::exists(saved + ".saving"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "check");
            db.setDatabaseName(saved);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec("select Box, Device, RGB, LED_Num from Device order by id"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 0);
            QCOMPARE(q.value(1).toInt(), 4);
            QCOMPARE(q.value(3).toInt(), 54);
            const QString table = q.value(2).toString();
            QCOMPARE(table, QString("RGB_0"));
            QVERIFY(q.exec("select * from RGB_0 order by id"));
            QVERIFY(q.next());
            QCOMPARE(q.value("Frame").toInt(), 5);
            QCOMPARE(q.value("Width").toInt(), 50);
            QCOMPARE(q.value("RGB0").toInt(), 255);  // red in the low byte
            int red = 0;
            for (int k = 0; k < 54; ++k)
                red += q.value(QString("RGB%1").arg(k)).toInt() == 255 ? 1 : 0;
            QCOMPARE(red, 2);
            QVERIFY(!q.next());
            db.close();
        }
        QSqlDatabase::removeDatabase("check");

        // A third LED makes the project differ from the file.
        click(kQuadLedLeft);
        QTRY_COMPARE_WITH_TIMEOUT(title(), QString("myshow.db* - HaloDraft"), 10000);

        // Open asks first; "No" drops the change and the typed path opens.
        click(kOpenButton);
        XWindow ask;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(ask = find_window([this](const XWindow &w) { return is_close_dialog(w); })).id.isEmpty(),
            10000);
        const QPoint no = ask.geometry.topLeft() + close_dialog_no(ask.geometry) - main_window.geometry.topLeft();
        click(no);
        type_into("Open file", saved);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(title(), QString("myshow.db - HaloDraft"), 20000);

        // Play: the boxes get the block from the file, two red LEDs, not three.
        const qint64 before_play = QFileInfo(capture).size();
        run_xdotool({"windowfocus", "--sync", main_window.id});
        run_xdotool({"key", "space"});
        QTRY_VERIFY_WITH_TIMEOUT(red_leds_per_report(before_play).contains(2), 20000);
        QVERIFY(!red_leds_per_report(before_play).contains(3));
        run_xdotool({"key", "space"});

        // Nothing changed since the open: Escape closes without a question.
        run_xdotool({"key", "Escape"});
        QVERIFY(editor.waitForFinished(20000));
        QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
        QCOMPARE(editor.exitCode(), 0);
    }

    void keyboard_offered_painted_and_played()
    {
        // A user without a stored set-up: the set-up comes first and offers
        // the keyboard beside virtual box 0.
        QVERIFY(QDir().mkpath(home.path() + "/kb"));
        start_editor(home.path() + "/kb", QByteArray());
        if (QTest::currentTestFailed())
            return;
        click(kKeyboardCheck);
        click(kSetupDone);

        // Red on key 0 (Esc) by click, keys 106 and 107 following it, and on
        // the keys a band covers.
        const KeyboardLayout large = keyboard_layout(KeyboardSize::Large);
        QCOMPARE(keyboard_key_at(large, kBandFrom), -1);  // the band starts off the keys
        const std::vector<int> band = keyboard_keys_in_band(large, kBandFrom, kBandTo);
        QVERIFY(band.size() > 5);
        click(kRedPreset);
        click(kKeyboardSmall, 2);
        click(kKeyboardLarge + large.keys[0].center());
        const QPoint from = main_window.geometry.topLeft() + kKeyboardLarge + kBandFrom;
        const QPoint to = main_window.geometry.topLeft() + kKeyboardLarge + kBandTo;
        run_xdotool({"mousemove", "--sync", QString::number(from.x()), QString::number(from.y())});
        run_xdotool({"mousedown", "1"});
        run_xdotool({"mousemove", "--sync", QString::number((from.x() + to.x()) / 2), QString::number((from.y() + to.y()) / 2)});
        run_xdotool({"mousemove", "--sync", QString::number(to.x()), QString::number(to.y())});
        run_xdotool({"mouseup", "1"});

        // Played: a frame's reports carry the keys in the keyboard's code
        // order, with the colors painted.
        const qint64 before_play = QFileInfo(capture).size();
        run_xdotool({"windowfocus", "--sync", main_window.id});
        run_xdotool({"key", "space"});
        QList<QByteArray> frame;
        QTRY_VERIFY_WITH_TIMEOUT(!(frame = lit_keyboard_frame(before_play)).isEmpty(), 20000);
        run_xdotool({"key", "space"});
        QCOMPARE(frame.size(), 8);
        int led = 0;
        for (int report = 0; report < 8; ++report) {
            const QByteArray &bytes = frame[report];
            QCOMPARE(int(quint8(bytes[2])), report < 7 ? 15 : 8);
            for (int slot = 1; slot <= quint8(bytes[2]); ++slot, ++led) {
                const int code = quint8(bytes[4 * slot]);
                const QColor c(quint8(bytes[4 * slot + 1]), quint8(bytes[4 * slot + 2]), quint8(bytes[4 * slot + 3]));
                QCOMPARE(code, keyboard_led_code(led));
                QColor want = Qt::black;
                if (led == 0 || led == kKeyboardEcho1 || led == kKeyboardEcho2)
                    want = QColor(255, 0, 0);
                else if (std::find(band.begin(), band.end(), led) != band.end())
                    want = QColor(255, 0, 0);
                QVERIFY2(c == want, qPrintable(QString("LED %1: %2").arg(led).arg(c.name())));
            }
        }
        QCOMPARE(led, 113);

        run_xdotool({"key", "Escape"});
        XWindow ask;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(ask = find_window([this](const XWindow &w) { return is_close_dialog(w); })).id.isEmpty(),
            10000);
        click(ask.geometry.topLeft() + close_dialog_no(ask.geometry) - main_window.geometry.topLeft());
        QVERIFY(editor.waitForFinished(20000));
        QCOMPARE(editor.exitCode(), 0);
    }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            dump("step failed");
    }

    void cleanupTestCase()
    {
        if (!started_)
            dump("the editor's window did not come up");
        if (editor.state() != QProcess::NotRunning) {
            editor.kill();
            editor.waitForFinished();
        }
        if (x_server.state() != QProcess::NotRunning) {
            x_server.terminate();
            if (!x_server.waitForFinished(10000))
                x_server.kill();
        }
    }
};

QTEST_GUILESS_MAIN(TstE2eFiles)
#include "tst_e2e_files.moc"
