// The effect panel: the library's effects by name, each with a small live
// thumbnail; the chosen one's parameters as controls built from its
// declaration; the rows to write into; a length; and Apply.
//
// While the panel is open and the timeline is not playing, the chosen
// effect plays on the chosen rows' pictures at 25 frames a second through
// the preview relay, the road playback's colours take to the pictures; the
// project is not touched until Apply, which writes the effect at the
// playhead into the chosen rows as one undo step.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <vector>

#include "effects/effect.h"
#include "effects/rig_canvas.h"

class QCheckBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QWidget;

namespace hd {

class PreviewRelay;
class TimelineEditor;

class EffectPanel : public QDialog {
    Q_OBJECT
public:
    EffectPanel(TimelineEditor &editor, PreviewRelay *relay, QWidget *parent = nullptr);

    // The rows offered, with their names, and those to start with checked.
    void set_rows(const std::vector<std::pair<int, QString>> &rows, const std::vector<int> &checked);
    // Checks exactly these rows (the rows chosen on the row labels).
    void check_rows(const std::vector<int> &rows);
    // Where the devices sit, for effects that render over the whole rig;
    // kept, not owned (null: every row alone).
    void set_canvas(const fx::RigCanvas *canvas) { canvas_ = canvas; }
    // Whether the chosen effect takes a point or an angle from the device
    // area, and setting them: a point as % of the canvas, an angle in degrees.
    bool takes_point() const;
    void point_at(int x_percent, int y_percent);
    void aim(int degrees);
    // The pictures moved or turned: the rig's effects look different.
    void rig_changed() { forget_preview(); }
    // Chooses an effect by id or name; false when there is none.
    bool choose(const QString &effect);
    const fx::EffectDecl *chosen() const { return chosen_; }
    const fx::ParamValues &values() const { return values_; }
    std::vector<int> checked_rows() const;
    int length_frames() const;
    // Frames the preview has shown since it last started.
    int preview_frames() const { return preview_frames_; }
    // While a live effect runs the pictures show it: no preview meanwhile.
    void set_live_running(bool on);

signals:
    // The preview stopped (the panel closed): the pictures may show the
    // timeline again.
    void preview_ended();
    // A live effect is chosen and its button ("Go live") pressed: run it
    // on the checked rows with the values shown.
    void live_requested();
    // The chosen effect, its values or the checked rows changed.
    void settings_changed();

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    void build_controls();
    void add_number(int index);
    void add_choice(int index);
    void add_toggle(int index);
    void add_colors(int index);
    void add_seed();
    void refresh_room();
    void refresh_thumbnails();
    void values_changed();
    // Drops the kept preview frames (the effect, its values, the rows, the
    // length or the rig changed).
    void forget_preview();
    void preview_tick();
    void apply();
    // The apply button and the length follow what the chosen effect does:
    // written into the timeline, or run live.
    void refresh_apply();
    fx::Rgb8 palette_color() const;
    // The layout a row renders with: its place on the canvas for a spatial
    // effect, else its device's own; null when there is none.
    const fx::LedLayout *layout_of(int row) const;
    void set_number(const char *id, int value);

    TimelineEditor &editor_;
    QPointer<PreviewRelay> relay_;
    const fx::RigCanvas *canvas_ = nullptr;
    const fx::EffectDecl *chosen_ = nullptr;
    fx::ParamValues values_;
    QListWidget *effects_ = nullptr;
    QListWidget *rows_ = nullptr;
    QWidget *controls_ = nullptr;
    QFormLayout *form_ = nullptr;
    QDoubleSpinBox *length_ = nullptr;
    QLabel *room_ = nullptr;
    QLabel *said_ = nullptr;
    QPushButton *apply_ = nullptr;
    QTimer tick_;
    int frame_ = 0;
    int preview_frames_ = 0;
    bool live_running_ = false;
    // Preview buffers, made once: one frame of the largest device.
    std::vector<fx::Rgb8> frame_buf_;
    std::vector<int> r_, g_, b_;
    std::vector<int> previewed_rows_;             // the checked rows, kept for the ticks
    std::vector<fx::ParamValues> defaults_;       // each effect's, for its thumbnail
    // Preview frames kept: frame f's colours for every previewed row, row i
    // from preview_offsets_[i]; preview_kept_[f] once rendered.
    std::vector<fx::Rgb8> preview_cache_;
    std::vector<std::uint8_t> preview_kept_;
    std::vector<int> preview_offsets_;
    int preview_leds_ = 0;
};

}  // namespace hd
