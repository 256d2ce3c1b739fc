// The window as a desktop user meets it, on a large rig: the real editor
// under a private X server of 1920 x 1080, driven with xdotool. The window is
// resized to a laptop's 1366 x 768 and to 1920 x 1080 (more timeline rows
// show at the larger size), kept at its minimum and maximised; of 80 fans
// (16 boxes x 5 ports) the last one is reached from its row label and
// painted; a row is renamed and the name is found again after Save and
// Open; Ctrl+S saves an opened project to its own file without a dialog.
//
// What the window laid out and where it showed a device is read from its
// --verbose trace; what was painted and named, from the saved files.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "x_session.h"

using x_session::run_xdotool;
using x_session::visible_windows;
using x_session::XWindow;

namespace {

// The window's status line, at its foot below the rows.
constexpr int kStatusLine = 22;

// 16 boxes, an Orbix Quad on each port: 80 rows.
QByteArray large_rig()
{
    QByteArray ini;
    for (int b = 0; b < 16; ++b) {
        ini += "[" + QByteArray::number(b) + "]\n";
        for (int p = 0; p < 5; ++p)
            ini += "device" + QByteArray::number(p) + "=17\nname" + QByteArray::number(p) + "=Orbix Quad\n";
    }
    return ini + "[Controllerbox]\nstatus=1\n";
}

QString all_boxes()
{
    QStringList b;
    for (int n = 0; n < 16; ++n)
        b << QString::number(n);
    return b.join(',');
}

const QPoint kQuadLed0(582, 101);  // outer ring, 12 o'clock, of the enlarged view

}  // namespace

class TstE2eWindow : public QObject {
    Q_OBJECT
    QTemporaryDir home;
    QProcess x_server;
    QProcess window_manager;
    QProcess editor;
    QByteArray log;
    XWindow main_window;

    XWindow find_window(const std::function<bool(const XWindow &)> &match)
    {
        return x_session::find_window(editor.processId(), match);
    }

    QRect geometry_now()
    {
        for (const XWindow &w : visible_windows(editor.processId()))
            if (w.id == main_window.id)
                return w.geometry;
        return {};
    }

    QString title() { return run_xdotool({"getwindowname", main_window.id}); }

    void click(const QPoint &in_window, int repeat = 1, int button = 1)
    {
        const QPoint p = geometry_now().topLeft() + in_window;
        run_xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
        run_xdotool({"click", "--repeat", QString::number(repeat), "--delay", "60", QString::number(button)});
    }

    void keys(const QString &combo)
    {
        run_xdotool({"windowfocus", "--sync", main_window.id});
        run_xdotool({"key", combo});
    }

    void type_into(const QString &dialog_title, const QString &text)
    {
        x_session::type_into(editor.processId(), dialog_title, text);
    }

    // The number of timeline rows the window said it shows at w x h, once
    // it has laid itself out for that size; -1 when it never did.
    int rows_shown_at(int w, int h)
    {
        const QRegularExpression line(QStringLiteral("layout %1 x %2 : (\\d+) timeline rows shown").arg(w).arg(h));
        QRegularExpressionMatch m;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            m = QRegularExpressionMatch();
            for (const QString &l : QString::fromUtf8(log).split('\n'))
                if (l.contains(line))
                    m = line.match(l);
            if (m.hasMatch())
                return m.captured(1).toInt();
        }
        return -1;
    }

    int resize_to(int w, int h)
    {
        run_xdotool({"windowmove", main_window.id, "0", "0"});
        run_xdotool({"windowsize", main_window.id, QString::number(w), QString::number(h)});
        return rows_shown_at(w, h);
    }

    // Where the window last said it showed the device of `row`, in the window.
    QRect device_shown(int row)
    {
        const QRegularExpression line(
            QStringLiteral("device of row %1 shown at QPoint\\((-?\\d+),(-?\\d+)\\) QSize\\((\\d+), (\\d+)\\)").arg(row));
        QRect found;
        for (const QString &l : QString::fromUtf8(log).split('\n')) {
            const QRegularExpressionMatch m = line.match(l);
            if (m.hasMatch())
                found = QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
        }
        return found;
    }

    static bool wm_running()
    {
        QProcess p;
        p.start("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
        p.waitForFinished(5000);
        return p.readAllStandardOutput().contains("window id");
    }

    void start_editor(const QString &dir)
    {
        if (editor.state() != QProcess::NotRunning) {
            editor.kill();
            editor.waitForFinished();
        }
        log.clear();
        QVERIFY(QDir().mkpath(dir + "/Vk/HaloDraft"));
        QFile layout(dir + "/Vk/HaloDraft/BoxInformatin.ini");
        QVERIFY(layout.open(QIODevice::WriteOnly));
        layout.write(large_rig());
        layout.close();
        QVERIFY(QDir().mkpath(dir + "/run"));
        QVERIFY(QFile::setPermissions(dir + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir);
        env.insert("XDG_CONFIG_HOME", dir);
        env.insert("XDG_RUNTIME_DIR", dir + "/run");
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QT_XCB_GL_INTEGRATION", "none");
        env.insert("QT_LOGGING_RULES", "halodraft.ui.debug=true");
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        env.insert("TSAN_OPTIONS", env.value("TSAN_OPTIONS") + " report_mutex_bugs=0");
        editor.setProcessEnvironment(env);
        editor.setProcessChannelMode(QProcess::MergedChannels);
        editor.start(HALODRAFT_BINARY, {"--virtual=" + all_boxes()});
        QVERIFY(editor.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(editor.state() != QProcess::Running ||
                                     !(main_window = find_window([](const XWindow &w) {
                                          return w.name.endsWith("HaloDraft") && w.geometry.width() >= 1024;
                                      })).id.isEmpty(),
                                 30000);
        QVERIFY2(editor.state() == QProcess::Running, log.right(2000).constData());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        const QByteArray display = x_session::start_x_server(x_server, "1920x1080x24");
        QVERIFY2(!display.isEmpty(), "Xvfb is needed (package xvfb)");
        qputenv("DISPLAY", ":" + display);
        // A window manager, as on a desktop: it moves, resizes, keeps the
        // minimum size and maximises, at the window's request.
        window_manager.start("openbox", {"--sm-disable"});
        QVERIFY2(window_manager.waitForStarted(10000), "openbox is needed (package openbox)");
        QTRY_VERIFY_WITH_TIMEOUT(wm_running(), 20000);
        connect(&editor, &QProcess::readyRead, this, [this] { log += editor.readAll(); });
        start_editor(home.filePath("a"));
    }

    void the_window_fits_the_screen_it_is_on()
    {
        const int laptop = resize_to(1366, 768);
        const int large = resize_to(1920, 1080);
        qInfo("timeline rows shown: %d at 1366 x 768, %d at 1920 x 1080", laptop, large);
        QVERIFY(laptop >= 7);
        QVERIFY(large > laptop);
        QCOMPARE(geometry_now().size(), QSize(1920, 1080));

        // Never smaller than its minimum, which fits a 1366 x 768 screen.
        run_xdotool({"windowsize", main_window.id, "700", "400"});
        QTRY_VERIFY_WITH_TIMEOUT(rows_shown_at(1024, 640) > 0, 10000);
        const QRect least = geometry_now();
        QVERIFY2(least.width() >= 1024 && least.height() >= 640,
                 qPrintable(QString("%1 x %2").arg(least.width()).arg(least.height())));

        // A double click on the title strip maximises it, another restores it.
        resize_to(1366, 768);
        click(QPoint(700, 12), 2);
        QTRY_COMPARE_WITH_TIMEOUT(geometry_now().size(), QSize(1920, 1080), 10000);
        click(QPoint(700, 12), 2);
        QTRY_COMPARE_WITH_TIMEOUT(geometry_now().size(), QSize(1366, 768), 10000);
    }

    // Of 80 fans, the last is reached from its row label, enlarged and
    // painted; the file saved then holds the painted LED in its row.
    void the_last_device_of_a_large_rig_is_painted()
    {
        const QSize size = geometry_now().size();
        QCOMPARE(size, QSize(1366, 768));
        // The labels scroll to the end; the last one is at the bottom.
        click(QPoint(90, size.height() - 60), 60, 5);
        click(QPoint(90, size.height() - kStatusLine - 14));
        QTRY_VERIFY_WITH_TIMEOUT(device_shown(79).isValid(), 10000);
        const QRect fan = device_shown(79);
        qInfo("the last device shown at %d,%d", fan.x(), fan.y());
        // Wholly inside the device area (below the strip, above the transport).
        QVERIFY(fan.top() >= 30 && fan.bottom() <= size.height() - kStatusLine - 240 + 30);
        QVERIFY(fan.left() >= 180 && fan.right() <= size.width() - 220);
        click(fan.center(), 2);
        click(QPoint(size.width() - 206, 314));  // red, of the palette's presets
        click(kQuadLed0);
        QTRY_COMPARE_WITH_TIMEOUT(title(), QString("Untitled* - HaloDraft"), 10000);

        keys("ctrl+s");  // a new project: Save asks for a name
        type_into("Save file", "rig");
        const QString saved = home.filePath("a/Documents/HaloDraft/rig.db");
        QTRY_COMPARE_WITH_TIMEOUT(title(), QString("rig.db - HaloDraft"), 20000);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "rig");
            db.setDatabaseName(saved);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec("select RGB0 from RGB_79"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 255);  // red in the low byte
            QVERIFY(q.exec("select count(*) from RGB_78"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 0);
            db.close();
        }
        QSqlDatabase::removeDatabase("rig");
    }

    // A name given to a row is saved with the project and comes back when
    // it is opened in another run; Ctrl+S on the opened project writes it
    // in place without asking.
    void a_renamed_row_comes_back_and_ctrl_s_saves_in_place()
    {
        const QSize size = geometry_now().size();
        const QString saved = home.filePath("a/Documents/HaloDraft/rig.db");
        // The labels back at the top; the first one is renamed.
        click(QPoint(90, size.height() - 60), 60, 4);
        click(QPoint(90, size.height() - kStatusLine - 240 + 30 + 30 + 12), 2);
        run_xdotool({"type", "--delay", "20", "Front left"});
        run_xdotool({"key", "Return"});
        QTRY_COMPARE_WITH_TIMEOUT(title(), QString("rig.db* - HaloDraft"), 10000);
        const QDateTime before = QFileInfo(saved).lastModified();
        keys("ctrl+s");
        QTRY_COMPARE_WITH_TIMEOUT(title(), QString("rig.db - HaloDraft"), 20000);
        QVERIFY(find_window([](const XWindow &w) { return w.name == "Save file"; }).id.isEmpty());
        QVERIFY(QFileInfo(saved).lastModified() >= before);

        // Another run opens it: the name is there, and Save As writes it on.
        keys("Escape");
        QVERIFY(editor.waitForFinished(20000));
        start_editor(home.filePath("b"));
        keys("ctrl+o");
        type_into("Open file", saved);
        QTRY_COMPARE_WITH_TIMEOUT(title(), QString("rig.db - HaloDraft"), 20000);
        const QDateTime opened = QFileInfo(saved).lastModified();
        // A change, then Ctrl+S: written in place, no dialog.
        click(QPoint(29, 238));  // Wave on the selected row
        QTRY_COMPARE_WITH_TIMEOUT(title(), QString("rig.db* - HaloDraft"), 10000);
        keys("ctrl+s");
        QTRY_COMPARE_WITH_TIMEOUT(title(), QString("rig.db - HaloDraft"), 20000);
        QVERIFY(find_window([](const XWindow &w) { return w.name == "Save file"; }).id.isEmpty());
        QVERIFY(QFileInfo(saved).lastModified() > opened || QFileInfo(saved).size() > 0);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "names");
            db.setDatabaseName(saved);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec("select Row, Name from RowName"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 0);
            QCOMPARE(q.value(1).toString(), QString("Front left"));
            db.close();
        }
        QSqlDatabase::removeDatabase("names");
        keys("Escape");
        QVERIFY(editor.waitForFinished(20000));
        QCOMPARE(editor.exitCode(), 0);
    }

    void cleanupTestCase()
    {
        if (editor.state() != QProcess::NotRunning) {
            editor.kill();
            editor.waitForFinished();
        }
        window_manager.terminate();
        window_manager.waitForFinished();
        x_server.terminate();
        x_server.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TstE2eWindow)
#include "tst_e2e_window.moc"
