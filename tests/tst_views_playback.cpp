// Playback colors on the device pictures: rows drained from the preview
// relay into real views (a repaint only when a color changed, and the new
// colors on screen), the ring views' cached drawing against the painted
// plan, and the main window handing each row to its own picture only.
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <QSettings>
#include <QtTest>
#include <memory>
#include <random>

#include "app/globals.h"
#include "output/frame_computer.h"
#include "output/hid_port.h"
#include "output/preview_relay.h"
#include "platform/virtual_box/virtual_box.h"
#include "timeline/time_bar.h"
#include "ui/main_window.h"
#include "views/edit_fan.h"
#include "timeline/project.h"
#include "views/ring_picture.h"
#include "views/ring_view.h"
#include "views/vane360.h"
#include "paint_counter.h"
#include "window_world.h"

using namespace hd;

namespace {

constexpr int kRow = 3;

// One row as the writers publish it: 54 levels per component.
struct SentRow {
    int r[kMaxLeds] = {}, g[kMaxLeds] = {}, b[kMaxLeds] = {};
    SentRow(Rgb all)
    {
        for (int i = 0; i < kMaxLeds; ++i)
            set(i, all);
    }
    void set(int led, Rgb c)
    {
        r[led] = c.r;
        g[led] = c.g;
        b[led] = c.b;
    }
    void publish(PreviewRelay &relay, int row) const { relay.publish(row, r, g, b, 54); }
};

// The drain is a queued call, and the repaint it asks for is posted from
// within it: two rounds of events carry both out.
void drain_and_repaint()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

QImage premultiplied(const QImage &img) { return img.convertToFormat(QImage::Format_ARGB32_Premultiplied); }

// The view's drawing as the plan paints it, straight from the geometry,
// with these LED colors.
QImage painted_plan(const RingView &v, const std::vector<Rgb> &leds, qreal ratio = 1.0)
{
    const int extent = int(std::ceil(ring_widget_side(v.side()) * ratio));
    QImage img(extent, extent, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(ratio);
    img.fill(Qt::transparent);
    QPainter p(&img);
    paint_ring_plan(p, v.shape(), v.side(), v.pen(), v.type(), leds.data(), int(leds.size()));
    return img;
}

// Largest difference of any channel (alpha included) between two pictures
// of the same size.
int largest_difference(const QImage &a, const QImage &b)
{
    const QImage x = premultiplied(a), y = premultiplied(b);
    if (x.size() != y.size())
        return 256;
    int worst = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            worst = std::max({worst, std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                              std::abs(qBlue(p[col]) - qBlue(q[col])), std::abs(qAlpha(p[col]) - qAlpha(q[col]))});
    }
    return worst;
}

// Pixels the plan fills with LED `led`'s color alone.
QList<QPoint> pixels_of_led(const RingView &v, int led)
{
    std::vector<Rgb> leds(std::size_t(v.led_count()), Rgb{});
    leds[std::size_t(led)] = {255, 0, 255};
    const QImage img = painted_plan(v, leds);
    QList<QPoint> out;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == qRgb(255, 0, 255))
                out << QPoint(x, y);
    return out;
}

// What the view shows at LED `led`: the color of its pixels, or of its cell.
QSet<QRgb> shown_at(QWidget *view, int led)
{
    const QImage img = premultiplied(view->grab().toImage());
    QSet<QRgb> out;
    if (auto *ring = qobject_cast<RingView *>(view)) {
        for (const QPoint &p : pixels_of_led(*ring, led))
            out.insert(img.pixel(p));
    } else if (auto *cells = qobject_cast<CellView *>(view)) {
        out.insert(img.pixel(cells->cell(led)->geometry().center()));
    }
    return out;
}

// Where a view stands on the device panel.
QRect place_on_panel(const RingView *view)
{
    const QWidget *host = view->parentWidget();
    return QRect(host->mapToParent(view->pos()), view->size());
}

// The window's backing store as it stands: what the screen was given, with
// nothing painted again for the asking.
QImage window_image(QWidget &w)
{
    return w.windowHandle()->screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The colors one LED of a picture shows in the window.
QSet<QRgb> shown_on_screen(QWidget &w, RingView *view, int led)
{
    const QImage img = window_image(w);
    QSet<QRgb> out;
    for (const QPoint &p : pixels_of_led(*view, led))
        out.insert(img.pixel(view->mapTo(&w, p)));
    return out;
}

// The region a widget was asked to paint, summed.
struct PaintedRegion : QObject {
    QRegion region;
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            region += static_cast<QPaintEvent *>(e)->region();
            ++paints;
        }
        return false;
    }
};

}  // namespace

class TstViewsPlayback : public QObject {
    Q_OBJECT
    Project project;  // the views read their colors here
    window_world::WindowWorld world;

private slots:
    void initTestCase()
    {
        resource_base = QStringLiteral(HALODRAFT_BUILD_DIR "/");
        QVERIFY(world.set_up());
        dpi_factor = 1.0;
    }

    void a_row_repaints_its_view_only_when_a_color_changed_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("quad fan, 54 LEDs") << 17;
        QTest::newRow("fan, 12 LEDs") << 1;
        QTest::newRow("duo, two rings") << 4;
        QTest::newRow("panel, 36 cells") << 6;
        QTest::newRow("memory, 12 cells") << 15;
    }
    void a_row_repaints_its_view_only_when_a_color_changed()
    {
        QFETCH(int, type);
        QWidget panel;
        panel.resize(400, 300);
        auto *host = new EditFan(project, &panel);
        host->create_view(type, 1, 2, 4, kRow);
        host->set_row(kRow);
        host->shrink();
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QCoreApplication::processEvents();
        QWidget *view = host->view();
        QVERIFY(view);

        PreviewRelay relay;
        int delivered = 0;
        QObject::connect(
            &relay, &PreviewRelay::row_colors, host,
            [&](int row, const std::uint8_t *r, const std::uint8_t *g, const std::uint8_t *b, int count) {
                ++delivered;
                host->set_play_row(row, r, g, b, count);
            },
            Qt::DirectConnection);
        PaintCounter counter;
        view->installEventFilter(&counter);

        // The first frame lights every LED.
        SentRow frame(Rgb{10, 20, 30});
        frame.publish(relay, kRow);
        drain_and_repaint();
        QCOMPARE(delivered, 1);
        QCOMPARE(counter.paints, 1);

        // The same colors again: the row is drained, nothing is repainted.
        frame.publish(relay, kRow);
        drain_and_repaint();
        QCOMPARE(delivered, 2);
        QCOMPARE(counter.paints, 1);

        // One LED changes twice before the drain, and another row is sent
        // too: one drain, one repaint, the newest color.
        frame.set(0, {0, 255, 0});
        frame.publish(relay, kRow);
        frame.set(0, {255, 0, 0});
        frame.publish(relay, kRow);
        SentRow(Rgb{200, 200, 200}).publish(relay, kRow + 1);
        QCOMPARE(relay.drains_posted(), 3);
        drain_and_repaint();
        QCOMPARE(delivered, 4);
        QCOMPARE(counter.paints, 2);

        view->removeEventFilter(&counter);
        QCOMPARE(shown_at(view, 0), QSet<QRgb>{qRgb(255, 0, 0)});
        QCOMPARE(shown_at(view, 1), QSet<QRgb>{qRgb(10, 20, 30)});
    }

    // The ring views draw from a cache of the plan's pixels; whatever the
    // colors, size and pixel ratio, it must look like the plan painted.
    void ring_pictures_match_the_painted_plan_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("pen");
        QTest::addColumn<qreal>("ratio");
        for (int type : {1, 4, 5, 8, 16, 17}) {
            QTest::addRow("type %d small", type) << type << 80 << 1 << 1.0;
            QTest::addRow("type %d enlarged", type) << type << 300 << 3 << 1.0;
            QTest::addRow("type %d small, ratio 2", type) << type << 80 << 1 << 2.0;
        }
    }
    void ring_pictures_match_the_painted_plan()
    {
        QFETCH(int, type);
        QFETCH(int, side);
        QFETCH(int, pen);
        QFETCH(qreal, ratio);
        EditFan host(project);
        host.create_view(type, 1, 2, 4, kRow);
        RingView *v = host.ring_view();
        QVERIFY(v);
        v->set_side(side, pen);
        RingPicture picture;
        picture.build(v->shape(), side, pen, type, ratio);
        QVERIFY(picture.led_count() >= v->led_count());
        QVERIFY(picture.weighted_pixels() > 0);

        std::mt19937 random(unsigned(type * 1000 + side));
        std::uniform_int_distribution<int> level(0, 255);
        // Each picture is made over the one before: the last round, all
        // dark, must leave nothing of the colors before it.
        for (int round = 0; round < 4; ++round) {
            std::vector<Rgb> leds(std::size_t(picture.led_count()));
            for (Rgb &c : leds)
                c = {level(random), level(random), level(random)};
            if (round == 0)
                leds.assign(leds.size(), Rgb{255, 255, 255});
            if (round == 3)
                leds.assign(leds.size(), Rgb{});
            const QImage composed = picture.compose(leds.data(), int(leds.size()));
            const QImage painted = painted_plan(*v, leds, ratio);
            QCOMPARE(composed.size(), painted.size());
            QCOMPARE(composed.devicePixelRatio(), ratio);
            const int worst = largest_difference(composed, painted);
            QVERIFY2(worst <= 2, qPrintable(QString("round %1: off by %2").arg(round).arg(worst)));
        }
    }

    // The widget itself shows the cached picture of its own row's colors.
    void a_ring_view_shows_what_the_plan_paints()
    {
        EditFan host(project);
        host.create_view(17, 1, 2, 4, kRow);
        host.enlarge();
        RingView *v = host.ring_view();
        std::vector<Rgb> leds(54);
        std::uint8_t r[54], g[54], b[54];
        for (int i = 0; i < 54; ++i) {
            leds[std::size_t(i)] = {i * 4, 255 - i * 3, (i * 37) & 255};
            r[i] = std::uint8_t(leds[std::size_t(i)].r);
            g[i] = std::uint8_t(leds[std::size_t(i)].g);
            b[i] = std::uint8_t(leds[std::size_t(i)].b);
        }
        QVERIFY(host.set_play_row(kRow, r, g, b, 54));
        QVERIFY(!host.set_play_row(kRow, r, g, b, 54));      // nothing new
        QVERIFY(!host.set_play_row(kRow + 1, r, g, b, 54));  // not its row
        const auto rendered = [v] {
            QImage img(v->size(), QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            v->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);  // no window background under it
            return img;
        };
        int worst = largest_difference(rendered(), painted_plan(*v, leds));
        QVERIFY2(worst <= 2, qPrintable(QString::number(worst)));

        // Back in the device panel, smaller, with the next frame's colors.
        host.shrink();
        for (int i = 0; i < 54; ++i) {
            leds[std::size_t(i)] = {255 - i * 4, i * 3, 200};
            r[i] = std::uint8_t(leds[std::size_t(i)].r);
            g[i] = std::uint8_t(leds[std::size_t(i)].g);
            b[i] = std::uint8_t(leds[std::size_t(i)].b);
        }
        QVERIFY(host.set_play_row(kRow, r, g, b, 54));
        worst = largest_difference(rendered(), painted_plan(*v, leds));
        QVERIFY2(worst <= 2, qPrintable(QString::number(worst)));
    }

    // In the editor, a drained row reaches its own row's picture, repaints
    // that one alone, and does not go LED by LED through the timeline. The
    // device panel paints the small pictures; their views and hosts are
    // never painted on their own.
    void the_main_window_hands_each_row_to_its_own_picture()
    {
        two_fans_at_home();
        MainWindow w;
        QCOMPARE(w.row_count(), 2);
        // Far apart, so that one repainted picture cannot touch the other.
        w.row_widget(0)->move(10, 10);
        w.row_widget(1)->move(400, 250);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCoreApplication::processEvents();
        RingView *first = w.row_widget(0)->ring_view(), *second = w.row_widget(1)->ring_view();
        QCOMPARE(first->row(), 0);
        QCOMPARE(second->row(), 1);
        PaintedRegion panel;
        PaintCounter view_paints, host_paints;
        w.device_panel()->installEventFilter(&panel);
        for (QWidget *x : {static_cast<QWidget *>(first), static_cast<QWidget *>(second)}) {
            x->installEventFilter(&view_paints);
            x->parentWidget()->installEventFilter(&host_paints);
        }
        int per_led = 0;
        QObject::connect(w.timebar(), &TimeBar::send_rgb, [&per_led] { ++per_led; });

        PreviewRelay *relay = w.timebar()->compute()->preview_relay();
        SentRow(Rgb{0, 0, 255}).publish(*relay, 1);
        drain_and_repaint();
        QCOMPARE(panel.paints, 1);
        QVERIFY(panel.region.intersects(place_on_panel(second)));
        QVERIFY(!panel.region.intersects(place_on_panel(first)));
        QCOMPARE(view_paints.paints, 0);
        QCOMPARE(host_paints.paints, 0);
        QCOMPARE(per_led, 0);
        for (int led : {0, 17, 53}) {
            QCOMPARE(second->led_color(1, led).b, 255);
            QCOMPARE(first->led_color(0, led).b, 0);
        }
        w.device_panel()->removeEventFilter(&panel);
        QCOMPARE(shown_on_screen(w, second, 53), QSet<QRgb>{qRgb(0, 0, 255)});
        QCOMPARE(shown_on_screen(w, first, 53), QSet<QRgb>{qRgb(0, 0, 0)});

        // The two fans share one cached drawing; each still shows its own row.
        SentRow(Rgb{255, 0, 0}).publish(*relay, 0);
        SentRow(Rgb{0, 255, 0}).publish(*relay, 1);
        drain_and_repaint();
        QCOMPARE(shown_on_screen(w, first, 53), QSet<QRgb>{qRgb(255, 0, 0)});
        QCOMPARE(shown_on_screen(w, second, 53), QSet<QRgb>{qRgb(0, 255, 0)});
    }

    // What the window really shows (its backing store, not a fresh render):
    // a lit picture moved across the panel shows at its new place and
    // leaves the panel's grey at the old one; enlarged, it paints itself;
    // small again, the panel paints it where it stands.
    void a_moved_or_enlarged_picture_shows_where_it_stands()
    {
        two_fans_at_home();
        MainWindow w;
        QCOMPARE(w.row_count(), 2);
        EditFan *host = w.row_widget(1);
        host->move(400, 250);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        SentRow(Rgb{0, 255, 0}).publish(*w.timebar()->compute()->preview_relay(), 1);
        drain_and_repaint();
        RingView *view = host->ring_view();
        QVERIFY(host->picture_on_panel());
        QCOMPARE(shown_on_screen(w, view, 53), QSet<QRgb>{qRgb(0, 255, 0)});

        const QRect old_place = place_on_panel(view);
        host->move(120, 40);
        QCoreApplication::processEvents();
        QCOMPARE(shown_on_screen(w, view, 53), QSet<QRgb>{qRgb(0, 255, 0)});
        const QImage screen = window_image(w);
        const QPoint old_centre = w.device_panel()->mapTo(&w, old_place.center());
        QCOMPARE(QColor(screen.pixel(old_centre)), QColor(60, 60, 60));

        host->enlarge();
        QCoreApplication::processEvents();
        QVERIFY(!host->picture_on_panel());
        QVERIFY(host->updatesEnabled());
        QCOMPARE(shown_on_screen(w, view, 53), QSet<QRgb>{qRgb(0, 255, 0)});
        host->shrink();
        host->move(300, 300);
        QCoreApplication::processEvents();
        QVERIFY(host->picture_on_panel());
        QCOMPARE(shown_on_screen(w, view, 53), QSet<QRgb>{qRgb(0, 255, 0)});
    }

private:
    void two_fans_at_home()
    {
        world.reset();
        world.store_quads({{0, 0, "Orbix Quad"}, {0, 1, "Orbix Quad"}});
    }
};

QTEST_MAIN(TstViewsPlayback)
#include "tst_views_playback.moc"
