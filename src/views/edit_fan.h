// The host every device view sits in: it is dragged around the device panel,
// enlarged for LED editing and relays the view's signals to the timeline.
#pragma once

#include <QPoint>
#include <QSize>
#include <QWidget>
#include <cstdint>

#include "devices/host_geometry.h"
#include "timeline/project.h"

class QLabel;
class QPainter;

namespace hd {

class RingView;
class SingleRingView;
class Ring18View;
class Ring30View;
class QuadRingView;
class TriadRingView;
// Views of the radiator, panel and memory rows: LED cells over a picture.
class CellView;
class PanelView;
class Vane360;
class AquaMem;
// The keyboard row's view (type 20).
class KeyboardView;

class EditFan : public QWidget {
    Q_OBJECT
public:
    // Shows the colors of `project`, which must outlive the view.
    explicit EditFan(const Project &project, QWidget *parent = nullptr);
    ~EditFan() override;

    void set_type(int type) { type_ = type; }
    void set_box(int box) { box_ = box; }
    void set_port(int port) { port_ = port; }
    // Tells the host and its view the timeline row.
    void set_row(int row);

    // Creates the LED view of the type (once, by the row builder) and wires it.
    void create_view(int type, int box, int port, int kind, int row);

    // Size of the device panel; drops are kept inside it.
    void set_panel_size(int width, int height) { panel_ = QSize(width, height); }
    QSize panel_size() const { return panel_; }

    // Small host in the device panel for the device view size v.
    void shrink(int view_size = kDeviceViewSize);
    // Enlarged host for LED editing.
    void enlarge();
    // The palette's apply-to-all on this host's view.
    void fill_all();

    void set_selected(bool on) { selected_ = on; }
    bool is_selected() const { return selected_; }
    bool is_enlarged() const { return enlarged_; }

    int row() const { return row_; }
    int type() const { return type_; }
    int box() const { return box_; }
    int port() const { return port_; }
    int kind() const { return kind_; }
    // The LED view (any kind); the ring view for ring types, the cell view
    // for the radiator, panel and memory types, the keyboard view for type 20.
    QWidget *view() const;
    RingView *ring_view() const { return ring_; }
    CellView *cell_view() const { return cells_; }
    KeyboardView *keyboard_view() const { return keyboard_; }
    QLabel *mode_label() const { return mode_label_; }
    // The small picture turned clockwise in steps of 90 degrees, as the
    // device sits in the case; the enlarged editor shows it upright. Ring
    // and cell pictures are drawn turned; the keyboard keeps its drawing.
    void set_turn(int degrees);
    int turn() const { return turn_; }
    // Where the view draws the device, in the host's coordinates.
    QRect drawing_rect() const;

    // Whether the device panel paints this host's picture (views/device_panel.h):
    // a small ring picture on a DevicePanel. The host then takes no updates,
    // so Qt skips it, its view and its label when the panel repaints.
    bool picture_on_panel() const { return on_panel_; }
    // Paints the view's picture into `p`, whose origin is the host's top
    // left; leaves the painter's state changed, as RingView::paint_picture.
    void paint_picture(QPainter &p);

    // Playback: the colors sent for a whole row, `count` LEDs from LED 0,
    // handed to the view, which takes them when `row` is the one it shows.
    // The view repaints once, and only if a color changed; true then.
    bool set_play_row(int row, const std::uint8_t *r, const std::uint8_t *g, const std::uint8_t *b, int count);

signals:
    void sendnewblock(int, int, int, int, int);
    void send_id(int, int);
    void send_fan_Num(int);
    void save_rgb_map();
    void save_edit_map(int, int);
    void send_comput_rgb(int, int, int, int, int, int, int, int, int);
    void send_m_point(QPoint);
    void send_close_view(int);
    void change_fan_mode(int, int);
    void send_select_cmd(int, int, int);
    void send_fannum_pos();
    // The user asked to turn the picture a quarter clockwise.
    void turn_requested(int row);

public slots:
    void set_RGB(int r, int g, int b);
    void receive_location(QPoint, int) {}
    void choose_block_fancolor(int block, int row);
    void send_rgb(int r, int g, int b, int led, int row);
    void send_close();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    // Hands the picture to the panel or takes it back, as the host's size
    // and parent say (hosts are made with their panel and never moved to
    // another parent).
    void settle_painting();
    const Project *project_;
    void apply_layout(const HostLayout &layout, bool enlarged);
    void wire_ring(RingView *view);
    void wire_cells(CellView *view);
    void wire_keyboard(KeyboardView *view);

    int type_ = 0, box_ = 0, port_ = 0, kind_ = 0, row_ = 0;
    int turn_ = 0;
    int small_size_ = kDeviceViewSize;  // the view size of the last shrink

    SingleRingView *taichi_ = nullptr;
    Ring18View *taichi18_ = nullptr;
    Ring30View *taichi30_ = nullptr;
    PanelView *square36_ = nullptr;
    QuadRingView *taichi54_ = nullptr;
    Vane360 *vane360_ = nullptr;
    AquaMem *aquamem_ = nullptr;
    TriadRingView *triad20_ = nullptr;
    KeyboardView *keyboard_ = nullptr;
    RingView *ring_ = nullptr;  // whichever ring view was created
    CellView *cells_ = nullptr; // whichever cell view was created

    QLabel *mode_label_ = nullptr;
    QSize panel_;
    bool selected_ = false;
    bool enlarged_ = false;
    bool on_panel_ = false;

    // Drag state, in the parent's coordinates.
    QPoint press_point_;
    QPoint start_pos_;
    QPoint current_pos_;
    bool dragging_ = false;
};

// The translucent backdrop behind an enlarged host; a press on it closes the
// LED editor of its row.
class EditorBackdrop : public QWidget {
    Q_OBJECT
public:
    explicit EditorBackdrop(QWidget *parent = nullptr);
    void set_row(int row) { row_ = row; }
    int row() const { return row_; }

signals:
    void send_close(int row);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;

private:
    int row_ = 0;
};

}  // namespace hd
