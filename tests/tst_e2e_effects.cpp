// The effect panel as a user meets it, in the real editor under a private
// X server: Ctrl+E opens it, typing picks "Rainbow wave", the speed is
// turned up, Apply writes it into both rows. The saved file holds exactly
// the blocks the effect library makes for those parameters; one Ctrl+Z
// takes them all away and Ctrl+Y brings them back; the file opens again
// and plays them to the virtual boxes.
//
// Each step waits for something the user would see (a window, a title, a
// file, a transfer), never for a fixed time.
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "devices/catalogue.h"
#include "effects/effect.h"
#include "effects/effect_blocks.h"
#include "editor_session.h"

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
// 0, port `port`, in the capture from byte `from` on.
QSet<QByteArray> port_payloads(const QString &capture, qint64 from, int port, int leds)
{
    QSet<QByteArray> out;
    QFile f(capture);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    f.seek(from);
    const QByteArray prefix = QByteArray("003252") + QByteArray::number(port + 1, 16).rightJustified(2, '0') + "24";
    while (!f.atEnd()) {
        const QList<QByteArray> parts = f.readLine().trimmed().split(' ');
        if (parts.size() != 4 || parts[1] != "box0" || parts[2] != "out" || !parts[3].startsWith(prefix))
            continue;
        out.insert(QByteArray::fromHex(parts[3]).mid(5, 3 * leds));
    }
    return out;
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
};

QTEST_MAIN(TstE2eEffects)
#include "tst_e2e_effects.moc"
