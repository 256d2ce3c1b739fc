// The timeline widget mirrors the model: block widgets, markers, playhead.
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>

#include "timeline/block_look.h"
#include "timeline/color_block.h"
#include "timeline/time_bar.h"
#include "timeline_fixture.h"
#include "timeline/project.h"

using namespace hd;
using namespace hd::test;

// The Project lives as long as the test object, while init and cleanup create and delete the
// TimeBar around each test, so every test starts on a new bar whose editor reset_timeline has just
// reset.
class TstTimeBar : public QObject {
    Q_OBJECT
    Project project;
    BlockTables &tables() { return project.tables(); }
    ProjectModel &model() { return project.model(); }
    TimeBar *bar = nullptr;

private slots:
    void init()
    {
        bar = new TimeBar(project);
        // The width keeps every sampled pixel inside the rendered image, up to x 1804 for block
        // 900, and the height leaves room for several rows 25 pixels apart.
        bar->resize(2025, 175);
        reset_timeline(bar->editor(), 3);
        bar->editor().set_row_device(0, 0, 1);
        bar->editor().set_row_device(1, 0, 17);
    }
    void cleanup() { delete bar; }

    void construction_places_the_elements()
    {
        // Before any project is opened, the playhead is a one-pixel column at the origin x 5,
        // taller than any stack of rows, and the hidden helpers already have their fixed sizes.
        QCOMPARE(bar->playhead()->geometry(), QRect(5, 0, 1, 10000));
        QVERIFY(bar->white_line()->isHidden());
        QVERIFY(bar->duration_label()->isHidden());
        QCOMPARE(bar->duration_label()->text(), QString("1.0s"));
        QCOMPARE(bar->duration_label()->size(), QSize(25, 10));
        QVERIFY(bar->rubber_band()->isHidden());
        QCOMPARE(bar->rubber_band()->size(), QSize(36000, 2000));
        QCOMPARE(bar->editor().playhead_x(), 5);
    }

    void rebuilt_row_gets_widgets_and_markers()
    {
        put_blocks(project, 0, {{5, 55}, {105, 108}});
        set_motion(project, 0, 2, 1);
        model().rows[0].box = 0;
        model().rows[0].port = 2;
        bar->openproject(0);

        ColorBlock *b1 = bar->block_widget(0, 1);
        ColorBlock *b2 = bar->block_widget(0, 2);
        QVERIFY(b1 && b2);
        // At zoom 1, block edges map straight to pixels: row 0 starts at y 1 with height 22, so
        // [5, 55) is 50 wide and [105, 108) is 3 wide.
        QCOMPARE(b1->geometry(), QRect(5, 1, 50, 22));
        QCOMPARE(b2->geometry(), QRect(105, 1, 3, 22));
        QCOMPARE(b1->type(), 1);
        QVERIFY(!b1->selected());
        // Only block 2 was given motion by set_motion, so block 1 has no marker rectangle.
        QVERIFY(bar->motion_marker(0, 1).isNull());
        QCOMPARE(bar->motion_marker(0, 2), QRect(105, 0, 2, 25));  // narrow block: 2-pixel marker
        QCOMPARE(bar->editor().row_device(0, 2), 2);
        QCOMPARE(bar->editor().has_content(), std::uint8_t(1));
        // Slot 3 lies past the row's two blocks, so no widget exists for it.
        QVERIFY(!bar->block_widget(0, 3));
    }

    void zoom_moves_the_widgets_and_playhead()
    {
        put_blocks(project, 1, {{25, 45}});
        bar->openproject(1);
        // Going from zoom 1 to 2 doubles each distance from the origin 5, so 25 becomes 45 and 45
        // becomes 85, giving x 45 and width 40; row 1 sits one 25-pixel row lower at y 26, and the
        // playhead at 5 stays put.
        bar->change_block_size(1, 2);
        QCOMPARE(bar->block_widget(1, 1)->geometry(), QRect(45, 26, 40, 22));
        QCOMPARE(bar->block_widget(1, 1)->zoom(), 2);
        QCOMPARE(bar->playhead()->x(), 5);
        // Going back to zoom 1 restores the original geometry exactly.
        bar->change_block_size(0, 1);
        QCOMPARE(bar->block_widget(1, 1)->geometry(), QRect(25, 26, 20, 22));
    }

    void clear_removes_every_widget()
    {
        put_blocks(project, 0, {{5, 55}, {105, 155}});
        set_motion(project, 0, 1, 1);
        bar->openproject(0);
        // The playhead is moved off the origin so that clear's return to x 5 can be seen.
        bar->editor().move_playhead(99);
        bar->editor().clear();
        QVERIFY(!bar->block_widget(0, 1));
        QVERIFY(!bar->block_widget(0, 2));
        QVERIFY(bar->motion_marker(0, 1).isNull());
        QCOMPARE(bar->playhead()->x(), 5);
    }

    void new_block_widget_is_selected_until_commit()
    {
        // A freshly created block shows as selected at once; pushsave commits it, which deselects
        // it and raises the row's count from 1 to 2.
        QVERIFY(bar->editor().create_block(0, 1, 5, 50));
        bar->editor().set_row_first(0, 0);
        QVERIFY(bar->block_widget(0, 1));
        QVERIFY(bar->block_widget(0, 1)->selected());
        bar->pushsave();
        QVERIFY(!bar->block_widget(0, 1)->selected());
        QCOMPARE(tables().block_count[0], 2);
    }

    // The timeline as it shows on screen, widgets included.
    QImage shot() const
    {
        // The magenta fill marks any pixel the render leaves untouched, so it can't pass for the
        // gray, white or blue the tests look for.
        QImage img(bar->size(), QImage::Format_RGB32);
        img.fill(Qt::magenta);
        bar->render(&img);
        return img;
    }

    void a_full_row_is_painted_from_the_tables()
    {
        {
            // Row 0 is filled through the tables directly, under the project's write lock, with
            // all kMaxBlocksPerRow two-pixel blocks; block i spans 5 + 2(i-1) to 5 + 2i.
            WriteLock lock(project.guard());
            for (int i = 1; i <= kMaxBlocksPerRow; ++i) {
                tables().block_x1[0][i] = 5 + 2 * (i - 1);
                tables().block_x2[0][i] = 5 + 2 * i;
            }
            // The count is one more than the number of blocks, because slot 0 holds none.
            tables().block_count[0] = kMaxBlocksPerRow + 1;
            model().clear_colors();
            model().rows[1].box = 2;
            model().rows[1].port = 4;
            // Row 1 names box 2 port 4, and all 54 LEDs of that device's block 1 are set to blue.
            for (int k = 0; k < 54; ++k)
                model().set_led(2, 4, 1, k, 0, 0, 255);
        }
        put_blocks(project, 1, {{1500, 1560}});
        bar->openproject(0);
        bar->openproject(1);
        // Opening both rows paints them from the tables without creating a single ColorBlock
        // widget.
        QCOMPARE(bar->live_block_count(), 0);
        const int x900 = 5 + 2 * 899 + 1;  // block 900's outline
        QImage img = shot();
        // x900 = 5 + 2*899 + 1 = 1804, the pixel inside block 900's span 1803 to 1805.
        QCOMPARE(img.pixel(x900, 10), qRgb(80, 80, 80));
        QCOMPARE(img.pixel(1530, 25 + 12), qRgb(0, 0, 255));  // inside the blue gradient
        QCOMPARE(img.pixel(1530, 25 + 24), qRgb(100, 100, 100));  // the row line below it

        // A band over block 900 selects it; the painted outline follows.
        bar->editor().set_current_row(0);
        bar->editor().select_band(x900 - 2, 5, x900 + 1, 15);  // takes the block whose left edge lies inside
        // The band from 1802 to 1805 contains block 900's left edge at 1803 but not block 899's at
        // 1801, so only block 900 is selected.
        QVERIFY(bar->editor().block_selected(0, 900));
        img = shot();
        // The selected outline turns white, block 899's outline at 1802 stays gray, and selecting
        // still creates no widget.
        QCOMPARE(img.pixel(x900, 10), qRgb(255, 255, 255));
        QCOMPARE(img.pixel(x900 - 2, 10), qRgb(80, 80, 80));
        QCOMPARE(bar->live_block_count(), 0);
    }

    void the_pointer_gives_a_painted_block_its_widget()
    {
        put_blocks(project, 0, {{5, 55}, {105, 155}});
        bar->openproject(0);
        QCOMPARE(bar->live_block_count(), 0);
        // x 130 lies inside block 2, [105, 155), on row 0.
        QMouseEvent hover(QEvent::MouseMove, QPoint(130, 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &hover);
        // Hovering turns only that painted block into a live widget, which then receives the
        // pointer.
        QCOMPARE(bar->live_block_count(), 1);
        QCOMPARE(bar->childAt(130, 10), static_cast<QWidget *>(bar->block_widget(0, 2)));
        QCOMPARE(bar->block_widget(0, 2)->geometry(), QRect(105, 1, 50, 22));
        QVERIFY(!bar->duration_label()->isHidden());  // the block's own hover answered
        // A block 50 pixels wide at zoom 1 is 25 frames, shown as "1s".
        QCOMPARE(bar->duration_label()->text(), QString("1s"));
        // Between the blocks the timeline itself answers.
        QMouseEvent away(QEvent::MouseMove, QPoint(80, 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &away);
        QVERIFY(bar->duration_label()->isHidden());
    }

    // The label shown over a hovered block leaves with the block.
    void the_duration_label_goes_with_its_block_data()
    {
        // The block leaves from under the label in one of two ways: it is dragged away or it is
        // deleted.
        QTest::addColumn<bool>("dragged");
        QTest::newRow("dragged away") << true;
        QTest::newRow("deleted") << false;
    }
    void the_duration_label_goes_with_its_block()
    {
        QFETCH(bool, dragged);
        put_blocks(project, 0, {{5, 55}, {105, 155}});
        bar->openproject(0);
        // Wiring the bar's selection-move signal to the editor lets the drag reach the tables.
        connect(bar, &TimeBar::frameselectionmove, &bar->editor(), &TimelineEditor::move_selection_to);
        QMouseEvent hover(QEvent::MouseMove, QPoint(130, 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &hover);
        QVERIFY(!bar->duration_label()->isHidden());
        ColorBlock *b = bar->block_widget(0, 2);
        if (dragged) {
            // The press lands 10 pixels into the block and the release at 210, so the 200-pixel
            // move takes x1 from 105 to 305.
            QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
            QMouseEvent move(QEvent::MouseMove, QPoint(210, 10), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(b, &move);
            QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, QPoint(210, 10));
            QCOMPARE(tables().block_x1[0][2], 305);
        } else {
            bar->edit_block(2, 0);
            bar->editor().delete_function();  // the Delete key
            // Deleting block 2 leaves one block, so the count drops from 3 to 2.
            QCOMPARE(tables().block_count[0], 2);
        }
        // In both cases the label must hide, because the block it described has moved or is gone.
        QVERIFY(bar->duration_label()->isHidden());
    }

    void a_press_on_the_timeline_over_a_block_drives_its_resize()
    {
        put_blocks(project, 0, {{5, 55}});
        bar->openproject(0);
        // The undo depth is recorded so the test can show that the resize pushes exactly one step.
        const int depth = bar->editor().undo().depth();
        // The press lands on the timeline (no hover before it), on the grip.
        QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(52, 10));
        QMouseEvent move(QEvent::MouseMove, QPoint(85, 10), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
        // Dragging the grip at x 52, three pixels inside the right edge 55, to x 85 moves only x2,
        // from 55 to 85.
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(85, 10));
        QCOMPARE(tables().block_x1[0][1], 5);
        QCOMPARE(tables().block_x2[0][1], 85);
        QCOMPARE(bar->editor().undo().depth(), depth + 1);
        QVERIFY(bar->rubber_band()->isHidden());  // no band was started under the block
        HD_EXPECT_CONSISTENT(bar->editor());
    }

    void only_a_few_blocks_keep_a_widget()
    {
        {
            WriteLock lock(project.guard());
            // Ninety blocks, each 20 pixels wide, cover 5 to 1805.
            for (int i = 1; i <= 90; ++i) {
                tables().block_x1[0][i] = 5 + 20 * (i - 1);
                tables().block_x2[0][i] = 5 + 20 * i;
            }
            tables().block_count[0] = 91;
        }
        bar->openproject(0);
        for (int i = 1; i <= 90; ++i) {
            // x = 15 + 20(i-1) is the middle of block i, so each block is hovered in turn.
            QMouseEvent hover(QEvent::MouseMove, QPoint(15 + 20 * (i - 1), 10), Qt::NoButton, Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(bar, &hover);
            // The number of live widgets never goes above 16, however many blocks have been
            // hovered.
            QVERIFY(bar->live_block_count() <= 16);
        }
        // Posted deletions are carried out first, so widgets already given up are gone before the
        // children are counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(bar->findChildren<ColorBlock *>().size() <= 16);
        // The last block hovered keeps its widget, at x 5 + 20*89 = 1785.
        QCOMPARE(bar->block_widget(0, 90)->geometry(), QRect(5 + 20 * 89, 1, 20, 22));
        // A block that goes away takes its widget along.
        bar->editor().clear();
        QCOMPARE(bar->live_block_count(), 0);
    }

    void playhead_steps_repaint_only_where_the_line_was_and_is()
    {
        put_blocks(project, 0, {{5, 505}});
        bar->openproject(0);
        // The bar is shown and exposed so that real paint events reach it.
        bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar));
        // The filter collects the union of every paint region the bar receives while the playhead
        // moves.
        struct Areas : QObject {
            QRegion painted;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint)
                    painted += static_cast<QPaintEvent *>(e)->region();
                return false;
            }
        } areas;
        bar->installEventFilter(&areas);
        // Ten steps of 2 pixels take the playhead from 7 to 25.
        for (int x = 7; x <= 25; x += 2) {
            bar->editor().move_playhead(x);
            QCoreApplication::processEvents();
        }
        // The timeline itself repainted the strips the line crossed, not itself whole.
        QVERIFY(!areas.painted.isEmpty());
        // Every painted strip lies within about 30 pixels of the line's path, nowhere near the
        // bar's 2025-pixel width.
        QVERIFY2(areas.painted.boundingRect().width() <= 30, qPrintable(QString::number(areas.painted.boundingRect().width())));
        QCOMPARE(bar->playhead()->x(), 25);
    }

    void block_gradient_matches_a_painted_linear_gradient_data()
    {
        QTest::addColumn<int>("type");
        // Each listed block type runs as its own data row.
        for (int type : {1, 2, 3, 4, 5, 6, 17, 20})
            QTest::newRow(qPrintable(QString("type %1").arg(type))) << type;
    }

    // The blocks are drawn without a painter; they must look as a painted
    // vertical gradient with one stop per LED does.
    void block_gradient_matches_a_painted_linear_gradient()
    {
        QFETCH(int, type);
        // Colors that change from LED to LED as effects make them: ramps and a wave.
        model().clear_colors();
        // Red rises by 2 per LED up to 255, green falls by 2 down to 0, and blue follows a sine of
        // amplitude 100 around 128.
        for (int k = 0; k < kMaxLeds; ++k)
            model().set_led(2, 1, 5, k, std::min(255, k * 2), std::max(0, 255 - k * 2),
                            128 + int(std::lround(100 * std::sin(k / 6.0))));
        const BlockColors &colors = *model().block_colors(2, 1, 5);
        const GradientSpec look = gradient_spec(type);
        // The reference gradient puts a stop for LED k at (k+1)*step, limited to the look's LED
        // count and to positions up to 1.0.
        QLinearGradient grad(0, 0, 0, kGradientSpan);
        for (int k = 0; k < look.leds && (k + 1) * look.step <= 1.0; ++k)
            grad.setColorAt((k + 1) * look.step, QColor(colors.r()[k], colors.g()[k], colors.b()[k]));
        QImage painted(1, kBlockHeight, QImage::Format_RGB32);
        {
            QPainter p(&painted);
            // A QPainter fills one column of pixels to serve as the reference.
            p.fillRect(painted.rect(), grad);
        }
        std::uint32_t column[kBlockHeight];
        // gradient_column writes the column directly and returns false if it could not.
        QVERIFY(gradient_column(type, &colors, column));
        for (int y = 2; y < kBlockHeight - 1; ++y) {  // the rows a block fills
            const QRgb want = painted.pixel(0, y);
            const QRgb got = column[y];
            const int diff = std::max({std::abs(qRed(want) - qRed(got)), std::abs(qGreen(want) - qGreen(got)),
                                       std::abs(qBlue(want) - qBlue(got))});
            // Any channel more than 4 off fails the test, with a message naming the row and both
            // colors in hex.
            QVERIFY2(diff <= 4, qPrintable(QString("y %1: %2 vs %3").arg(y).arg(want, 6, 16).arg(got & 0xffffff, 6, 16)));
        }
    }

    void block_paints_its_led_colors()
    {
        put_blocks(project, 0, {{5, 55}});
        // Row 0 names box 1 port 3, and LEDs 0 to 11 of that device's block 1 are set to blue.
        model().rows[0].box = 1;
        model().rows[0].port = 3;
        model().clear_colors();
        for (int k = 0; k < 12; ++k)
            model().set_led(1, 3, 1, k, 0, 0, 255);
        bar->openproject(0);
        // Only the block widget itself is rendered, onto a black image.
        QImage img(bar->block_widget(0, 1)->size(), QImage::Format_ARGB32);
        img.fill(Qt::black);
        bar->block_widget(0, 1)->render(&img);
        // Inside the gradient every stop is blue.
        const QColor mid = img.pixelColor(25, 11);
        QCOMPARE(mid.blue(), 255);
        QCOMPARE(mid.red(), 0);
    }
};

QTEST_MAIN(TstTimeBar)
#include "tst_timebar.moc"
