// The Kestra20 GT keyboard's picture: 113 key cells on a dark plate. Keys
// are painted by clicking (left: the paint color, right: black) or by
// dragging a rubber band; during playback the keys show what is sent to the
// keyboard. Placement, hit tests and the band live in devices/keyboard_geometry.h.
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>
#include <array>
#include <cstdint>
#include <map>

#include "timeline/model.h"
#include "timeline/project.h"
#include "devices/keyboard_geometry.h"

class QLabel;

namespace hd {

class LedCell;
class RubberBand;

class KeyboardView : public QWidget {
    Q_OBJECT
public:
    // The keyboard is always written as box 16, port 0, controller kind 10,
    // and its edits carry the type value 7.
    static constexpr int kBox = 16;
    static constexpr int kPort = 0;
    static constexpr int kKind = 10;
    static constexpr int kTypeValue = 7;

    // Shows the colors of `project`, which must outlive the view.
    explicit KeyboardView(const Project &project, QWidget *parent = nullptr);
    ~KeyboardView() override;

    // Timeline row of the keyboard.
    void set_row(int row) { row_ = row; }
    int row() const { return row_; }
    int block() const { return block_; }

    // Normal (u = 20) or large (u = 35) placement of the keys.
    void relayout(KeyboardSize size);
    const KeyboardLayout &layout() const { return layout_; }
    // The keyboard's drawing size (640 x 280 or 1073 x 400). The widget is
    // larger by the plate's rounded margin, so the plate is never cut off.
    QSize view_size() const { return layout_.view; }
    static QSize widget_size(KeyboardSize size);

    void set_paint_color(int r, int g, int b) { paint_ = {r, g, b}; }
    Rgb paint_color() const { return paint_; }
    // Every key takes the paint color; reported like any edit.
    void fill_all();

    LedCell *key(int k) const;
    Rgb key_color(int k) const;

    // Preview input, one LED at a time: the key of `led` takes the color when
    // `row` is the keyboard's; the view repaints after the last LED (112).
    void set_play_color(int r, int g, int b, int led, int row);
    // Playback, a whole row at once (`count` LEDs from LED 0): keys whose
    // color changed are updated and the view repaints once, only then; true
    // then. Other rows change nothing.
    bool set_play_row(int row, const std::uint8_t *r, const std::uint8_t *g, const std::uint8_t *b, int count);

    // Shows a block being edited again: its key colors as last kept, or as
    // the project model holds them when this view never kept that block.
    // Takes the timeline guard shared: callers must not hold it.
    void set_fan_color(int block, int row);
    // Color of key k kept for a block; false when that block was never kept.
    bool kept_color(int block, int k, Rgb *out) const;

    bool band_visible() const;
    QRect band_rect() const;
    QPoint band_end() const { return band_end_; }

signals:
    void send_fan_Num(int row);  // declared for the host's relay; not emitted
    void send_mouse_press(QPoint pos, int row);
    void sendnewblock(int r, int g, int b, int key, int type);
    void send_comput_rgb(int r, int g, int b, int key, int block, int box, int port, int row, int kind);

public slots:
    void receive_id(int block, int row);
    // Keeps all key colors for the block being edited.
    void save_map();
    // Keeps all key colors for the given block.
    void save_editmap(int block, int row);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    const Project *project_;
    using KeyColors = std::array<Rgb, kKeyboardKeys>;

    void color_key(int k, const Rgb &c);
    // Keys 106 and 107 light like key 0.
    void follow_key0();
    void keep(int block);
    // Reports all 113 keys to the timeline, keeps them for the block and repaints.
    void emit_keys();

    std::array<LedCell *, kKeyboardKeys> keys_{};
    std::array<QLabel *, 3> gaps_{};
    KeyboardLayout layout_;
    Rgb paint_;
    int row_ = 0;
    int block_ = 1;
    RubberBand *band_ = nullptr;
    QPoint band_start_, band_end_;
    bool left_down_ = false;
    bool band_shown_ = false;
    // Kept key colors by block id; any block the timeline can hold.
    std::map<int, KeyColors> kept_;
};

}  // namespace hd
