// The ring views: fans, pumps, water blocks and fittings drawn as concentric
// rings of LED sectors. One base does the painting, the mouse and the color
// table; each member only names its ring geometry (devices/ring_geometry.h).
#pragma once

#include <QPoint>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "timeline/model.h"
#include "devices/ring_geometry.h"

class QPainter;

namespace hd {

class RingPicture;

class RingView : public QWidget {
    Q_OBJECT
public:
    ~RingView() override;

    RingMember member() const { return shape_.member; }
    // The picture turned clockwise by 0, 90, 180 or 270 degrees, as the
    // device sits in the case.
    void set_turn(int degrees);
    int turn() const { return turn_; }
    const RingShape &shape() const { return shape_; }
    int led_count() const { return shape_.leds; }
    int side() const { return side_; }
    int pen() const { return pen_; }
    int row() const { return row_; }
    int block() const { return block_; }
    int box() const { return box_; }
    int port() const { return port_; }
    int kind() const { return kind_; }
    int type() const { return type_; }

    // Route of the row the view shows (copied by the host).
    void set_route(int box, int port, int kind, int type);

    // Drawing side S; the widget becomes S + 10 square. The small device
    // panel views use pen width 1, the enlarged ones 3.
    void set_side(int side, int pen = 3);

    // Color of LED `led` in the entry of `row` (black when out of range).
    Rgb led_color(int row, int led) const;
    Rgb current_color() const;
    bool selected(int led) const;

    // Playback: the color sent to the hardware for one LED of a row.
    void set_play_color(int r, int g, int b, int led, int row);
    // Playback: the colors sent for a whole row, `count` LEDs from LED 0.
    // Stores those that differ from what the view holds and repaints once
    // if any did; true then. Rows other than the view's are ignored.
    bool set_play_row(int row, const std::uint8_t *r, const std::uint8_t *g, const std::uint8_t *b, int count);
    // The palette's apply-to-all: every LED takes the current color.
    void fill_all();
    // Paints the picture into `p`, whose origin is the view's top left;
    // the device panel paints small pictures this way. Leaves the painter's
    // transform, pen and brush changed: a caller that goes on saves first.
    void paint_picture(QPainter &p);

signals:
    void sendnewblock(int r, int g, int b, int led, int type);
    void send_comput_rgb(int r, int g, int b, int led, int block, int box, int port, int row, int kind);
    void send_mouse_press(QPoint pos, int row);
    void send_fan_Num(int row);

public slots:
    void setRGB(int r, int g, int b);
    void set_rgb_map(int);
    void save_map();
    void save_editmap(int, int row);
    void set_fan_color(int block, int row);
    void receive_id(int block, int);
    void set_black_color(int row);
    void receive_fan_Num(int row);

protected:
    RingView(const RingShape &shape, int side, QWidget *parent);

    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    struct RowEntry {
        std::vector<Rgb> leds;
        Rgb current;
    };
    enum class Stroke { Paint, Erase, None };

    RowEntry *entry(int row);
    const RowEntry *entry(int row) const;
    void stroke_at(QPoint pos, Stroke stroke);
    void emit_leds(int echo_led);
    void blacken(int row);
    // Repaints the picture wherever it is shown.
    void repaint_picture();

    RingShape shape_;
    std::vector<Rgb> blank_;  // a row's LEDs, all dark
    int pen_ = 1;
    int turn_ = 0;
    int side_ = 200;
    int block_ = 1;
    int row_ = 0;
    int box_ = 0, port_ = 0, kind_ = 0, type_ = 0;
    std::array<RowEntry, kMaxRows> table_;
    std::vector<std::uint8_t> selected_;
    std::shared_ptr<RingPicture> picture_;  // shared by the views of the same drawing
    bool playback_seen_ = false;  // playback colors arrived since the drawing last changed
    bool left_held_ = false;
    bool right_pressed_ = false;
    QPoint last_pos_;
};

// Single-ring fans, pumps and fittings (6, 9 or 12 LEDs).
class SingleRingView : public RingView {
    Q_OBJECT
public:
    SingleRingView(int leds, double scale, int side, QWidget *parent = nullptr);
signals:
    void frameChanged(int);
public slots:
    void receive_default_color() {}
};

class Ring18View : public RingView {
    Q_OBJECT
public:
    Ring18View(int leds, double scale, int side, QWidget *parent = nullptr);
};

class Ring30View : public RingView {
    Q_OBJECT
public:
    Ring30View(int leds, double scale, int side, QWidget *parent = nullptr);
};

class TriadRingView : public RingView {
    Q_OBJECT
public:
    TriadRingView(int leds, double scale, int side, QWidget *parent = nullptr);
};

class QuadRingView : public RingView {
    Q_OBJECT
public:
    QuadRingView(int leds, double scale, int side, QWidget *parent = nullptr);
};

}  // namespace hd
