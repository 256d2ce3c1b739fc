/*
 * Builds the color panel: a picking grid, three slider and number-field rows, twelve preset
 * buttons, a select-all button and a scrolling area of custom swatches with add and delete
 * targets. Every committed pick goes through select_color. It stores r_, g_ and b_, moves the
 * sliders, rewrites the fields, repaints the sample square, emits sendSelectRGB and, unless LED
 * editing is on, sendallclicked. Sliders only mirror their value into the fields while moving and
 * commit when released. Fields commit on Return, and the grid, presets and custom swatches commit
 * as soon as they are picked. Custom swatches are placed by slots_, their colors are kept at
 * swatch_r_/g_/b_ entry 12 + slot, and each insert or delete rewrites the project's custom color
 * list with the live colors packed to the front.
 */
#include "palette/palette_widget.h"

#include <QValidator>
#include <algorithm>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>

#include "app/globals.h"
#include "palette/color_pick_view.h"
#include "palette/color_swatch.h"
#include "palette/palette_number_edit.h"

namespace hd {

namespace {

const char *const kLetters[3] = {"R", "G", "B"};
const char *const kLetterColors[3] = {"red", "green", "rgb(0,0,200)"};
const char *const kSliderColors[3] = {"red", "rgb(0,255,0)", "rgb(0,0,255)"};
const char *const kFieldColors[3] = {"red", "green", "blue"};

// Clamps a component field to 0..255 while it is typed: a field must never
// show a number that Return would not apply. Empty stays allowed and reads 0.
class ComponentValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Rewrites rather than rejects an oversize value, so the field always holds 0..255 or nothing.
    State validate(QString &input, int &pos) const override
    {
        if (input.isEmpty())
            return Acceptable;
        // A sign, space or any other non-digit refuses the edit, so the field keeps its previous
        // text.
        for (const QChar ch : input)
            if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
                return Invalid;
        bool ok = false;
        const qlonglong v = input.toLongLong(&ok);
        // "300" becomes "255" with the cursor clamped to 3. A number too long for toLongLong fails
        // to parse and is also capped to "255".
        if (!ok || v > 255) {
            input = QStringLiteral("255");
            pos = std::min(pos, int(input.size()));
        }
        return Acceptable;
    }
};

QFont palette_font() { return QFont(QStringLiteral("Arial"), 10); }

// Style for the push button with this object name, showing the `normal` picture as its border
// image. A hover rule with the second picture is added only when `hover` is not null.
QString picture_style(const char *object, const char *normal, const char *hover)
{
    QString s = QStringLiteral("QPushButton#%1{border-image:url(%2);}").arg(QLatin1String(object), image_path(QLatin1String(normal)));
    if (hover)
        s += QStringLiteral("QPushButton#%1:hover{border-image:url(%2);}").arg(QLatin1String(object), image_path(QLatin1String(hover)));
    return s;
}

}  // namespace

// Children sit at fixed pixel positions in a column about 218 px wide. The presets are copied into
// swatch_r_/g_/b_ entries 0..11 first, because the preset buttons read their colors from there.
PaletteWidget::PaletteWidget(Project &project, QWidget *parent) : QWidget(parent), project_(&project)
{
    background_path_ = image_path(QStringLiteral("Images/background.png"));
    background_.load(background_path_);  // a missing picture leaves the panel plain
    for (int i = 0; i < kPresetCount; ++i) {
        const Rgb c = preset_color(i);
        swatch_r_[i] = c.r;
        swatch_g_[i] = c.g;
        swatch_b_[i] = c.b;
    }

    grid_ = new ColorPickView(this);
    grid_->setGeometry(5, 5, 209, 150);
    // A grid pick commits at once through receive_RGB.
    connect(grid_, &ColorPickView::onColorSelect, this, &PaletteWidget::receive_RGB);

    for (int k = 0; k < 3; ++k) {
        // Rows for R, G and B at y = 170, 200 and 230, each 15 px high.
        const int y = 170 + 30 * k;
        auto *letter = new QLabel(QLatin1String(kLetters[k]), this);
        letter->setFont(palette_font());
        letter->setStyleSheet(QStringLiteral("color:%1;background:transparent").arg(QLatin1String(kLetterColors[k])));
        letter->setGeometry(5, y, 15, 15);

        auto *s = new QSlider(Qt::Horizontal, this);
        s->setRange(0, 255);
        s->setGeometry(25, y, 110, 15);
        s->setStyleSheet(QStringLiteral("QSlider::groove:horizontal{height:4px;background:rgb(70,70,70);border-radius:2px;}"
                                        "QSlider::sub-page:horizontal{background:%1;border-radius:2px;}"
                                        "QSlider::handle:horizontal{background:%1;width:10px;margin:-4px 0;border-radius:5px;}")
                             .arg(QLatin1String(kSliderColors[k])));
        sliders_[std::size_t(k)] = s;

        auto *f = new PaletteNumberEdit(this);
        f->setFont(palette_font());
        // The validator is parented to the field, so it is deleted with it.
        f->setValidator(new ComponentValidator(f));
        f->setText(text_[k]);
        // Sized from the font, so "255" shows whole at any DPI: two 2 px
        // borders and a pixel of air on each side of the text.
        const QFontMetrics fm(palette_font());
        // If "255" advances 21 px, the width is max(30, 31) = 31.
        const int fw = std::max(30, fm.horizontalAdvance(QStringLiteral("255")) + 10);
        const int fh = std::max(15, fm.height() + 6);
        f->setTextMargins(0, 0, 0, 0);
        // A font 16 px high gives fh = 22 and a top of y + (15 - 22) / 2 = y - 3, centring the
        // taller field on its 15 px row.
        f->setGeometry(140, y + (15 - fh) / 2, fw, fh);
        // Field 0 keeps the red border its own constructor sets.
        if (k > 0)
            f->setStyleSheet(QStringLiteral("border: 2px solid %1 ; color:%1").arg(QLatin1String(kFieldColors[k])));
        connect(f, &QLineEdit::returnPressed, this, &PaletteWidget::send_input);
        // Forwards the field's focus changes as this widget's own focussed signal.
        connect(f, &PaletteNumberEdit::focussed, this, &PaletteWidget::focussed);
        fields_[std::size_t(k)] = f;
    }
    // While a slider moves, only the stored component and its field change; nothing is broadcast.
    connect(sliders_[0], &QSlider::valueChanged, this, &PaletteWidget::setrtxt);
    connect(sliders_[1], &QSlider::valueChanged, this, &PaletteWidget::setgtxt);
    connect(sliders_[2], &QSlider::valueChanged, this, &PaletteWidget::setbtxt);
    // Releasing the handle commits the whole color through select_color.
    connect(sliders_[0], &QSlider::sliderReleased, this, &PaletteWidget::rsliderValue);
    connect(sliders_[1], &QSlider::sliderReleased, this, &PaletteWidget::gsliderValue);
    connect(sliders_[2], &QSlider::sliderReleased, this, &PaletteWidget::bsliderValue);

    for (int i = 0; i < kPresetCount; ++i) {
        auto *b = new QPushButton(this);
        // The index is kept in the object name; slot_selectColorBlock reads it back to find the
        // preset's color.
        b->setObjectName(QString::number(i));
        b->setGeometry(preset_button_rect(i));
        b->setStyleSheet(QStringLiteral("QPushButton{background-color:rgb(%1,%2,%3);border-radius:10px;border:none;}")
                             .arg(swatch_r_[i])
                             .arg(swatch_g_[i])
                             .arg(swatch_b_[i]));
        connect(b, &QPushButton::released, this, &PaletteWidget::slot_selectColorBlock);
        presets_[std::size_t(i)] = b;
    }

    select_all_ = new QPushButton(this);
    select_all_->setGeometry(5, 335, 20, 20);
    select_all_->setStyleSheet(QStringLiteral("QPushButton{background-color:transparent;border:1px solid white;border-radius:10px;}"));
    connect(select_all_, &QPushButton::released, this, &PaletteWidget::send_all_block);
    auto *select_label = new QLabel(QStringLiteral("Select All"), this);
    select_label->setFont(palette_font());
    select_label->setStyleSheet(QStringLiteral("color:rgb(127,127,127);background:transparent"));
    select_label->setGeometry(30, 335, 100, 20);

    auto *custom_label = new QLabel(QStringLiteral("Custom Color"), this);
    custom_label->setFont(palette_font());
    custom_label->setStyleSheet(QStringLiteral("color:white;background:transparent"));
    custom_label->setAlignment(Qt::AlignCenter);
    custom_label->setGeometry(0, 370, 218, 20);

    custom_area_ = new QScrollArea(this);
    custom_area_->setGeometry(5, 400, 210, 160);
    custom_area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    custom_area_->setFrameShape(QFrame::NoFrame);
    custom_area_->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"
                                               "QScrollBar:vertical{width:5px;background:transparent;margin:0;}"
                                               "QScrollBar::handle:vertical{background:rgb(150,0,0);border-radius:2px;}"
                                               "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;}"
                                               "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:none;}"));
    // Created without a parent; setWidget hands it to the scroll area, which then owns it.
    content_ = new QWidget;
    content_->setGeometry(0, 0, 210, 140);
    content_->setStyleSheet(QStringLiteral("background:transparent;"));
    custom_area_->setWidget(content_);
    custom_area_->viewport()->setAutoFillBackground(false);

    add_ = new QPushButton(content_);
    add_->setObjectName(QStringLiteral("insertcolorbtn"));
    add_->setGeometry(0, 0, 30, 30);
    add_->setStyleSheet(picture_style("insertcolorbtn", "Images/Button_add.png", "Images/Button_add_h.png"));
    connect(add_, &QPushButton::clicked, this, &PaletteWidget::send_insert_block);

    delete_ = new QPushButton(content_);
    delete_->setObjectName(QStringLiteral("deletecolorbtn"));
    delete_->setGeometry(0, 40, 30, 30);
    // Starts with the plain picture; send_delete_block swaps in the highlighted one while a swatch
    // hovers over it.
    show_delete_target(false);
}

ColorSwatch *PaletteWidget::swatch(int slot) const
{
    // Null for a slot outside 0..19 or one that has no swatch now.
    return slot >= 0 && slot < kCustomSlots ? swatches_[std::size_t(slot)] : nullptr;
}

void PaletteWidget::show_delete_target(bool highlighted)
{
    delete_->setStyleSheet(picture_style("deletecolorbtn", highlighted ? "Images/Button_delete_h.png" : "Images/Button_delete.png", nullptr));
}

void PaletteWidget::select_color(int r, int g, int b, From from)
{
    // The stored color is set first, so the slots and signals reached below all see the new
    // values.
    r_ = r;
    g_ = g;
    b_ = b;
    const int v[3] = {r, g, b};
    for (int k = 0; k < 3; ++k) {
        text_[k] = QString::number(v[k]);
        QSlider *s = sliders_[std::size_t(k)];
        // With signals blocked, setValue does not reach setrtxt and friends, which would overwrite
        // the fields even when the pick came from them.
        const bool was = s->blockSignals(true);
        s->setValue(v[k]);
        s->blockSignals(was);
        // A pick that came from the fields leaves their text exactly as typed.
        if (from != From::Fields)
            fields_[std::size_t(k)]->setText(text_[k]);
    }
    update();
    // Listeners always get the color; the selected blocks get it only outside LED editing.
    emit sendSelectRGB(r_, g_, b_);
    // Outside LED editing the selected blocks take the color over at once.
    if (!led_editing_)
        emit sendallclicked();
}

void PaletteWidget::receive_RGB(int r, int g, int b) { select_color(r, g, b); }

void PaletteWidget::slot_selectColorBlock()
{
    bool ok = false;
    // The sending button's object name is its preset index, for example "3" selects entry 3. A
    // call without a sender, or a name that is not 0..11, is ignored.
    const int i = sender() ? sender()->objectName().toInt(&ok) : -1;
    if (!ok || i < 0 || i >= kPresetCount)
        return;
    select_color(swatch_r_[i], swatch_g_[i], swatch_b_[i]);
}

// Called on every slider value change; it updates the stored red and its field but emits nothing.
void PaletteWidget::setrtxt(int v)
{
    r_ = v;
    text_[0] = QString::number(v);
    fields_[0]->setText(text_[0]);
}

void PaletteWidget::setgtxt(int v)
{
    g_ = v;
    text_[1] = QString::number(v);
    fields_[1]->setText(text_[1]);
}

void PaletteWidget::setbtxt(int v)
{
    b_ = v;
    text_[2] = QString::number(v);
    fields_[2]->setText(text_[2]);
}

void PaletteWidget::slider_released(int component)
{
    // The other two components come from the stored color, so a release changes only its own
    // component.
    int v[3] = {r_, g_, b_};
    v[component] = sliders_[std::size_t(component)]->value();
    select_color(v[0], v[1], v[2]);
}

void PaletteWidget::rsliderValue() { slider_released(0); }
void PaletteWidget::gsliderValue() { slider_released(1); }
void PaletteWidget::bsliderValue() { slider_released(2); }

void PaletteWidget::send_input()
{
    int v[3];
    for (int k = 0; k < 3; ++k)
        v[k] = fields_[std::size_t(k)]->text().toInt();  // empty reads as 0
    // Listeners are told the fields are done, even though the field that took Return may still
    // have focus.
    emit focussed(false);
    // The fields are rewritten too, so an empty one shows the 0 it applied.
    select_color(v[0], v[1], v[2]);
}

void PaletteWidget::send_all_block() { emit sendallclicked(); }

// Slot k's color goes to entry 12 + k, which is also the swatch's object name; slot 2, for
// example, uses entry 14.
void PaletteWidget::make_swatch(int slot, const Rgb &c)
{
    swatch_r_[12 + slot] = c.r;
    swatch_g_[12 + slot] = c.g;
    swatch_b_[12 + slot] = c.b;
    // Parented to the scroll content so it scrolls and is deleted with it. show() is needed
    // because the parent is already visible when a swatch is added.
    auto *key = new ColorSwatch(slot, c.r, c.g, c.b, content_);
    key->setObjectName(QString::number(12 + slot));
    key->setGeometry(custom_swatch_rect(slot));
    key->show();
    // A press on the swatch selects its color and records it as last_slot_; dragging it reports
    // hover and drop to send_delete_block.
    connect(key, &ColorSwatch::send_keynum, this, &PaletteWidget::receive_key);
    connect(key, &ColorSwatch::send_delete, this, &PaletteWidget::send_delete_block);
    swatches_[std::size_t(slot)] = key;
}

void PaletteWidget::open_block(int count)
{
    // Every existing swatch is destroyed before the stored list is shown again, so nothing is left
    // from an earlier load.
    for (ColorSwatch *&key : swatches_) {
        delete key;
        key = nullptr;
    }
    // The palette shows the first twenty stored colors.
    count = std::clamp(count, 0, kCustomSlots);
    for (int k = 0; k < count; ++k)
        make_swatch(k, project_->model().custom_colors[k]);
    // The slot bookkeeping is opened with the clamped count, so it matches the swatches that were
    // made. A stored count of 25, for example, gives 20 swatches in slots 0..19.
    slots_.open(count);
}

void PaletteWidget::send_insert_block()
{
    // A full list makes the add button do nothing.
    const int slot = slots_.insert();
    if (slot < 0)
        return;
    // The new custom color is the current color.
    const Rgb c{r_, g_, b_};
    // Clears any swatch still recorded at a reused slot; deleting a null pointer does nothing.
    delete swatches_[std::size_t(slot)];
    make_swatch(slot, c);
    store_live_colors();
}

void PaletteWidget::store_live_colors()
{
    // Only a count is stored with the list, and the next start shows entries
    // 0..count-1; so the live colors go first, in slot order, or a deleted
    // color would come back and the last live one would be lost.
    int n = 0;
    // With slots 0, 1 and 2 live and slot 1 just freed, slot 0 goes to entry 0 and slot 2 to entry
    // 1. Entry 2 is left as it was but lies beyond the stored count of 2.
    for (int k = 0; k < kCustomSlots; ++k)
        if (slots_.in_use(k))
            project_->model().custom_colors[n++] = {swatch_r_[12 + k], swatch_g_[12 + k], swatch_b_[12 + k]};
}

// While a dragged swatch hovers, only the highlight is shown. Any other report clears it, and only
// a drop deletes anything.
void PaletteWidget::send_delete_block(bool hovering, bool dropped)
{
    if (hovering) {
        show_delete_target(true);
        return;
    }
    show_delete_target(false);
    if (!dropped)
        return;
    // The dropped swatch is taken to be the one last pressed, since a press calls receive_key
    // before the drag starts.
    if (ColorSwatch *key = swatch(last_slot_)) {
        // The swatch is still inside its own release handler.
        key->hide();
        key->deleteLater();
        swatches_[std::size_t(last_slot_)] = nullptr;
    }
    // The list is rewritten only when the slot was really in use.
    if (slots_.remove(last_slot_))
        store_live_colors();
}

void PaletteWidget::receive_key(int slot)
{
    if (slot < 0 || slot >= kCustomSlots)
        return;
    // Recorded before select_color, so a later drop onto the delete target knows which swatch is
    // being dragged.
    last_slot_ = slot;
    select_color(swatch_r_[12 + slot], swatch_g_[12 + slot], swatch_b_[12 + slot]);
}

void PaletteWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The background picture is scaled into a fixed 1200 x 800 rectangle from the top-left corner.
    if (!background_.isNull())
        p.drawPixmap(QRect(0, 0, 1200, 800), background_);
    p.setPen(QPen(QColor(100, 100, 100), 2));
    // Separator line just under the "Custom Color" heading and above the custom area at y = 400.
    p.drawLine(5, 390, 215, 390);
    // Sample of the current color, to the right of the R and G fields.
    p.fillRect(QRect(175, 170, 40, 40), QColor(r_, g_, b_));
}

void PaletteWidget::mousePressEvent(QMouseEvent *e)
{
    // A press on the sample re-sends the current color to listeners without applying it to the
    // selected blocks.
    if (inside_current_swatch(e->pos()))
        emit sendSelectRGB(r_, g_, b_);
}

}  // namespace hd
