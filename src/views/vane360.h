// Views whose LEDs are small cells laid over a device picture: the shared
// cell widget, the shared view base, and the radiator / GPU block / strip
// view (Vane360, types 7, 10 and 11). The panel and memory views build on
// the same base (views/panel_view.h, views/aqua_mem.h).
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>
#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "timeline/model.h"
#include "timeline/project.h"
#include "devices/cell_geometry.h"

namespace hd {

class RubberBand;

// One LED (or key) cell: a filled rectangle in its color. Setting the color
// does not repaint; the owner repaints once for a batch of cells.
class LedCell : public QWidget {
    Q_OBJECT
public:
    explicit LedCell(QWidget *parent = nullptr);

    void set_color(int r, int g, int b);
    void set_color(const Rgb &c) { set_color(c.r, c.g, c.b); }
    Rgb color() const { return {red_, green_, blue_}; }
    // Painted size; the widget takes it too.
    void set_size(int width, int height);
    int key_width() const { return width_; }
    int key_height() const { return height_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int red_ = 0, green_ = 0, blue_ = 0;
    int width_ = 20, height_ = 20;
};

// Base of the cell views: the cells, the picture, the rubber band, painting
// and erasing with the mouse, playback colors and the slots.
class CellView : public QWidget {
    Q_OBJECT
public:
    const Project &project() const { return *project_; }
    ~CellView() override;

    CellKind cell_kind() const { return kind_; }
    int led_count() const { return cell_led_count(kind_); }
    int row() const { return row_; }
    int block() const { return block_; }
    int box() const { return box_; }
    int port() const { return port_; }
    int kind() const { return ctrl_kind_; }
    int type() const { return type_; }

    // Route of the row the view shows (copied by the host).
    void set_route(int box, int port, int kind, int type);
    void set_row(int row) { row_ = row; }

    // The host's small (kCellSmall) or enlarged (kCellEnlarged) layout.
    void set_layout_mode(int mode);
    // The small picture turned clockwise by 0, 90, 180 or 270 degrees, as
    // the device sits in the case; the enlarged editor stays upright. For a
    // quarter turn the host gives the view its width and height swapped.
    void set_turn(int degrees);
    int turn() const { return turn_; }
    const CellLayout &layout() const { return layout_; }
    LedCell *cell(int led) const;
    Rgb cell_color(int led) const;
    // Current palette color of the view's row.
    Rgb current_color() const;

    bool band_visible() const;
    QRect band_rect() const;

    // Colors kept for (row, block) by a band release or a map save; false
    // when that LED was never kept.
    bool kept_color(int row, int block, int led, Rgb *out) const;

    // Playback: the color sent to the hardware for one LED of a row.
    void set_play_color(int r, int g, int b, int led, int row);
    // Playback: the colors sent for a whole row, `count` LEDs from LED 0.
    // Stores those that differ from what the cells show and repaints once
    // if any did; true then. Rows other than the view's are ignored.
    bool set_play_row(int row, const std::uint8_t *r, const std::uint8_t *g, const std::uint8_t *b, int count);
    // The palette's apply-to-all: every cell takes the current color.
    void fill_all();

signals:
    void sendnewblock(int r, int g, int b, int led, int type);
    void send_comput_rgb(int r, int g, int b, int led, int block, int box, int port, int row, int kind);
    void send_fan_Num(int row);

public slots:
    void setRGB(int r, int g, int b);
    virtual void save_map() {}
    virtual void save_editmap(int, int) {}
    // Shows the block's colors from the project model. Takes the timeline
    // guard shared: callers must not hold it.
    void set_fan_color(int block, int row);
    void receive_id(int block, int);

protected:
    // Shows the colors of `project`, which must outlive the view.
    CellView(const Project &project, CellKind kind, QWidget *parent);

    // Writes every cell's color into the kept maps of the view's row.
    void keep_colors(int block);

    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    const Project *project_;
    struct KeptMaps {
        std::map<int, int> r, g, b;
    };

    void apply(const CellLayout &layout);
    void paint_at(QPoint pos, bool erase);
    // Reports every cell to the timeline and repaints.
    void emit_cells();

    CellKind kind_;
    std::vector<LedCell *> cells_;
    RubberBand *band_ = nullptr;
    QPoint band_start_, band_end_;
    bool left_pressed_ = false;
    bool moved_ = false;
    QPoint last_press_;  // where any button last went down
    std::map<std::pair<int, int>, KeptMaps> kept_;  // by (row, block)
    CellLayout layout_;
    bool enlarged_ = false;
    int turn_ = 0;
    // A rectangle of the upright picture where the turned picture shows it.
    QRect turned(const QRect &upright) const;
    std::array<Rgb, kMaxRows> current_{};
    int block_ = 1;
    int row_ = 0;
    int box_ = 0, port_ = 0, ctrl_kind_ = 0, type_ = 0;
};

// Radiator "Vane360 Plus" (7), GPU block "GFX Plus" (10) and strip
// "Glint Plus" (11): one line of 12 cells.
class Vane360 : public CellView {
    Q_OBJECT
public:
    explicit Vane360(const Project &project, QWidget *parent = nullptr);
};

}  // namespace hd
