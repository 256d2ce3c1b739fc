// The keyboard view: its meta-object, its keys at both sizes, painting by
// click and by rubber band with the signals that follow, the per-block key
// colors, playback colors and repaints, and the view inside its EditFan host.
#include <QLabel>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>
#include <memory>

#include "app/globals.h"
#include "timeline/timeline_editor.h"
#include "timeline/model.h"
#include "views/edit_fan.h"
#include "views/keyboard_view.h"
#include "views/vane360.h"
#include "paint_counter.h"
#include "timeline/project.h"

using namespace hd;

// The metatype declarations let QTest data columns and QFETCH carry these two types.
Q_DECLARE_METATYPE(Qt::MouseButton)
Q_DECLARE_METATYPE(hd::KeyboardSize)

namespace {

// kRow and kBlock are the row and block every view from make_view starts with; expected_reports
// puts kRow into each stored report.
constexpr int kRow = 6, kBlock = 4;
const Rgb kPaint{200, 100, 50};
const Rgb kBlack{};

void mouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A press reports the same button as both the changing button and the held buttons. A move holds
// the left button, and a release leaves no button held.
void press(QWidget *w, QPoint p, Qt::MouseButton b = Qt::LeftButton) { mouse(w, QEvent::MouseButtonPress, p, b, b); }
void move(QWidget *w, QPoint p) { mouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
void release(QWidget *w, QPoint p) { mouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }

// Sets row, block and paint color in that order, so an edit made next reports kBlock and kPaint.
// The caller owns the view.
std::unique_ptr<KeyboardView> make_view(const Project &project)
{
    auto v = std::make_unique<KeyboardView>(project);
    v->set_row(kRow);
    v->receive_id(kBlock, kRow);
    v->set_paint_color(kPaint.r, kPaint.g, kPaint.b);
    return v;
}

// Horizontally the key's centre. Vertically half of the smaller of its height and the layout unit,
// so a tall key is pressed within its top unit: height 40 with unit 20 gives y + 10.
QPoint middle_of(const KeyboardView &v, int key)
{
    const QRect r = v.layout().keys[std::size_t(key)];
    return {r.x() + r.width() / 2, r.y() + std::min(r.height(), v.layout().unit) / 2};
}

bool same(const Rgb &a, const Rgb &b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Keys come back in ascending order, which is why expected lists are written or sorted that way.
QList<int> keys_with(const KeyboardView &v, const Rgb &c)
{
    QList<int> out;
    for (int k = 0; k < kKeyboardKeys; ++k)
        if (same(v.key_color(k), c))
            out << k;
    return out;
}

// Every key index not in skip, in ascending order.
QList<int> all_keys_but(QList<int> skip)
{
    QList<int> out;
    for (int k = 0; k < kKeyboardKeys; ++k)
        if (!skip.contains(k))
            out << k;
    return out;
}

// The two reports of every key, in the order they must arrive, with the
// view's colors and block as they are now.
QStringList expected_reports(const KeyboardView &v, int block)
{
    // Colors are read when this is called, so callers build the expected list after the edit. Type
    // 7, box 16, port 0 and kind 10 are fixed in every report.
    QStringList out;
    for (int k = 0; k < kKeyboardKeys; ++k) {
        const Rgb c = v.key_color(k);
        out << QString("new %1,%2,%3 key %4 type 7").arg(c.r).arg(c.g).arg(c.b).arg(k);
        out << QString("comput %1,%2,%3 key %4 block %5 box 16 port 0 row %6 kind 10")
                   .arg(c.r).arg(c.g).arg(c.b).arg(k).arg(block).arg(kRow);
    }
    return out;
}

}  // namespace

// Receives the report signals by name, so one recorder serves the view and
// its host alike.
class ReportSink : public QObject {
    Q_OBJECT
public:
    // One line per report, in arrival order.
    QStringList log;
public slots:
    void on_new(int r, int g, int b, int key, int type)
    {
        log << QString("new %1,%2,%3 key %4 type %5").arg(r).arg(g).arg(b).arg(key).arg(type);
    }
    void on_comput(int r, int g, int b, int key, int block, int box, int port, int row, int kind)
    {
        log << QString("comput %1,%2,%3 key %4 block %5 box %6 port %7 row %8 kind %9")
                   .arg(r).arg(g).arg(b).arg(key).arg(block).arg(box).arg(port).arg(row).arg(kind);
    }
};

namespace {

void record(QObject *src, ReportSink *sink)
{
    // Connecting by signature, not by member pointer, lets the same recorder listen to a
    // KeyboardView or an EditFan, since both declare these two signals.
    QObject::connect(src, SIGNAL(sendnewblock(int, int, int, int, int)), sink, SLOT(on_new(int, int, int, int, int)));
    QObject::connect(src, SIGNAL(send_comput_rgb(int, int, int, int, int, int, int, int, int)), sink,
                     SLOT(on_comput(int, int, int, int, int, int, int, int, int)));
}

}  // namespace

class TstViewsKeyboard : public QObject {
    Q_OBJECT
    Project project;
    // The model behind the project, changed under the project's write lock.
    ProjectModel &model() { return project.model(); }

private slots:
    // Clears the global edit flag and every color in the model, so kept colors and model reads
    // start empty.
    void init()
    {
        block_edit_active = 0;
        // The lock is held until init returns, covering the clear.
        WriteLock lock(project.guard());
        model().clear_colors();
    }

    void meta_object_order()
    {
        KeyboardView v(project);
        const QMetaObject *mo = v.metaObject();
        QCOMPARE(QString(mo->className()), QString("hd::KeyboardView"));
        // The class itself declares only these seven methods, in this order, counted from
        // methodOffset so inherited ones are left out.
        const QList<QPair<QMetaMethod::MethodType, QByteArray>> want = {
            {QMetaMethod::Signal, "send_fan_Num(int)"},
            {QMetaMethod::Signal, "send_mouse_press(QPoint,int)"},
            {QMetaMethod::Signal, "sendnewblock(int,int,int,int,int)"},
            {QMetaMethod::Signal, "send_comput_rgb(int,int,int,int,int,int,int,int,int)"},
            {QMetaMethod::Slot, "receive_id(int,int)"},
            {QMetaMethod::Slot, "save_map()"},
            {QMetaMethod::Slot, "save_editmap(int,int)"},
        };
        QCOMPARE(mo->methodCount() - mo->methodOffset(), want.size());
        for (int i = 0; i < want.size(); ++i) {
            const QMetaMethod m = mo->method(mo->methodOffset() + i);
            QCOMPARE(m.methodSignature(), want[i].second);
            QCOMPARE(m.methodType(), want[i].first);
        }
        QCOMPARE(v.objectName(), QString("k20_view"));
    }

    // Normal size uses a 640x280 view and large a 1073x400 view. Key 0 is Esc and key 69 is space.
    void keys_follow_the_layout_data()
    {
        QTest::addColumn<KeyboardSize>("size");
        QTest::addColumn<QSize>("view");
        QTest::addColumn<QRect>("esc");
        QTest::addColumn<QRect>("space");
        QTest::newRow("normal") << KeyboardSize::Normal << QSize(640, 280) << QRect(41, 88, 20, 20) << QRect(134, 229, 154, 20);
        QTest::newRow("large") << KeyboardSize::Large << QSize(1073, 400) << QRect(41, 88, 35, 35) << QRect(203, 334, 269, 35);
    }
    void keys_follow_the_layout()
    {
        QFETCH(KeyboardSize, size);
        QFETCH(QSize, view);
        QFETCH(QRect, esc);
        QFETCH(QRect, space);
        KeyboardView v(project);
        // Built at normal size; a large view goes back to normal too.
        v.relayout(KeyboardSize::Large);
        v.relayout(size);
        QCOMPARE(v.view_size(), view);
        QCOMPARE(v.size(), KeyboardView::widget_size(size));
        // The widget may be larger than the view area, never smaller.
        QVERIFY(v.width() >= view.width() && v.height() >= view.height());
        QCOMPARE(v.key(0)->geometry(), esc);
        QCOMPARE(v.key(69)->geometry(), space);
        for (int k = 0; k < kKeyboardKeys; ++k) {
            const QRect r = v.layout().keys[std::size_t(k)];
            QCOMPARE(v.key(k)->geometry(), r);
            QCOMPARE(QSize(v.key(k)->key_width(), v.key(k)->key_height()), r.size());
        }
    }

    // Esc carries keys 106 and 107 with it, both when lit and when darkened. Key -1 presses at
    // (75, 95), between keys.
    void click_paints_one_key_and_reports_all_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("lit_before");
        QTest::addColumn<int>("key");  // -1 presses between keys
        QTest::addColumn<QList<int>>("changed");
        QTest::addColumn<bool>("reports");
        const Qt::MouseButton Left = Qt::LeftButton, Right = Qt::RightButton;
        QTest::newRow("left on Esc lights 106 and 107 too") << Left << false << 0 << QList<int>{0, 106, 107} << true;
        QTest::newRow("left on backspace") << Left << false << 26 << QList<int>{26} << true;
        QTest::newRow("left on light 104") << Left << false << 104 << QList<int>{104} << true;
        QTest::newRow("right on backspace makes it black") << Right << true << 26 << QList<int>{26} << true;
        QTest::newRow("right on Esc darkens its echoes") << Right << true << 0 << QList<int>{0, 106, 107} << true;
        QTest::newRow("left between keys still reports") << Left << false << -1 << QList<int>{} << true;
        QTest::newRow("middle button does nothing") << Qt::MiddleButton << false << 26 << QList<int>{} << false;
    }
    void click_paints_one_key_and_reports_all()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, lit_before);
        QFETCH(int, key);
        QFETCH(QList<int>, changed);
        QFETCH(bool, reports);
        auto v = make_view(project);
        // fill_all reports too and sets the edit flag, so the flag is cleared again before the
        // press under test.
        if (lit_before)
            v->fill_all();
        block_edit_active = 0;
        // Keys not in changed must keep the before color; keys in changed take after, which is
        // black for a right press and the paint color for a left press.
        const Rgb before = lit_before ? kPaint : kBlack;
        const Rgb after = button == Qt::RightButton ? kBlack : kPaint;
        ReportSink sink;
        record(v.get(), &sink);
        QSignalSpy pressed(v.get(), &KeyboardView::send_mouse_press);
        // (75, 95) lies between keys, so the press paints nothing.
        const QPoint at = key >= 0 ? middle_of(*v, key) : QPoint(75, 95);

        press(v.get(), at, button);

        if (!changed.isEmpty())
            QCOMPARE(keys_with(*v, after), changed);
        QCOMPARE(keys_with(*v, before), all_keys_but(changed));
        // Any left or right press reports all keys, even one between keys, and sets the edit flag.
        // The middle button reports nothing and leaves the flag at 0.
        QCOMPARE(sink.log, reports ? expected_reports(*v, kBlock) : QStringList());
        QCOMPARE(int(block_edit_active), reports ? 1 : 0);
        // Only a left press announces its point and the view's row.
        if (button == Qt::LeftButton) {
            QCOMPARE(pressed.count(), 1);
            QCOMPARE(pressed.at(0).at(0).toPoint(), at);
            QCOMPARE(pressed.at(0).at(1).toInt(), kRow);
        } else {
            QCOMPARE(pressed.count(), 0);
        }
        // What was reported is kept for the block.
        for (int k : changed) {
            Rgb kept;
            // kept_color returns whether the block holds a color for the key and writes it through
            // the pointer.
            QVERIFY(v->kept_color(kBlock, k, &kept));
            QVERIFY(same(kept, after));
        }
    }

    // The timeline answers the first report of a new block with the block's
    // id; the rest of the reports and the kept colors go to that block.
    void a_block_id_given_during_the_reports_is_used_at_once()
    {
        auto v = make_view(project);
        bool answered = false;
        // Because v is also the receiver, the lambda is called during the first report, so the
        // block changes to 9 before any stored-color report is sent.
        connect(v.get(), &KeyboardView::sendnewblock, v.get(), [&](int, int, int, int, int) {
            if (!answered) {
                answered = true;
                v->receive_id(9, kRow);
            }
        });
        QSignalSpy stored(v.get(), &KeyboardView::send_comput_rgb);
        press(v.get(), middle_of(*v, 26));
        QCOMPARE(stored.count(), kKeyboardKeys);
        for (const QList<QVariant> &args : stored)
            QCOMPARE(args.at(4).toInt(), 9);
        // The colors are kept under block 9 only, with nothing under the starting block.
        QVERIFY(v->kept_color(9, 26, nullptr));
        QVERIFY(!v->kept_color(kBlock, 26, nullptr));
    }

    void band_paints_the_same_keys_either_way_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QList<int>>("painted");
        // Presses land between keys, so only the band paints.
        QTest::newRow("lights and Esc, down right") << QPoint(22, 50) << QPoint(70, 95) << QList<int>{0, 104, 105, 106, 107};
        QTest::newRow("lights and Esc, up left") << QPoint(70, 95) << QPoint(22, 50) << QList<int>{0, 104, 105, 106, 107};
        QTest::newRow("lights and Esc, up right") << QPoint(22, 95) << QPoint(70, 50) << QList<int>{0, 104, 105, 106, 107};
        QTest::newRow("lights and Esc, down left") << QPoint(70, 50) << QPoint(22, 95) << QList<int>{0, 104, 105, 106, 107};
        QTest::newRow("arrows, down right") << QPoint(430, 200) << QPoint(505, 232) << QList<int>{83, 84, 85, 86};
        QTest::newRow("arrows, up left") << QPoint(505, 232) << QPoint(430, 200) << QList<int>{83, 84, 85, 86};
        // A band over the lights alone paints 104 and 105, while 106 and 107 stay black with Esc.
        QTest::newRow("lights only: echoes follow black Esc") << QPoint(22, 50) << QPoint(70, 70) << QList<int>{104, 105};
        // Ending far outside still paints only keys inside the clamped band.
        QTest::newRow("dragged beyond the view, clamped")
            << QPoint(500, 200) << QPoint(3000, 3000) << QList<int>{98, 99, 100, 101, 102, 103};
    }
    void band_paints_the_same_keys_either_way()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QList<int>, painted);
        auto v = make_view(project);
        ReportSink sink;
        press(v.get(), from);
        // The sink connects after the press, so only what the release reports is logged.
        record(v.get(), &sink);
        // Two moves, first to the middle and then to the end, so the band is updated while open.
        move(v.get(), (from + to) / 2);
        move(v.get(), to);
        QVERIFY(v->band_visible());
        QCOMPARE(sink.log, QStringList());  // nothing is painted while dragging
        release(v.get(), to);
        QVERIFY(!v->band_visible());
        // Sorted because keys_with returns ascending indices.
        std::sort(painted.begin(), painted.end());
        QCOMPARE(keys_with(*v, kPaint), painted);
        QCOMPARE(sink.log, expected_reports(*v, kBlock));
        for (int k : painted)
            QVERIFY(v->kept_color(kBlock, k, nullptr));
    }

    // With a normal layout the band stays within (1, 1) to (649, 284), and with a large one within
    // (1090, 477) at the lower right. A press at x = 4 or at y = 290 starts no band.
    void drag_is_clamped_to_the_limits_data()
    {
        QTest::addColumn<KeyboardSize>("size");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QRect>("band");
        QTest::newRow("normal, beyond the lower right") << KeyboardSize::Normal << QPoint(100, 100) << QPoint(2000, 900) << true
                                                        << QRect(QPoint(100, 100), QPoint(649, 284));
        QTest::newRow("normal, beyond the upper left") << KeyboardSize::Normal << QPoint(100, 100) << QPoint(-50, -60) << true
                                                       << QRect(QPoint(1, 1), QPoint(100, 100));
        QTest::newRow("large, beyond the lower right") << KeyboardSize::Large << QPoint(100, 100) << QPoint(2000, 900) << true
                                                       << QRect(QPoint(100, 100), QPoint(1090, 477));
        QTest::newRow("press on the margin starts no band") << KeyboardSize::Normal << QPoint(4, 100) << QPoint(300, 200)
                                                            << false << QRect();
        QTest::newRow("press below the band's area") << KeyboardSize::Normal << QPoint(100, 290) << QPoint(300, 200) << false
                                                     << QRect();
    }
    void drag_is_clamped_to_the_limits()
    {
        QFETCH(KeyboardSize, size);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(bool, shown);
        QFETCH(QRect, band);
        auto v = make_view(project);
        v->relayout(size);
        press(v.get(), from);
        move(v.get(), to);
        QCOMPARE(v->band_visible(), shown);
        if (shown) {
            QCOMPARE(v->band_rect(), band);
            // The band's live end is the corner on the drag's side: bottom right when x grew, top
            // left otherwise.
            QCOMPARE(v->band_end(), to.x() > from.x() ? band.bottomRight() : band.topLeft());
        }
        // The spy starts after the press, so it counts only the release: all keys when a band was
        // shown, none otherwise.
        QSignalSpy fresh(v.get(), &KeyboardView::sendnewblock);
        release(v.get(), to);
        QCOMPARE(fresh.count(), shown ? kKeyboardKeys : 0);
    }

    void release_without_a_band_changes_nothing_more()
    {
        auto v = make_view(project);
        QSignalSpy fresh(v.get(), &KeyboardView::sendnewblock);
        // A press on a key reports every key once; the release that follows, with no band, adds no
        // more.
        press(v.get(), middle_of(*v, 26));
        QCOMPARE(fresh.count(), kKeyboardKeys);
        release(v.get(), middle_of(*v, 26));
        QCOMPARE(fresh.count(), kKeyboardKeys);
        QCOMPARE(keys_with(*v, kPaint), QList<int>{26});
        // A right press starts no band either.
        press(v.get(), middle_of(*v, 30), Qt::RightButton);
        move(v.get(), middle_of(*v, 60));
        QVERIFY(!v->band_visible());
    }

    void fill_all_paints_and_reports_every_key()
    {
        auto v = make_view(project);
        ReportSink sink;
        record(v.get(), &sink);
        v->fill_all();
        QCOMPARE(keys_with(*v, kPaint).size(), kKeyboardKeys);
        QCOMPARE(sink.log, expected_reports(*v, kBlock));
        QCOMPARE(int(block_edit_active), 1);
    }

    // Pressing Esc also paints 106 and 107, so block 4 ends with four painted keys.
    void kept_colors_come_back_with_their_block()
    {
        auto v = make_view(project);
        // Block 4: Esc and backspace painted.
        press(v.get(), middle_of(*v, 0));
        press(v.get(), middle_of(*v, 26));
        // Block 5: everything green.
        v->receive_id(5, kRow);
        v->set_paint_color(0, 255, 0);
        v->fill_all();
        QCOMPARE(keys_with(*v, {0, 255, 0}).size(), kKeyboardKeys);

        // Switching back to block 4 shows its kept keys and black everywhere else, not the green
        // still on screen.
        v->set_fan_color(kBlock, kRow);
        QCOMPARE(v->block(), kBlock);
        QCOMPARE(keys_with(*v, kPaint), (QList<int>{0, 26, 106, 107}));
        QCOMPARE(keys_with(*v, kBlack).size(), kKeyboardKeys - 4);

        v->set_fan_color(5, kRow);
        QCOMPARE(keys_with(*v, {0, 255, 0}).size(), kKeyboardKeys);

        // save_map keeps the block being edited, save_editmap the one named.
        v->receive_id(7, kRow);
        v->save_map();
        v->save_editmap(8, kRow);
        v->set_fan_color(kBlock, kRow);
        v->set_fan_color(7, kRow);
        QCOMPARE(keys_with(*v, {0, 255, 0}).size(), kKeyboardKeys);
        v->set_fan_color(kBlock, kRow);
        v->set_fan_color(8, kRow);
        QCOMPARE(keys_with(*v, {0, 255, 0}).size(), kKeyboardKeys);
    }

    void a_block_never_kept_is_read_from_the_model()
    {
        // The fill is under block 4, so it must not show through when block 12 loads.
        auto v = make_view(project);
        v->fill_all();
        {
            WriteLock lock(project.guard());
            // Box 16 and port 0 are the same values the view puts in its reports.
            model().set_led(16, 0, 12, 5, 1, 2, 3);
            model().set_led(16, 0, 12, 112, 9, 8, 7);
        }
        v->set_fan_color(12, kRow);
        QVERIFY(same(v->key_color(5), {1, 2, 3}));
        QVERIFY(same(v->key_color(112), {9, 8, 7}));
        // Only the two LEDs set in the model are lit; every other key is black.
        QCOMPARE(keys_with(*v, kBlack).size(), kKeyboardKeys - 2);
    }

    void preview_shows_only_the_keyboard_row()
    {
        auto v = make_view(project);
        v->show();
        QVERIFY(QTest::qWaitForWindowExposed(v.get()));
        QCoreApplication::processEvents();
        // Installed only after the window is exposed and pending events are processed, so the
        // first paints are not counted.
        PaintCounter counter;
        v->installEventFilter(&counter);

        // Another row: nothing changes, nothing is repainted.
        for (int led = 0; led < kKeyboardKeys; ++led)
            v->set_play_color(255, 0, 0, led, kRow + 1);
        QCoreApplication::processEvents();
        QCOMPARE(keys_with(*v, kBlack).size(), kKeyboardKeys);
        QCOMPARE(counter.paints, 0);

        // The keyboard's row: keys take the colors, one repaint after LED 112.
        for (int led = 0; led < 112; ++led)
            v->set_play_color(0, 0, led, led, kRow);
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 0);
        v->set_play_color(0, 0, 112, 112, kRow);
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 1);
        for (int led : {0, 57, 112})
            QVERIFY(same(v->key_color(led), {0, 0, led}));
        // LEDs past the keyboard's are ignored.
        v->set_play_color(9, 9, 9, 113, kRow);
        QCOMPARE(keys_with(*v, {9, 9, 9}), QList<int>{});
    }

    void a_played_row_repaints_once_and_only_when_changed()
    {
        auto v = make_view(project);
        v->show();
        QVERIFY(QTest::qWaitForWindowExposed(v.get()));
        QCoreApplication::processEvents();
        PaintCounter counter;
        v->installEventFilter(&counter);
        // Sized for the most LEDs a row can have, more than the keyboard uses.
        std::uint8_t r[kMaxLeds] = {}, g[kMaxLeds] = {}, b[kMaxLeds] = {};
        for (int i = 0; i < kMaxLeds; ++i)
            r[i] = 200;

        // set_play_row returns whether any key changed, and repaints once only then.
        QVERIFY(!v->set_play_row(kRow + 1, r, g, b, kKeyboardKeys));  // not the keyboard's row
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 0);
        QCOMPARE(keys_with(*v, kBlack).size(), kKeyboardKeys);

        QVERIFY(v->set_play_row(kRow, r, g, b, kKeyboardKeys));
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 1);
        QCOMPARE(keys_with(*v, {200, 0, 0}).size(), kKeyboardKeys);

        QVERIFY(!v->set_play_row(kRow, r, g, b, kKeyboardKeys));  // the same colors again
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 1);

        b[112] = 7;
        // Only blue of key 112 differs, and that alone triggers one more repaint. Entries past the
        // last key are read but not shown.
        QVERIFY(v->set_play_row(kRow, r, g, b, kMaxLeds));  // more LEDs than keys: the rest is ignored
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 2);
        QVERIFY(same(v->key_color(112), {200, 0, 7}));
    }

    void host_builds_and_sizes_the_keyboard()
    {
        QWidget panel;
        panel.resize(800, 570);
        // The host is parented to a local panel, so it is deleted with the panel at the end of the
        // test.
        auto *host = new EditFan(project, &panel);
        host->set_type(20);
        host->create_view(20, 0, 0, 0, kRow);
        host->set_row(kRow);
        host->shrink(kDeviceViewSize);

        auto *view = qobject_cast<KeyboardView *>(host->view());
        QVERIFY(view);
        QCOMPARE(host->keyboard_view(), view);
        QCOMPARE(view->objectName(), QString("k20_view"));
        QCOMPARE(view->parentWidget(), host);
        QCOMPARE(view->row(), kRow);
        // Small: a 710x345 host with the view at (26, 26) on a 20-pixel unit. The view fits inside
        // the host, and the label covers 670x310.
        QCOMPARE(host->size(), QSize(710, 345));
        QCOMPARE(view->pos(), QPoint(26, 26));
        QCOMPARE(view->layout().unit, 20);
        QVERIFY(QRect(QPoint(0, 0), host->size()).contains(view->geometry()));
        QCOMPARE(host->mode_label()->geometry(), QRect(25, 25, 670, 310));

        // Enlarged: a 2473x460 host with the view at (30, 30) on a 35-pixel unit, the same
        // 1073x400 view as a large relayout.
        host->enlarge();
        QCOMPARE(host->size(), QSize(2473, 460));
        QCOMPARE(view->pos(), QPoint(30, 30));
        QCOMPARE(view->layout().unit, 35);
        QCOMPARE(view->view_size(), QSize(1073, 400));
        QVERIFY(QRect(QPoint(0, 0), host->size()).contains(view->geometry()));

        host->shrink(kDeviceViewSize);
        QCOMPARE(view->layout().unit, 20);
        // Shrinking relays out at unit 20 again, which puts backspace back at a 48x20 key.
        QCOMPARE(view->key(26)->geometry(), QRect(366, 129, 48, 20));
    }

    void host_relays_the_keyboard_like_any_view()
    {
        QWidget panel;
        auto *host = new EditFan(project, &panel);
        host->create_view(20, 0, 0, 0, kRow);
        host->shrink(kDeviceViewSize);
        // keyboard_view gives back the keyboard built by create_view; the test stops if it is
        // null.
        auto *view = host->keyboard_view();
        QVERIFY(view);

        // The timeline's block id and map saves reach the view.
        emit host->send_id(3, kRow);
        QCOMPARE(view->block(), 3);
        host->set_RGB(1, 2, 3);
        QVERIFY(same(view->paint_color(), {1, 2, 3}));

        // An edit on the view arrives as the host's reports.
        ReportSink sink;
        record(host, &sink);
        // The view's reports are relayed as the host's signals with the block the host passed on,
        // 3.
        host->fill_all();
        QCOMPARE(sink.log, expected_reports(*view, 3));

        // save_edit_map keeps the colors under the block it names. save_rgb_map keeps them under
        // the current block, which send_id has just made 12.
        emit host->save_edit_map(11, kRow);
        QVERIFY(view->kept_color(11, 50, nullptr));
        emit host->send_id(12, kRow);
        emit host->save_rgb_map();
        QVERIFY(view->kept_color(12, 50, nullptr));

        // Switching blocks through the host shows the kept colors.
        view->set_paint_color(0, 0, 0);
        view->fill_all();
        host->choose_block_fancolor(11, kRow);
        QCOMPARE(view->block(), 11);
        QCOMPARE(keys_with(*view, {1, 2, 3}).size(), kKeyboardKeys);

        // Preview, one LED and whole rows, for the keyboard's row only.
        host->send_rgb(5, 6, 7, 40, kRow);
        // An LED for another row is ignored, so key 41 keeps its kept color.
        host->send_rgb(5, 6, 7, 41, kRow + 1);
        QVERIFY(same(view->key_color(40), {5, 6, 7}));
        QVERIFY(same(view->key_color(41), {1, 2, 3}));
        std::uint8_t r[kKeyboardKeys] = {}, g[kKeyboardKeys] = {}, b[kKeyboardKeys] = {};
        // Whole-row playback through the host reports a change only for the keyboard's row.
        // All-zero arrays are what make every key equal kBlack afterwards.
        QVERIFY(!host->set_play_row(kRow + 1, r, g, b, kKeyboardKeys));
        QVERIFY(host->set_play_row(kRow, r, g, b, kKeyboardKeys));
        QCOMPARE(keys_with(*view, kBlack).size(), kKeyboardKeys);

        // A left press reaches the host's location slot without moving it.
        host->enlarge();
        // The press on the enlarged host's view is relayed as a full set of reports and leaves the
        // host where it was.
        const QPoint at = host->pos();
        QSignalSpy fresh(host, &EditFan::sendnewblock);
        press(view, middle_of(*view, 0));
        release(view, middle_of(*view, 0));
        QCOMPARE(fresh.count(), kKeyboardKeys);
        QCOMPARE(host->pos(), at);
    }
};

QTEST_MAIN(TstViewsKeyboard)
#include "tst_views_keyboard.moc"
