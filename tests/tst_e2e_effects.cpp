// The effect panel as a user meets it, in the real editor under a private
// X server: Ctrl+E opens it, typing picks "Rainbow wave", the speed is
// turned up, Apply writes it into both rows. The saved file holds exactly
// the blocks the effect library makes for those parameters; one Ctrl+Z
// takes them all away and Ctrl+Y brings them back; the file opens again
// and plays them to the virtual boxes.
//
// Each step waits for something the user would see (a window, a title, a
// file, a transfer), never for a fixed time.
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "devices/catalogue.h"
#include "effects/effect.h"
#include "effects/effect_blocks.h"
#include "editor_session.h"
#include "sound_fixture.h"

using namespace hd;
using x_session::EditorSession;
using x_session::XWindow;

namespace {

// One saved block: its place and width at zoom 1, its Motion flag and the
// colours of its LEDs packed as the file keeps them.
struct SavedBlock {
    int frame = 0, width = 0, motion = 0;
    QList<int> colors;
    bool operator==(const SavedBlock &o) const
    {
        return frame == o.frame && width == o.width && motion == o.motion && colors == o.colors;
    }
};

// The blocks of each device row of a saved project, by the row's port.
QMap<int, QList<SavedBlock>> saved_blocks(const QString &path)
{
    QMap<int, QList<SavedBlock>> out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "check");
        db.setDatabaseName(path);
        if (!db.open())
            return out;
        QSqlQuery q(db), rows(db);
        rows.exec("select Device, RGB, LED_Num from Device order by id");
        while (rows.next()) {
            QList<SavedBlock> &blocks = out[rows.value(0).toInt()];
            const int leds = rows.value(2).toInt();
            q.exec(QString("select * from '%1' order by Frame").arg(rows.value(1).toString()));
            while (q.next()) {
                SavedBlock b;
                b.frame = q.value("Frame").toInt();
                b.width = q.value("Width").toInt();
                b.motion = q.value("Motion").toInt();
                for (int k = 0; k < leds; ++k)
                    b.colors << q.value(QString("RGB%1").arg(k)).toInt();
                blocks << b;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("check");
    return out;
}

// What the library makes of the effect on a device, as the file keeps it.
QList<SavedBlock> expected_blocks(const fx::EffectDecl &e, const fx::ParamValues &v, int type, int frames)
{
    fx::RunOptions o;
    o.length = frames;
    fx::EffectRun run;
    fx::make_effect_run(e, v, fx::led_layout(type), o, run);
    QList<SavedBlock> out;
    int x = kOrigin;
    for (const auto &b : run.blocks) {
        SavedBlock s;
        s.frame = x;
        s.width = 2 * b.frames;
        s.motion = b.motion ? 1 : 0;
        for (int k = 0; k < run.leds; ++k) {
            const Rgb c = b.colors.get()->at(k);
            s.colors << (c.r | c.g << 8 | c.b << 16);
        }
        x += s.width;
        out << s;
    }
    return out;
}

// The LED payloads (green, red, blue per LED) of the 54-LED reports to box
// 0, port `port`, in the capture from byte `from` on, in order.
QList<QByteArray> port_payload_list(const QString &capture, qint64 from, int port, int leds)
{
    QList<QByteArray> out;
    QFile f(capture);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    f.seek(from);
    const QByteArray prefix = QByteArray("003252") + QByteArray::number(port + 1, 16).rightJustified(2, '0') + "24";
    while (!f.atEnd()) {
        const QList<QByteArray> parts = f.readLine().trimmed().split(' ');
        if (parts.size() == 4 && parts[1] == "box0" && parts[2] == "out" && parts[3].startsWith(prefix))
            out.append(QByteArray::fromHex(parts[3]).mid(5, 3 * leds));
    }
    return out;
}

QSet<QByteArray> port_payloads(const QString &capture, qint64 from, int port, int leds)
{
    const QList<QByteArray> all = port_payload_list(capture, from, port, leds);
    return QSet<QByteArray>(all.begin(), all.end());
}

// The LED payload of the newest such report; empty when there is none.
QByteArray last_payload(const QString &capture, qint64 from, int port, int leds)
{
    const QList<QByteArray> all = port_payload_list(capture, from, port, leds);
    return all.isEmpty() ? QByteArray() : all.last();
}

// The capture's time (ms) of the first report to box 0, port `port`, from
// byte `from` on, in which one of the first `leds` LEDs shows `c`; -1 when
// none does yet.
qint64 first_report_with(const QString &capture, qint64 from, int port, int leds, fx::Rgb8 c)
{
    QFile f(capture);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    f.seek(from);
    const QByteArray prefix = QByteArray("003252") + QByteArray::number(port + 1, 16).rightJustified(2, '0');
    const QByteArray led = QByteArray(1, char(c.g)) + char(c.r) + char(c.b);
    while (!f.atEnd()) {
        const QList<QByteArray> parts = f.readLine().trimmed().split(' ');
        if (parts.size() != 4 || parts[1] != "box0" || parts[2] != "out" || !parts[3].startsWith(prefix))
            continue;
        const QByteArray bytes = QByteArray::fromHex(parts[3]);
        for (int k = 0; k < leds && 5 + 3 * k + 3 <= bytes.size(); ++k)
            if (bytes.mid(5 + 3 * k, 3) == led)
                return parts[0].toLongLong();
    }
    return -1;
}

QByteArray payload_of(const SavedBlock &b)
{
    QByteArray out;
    for (int c : b.colors)
        out.append(char((c >> 8) & 255)).append(char(c & 255)).append(char((c >> 16) & 255));
    return out;
}

}  // namespace

class TstE2eEffects : public QObject {
    Q_OBJECT
    QTemporaryDir home;
    EditorSession session;

private slots:
    void initTestCase()
    {
        QVERIFY2(session.start_display(), "Xvfb and xdotool are needed");
        QVERIFY(home.isValid());
        // Row 0: a 54-LED fan on port 4; row 1: a 12-LED fan on port 0.
        session.start(home.path(), "[0]\ndevice4=17\nname4=Orbix Quad\ndevice0=1\nname0=Orbix Plus\n"
                                   "[Controllerbox]\nstatus=1\n");
    }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            session.dump("failed");
    }

    void pick_tune_apply_undo_save_open_and_play()
    {
        const XWindow main = session.main_window();
        session.keys(main, {"ctrl+e"});
        XWindow panel;
        QTRY_VERIFY_WITH_TIMEOUT(!(panel = session.window_named("Effects")).id.isEmpty(), 20000);
        // Typing picks the effect, Tab goes to its first parameter (speed),
        // End turns it up; "All rows" takes both rows, Apply writes.
        session.type(panel, "Rainbow w");
        session.keys(panel, {"Tab", "End", "alt+l", "alt+a"});
        QTRY_COMPARE_WITH_TIMEOUT(session.title(), QString("Untitled* - HaloDraft"), 10000);

        const fx::EffectDecl *wave = fx::find_effect("rainbow_wave");
        QVERIFY(wave);
        fx::ParamValues v = fx::default_values(*wave);
        QCOMPARE(wave->params[0].id, std::string("speed"));
        v.numbers[0] = wave->params[0].max;
        const int frames = 250;  // the panel's 10 s
        const QList<SavedBlock> quad = expected_blocks(*wave, v, 17, frames);
        const QList<SavedBlock> plus = expected_blocks(*wave, v, 1, frames);
        QVERIFY(quad.size() > 20);
        QVERIFY(quad != expected_blocks(*wave, fx::default_values(*wave), 17, frames));  // the speed shows

        // Saved: exactly those blocks in both rows.
        session.keys(main, {"ctrl+s"});
        session.type_into("Save file", "fx");
        if (QTest::currentTestFailed())
            return;
        const QString saved = home.path() + "/Documents/HaloDraft/fx.db";
        QTRY_COMPARE_WITH_TIMEOUT(session.title(), QString("fx.db - HaloDraft"), 20000);
        QMap<int, QList<SavedBlock>> got = saved_blocks(saved);
        QCOMPARE(got.value(4).size(), quad.size());
        for (int i = 0; i < quad.size(); ++i) {
            const SavedBlock &a = got.value(4)[i], &b = quad[i];
            if (!(a == b))
                qInfo("block %d: saved %d %d %d %x, made %d %d %d %x", i, a.frame, a.width, a.motion, a.colors.value(0),
                      b.frame, b.width, b.motion, b.colors.value(0));
        }
        QVERIFY(got.value(4) == quad);
        QVERIFY(got.value(0) == plus);

        // One Ctrl+Z takes both rows' blocks away; saved, the file has none.
        session.keys(main, {"ctrl+z"});
        QTRY_COMPARE_WITH_TIMEOUT(session.title(), QString("fx.db* - HaloDraft"), 10000);
        session.keys(main, {"ctrl+s"});
        QTRY_COMPARE_WITH_TIMEOUT(session.title(), QString("fx.db - HaloDraft"), 20000);
        got = saved_blocks(saved);
        QVERIFY(got.value(4).isEmpty());
        QVERIFY(got.value(0).isEmpty());

        // Ctrl+Y brings them all back.
        session.keys(main, {"ctrl+y"});
        QTRY_COMPARE_WITH_TIMEOUT(session.title(), QString("fx.db* - HaloDraft"), 10000);
        session.keys(main, {"ctrl+s"});
        QTRY_COMPARE_WITH_TIMEOUT(session.title(), QString("fx.db - HaloDraft"), 20000);
        got = saved_blocks(saved);
        QVERIFY(got.value(4) == quad);
        QVERIFY(got.value(0) == plus);

        // Opened again and played: the boxes get the effect's colours.
        session.keys(panel, {"Escape"});
        session.keys(main, {"ctrl+o"});
        session.type_into("Open file", saved);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(session.title(), QString("fx.db - HaloDraft"), 20000);
        const qint64 before_play = QFileInfo(session.capture()).size();
        session.keys(main, {"space"});
        for (int b : {0, 5, 20})
            QTRY_VERIFY_WITH_TIMEOUT(port_payloads(session.capture(), before_play, 4, 54).contains(payload_of(quad[b])),
                                     20000);
        session.keys(main, {"space", "Escape"});
        QVERIFY(session.process().waitForFinished(20000));
        QCOMPARE(session.process().exitCode(), 0);
    }

    // Three fans side by side in the device area, chosen on their row
    // labels: a sweep over the rig lights them left to right, in the file
    // and on the boxes, and one Ctrl+Z takes all three rows' blocks away.
    void a_sweep_crosses_three_fans()
    {
        if (session.process().state() != QProcess::NotRunning) {
            session.process().kill();
            session.process().waitForFinished();
        }
        const QString rig = home.path() + "/rig";
        QVERIFY(QDir().mkpath(rig + "/Vk/HaloDraft"));
        {
            QFile f(rig + "/Vk/HaloDraft/Fanpositionini.ini");
            QVERIFY(f.open(QIODevice::WriteOnly));
            for (int r = 0; r < 3; ++r)
                f.write(QString("[Fanini%1]\nbox=0\ndevice=%1\nX=%2\nY=20\n").arg(r).arg(20 + 220 * r).toLatin1());
        }
        session.start(rig, "[0]\ndevice0=1\nname0=Orbix Plus\ndevice1=1\nname1=Orbix Plus\ndevice2=1\nname2=Orbix Plus\n"
                           "[Controllerbox]\nstatus=1\n");
        if (QTest::currentTestFailed())
            return;
        const XWindow main = session.main_window();
        // Row 0's label, then Shift on row 2's: rows 0 to 2 (the labels
        // are 25 px high, the first one's middle 612 px down the window).
        session.click(QPoint(90, 612));
        session.click(QPoint(90, 612 + 2 * 25), "shift");
        session.keys(main, {"ctrl+e"});
        XWindow panel;
        QTRY_VERIFY_WITH_TIMEOUT(!(panel = session.window_named("Effects")).id.isEmpty(), 20000);
        session.type(panel, "Linear sw");
        session.keys(panel, {"alt+a"});
        QTRY_COMPARE_WITH_TIMEOUT(session.title(), QString("Untitled* - HaloDraft"), 10000);

        const fx::EffectDecl *sweep = fx::find_effect("linear_sweep");
        QVERIFY(sweep);
        const fx::Rgb8 lit = sweep->params[1].colors.front();
        const int packed = lit.r | lit.g << 8 | lit.b << 16;
        // The frame each port's blocks first show the lit colour.
        const auto first_lit = [&](const QMap<int, QList<SavedBlock>> &rows, int port) {
            for (const SavedBlock &b : rows.value(port))
                if (b.colors.contains(packed))
                    return (b.frame - kOrigin) / 2;
            return -1;
        };
        session.keys(main, {"ctrl+s"});
        session.type_into("Save file", "sweep");
        if (QTest::currentTestFailed())
            return;
        const QString saved = rig + "/Documents/HaloDraft/sweep.db";
        QTRY_COMPARE_WITH_TIMEOUT(session.title(), QString("sweep.db - HaloDraft"), 20000);
        QMap<int, QList<SavedBlock>> got = saved_blocks(saved);
        const int a = first_lit(got, 0), b = first_lit(got, 1), c = first_lit(got, 2);
        QVERIFY2(a >= 0 && b > a && c > b, qPrintable(QString("first lit frames %1 %2 %3").arg(a).arg(b).arg(c)));

        session.keys(main, {"ctrl+z"});
        QTRY_COMPARE_WITH_TIMEOUT(session.title(), QString("sweep.db* - HaloDraft"), 10000);
        session.keys(main, {"ctrl+s"});
        QTRY_COMPARE_WITH_TIMEOUT(session.title(), QString("sweep.db - HaloDraft"), 20000);
        got = saved_blocks(saved);
        for (int port = 0; port < 3; ++port)
            QVERIFY2(got.value(port).isEmpty(), qPrintable(QString("port %1").arg(port)));
        session.keys(main, {"ctrl+y"});
        QTRY_COMPARE_WITH_TIMEOUT(session.title(), QString("sweep.db* - HaloDraft"), 10000);

        // Played: each port gets the lit colour later than the one before.
        session.keys(panel, {"Escape"});
        const qint64 before_play = QFileInfo(session.capture()).size();
        session.keys(main, {"Home", "space"});
        QList<qint64> when;
        for (int port = 0; port < 3; ++port) {
            qint64 at = -1;
            QTRY_VERIFY_WITH_TIMEOUT((at = first_report_with(session.capture(), before_play, port, 12, lit)) >= 0, 20000);
            when << at;
        }
        QVERIFY2(when[0] < when[1] && when[1] < when[2],
                 qPrintable(QString("first lit reports at %1 %2 %3 ms").arg(when[0]).arg(when[1]).arg(when[2])));
        session.keys(main, {"space"});
    }

    // Live from a sound file: the panel's Go live runs Beat pulse on the
    // current fan, which flashes the colour list's colours on the clicks;
    // Play takes the fan back for the (empty) timeline, which leaves it dark.
    void live_follows_a_sound_file_until_play()
    {
        if (session.process().state() != QProcess::NotRunning) {
            session.process().kill();
            session.process().waitForFinished();
        }
        const QString live = home.path() + "/live";
        QVERIFY(QDir().mkpath(live));
        const QString wav = live + "/clicks.wav";
        QVERIFY(test::write_wav(wav, test::click_train(44100, 20.0, 120.0, 0.25), 44100));
        session.start(live, "[0]\ndevice4=17\nname4=Orbix Quad\n[Controllerbox]\nstatus=1\n", {"--audio-file", wav});
        if (QTest::currentTestFailed())
            return;
        const XWindow main = session.main_window();
        session.keys(main, {"ctrl+e"});
        XWindow panel;
        QTRY_VERIFY_WITH_TIMEOUT(!(panel = session.window_named("Effects")).id.isEmpty(), 20000);
        session.type(panel, "Beat pu");
        const qint64 before = QFileInfo(session.capture()).size();
        session.keys(panel, {"alt+g"});

        const fx::EffectDecl *pulse = fx::find_effect("beat_pulse");
        QVERIFY(pulse && pulse->live);
        const std::vector<fx::Rgb8> &colors = pulse->params[0].colors;
        QVERIFY(colors.size() >= 2);
        // Each click flashes the next colour at full brightness on all 54 LEDs.
        const auto all_leds = [](fx::Rgb8 c) {
            QByteArray out;
            for (int i = 0; i < 54; ++i)
                out.append(char(c.g)).append(char(c.r)).append(char(c.b));
            return out;
        };
        QTRY_VERIFY_WITH_TIMEOUT(port_payloads(session.capture(), before, 4, 54).contains(all_leds(colors[0])) &&
                                     port_payloads(session.capture(), before, 4, 54).contains(all_leds(colors[1])),
                                 20000);

        session.keys(panel, {"Escape"});
        session.keys(main, {"space"});
        QTRY_COMPARE_WITH_TIMEOUT(last_payload(session.capture(), before, 4, 54), QByteArray(3 * 54, '\0'), 10000);
    }
};

QTEST_MAIN(TstE2eEffects)
#include "tst_e2e_effects.moc"
