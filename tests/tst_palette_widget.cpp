// The palette panel: every color input, the broadcast that follows it, and
// the custom colors (add, drag to delete, slot reuse).
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/globals.h"
#include "palette/color_pick_view.h"
#include "palette/palette_widget.h"
#include "palette/color_swatch.h"
#include "palette/palette_number_edit.h"
#include "storage/settings_files.h"
#include "timeline/project.h"

using namespace hd;

namespace {

// Builds a mouse event at a widget-local pos with the matching global position and delivers it
// synchronously, so its effect is visible on return. button is the one that changed; buttons are
// those held afterwards.
void mouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Reads the first three arguments of a recorded sendSelectRGB emission as red, green, blue.
QList<int> rgb_of(const QList<QVariant> &args) { return {args.at(0).toInt(), args.at(1).toInt(), args.at(2).toInt()}; }

// Drags a swatch so that its top-left corner ends at `target` (content
// coordinates) and drops it there.
void drag_swatch(ColorSwatch *key, QPoint target)
{
    // Grabs the swatch at (15, 15), moves by the offset from its current top-left to target with
    // the left button held, then releases at the grip in the swatch's own coordinates. Example:
    // slot 3 sits at (140, 0), so a drag to (0, 40) has delta (-140, 40) and sends the move at
    // (-125, 55).
    const QPoint grip(15, 15);
    const QPoint delta = target - key->pos();
    mouse(key, QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
    mouse(key, QEvent::MouseMove, grip + delta, Qt::NoButton, Qt::LeftButton);
    mouse(key, QEvent::MouseButtonRelease, grip, Qt::LeftButton, Qt::NoButton);
}

}  // namespace

class TstPaletteWidget : public QObject {
    Q_OBJECT
    Project project;
    ProjectModel &model() { return project.model(); }
    // Rebuilt in init and destroyed in cleanup, so each test starts from a fresh widget while
    // project lives across tests.
    std::unique_ptr<PaletteWidget> pal;

private slots:
    void init()
    {
        // Gives each stored color a marker (k, 100 + k, 200 + k), so a swatch's color tells which
        // original entry it came from. Later checks, such as slot 3 holding (3, 103, 203), rely on
        // this. project persists, so the colors are refilled before each palette is built.
        for (int k = 0; k < kCustomColors; ++k)
            model().custom_colors[k] = {k, 100 + k, 200 + k};
        pal.reset(new PaletteWidget(project));
        pal->resize(220, 570);
    }
    void cleanup()
    {
        pal.reset();
    }

    void layout()
    {
        // The grid is placed at (5, 5) and is the same 209 by 150 area the grid_cell_at rows
        // assume.
        QCOMPARE(pal->grid()->geometry(), QRect(5, 5, 209, 150));
        for (int k = 0; k < 3; ++k) {
            // Sliders are stacked 30 pixels apart from y 170, each ranging 0..255.
            QCOMPARE(pal->slider(k)->geometry(), QRect(25, 170 + 30 * k, 110, 15));
            QCOMPARE(pal->slider(k)->maximum(), 255);
            // At 140 on its slider's row, never smaller than 30 x 15, large
            // enough for "255" inside its borders, clear of the colour square.
            const QRect f = pal->field(k)->geometry();
            const QFontMetrics fm(pal->field(k)->font());
            QCOMPARE(f.left(), 140);
            QCOMPARE(f.center().y(), QRect(25, 170 + 30 * k, 110, 15).center().y());
            QVERIFY(f.width() >= 30 && f.height() >= 15);
            QVERIFY(f.width() - 4 >= fm.horizontalAdvance("255") + 2);
            QVERIFY(f.height() - 4 >= fm.height());
            QVERIFY(f.right() < 175);
            QCOMPARE(pal->field(k)->objectName(), QString("labelFanName"));
            QCOMPARE(pal->field(k)->text(), QString("0"));
            QCOMPARE(pal->field(k)->alignment(), Qt::AlignCenter);
        }
        QCOMPARE(pal->field(0)->styleSheet(), QString("border: 2px solid red ; color:red"));
        for (int i = 0; i < kPresetCount; ++i) {
            QCOMPARE(pal->preset_button(i)->geometry(), preset_button_rect(i));
            QCOMPARE(pal->preset_button(i)->objectName(), QString::number(i));
        }
        // The select-all button sits below the two preset rows, at y 335.
        QCOMPARE(pal->select_all_button()->geometry(), QRect(5, 335, 20, 20));
        QCOMPARE(pal->add_button()->objectName(), QString("insertcolorbtn"));
        // The add button and the delete target use the custom area's own coordinates, with the
        // target 40 below the add button. The drag tests aim swatch corners at (0, 40) for this
        // reason.
        QCOMPARE(pal->add_button()->geometry(), QRect(0, 0, 30, 30));
        QCOMPARE(pal->delete_target()->objectName(), QString("deletecolorbtn"));
        QCOMPARE(pal->delete_target()->geometry(), QRect(0, 40, 30, 30));
        QCOMPARE(pal->custom_content()->size(), QSize(210, 140));
        // A fresh palette starts at black.
        QCOMPARE(pal->red() + pal->green() + pal->blue(), 0);
    }

    void grid_presses_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QList<int>>("rgb");
        // Points follow the grid cell rules. An empty rgb list means the press must emit nothing
        // from either the grid or the palette, as x = 0 and y = 0 lie outside every cell.
        QTest::newRow("last pixel column and row: blue grey 900") << QPoint(208, 149) << QList<int>{0x26, 0x32, 0x38};
        QTest::newRow("last pixel column: blue grey 50") << QPoint(208, 1) << QList<int>{0xEC, 0xEF, 0xF1};
        QTest::newRow("last pixel row: red 900") << QPoint(1, 149) << QList<int>{0xB7, 0x1C, 0x1C};
        QTest::newRow("x = 0 selects nothing") << QPoint(0, 50) << QList<int>{};
        QTest::newRow("y = 0 selects nothing") << QPoint(50, 0) << QList<int>{};
    }
    void grid_presses()
    {
        QFETCH(QPoint, at);
        QFETCH(QList<int>, rgb);
        QSignalSpy picked(pal->grid(), &ColorPickView::onColorSelect);
        QSignalSpy selected(pal.get(), &PaletteWidget::sendSelectRGB);
        // A press alone picks; no release is sent.
        mouse(pal->grid(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(picked.count(), rgb.isEmpty() ? 0 : 1);
        QCOMPARE(selected.count(), rgb.isEmpty() ? 0 : 1);
        if (!rgb.isEmpty()) {
            // The picked color also reaches the controls: slider 0 holds its red and field 2 shows
            // its blue as text.
            QCOMPARE(rgb_of(selected.first()), rgb);
            QCOMPARE(pal->slider(0)->value(), rgb[0]);
            QCOMPARE(pal->field(2)->text(), QString::number(rgb[2]));
        }
    }

    void right_press_on_grid_selects_nothing()
    {
        QSignalSpy picked(pal->grid(), &ColorPickView::onColorSelect);
        // (50, 50) is inside a cell, yet only a left press picks, so this right press must emit
        // nothing.
        mouse(pal->grid(), QEvent::MouseButtonPress, {50, 50}, Qt::RightButton, Qt::RightButton);
        QCOMPARE(picked.count(), 0);
    }

    // Every input ends in the same tail: sendSelectRGB, then sendallclicked
    // unless a device view is open for LED editing.
    void broadcast_follows_the_led_editor_data()
    {
        QTest::addColumn<bool>("editor_open");
        QTest::addColumn<int>("input");
        // Five inputs times editor closed or open give ten rows, named like "slider, editor open".
        const char *inputs[] = {"grid", "preset", "slider", "field", "custom"};
        for (int open = 0; open < 2; ++open)
            for (int i = 0; i < 5; ++i)
                QTest::addRow("%s, editor %s", inputs[i], open ? "open" : "closed") << bool(open) << i;
    }
    void broadcast_follows_the_led_editor()
    {
        QFETCH(bool, editor_open);
        QFETCH(int, input);
        // open_block(2) makes swatch(1) exist for the custom-color input.
        pal->open_block(2);
        pal->set_led_editing(editor_open);
        QStringList order;
        // The lambdas run on emission and append in turn, so order records the sequence in which
        // the two signals came.
        connect(pal.get(), &PaletteWidget::sendSelectRGB, [&order] { order << "select"; });
        connect(pal.get(), &PaletteWidget::sendallclicked, [&order] { order << "all"; });
        switch (input) {
        case 0: mouse(pal->grid(), QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton, Qt::LeftButton); break;
        case 1: QTest::mouseClick(pal->preset_button(3), Qt::LeftButton); break;
        case 2:
            // setSliderDown(true), then false, mimics a drag and release; the slider test shows
            // the color goes out on release, not on setValue.
            pal->slider(1)->setSliderDown(true);
            pal->slider(1)->setValue(99);
            pal->slider(1)->setSliderDown(false);
            break;
        case 3:
            pal->field(0)->setText("12");
            QTest::keyClick(pal->field(0), Qt::Key_Return);
            break;
        case 4: QTest::mouseClick(pal->swatch(1), Qt::LeftButton); break;
        }
        // With the editor open only sendSelectRGB follows; closed, sendallclicked comes after it.
        QCOMPARE(order, editor_open ? QStringList{"select"} : QStringList({"select", "all"}));
    }

    void preset_buttons_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QList<int>>("rgb");
        QTest::newRow("0 red") << 0 << QList<int>{255, 0, 0};
        QTest::newRow("1 orange") << 1 << QList<int>{255, 127, 0};
        QTest::newRow("5 black") << 5 << QList<int>{0, 0, 0};
        QTest::newRow("6 azure") << 6 << QList<int>{0, 127, 255};
        QTest::newRow("10 rose") << 10 << QList<int>{255, 0, 127};
        QTest::newRow("11 white") << 11 << QList<int>{255, 255, 255};
    }
    void preset_buttons()
    {
        QFETCH(int, index);
        QFETCH(QList<int>, rgb);
        // Starts from (1, 2, 3), which none of the listed presets has, so the check sees the
        // preset replace it.
        pal->receive_RGB(1, 2, 3);
        QSignalSpy selected(pal.get(), &PaletteWidget::sendSelectRGB);
        QTest::mouseClick(pal->preset_button(index), Qt::LeftButton);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(rgb_of(selected.first()), rgb);
        // Besides the signal, the palette's own components take the preset color.
        QCOMPARE((QList<int>{pal->red(), pal->green(), pal->blue()}), rgb);
    }

    void slider_release_keeps_the_other_components()
    {
        pal->receive_RGB(10, 0, 77);
        QSignalSpy selected(pal.get(), &PaletteWidget::sendSelectRGB);
        QSlider *g = pal->slider(1);
        // While the slider is held down, setValue counts as movement, not release.
        g->setSliderDown(true);
        g->setValue(200);
        // Moving only updates the component and its field.
        QCOMPARE(selected.count(), 0);
        QCOMPARE(pal->field(1)->text(), QString("200"));
        g->setSliderDown(false);
        QCOMPARE(selected.count(), 1);
        // Release sends the whole color: red and blue stay from receive_RGB, and green takes the
        // slider's 200.
        QCOMPARE(rgb_of(selected.first()), (QList<int>{10, 200, 77}));
    }

    void number_fields()
    {
        QSignalSpy focus(pal.get(), &PaletteWidget::focussed);
        QSignalSpy selected(pal.get(), &PaletteWidget::sendSelectRGB);
        // Return in one field applies all three. Field 0 is empty and reads as 0, so the color is
        // (0, 128, 255), and the blue slider follows field 2.
        pal->field(0)->setText("");
        pal->field(1)->setText("128");
        pal->field(2)->setText("255");
        QTest::keyClick(pal->field(1), Qt::Key_Return);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(rgb_of(selected.first()), (QList<int>{0, 128, 255}));
        QCOMPARE(pal->slider(2)->value(), 255);
        // Return also reports focus leaving the field, once, as focussed(false).
        QCOMPARE(focus.count(), 1);
        QCOMPARE(focus.first().at(0).toBool(), false);
    }

    // Whatever is typed, the field shows a number in 0..255 and Return
    // applies exactly what it shows.
    void number_fields_clamp_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("applied");
        QTest::newRow("999") << "999" << "255" << 255;
        QTest::newRow("300") << "300" << "255" << 255;
        QTest::newRow("256") << "256" << "255" << 255;
        QTest::newRow("4 digits") << "1000" << "255" << 255;
        QTest::newRow("255") << "255" << "255" << 255;
        QTest::newRow("0") << "0" << "0" << 0;
        QTest::newRow("minus refused") << "-5" << "5" << 5;
        QTest::newRow("letters refused") << "1x2" << "12" << 12;
        QTest::newRow("empty reads 0") << "" << "0" << 0;
    }
    void number_fields_clamp()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, applied);
        pal->receive_RGB(7, 8, 9);
        QSignalSpy selected(pal.get(), &PaletteWidget::sendSelectRGB);
        // keyClicks types one character at a time, so the field's input rules act on each
        // keystroke. For example, "1x2" loses the x and leaves "12", and "999" ends up showing
        // 255.
        pal->field(1)->clear();
        QTest::keyClicks(pal->field(1), typed);
        QVERIFY(pal->field(1)->hasAcceptableInput());
        QTest::keyClick(pal->field(1), Qt::Key_Return);
        QCOMPARE(selected.count(), 1);
        // Only green changes; red and blue stay at 7 and 9 from receive_RGB.
        QCOMPARE(rgb_of(selected.first()), (QList<int>{7, applied, 9}));
        QCOMPARE(pal->green(), applied);
        QCOMPARE(pal->slider(1)->value(), applied);
        QCOMPARE(pal->field(1)->text(), shown);
    }

    void fields_report_focus()
    {
        QSignalSpy focus(pal.get(), &PaletteWidget::focussed);
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason), out(QEvent::FocusOut, Qt::MouseFocusReason);
        // Focus events go straight to field 2: entering reports true and leaving reports false, in
        // that order.
        QApplication::sendEvent(pal->field(2), &in);
        QApplication::sendEvent(pal->field(2), &out);
        QCOMPARE(focus.count(), 2);
        QCOMPARE(focus.at(0).at(0).toBool(), true);
        QCOMPARE(focus.at(1).at(0).toBool(), false);
    }

    void current_swatch_reconfirms_only()
    {
        pal->receive_RGB(5, 6, 7);
        QSignalSpy selected(pal.get(), &PaletteWidget::sendSelectRGB);
        QSignalSpy all(pal.get(), &PaletteWidget::sendallclicked);
        // (195, 190) lies inside the current-color square; x 175 is its edge, which
        // inside_current_swatch excludes.
        QTest::mouseClick(pal.get(), Qt::LeftButton, Qt::NoModifier, QPoint(195, 190));
        QTest::mouseClick(pal.get(), Qt::LeftButton, Qt::NoModifier, QPoint(175, 190));  // on the edge: nothing
        QCOMPARE(selected.count(), 1);
        QCOMPARE(rgb_of(selected.first()), (QList<int>{5, 6, 7}));
        // The click sends the current color once and sends no sendallclicked.
        QCOMPARE(all.count(), 0);
    }

    void select_all_button()
    {
        pal->set_led_editing(true);  // the button works in any state
        QSignalSpy all(pal.get(), &PaletteWidget::sendallclicked);
        QSignalSpy selected(pal.get(), &PaletteWidget::sendSelectRGB);
        QTest::mouseClick(pal->select_all_button(), Qt::LeftButton);
        // The button emits only sendallclicked, carrying no color.
        QCOMPARE(all.count(), 1);
        QCOMPARE(selected.count(), 0);
    }

    void open_block_shows_the_stored_colors()
    {
        // open_block(n) shows the first n stored colors as swatches in slots 0..n-1 at
        // custom_swatch_rect positions, named from 12 upward; slot 3 stays empty here.
        pal->open_block(3);
        QCOMPARE(pal->custom_count(), 3);
        for (int k = 0; k < 3; ++k) {
            QVERIFY(pal->swatch(k));
            QCOMPARE(pal->swatch(k)->geometry(), custom_swatch_rect(k));
            QCOMPARE(pal->swatch(k)->objectName(), QString::number(12 + k));
            QCOMPARE(pal->swatch(k)->color(), QColor(k, 100 + k, 200 + k));
        }
        QVERIFY(!pal->swatch(3));
        QSignalSpy selected(pal.get(), &PaletteWidget::sendSelectRGB);
        QTest::mouseClick(pal->swatch(2), Qt::LeftButton);
        QCOMPARE(rgb_of(selected.first()), (QList<int>{2, 102, 202}));
        // Clicking a swatch selects its color into the sliders and records it as the last pressed
        // slot.
        QCOMPARE(pal->last_pressed_slot(), 2);
        QCOMPARE(pal->slider(2)->value(), 202);
    }

    void add_stores_the_current_color()
    {
        // Starting from an empty list, add stores the current color both as swatch 0 and as the
        // model's entry 0.
        pal->open_block(0);
        pal->receive_RGB(9, 8, 7);
        QTest::mouseClick(pal->add_button(), Qt::LeftButton);
        QCOMPARE(pal->custom_count(), 1);
        QVERIFY(pal->swatch(0));
        QCOMPARE(pal->swatch(0)->color(), QColor(9, 8, 7));
        QCOMPARE(model().custom_colors[0].r, 9);
        QCOMPARE(model().custom_colors[0].b, 7);
    }

    // Twenty slots full: add does nothing; deleting slot 3 frees it and the
    // next add lands there.
    void full_list_delete_and_reuse()
    {
        pal->open_block(20);
        QCOMPARE(pal->custom_count(), 20);
        pal->receive_RGB(1, 1, 1);
        QTest::mouseClick(pal->add_button(), Qt::LeftButton);
        QCOMPARE(pal->custom_count(), 20);
        QCOMPARE(model().custom_colors[20].r, 20);  // beyond the shown list: untouched

        // Slot 3 still holds its marker (3, 103, 203) from init.
        ColorSwatch *third = pal->swatch(3);
        QSignalSpy selected(pal.get(), &PaletteWidget::sendSelectRGB);
        // Dropping the corner at (0, 40), the delete target's position, deletes the slot; the
        // press that began the drag selected its color first.
        drag_swatch(third, QPoint(0, 40));
        QCOMPARE(rgb_of(selected.first()), (QList<int>{3, 103, 203}));  // pressing it selected its color
        QCOMPARE(pal->custom_count(), 19);
        QVERIFY(!pal->swatch(3));
        QVERIFY(!pal->custom_slots().in_use(3));
        // The stored list holds the live colors first, so slot 3's color is gone.
        QCOMPARE(model().custom_colors[2].r, 2);
        QCOMPARE(model().custom_colors[3].r, 4);
        QCOMPARE(model().custom_colors[18].r, 19);

        pal->receive_RGB(50, 60, 70);
        // The freed slot 3 is reused at its old position, and the model's entry 3 takes the new
        // color.
        QTest::mouseClick(pal->add_button(), Qt::LeftButton);
        QCOMPARE(pal->custom_count(), 20);
        QVERIFY(pal->swatch(3));
        QCOMPARE(pal->swatch(3)->geometry(), custom_swatch_rect(3));
        QCOMPARE(pal->swatch(3)->color(), QColor(50, 60, 70));
        QCOMPARE(model().custom_colors[3].g, 60);
        // All twenty slots are full again, so another add changes nothing.
        QTest::mouseClick(pal->add_button(), Qt::LeftButton);
        QCOMPARE(pal->custom_count(), 20);
    }

    // What the palette shows when the editor closes is what it shows at the
    // next start: stored through the settings file into a fresh palette.
    void custom_colors_survive_a_restart_after_deletions_data()
    {
        QTest::addColumn<QList<int>>("deleted");
        QTest::addColumn<int>("added");  // colors added after the deletions
        // Each row names the slots to delete, in order, and how many colors to add afterwards.
        QTest::newRow("slot 1 of 20") << QList<int>{1} << 0;
        QTest::newRow("first and last") << QList<int>{0, 19} << 0;
        QTest::newRow("several") << QList<int>{4, 7, 12} << 0;
        QTest::newRow("slot 1, then one added") << QList<int>{1} << 1;
        QTest::newRow("two freed, one added") << QList<int>{5, 2} << 1;
    }
    void custom_colors_survive_a_restart_after_deletions()
    {
        QFETCH(QList<int>, deleted);
        QFETCH(int, added);
        pal->open_block(20);
        // Each drag drops on the delete target in listed order, for example slot 5, then slot 2.
        // Adds then fill the freed slots lowest first with (250, 240 - i, 230).
        for (int slot : deleted)
            drag_swatch(pal->swatch(slot), QPoint(0, 40));
        for (int i = 0; i < added; ++i) {
            pal->receive_RGB(250, 240 - i, 230);
            QTest::mouseClick(pal->add_button(), Qt::LeftButton);
        }
        // Runs deletions deferred during the drags, so removed swatches are really gone before
        // counting and before the palette is destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // For example, two deleted and one added: 20 - 2 + 1 = 19.
        const int expected_count = 20 - deleted.size() + added;
        QCOMPARE(pal->custom_count(), expected_count);
        QList<QColor> shown;
        // shown lists the colors in slot order, skipping free slots.
        for (int k = 0; k < kCustomSlots; ++k)
            if (pal->swatch(k))
                shown << pal->swatch(k)->color();
        QCOMPARE(shown.size(), expected_count);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("Customizationcolor.ini");
        // Writes the model's list with the palette's count, and the later read must return that
        // same count.
        write_custom_colors(path, model().custom_colors, pal->custom_count());
        pal.reset();
        // Every entry is overwritten with (1, 1, 1) so that only the file can restore the colors.
        for (int k = 0; k < kCustomColors; ++k)
            model().custom_colors[k] = {1, 1, 1};
        const int count = read_custom_colors(path, model().custom_colors);
        QCOMPARE(count, expected_count);
        pal.reset(new PaletteWidget(project));
        // A fresh palette opened with the read count must show the same colors in the same slot
        // order.
        pal->open_block(count);

        QList<QColor> restarted;
        for (int k = 0; k < kCustomSlots; ++k)
            if (pal->swatch(k))
                restarted << pal->swatch(k)->color();
        QCOMPARE(restarted, shown);
        // No deleted slot's marker may come back after the restart.
        for (int slot : deleted)
            QVERIFY(!restarted.contains(QColor(slot, 100 + slot, 200 + slot)));
    }

    void swatch_dropped_elsewhere_returns_and_stays_selected()
    {
        pal->open_block(4);
        ColorSwatch *key = pal->swatch(1);
        const QPoint home = key->pos();
        QSignalSpy hover(key, &ColorSwatch::send_delete);
        // (150, 100) is far from the delete target, so the drop deletes nothing.
        drag_swatch(key, QPoint(150, 100));
        QCOMPARE(key->pos(), home);
        QCOMPARE(pal->custom_count(), 4);
        QCOMPARE(pal->swatch(1), key);
        // The press selected the swatch's color, and the refused drop leaves that selection in
        // place.
        QCOMPARE((QList<int>{pal->red(), pal->green(), pal->blue()}), (QList<int>{1, 101, 201}));
        // send_delete fires once, with both flags false.
        QCOMPARE(hover.count(), 1);
        QCOMPARE(hover.first().at(0).toBool(), false);
        QCOMPARE(hover.first().at(1).toBool(), false);
    }

    void hovering_highlights_the_delete_target()
    {
        pal->open_block(2);
        ColorSwatch *key = pal->swatch(0);
        QSignalSpy hover(key, &ColorSwatch::send_delete);
        const QPoint grip(15, 15);
        mouse(key, QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
        // A corner at (5, 35) lies in the delete zone (x -19..19, y 26..69), so the target
        // switches to its highlight image.
        mouse(key, QEvent::MouseMove, grip + (QPoint(5, 35) - key->pos()), Qt::NoButton, Qt::LeftButton);
        QVERIFY(pal->delete_target()->styleSheet().contains("Button_delete_h.png"));
        // A corner at (80, 0) is outside the zone, and the target's normal image returns.
        mouse(key, QEvent::MouseMove, grip + (QPoint(80, 0) - key->pos()), Qt::NoButton, Qt::LeftButton);
        QVERIFY(!pal->delete_target()->styleSheet().contains("Button_delete_h.png"));
        QVERIFY(pal->delete_target()->styleSheet().contains("Button_delete.png"));
        mouse(key, QEvent::MouseButtonRelease, grip, Qt::LeftButton, Qt::NoButton);
        // send_delete was emitted twice, first with true; releasing outside the zone deletes
        // nothing.
        QCOMPARE(hover.count(), 2);
        QCOMPARE(hover.at(0).at(0).toBool(), true);
        QCOMPARE(pal->custom_count(), 2);
    }

    void signatures_for_string_connections()
    {
        // Looks up signals and slots by normalized signature text, the form SIGNAL() and SLOT()
        // string connections resolve at run time. Renaming any of these members or changing their
        // parameter types makes this fail.
        const QMetaObject *m = &PaletteWidget::staticMetaObject;
        for (const char *s : {"sendSelectRGB(int,int,int)", "sendallclicked()", "focussed(bool)"})
            QVERIFY2(m->indexOfSignal(s) >= 0, s);
        for (const char *s : {"slot_selectColorBlock()", "rsliderValue()", "gsliderValue()", "bsliderValue()", "send_all_block()",
                              "send_insert_block()", "send_delete_block(bool,bool)", "open_block(int)", "send_input()",
                              "receive_RGB(int,int,int)", "receive_key(int)", "setrtxt(int)", "setgtxt(int)", "setbtxt(int)"})
            QVERIFY2(m->indexOfSlot(s) >= 0, s);
    }
};

// Creates the application object the widgets need.
QTEST_MAIN(TstPaletteWidget)
#include "tst_palette_widget.moc"
