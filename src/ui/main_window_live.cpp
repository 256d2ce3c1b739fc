// Live mode: the Live toggle beside Play, and a live effect following the
// sound on the chosen rows instead of the timeline.
#include "ui/main_window.h"

#include <QPushButton>
#include <QStatusBar>

#include "live/sound_source.h"
#include "setup/row_labels.h"
#include "timeline/time_bar.h"
#include "timeline/timeline_editor.h"
#include "ui/effect_panel.h"
#include "ui/main_window_parts.h"
#include "views/edit_fan.h"

namespace hd {

// A runner that has stopped stays allocated, and go_live reuses it.
bool MainWindow::live() const { return live_ && live_->running(); }

std::vector<LiveRunner::Row> MainWindow::live_rows(const fx::EffectDecl &effect, const std::vector<int> &rows)
{
    // The rig is refreshed first so the placed layouts match the current pictures.
    if (effect.spatial)
        refresh_rig();
    std::vector<LiveRunner::Row> out;
    for (int r : rows) {
        if (r < 0 || r >= row_count_)
            continue;
        const fx::LedLayout &own = fx::led_layout(rows_[r][Type]);
        const fx::LedLayout &placed = rig_.row_layout(r);
        // The placed layout is used only for a spatial effect, and only when it has as many LEDs
        // as the device type's own layout; otherwise the type's layout is used.
        out.push_back({r, effect.spatial && placed.count() == own.count() ? placed : own});
    }
    return out;
}

bool MainWindow::go_live(const fx::EffectDecl &effect, const fx::ParamValues &values, const std::vector<int> &rows)
{
    if (!effect.live)
        return false;
    // The timeline stops: the devices follow the sound now.
    if (timebar_->editor().playing())
        change_startimg();
    std::vector<int> chosen = rows;
    // An empty row list means every row.
    if (chosen.empty())
        for (int r = 0; r < row_count_; ++r)
            chosen.push_back(r);
    const std::vector<LiveRunner::Row> live_rows_now = live_rows(effect, chosen);
    const QString name = QString::fromStdString(effect.name);
    if (live_rows_now.empty()) {
        // The toggle is set back to the actual state, since a click may already have checked it.
        live_button_->setChecked(live());
        statusBar()->showMessage(tr("Live needs a device row: set up the controller boxes first."), 15000);
        return false;
    }
    // A running effect is changed in place. Otherwise the runner is made once and started with a
    // sound source for audio_file_, and a failed start reports why.
    if (live()) {
        live_->change(effect, values, live_rows_now);
    } else {
        if (!live_)
            live_ = std::make_unique<LiveRunner>(*timebar_->compute());
        std::string why;
        if (!live_->start(make_sound_source(audio_file_.toStdString()), effect, values, live_rows_now, &why)) {
            live_button_->setChecked(false);
            statusBar()->showMessage(tr("Live could not start: %1").arg(QString::fromStdString(why)), 15000);
            return false;
        }
    }
    // Kept so a later Live toggle restarts the same effect with the same values.
    live_effect_ = &effect;
    live_values_ = values;
    live_button_->setChecked(true);
    if (effect_panel_)
        effect_panel_->set_live_running(true);
    // One row gives "row" and three give "rows".
    statusBar()->showMessage(tr("Live: %1 on %2 row%3, following %4. Play or Live again stops it.")
                                 .arg(name)
                                 .arg(live_rows_now.size())
                                 .arg(live_rows_now.size() == 1 ? QString() : QStringLiteral("s"))
                                 .arg(QString::fromStdString(sound_source_name(audio_file_.toStdString()))));
    return true;
}

void MainWindow::stop_live()
{
    // The toggle is always unchecked and the panel told. The frame is resent and the message
    // cleared only if an effect was running.
    const bool was = live();
    if (live_)
        live_->stop();
    live_button_->setChecked(false);
    if (effect_panel_)
        effect_panel_->set_live_running(false);
    if (was) {
        // The devices and pictures show the timeline under the playhead again.
        timebar_->resend_frame();
        statusBar()->clearMessage();
    }
}

void MainWindow::toggle_live()
{
    if (live()) {
        stop_live();
        return;
    }
    const fx::EffectDecl *effect = live_effect_;
    fx::ParamValues values = live_values_;
    // The rows Ctrl- or Shift-clicked on their names, or else all of them
    // (the whole rig dancing is what the toggle is for).
    std::vector<int> rows = row_labels_->picked_rows();
    // The open panel's choice wins when it is a live effect; otherwise the last effect and values
    // run on the picked rows.
    if (effect_panel_ && effect_panel_->isVisible() && effect_panel_->chosen() && effect_panel_->chosen()->live) {
        effect = effect_panel_->chosen();
        values = effect_panel_->values();
        rows = effect_panel_->checked_rows();
    }
    if (!effect) {
        // With no effect used yet and no live choice on the panel, spectrum_bars runs at its
        // default values.
        effect = fx::find_effect("spectrum_bars");
        values = fx::default_values(*effect);
    }
    go_live(*effect, values, rows);
}

void MainWindow::follow_panel_live()
{
    // Only a running effect whose panel choice is itself live follows the panel, so editing other
    // effects leaves it untouched.
    if (!live() || !effect_panel_ || !effect_panel_->chosen() || !effect_panel_->chosen()->live)
        return;
    go_live(*effect_panel_->chosen(), effect_panel_->values(), effect_panel_->checked_rows());
}

}  // namespace hd
