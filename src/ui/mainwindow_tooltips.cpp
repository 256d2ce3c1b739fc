// What each button of the window does, and its key, as a tooltip. The
// buttons are found by their object names (mainwindow_build.cpp's tables),
// so the tooltips follow the buttons wherever the window places them.
#include "ui/mainwindow.h"

#include <QComboBox>
#include <QPushButton>

#include "app/logging.h"
#include "palette/palette_logic.h"
#include "palette/palettewidget.h"
#include "ui/main_menu.h"

namespace hd {

// Tooltips are set in two ways. Left-panel buttons are found by object name through the table, and
// the other controls are reached through the window's members and the palette's accessors. A name
// that matches no button costs only a warning.
void MainWindow::apply_tooltips()
{
    // The left panel's buttons; the palette's preset buttons use some of
    // the same names ("0", "1" ...), so they are looked for beside "newbtn".
    auto *first = findChild<QPushButton *>(QStringLiteral("newbtn"));
    // Without "newbtn", the search falls back to the window itself. Only buttons parented directly
    // on the window would then be found, and each of the others logs a warning.
    QWidget *panel = first ? first->parentWidget() : this;
    // Each tip is passed through tr() at the moment it is applied, so the text shown follows the
    // translator loaded at that time.
    const struct {
        const char *name;
        const char *tip;
    } left[] = {
        {"newbtn", "New project: back to the set-up with an empty timeline (Ctrl+N)"},
        {"openbtn", "Open a project file (Ctrl+O)"},
        {"savebtn", "Save the project to its file; the first time, choose a name (Ctrl+S)"},
        {"helpbtn", "Show or hide the keys and mouse gestures (F1)"},
        {"wavebtn", "Wave: rainbow colors running round the device, written at the playhead in the chosen row"},
        {"pulsebtn", "Pulse: the palette's color swelling and fading, written at the playhead in the chosen row"},
        {"tempo1btn", "Tempo 1: lights of the palette's color chasing round the rings, written at the playhead"},
        {"tempo1btn2", "Tempo 2: four groups of colors chasing round the rings, written at the playhead"},
        {"motionbtn", "Motion: lights running down both sides of the device, written at the playhead"},
        {"heapupbtn", "Heap Up: lights dropping and piling up, written at the playhead"},
        {"1", "Clockwise: turn the chosen block's colors one step clockwise round the rings"},
        {"0", "Counter clockwise: turn the chosen block's colors one step counter clockwise round the rings"},
        {"5", "Gradual: the chosen blocks fade into the next one (press again to switch it off)"},
        {"3", "Rotate +: move the chosen block's colors one LED forward"},
        {"2", "Rotate -: move the chosen block's colors one LED back"},
        {"6", "Add Object: when on, the rotations write a new block after the chosen one; when off, they "
              "recolor it"},
    };
    for (const auto &b : left) {
        // FindDirectChildrenOnly keeps the search within the panel. The palette's presets named
        // "0", "1" and so on sit elsewhere and are never matched here.
        auto *button = panel->findChild<QPushButton *>(QString::fromLatin1(b.name), Qt::FindDirectChildrenOnly);
        if (button)
            button->setToolTip(tr(b.tip));
        else
            qCWarning(lcUi) << "no button" << b.name << "for its tooltip";
    }
    // Play, block length, minimise and close are held as members, so these need no name lookup.
    play_->setToolTip(tr("Play the effect on the boxes, or stop it (Space)"));
    block_time_->setToolTip(tr("Length of the blocks painted or generated from now on"));
    menu_->min_button()->setToolTip(tr("Minimise"));
    menu_->close_button()->setToolTip(tr("Close HaloDraft; unsaved changes are asked about (Ctrl+Q)"));

    // Every preset, from 0 to kPresetCount - 1, gets the same tip.
    for (int i = 0; i < kPresetCount; ++i)
        palette_->preset_button(i)->setToolTip(tr("Paint with this color"));
    palette_->select_all_button()->setToolTip(
        tr("Fill every LED of the chosen device with the current color"));
    palette_->add_button()->setToolTip(tr("Keep the current color among the custom colors"));
    palette_->delete_target()->setToolTip(tr("Drag a custom color here to remove it"));
}

}  // namespace hd
