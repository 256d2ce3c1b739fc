// What each button of the window does, and its key, as a tooltip. The
// buttons are found by their object names (mainwindow_build.cpp's tables),
// so the tooltips follow the buttons wherever the window places them.
#include "ui/main_window.h"

#include <QComboBox>
#include <QPushButton>

#include "app/logging.h"
#include "palette/palette_logic.h"
#include "palette/palette_widget.h"
#include "devices/catalogue.h"
#include "timeline/time_bar.h"
#include "ui/title_strip.h"

namespace hd {

namespace {

// Pairs a button's object name with its untranslated tooltip text; both point at string literals,
// so the tables own nothing and live for the whole run.
struct Tip {
    const char *name;
    const char *tip;
};

// The left panel's buttons: the file buttons, the effects, the functions.
const Tip kFileTips[] = {
    {"newbtn", "New project: back to the set-up with an empty timeline (Ctrl+N)"},
    {"openbtn", "Open a project file (Ctrl+O)"},
    {"savebtn", "Save the project to its file; the first time, choose a name (Ctrl+S)"},
    {"helpbtn", "Show or hide the keys and mouse gestures (F1)"},
    {"effectsbtn", "The effect library: pick an effect, tune it, see it on the devices and apply it to rows (Ctrl+E)"},
};
// refresh_effect_buttons walks this table again to enable or disable these buttons and rebuild
// their tooltips, so a button added here is covered in both places.
const Tip kEffectTips[] = {
    {"wavebtn", "Wave: rainbow colors running round the device, written at the playhead in the chosen row"},
    {"pulsebtn", "Pulse: the palette's color swelling and fading, written at the playhead in the chosen row"},
    {"tempo1btn", "Tempo 1: lights of the palette's color chasing round the rings, written at the playhead"},
    {"tempo1btn2", "Tempo 2: four groups of colors chasing round the rings, written at the playhead"},
    {"motionbtn", "Motion: lights running down both sides of the device, written at the playhead"},
    {"heapupbtn", "Heap Up: lights dropping and piling up, written at the playhead"},
};
// These buttons are named by digits, which the palette's preset buttons share; the lookup is
// therefore confined to the panel found through "newbtn".
const Tip kFunctionTips[] = {
    {"1", "Clockwise: turn the chosen block's colors one step clockwise round the rings"},
    {"0", "Counter clockwise: turn the chosen block's colors one step counter clockwise round the rings"},
    {"5", "Gradual: the chosen blocks fade into the next one (press again to switch it off)"},
    {"3", "Rotate +: move the chosen block's colors one LED forward"},
    {"2", "Rotate -: move the chosen block's colors one LED back"},
    {"6", "Add Object: when on, the rotations write a new block after the chosen one; when off, they "
          "recolor it"},
};

// The panel holding the left buttons; the palette's preset buttons use some
// of the same names ("0", "1" ...), so it is found through "newbtn".
QWidget *left_button_panel(QWidget *window)
{
    // A recursive search: the first "newbtn" anywhere under the window decides which panel is
    // searched.
    auto *first = window->findChild<QPushButton *>(QStringLiteral("newbtn"));
    // Without "newbtn" the window itself is searched, and the direct-children lookups then find
    // only buttons placed straight on it.
    return first ? first->parentWidget() : window;
}

}  // namespace

void MainWindow::apply_tooltips()
{
    QWidget *panel = left_button_panel(this);
    // A generic lambda, so the one loop serves all three arrays; range-for works because each is
    // an array of known size.
    auto apply = [&](const auto &table) {
        for (const Tip &b : table) {
            // Direct children only, so a same-named button nested deeper, such as a palette preset
            // "0" or "1", is never matched.
            auto *button = panel->findChild<QPushButton *>(QString::fromLatin1(b.name), Qt::FindDirectChildrenOnly);
            // A missing button is only logged, and the remaining entries still get their tooltips;
            // tr() translates the table's English text at run time.
            if (button)
                button->setToolTip(tr(b.tip));
            else
                qCWarning(lcUi) << "no button" << b.name << "for its tooltip";
        }
    };
    apply(kFileTips);
    apply(kEffectTips);
    apply(kFunctionTips);
    play_->setToolTip(tr("Play the effect on the boxes, or stop it (Space)"));
    live_button_->setToolTip(tr("Live: the lights follow the sound the desktop plays, with the live effect chosen in "
                                "the Effects panel (Spectrum bars at first), on the rows chosen on their names or "
                                "all rows. Again, or Play, to stop"));
    block_time_->setToolTip(tr("Length of the blocks painted or generated from now on"));
    menu_->min_button()->setToolTip(tr("Minimise"));
    menu_->close_button()->setToolTip(tr("Close HaloDraft; unsaved changes are asked about (Ctrl+Q)"));

    // One shared tooltip for each of the kPresetCount preset buttons.
    for (int i = 0; i < kPresetCount; ++i)
        palette_->preset_button(i)->setToolTip(tr("Paint with this color"));
    palette_->select_all_button()->setToolTip(
        tr("Fill every LED of the chosen device with the current color"));
    palette_->add_button()->setToolTip(tr("Keep the current color among the custom colors"));
    palette_->delete_target()->setToolTip(tr("Drag a custom color here to remove it"));
}

// Enables the effect buttons only when the current row's device type is accepted by
// EffectRuns::takes_effects, and explains the refusal in the tooltip otherwise.
void MainWindow::refresh_effect_buttons()
{
    TimelineEditor &ed = timebar_->editor();
    const int row = ed.current_row();
    // A current row at or past row_count_ has no device, so its type becomes -1.
    const int type = row < row_count_ ? ed.row_device(row, 0) : -1;
    // With no rows there is nothing to refuse yet; the set-up covers the window.
    const bool allowed = row >= row_count_ || EffectRuns::takes_effects(type);
    const QString why = type == kKeyboardType
                            ? tr("Effects are made for fans and strips; the keyboard row is painted by hand.")
                            : tr("Effects are made for fans and strips; this row is painted by hand.");
    QWidget *panel = left_button_panel(this);
    for (const Tip &t : kEffectTips) {
        auto *button = panel->findChild<QPushButton *>(QString::fromLatin1(t.name), Qt::FindDirectChildrenOnly);
        if (!button)
            continue;
        button->setEnabled(allowed);
        // The tooltip is rebuilt from the table text on every call, so repeated refreshes never
        // stack the reason twice.
        button->setToolTip(allowed ? tr(t.tip) : tr(t.tip) + QLatin1Char('\n') + why);
    }
}

}  // namespace hd
