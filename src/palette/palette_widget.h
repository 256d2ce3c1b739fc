// The color input of the editor: grid, sliders, number fields, presets and
// the custom colors. Every change of the current color is broadcast at once.
#pragma once

#include <QPixmap>
#include <QWidget>
#include <array>

#include "palette/palette_logic.h"
#include "timeline/project.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;

namespace hd {

class ColorPickView;
class ColorSwatch;
class PaletteNumberEdit;

class PaletteWidget : public QWidget {
    Q_OBJECT
public:
    // Works on `project`, which must outlive the widget.
    explicit PaletteWidget(Project &project, QWidget *parent = nullptr);

    int red() const { return r_; }
    int green() const { return g_; }
    int blue() const { return b_; }
    // Number of live custom colors; the main window stores it with the colors.
    int custom_count() const { return slots_.stored_count(); }
    const CustomSlots &custom_slots() const { return slots_; }
    int last_pressed_slot() const { return last_slot_; }
    // While the LED editor is open a picked color goes to the LEDs only,
    // not to the selected blocks as well.
    void set_led_editing(bool on) { led_editing_ = on; }
    bool led_editing() const { return led_editing_; }

    ColorPickView *grid() const { return grid_; }
    QSlider *slider(int component) const { return sliders_[std::size_t(component)]; }
    PaletteNumberEdit *field(int component) const { return fields_[std::size_t(component)]; }
    QPushButton *preset_button(int i) const { return presets_[std::size_t(i)]; }
    QPushButton *select_all_button() const { return select_all_; }
    QPushButton *add_button() const { return add_; }
    QPushButton *delete_target() const { return delete_; }
    QWidget *custom_content() const { return content_; }
    ColorSwatch *swatch(int slot) const;

signals:
    void sendSelectRGB(int r, int g, int b);
    void sendallclicked();
    void focussed(bool has_focus);

public slots:
    void slot_selectColorBlock();
    void rsliderValue();
    void gsliderValue();
    void bsliderValue();
    void send_all_block();
    void send_insert_block();
    void send_delete_block(bool hovering, bool dropped);
    void open_block(int count);
    void send_input();
    void receive_RGB(int r, int g, int b);
    void receive_key(int slot);
    void setrtxt(int v);
    void setgtxt(int v);
    void setbtxt(int v);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    Project *project_;
    enum class From { Elsewhere, Fields };
    void select_color(int r, int g, int b, From from = From::Elsewhere);
    void slider_released(int component);
    void make_swatch(int slot, const Rgb &c);
    void show_delete_target(bool highlighted);
    void store_live_colors();

    int r_ = 0, g_ = 0, b_ = 0;
    bool led_editing_ = false;
    QString text_[3] = {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    // Entries 0..11 are the presets, 12 + k mirrors custom slot k.
    int swatch_r_[12 + kCustomSlots] = {};
    int swatch_g_[12 + kCustomSlots] = {};
    int swatch_b_[12 + kCustomSlots] = {};
    std::array<ColorSwatch *, kCustomSlots> swatches_{};
    CustomSlots slots_;
    int last_slot_ = 0;
    QString background_path_;
    QPixmap background_;

    ColorPickView *grid_ = nullptr;
    std::array<QSlider *, 3> sliders_{};
    std::array<PaletteNumberEdit *, 3> fields_{};
    std::array<QPushButton *, kPresetCount> presets_{};
    QPushButton *select_all_ = nullptr;
    QScrollArea *custom_area_ = nullptr;
    QWidget *content_ = nullptr;
    QPushButton *add_ = nullptr;
    QPushButton *delete_ = nullptr;
};

}  // namespace hd
