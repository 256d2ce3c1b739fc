/*
 * Shows every effect of fx::effect_library() in a non-modal panel with animated thumbnails, builds
 * controls for the chosen effect's parameters and previews it on the checked rows. Choosing an
 * effect resets values_ to its defaults and rebuilds the form; each control writes straight into
 * values_ and calls values_changed(). A 40 ms timer drives preview_tick(), which renders each
 * previewed row, sends the colours through the relay and caches rendered frames. forget_preview()
 * must follow any change of effect, values, length or rows, since the cache is laid out by them.
 * Apply writes through the editor at the playhead, or requests live running for a live effect.
 */
#include "ui/effect_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "devices/catalogue.h"
#include "output/preview_relay.h"
#include "timeline/timeline_editor.h"

namespace hd {

namespace {

// Side in pixels of each list thumbnail; it is also the list's icon size.
constexpr int kThumbSide = 36;
// Preview and length rate: 25 frames a second gives the timer's 40 ms tick, and a length of 2 s is
// 50 frames.
constexpr int kFramesPerSecond = 25;
// The thumbnails move at half the preview's rate: enough to tell the
// effects apart, half the painting.
constexpr int kThumbEvery = 4;

QColor qcolor(fx::Rgb8 c) { return QColor(c.r, c.g, c.b); }

// Each swatch carries its own sheet so its colour shows over the application sheet; the fixed 22
// px width keeps a row of swatches even.
QString swatch_style(fx::Rgb8 c)
{
    return QStringLiteral("QPushButton{background-color:rgb(%1,%2,%3);border:1px solid rgb(120,120,120);"
                          "min-width:22px;max-width:22px;min-height:18px;}")
        .arg(c.r)
        .arg(c.g)
        .arg(c.b);
}

// A 12-LED fan's picture of one frame: its LEDs as dots where the fan has them.
QPixmap thumbnail(const fx::EffectDecl &e, const fx::ParamValues &v, int frame)
{
    const fx::LedLayout &layout = fx::led_layout(1);
    // Sized for the largest layout; render writes one colour per LED of the layout.
    fx::Rgb8 leds[kMaxLeds];
    // Every thumbnail renders as if the effect ran 250 frames, 10 s at 25 fps, whatever the
    // panel's length.
    const fx::RenderInput in(e, layout, v, 250);
    e.render(in, frame, leds);
    QPixmap pm(kThumbSide, kThumbSide);
    pm.fill(QColor(30, 30, 30));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Positions are scaled to 28 px and shifted 4 px in: a coordinate of 0 lands at 4 and 1 at 32,
    // so a 3.5 px dot stays inside the 36 px square.
    const double scale = kThumbSide - 8;
    for (int k = 0; k < layout.count(); ++k) {
        p.setBrush(qcolor(leds[k]));
        const QPointF c(4 + layout.leds[std::size_t(k)].x * scale, 4 + layout.leds[std::size_t(k)].y * scale);
        p.drawEllipse(c, 3.5, 3.5);
    }
    return pm;
}

}  // namespace

EffectPanel::EffectPanel(TimelineEditor &editor, PreviewRelay *relay, QWidget *parent)
    : QDialog(parent), editor_(editor), relay_(relay)
{
    setObjectName(QStringLiteral("effectpanel"));
    setWindowTitle(tr("Effects"));
    setModal(false);
    // Scratch buffers are sized once for the largest layout, so preview_tick fills them without
    // allocating.
    frame_buf_.resize(kMaxLeds);
    r_.resize(kMaxLeds);
    g_.resize(kMaxLeds);
    b_.resize(kMaxLeds);

    auto *top = new QHBoxLayout(this);
    effects_ = new QListWidget(this);
    effects_->setObjectName(QStringLiteral("effectlist"));
    effects_->setIconSize(QSize(kThumbSide, kThumbSide));
    // Every line is a thumbnail and a name: one size for all, so a new
    // thumbnail does not lay out and shape every name again.
    effects_->setUniformItemSizes(true);
    effects_->setMinimumWidth(200);
    // defaults_ is filled in library order, the same order as the list rows, and
    // refresh_thumbnails indexes both by one row number.
    for (const fx::EffectDecl &e : fx::effect_library()) {
        defaults_.push_back(fx::default_values(e));
        auto *item = new QListWidgetItem(QString::fromStdString(e.name), effects_);
        // The effect's id rides on the item; the visible text is its name.
        item->setData(Qt::UserRole, QString::fromStdString(e.id));
        item->setToolTip(QString::fromStdString(e.help));
    }
    top->addWidget(effects_, 1);

    auto *right = new QVBoxLayout;
    top->addLayout(right, 2);
    controls_ = new QWidget(this);
    controls_->setObjectName(QStringLiteral("effectparams"));
    form_ = new QFormLayout(controls_);
    right->addWidget(controls_);

    auto *length_row = new QHBoxLayout;
    length_ = new QDoubleSpinBox(this);
    length_->setObjectName(QStringLiteral("effectlength"));
    length_->setDecimals(2);
    length_->setSingleStep(0.04);
    // The least length, 0.04 s, is one frame at 25 fps; the most, 40 s, is 1000 frames.
    length_->setRange(0.04, 40.0);
    length_->setValue(10.0);
    length_->setSuffix(QStringLiteral(" s"));
    room_ = new QLabel(this);
    room_->setObjectName(QStringLiteral("effectroom"));
    length_row->addWidget(new QLabel(tr("Length"), this));
    length_row->addWidget(length_);
    length_row->addWidget(room_, 1);
    right->addLayout(length_row);

    auto *rows_head = new QHBoxLayout;
    rows_head->addWidget(new QLabel(tr("Rows to write into"), this), 1);
    auto *all_rows = new QPushButton(tr("Al&l rows"), this);
    all_rows->setObjectName(QStringLiteral("effectallrows"));
    all_rows->setToolTip(tr("Check every row; again to leave only the current one"));
    rows_head->addWidget(all_rows);
    right->addLayout(rows_head);
    rows_ = new QListWidget(this);
    rows_->setObjectName(QStringLiteral("effectrows"));
    rows_->setMinimumHeight(70);
    rows_->setMaximumHeight(130);
    right->addWidget(rows_);

    said_ = new QLabel(this);
    said_->setObjectName(QStringLiteral("effectsaid"));
    said_->setWordWrap(true);
    said_->setStyleSheet(QStringLiteral("color:rgb(255,200,90)"));
    right->addWidget(said_);

    auto *buttons = new QHBoxLayout;
    apply_ = new QPushButton(tr("&Apply"), this);
    apply_->setObjectName(QStringLiteral("effectapply"));
    apply_->setDefault(true);
    auto *close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("effectclose"));
    buttons->addStretch(1);
    buttons->addWidget(apply_);
    buttons->addWidget(close);
    right->addLayout(buttons);

    // List rows match library indices because the list was filled in library order; row -1, for no
    // current item, is ignored.
    connect(effects_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < int(fx::effect_library().size()))
            choose(QString::fromStdString(fx::effect_library()[std::size_t(row)].id));
    });
    // The cache's size is length times LEDs, so a new length rebuilds it and restarts the loop at
    // frame 0.
    connect(length_, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this] {
        frame_ = 0;
        forget_preview();
        refresh_room();
    });
    // Fires only when a user checks a row: set_rows and check_rows block the list's signals and do
    // this work themselves.
    connect(rows_, &QListWidget::itemChanged, this, [this] {
        previewed_rows_ = checked_rows();
        forget_preview();
        refresh_room();
        emit settings_changed();
    });
    connect(apply_, &QPushButton::clicked, this, &EffectPanel::apply);
    // Toggles the checks. With three rows and two checked, all three become checked. With all
    // three checked, only the editor's current row stays, and none stays if that row is not in the
    // list.
    connect(all_rows, &QPushButton::clicked, this, [this] {
        const bool all = int(checked_rows().size()) == rows_->count();
        std::vector<int> rows;
        for (int i = 0; i < rows_->count(); ++i) {
            const int row = rows_->item(i)->data(Qt::UserRole).toInt();
            if (!all || row == editor_.current_row())
                rows.push_back(row);
        }
        check_rows(rows);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // Free room is measured at the playhead, so a move changes what fits.
    connect(&editor_, &TimelineEditor::playhead_moved, this, [this] {
        if (isVisible())
            refresh_room();
    });

    tick_.setTimerType(Qt::PreciseTimer);
    tick_.setInterval(1000 / kFramesPerSecond);
    connect(&tick_, &QTimer::timeout, this, &EffectPanel::preview_tick);

    // Selecting the first effect fires currentRowChanged, so choose() builds its controls before
    // the panel is shown; an empty library leaves nothing chosen.
    effects_->setCurrentRow(0);
}

// Row numbers, not list positions, go into each item, so the rows can be listed in any order or
// with gaps.
void EffectPanel::set_rows(const std::vector<std::pair<int, QString>> &rows, const std::vector<int> &checked)
{
    {
        const QSignalBlocker quiet(rows_);
        rows_->clear();
        for (const auto &[row, name] : rows) {
            auto *item = new QListWidgetItem(name, rows_);
            item->setData(Qt::UserRole, row);
            item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            item->setCheckState(Qt::Unchecked);
        }
    }
    // Outside the blocker, so the refresh and settings_changed happen once for the whole list.
    check_rows(checked);
}

// Numbers not in the list are ignored and duplicates change nothing; each item costs a linear
// search of rows.
void EffectPanel::check_rows(const std::vector<int> &rows)
{
    {
        const QSignalBlocker quiet(rows_);
        for (int i = 0; i < rows_->count(); ++i) {
            QListWidgetItem *item = rows_->item(i);
            const int row = item->data(Qt::UserRole).toInt();
            item->setCheckState(std::find(rows.begin(), rows.end(), row) != rows.end() ? Qt::Checked : Qt::Unchecked);
        }
    }
    // The blocked list sent no itemChanged, so the handler's work is done here instead.
    previewed_rows_ = checked_rows();
    forget_preview();
    refresh_room();
    emit settings_changed();
}

// Returns nullptr when neither layout has exactly the row's LED count; such a row is skipped by
// the preview and adds no cells to the cache.
const fx::LedLayout *EffectPanel::layout_of(int row) const
{
    // The row number indexes the model directly, so it must be a valid model row.
    const int leds = editor_.project().model().rows[row].led_count;
    // Spatial effects prefer the canvas's placement of the row's LEDs when there is a canvas and
    // its count matches.
    if (chosen_ && chosen_->spatial && canvas_ && canvas_->row_layout(row).count() == leds)
        return &canvas_->row_layout(row);
    const fx::LedLayout &own = fx::led_layout(editor_.project().model().rows[row].type);
    return own.count() == leds && leds > 0 ? &own : nullptr;
}

// True only for a spatial effect with at least one Position or Angle parameter.
bool EffectPanel::takes_point() const
{
    if (!chosen_ || !chosen_->spatial)
        return false;
    for (const fx::ParamDecl &p : chosen_->params)
        if (p.kind == fx::ParamKind::Position || p.kind == fx::ParamKind::Angle)
            return true;
    return false;
}

void EffectPanel::set_number(const char *id, int value)
{
    // Finds the spin box by the name add_number or add_seed gave it. Without one nothing happens,
    // and an unchanged value sends no signal.
    if (auto *spin = controls_->findChild<QSpinBox *>(QStringLiteral("paramvalue_") + QLatin1String(id)))
        spin->setValue(value);  // the control tells values_
}

void EffectPanel::point_at(int x_percent, int y_percent)
{
    // Works only for effects whose parameters have the ids x and y.
    set_number("x", x_percent);
    set_number("y", y_percent);
}

void EffectPanel::aim(int degrees)
{
    if (!chosen_)
        return;
    // Folds any angle into 0..359: -90 gives (-90 + 360) % 360 = 270, and 725 gives 5. Every Angle
    // parameter gets the same value.
    for (const fx::ParamDecl &p : chosen_->params)
        if (p.kind == fx::ParamKind::Angle)
            set_number(p.id.c_str(), ((degrees % 360) + 360) % 360);
}

std::vector<int> EffectPanel::checked_rows() const
{
    std::vector<int> out;
    for (int i = 0; i < rows_->count(); ++i)
        if (rows_->item(i)->checkState() == Qt::Checked)
            out.push_back(rows_->item(i)->data(Qt::UserRole).toInt());
    return out;
}

int EffectPanel::length_frames() const
{
    // Rounds seconds to frames: 10.0 s gives 250 and 0.05 s gives 1. The result is never below 1,
    // which keeps the preview's modulo safe.
    return std::max(1, int(std::lround(length_->value() * kFramesPerSecond)));
}

// Returns false for an unknown id and changes nothing. Choosing the current effect again keeps its
// values but restarts the preview.
bool EffectPanel::choose(const QString &name)
{
    const fx::EffectDecl *e = fx::find_effect(name.toStdString());
    if (!e)
        return false;
    if (e != chosen_) {
        chosen_ = e;
        values_ = fx::default_values(*e);
        // The pointer's offset into the library is its list row; this holds as long as find_effect
        // returns an element of effect_library().
        const int row = int(e - fx::effect_library().data());
        if (effects_->currentRow() != row) {
            // Blocked so the list's currentRowChanged does not call choose() again.
            const QSignalBlocker quiet(effects_);
            effects_->setCurrentRow(row);
        }
        build_controls();
    }
    frame_ = 0;
    forget_preview();
    refresh_room();
    emit settings_changed();
    return true;
}

void EffectPanel::build_controls()
{
    // removeRow deletes each row's widgets, so the old controls and their connections go with
    // them.
    while (form_->rowCount() > 0)
        form_->removeRow(0);
    if (!chosen_)
        return;
    for (int i = 0; i < int(chosen_->params.size()); ++i) {
        switch (chosen_->params[std::size_t(i)].kind) {
        case fx::ParamKind::Color:
        case fx::ParamKind::ColorList: add_colors(i); break;
        case fx::ParamKind::Direction:
        case fx::ParamKind::Choice: add_choice(i); break;
        case fx::ParamKind::Toggle: add_toggle(i); break;
        // Every other kind, Position and Angle among them, becomes a whole number with a slider.
        default: add_number(i); break;
        }
    }
    if (chosen_->random)
        add_seed();
    // Tab runs from the list through the parameters, in their order, to the length.
    QWidget *previous = effects_;
    // Walks every child of the controls widget, keeping those reachable by Tab in the order
    // findChildren returns them.
    for (QWidget *w : controls_->findChildren<QWidget *>()) {
        if (w->focusPolicy() & Qt::TabFocus) {
            QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
    // The chain ends at the length box, after the last parameter.
    QWidget::setTabOrder(previous, length_);
}

void EffectPanel::add_number(int index)
{
    const fx::ParamDecl &p = chosen_->params[std::size_t(index)];
    auto *row = new QWidget(controls_);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto *slider = new QSlider(Qt::Horizontal, row);
    auto *spin = new QSpinBox(row);
    slider->setObjectName(QStringLiteral("param_") + QString::fromStdString(p.id));
    spin->setObjectName(QStringLiteral("paramvalue_") + QString::fromStdString(p.id));
    // Ranges are set before values so the stored number is not clamped to the widgets' default
    // range.
    slider->setRange(p.min, p.max);
    spin->setRange(p.min, p.max);
    slider->setValue(values_.numbers[std::size_t(index)]);
    spin->setValue(values_.numbers[std::size_t(index)]);
    h->addWidget(slider, 1);
    h->addWidget(spin);
    // Slider and spin box follow each other; only the spin box writes values_, so one change is
    // stored once.
    connect(slider, &QSlider::valueChanged, spin, &QSpinBox::setValue);
    connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), slider, &QSlider::setValue);
    // Connected after the initial setValue, so building the form does not count as a change.
    connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, [this, index](int v) {
        values_.numbers[std::size_t(index)] = v;
        values_changed();
    });
    row->setToolTip(QString::fromStdString(p.help));
    form_->addRow(QString::fromStdString(p.name), row);
}

void EffectPanel::add_choice(int index)
{
    const fx::ParamDecl &p = chosen_->params[std::size_t(index)];
    auto *box = new QComboBox(controls_);
    box->setObjectName(QStringLiteral("param_") + QString::fromStdString(p.id));
    for (const std::string &c : p.choices)
        box->addItem(QString::fromStdString(c));
    box->setCurrentIndex(values_.numbers[std::size_t(index)]);
    box->setToolTip(QString::fromStdString(p.help));
    connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this, index](int v) {
        // An emptied box reports -1, which is stored as 0.
        values_.numbers[std::size_t(index)] = std::max(0, v);
        values_changed();
    });
    form_->addRow(QString::fromStdString(p.name), box);
}

void EffectPanel::add_toggle(int index)
{
    const fx::ParamDecl &p = chosen_->params[std::size_t(index)];
    auto *box = new QCheckBox(controls_);
    box->setObjectName(QStringLiteral("param_") + QString::fromStdString(p.id));
    box->setChecked(values_.numbers[std::size_t(index)] != 0);
    box->setToolTip(QString::fromStdString(p.help));
    connect(box, &QCheckBox::toggled, this, [this, index](bool on) {
        values_.numbers[std::size_t(index)] = on ? 1 : 0;
        values_changed();
    });
    form_->addRow(QString::fromStdString(p.name), box);
}

// Colours come from the palette: a click on a swatch takes the palette's
// colour, "+" adds it to a list, "-" drops a list's last colour.
void EffectPanel::add_colors(int index)
{
    const fx::ParamDecl &p = chosen_->params[std::size_t(index)];
    auto *row = new QWidget(controls_);
    row->setObjectName(QStringLiteral("param_") + QString::fromStdString(p.id));
    row->setToolTip(QString::fromStdString(p.help) + tr(" Click a colour to take the palette's."));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    const bool list = p.kind == fx::ParamKind::ColorList;
    // For a list, p.min and p.max bound the number of colours, never below one: with min 0 and max
    // 5 the list keeps 1 to 5. A single colour stays exactly one.
    const int most = list ? std::max(1, p.max) : 1;
    const int least = list ? std::max(1, p.min) : 1;
    // The rebuild function lives in a shared pointer so the buttons it makes can call it again.
    auto refill = std::make_shared<std::function<void()>>();
    *refill = [this, index, row, h, list, most, least, refill] {
        // Removes and deletes every widget the last rebuild put in the row.
        while (QLayoutItem *it = h->takeAt(0)) {
            delete it->widget();
            delete it;
        }
        std::vector<fx::Rgb8> &colors = values_.colors[std::size_t(index)];
        for (std::size_t k = 0; k < colors.size(); ++k) {
            auto *swatch = new QPushButton(row);
            swatch->setObjectName(QStringLiteral("swatch_%1").arg(k));
            swatch->setStyleSheet(swatch_style(colors[k]));
            connect(swatch, &QPushButton::clicked, this, [this, index, k, refill] {
                values_.colors[std::size_t(index)][k] = palette_color();
                values_changed();
                // Deferred to the event loop, because rebuilding now would delete the swatch whose
                // click is still being handled.
                QTimer::singleShot(0, this, [refill] { (*refill)(); });
            });
            h->addWidget(swatch);
        }
        if (list) {
            auto *add = new QPushButton(QStringLiteral("+"), row);
            add->setObjectName(QStringLiteral("coloradd"));
            // The + button is enabled only below the most, and the - button only above the least.
            add->setEnabled(int(colors.size()) < most);
            add->setToolTip(tr("Add the palette's colour"));
            auto *drop = new QPushButton(QStringLiteral("-"), row);
            drop->setObjectName(QStringLiteral("colordrop"));
            drop->setEnabled(int(colors.size()) > least);
            drop->setToolTip(tr("Drop the last colour"));
            for (QPushButton *b : {add, drop}) {
                b->setMaximumWidth(24);
                h->addWidget(b);
            }
            connect(add, &QPushButton::clicked, this, [this, index, refill] {
                values_.colors[std::size_t(index)].push_back(palette_color());
                values_changed();
                QTimer::singleShot(0, this, [refill] { (*refill)(); });
            });
            connect(drop, &QPushButton::clicked, this, [this, index, refill] {
                values_.colors[std::size_t(index)].pop_back();
                values_changed();
                QTimer::singleShot(0, this, [refill] { (*refill)(); });
            });
        }
        h->addStretch(1);
    };
    (*refill)();
    form_->addRow(QString::fromStdString(p.name), row);
}

void EffectPanel::add_seed()
{
    auto *row = new QWidget(controls_);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto *spin = new QSpinBox(row);
    spin->setObjectName(QStringLiteral("paramvalue_seed"));
    // Seeds are stored unsigned but edited as int, so only 0..INT_MAX can be entered.
    spin->setRange(0, std::numeric_limits<int>::max());
    spin->setValue(int(values_.seed));
    auto *shuffle = new QPushButton(tr("Shuffle"), row);
    shuffle->setObjectName(QStringLiteral("effectshuffle"));
    h->addWidget(spin, 1);
    h->addWidget(shuffle);
    connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int v) {
        values_.seed = std::uint32_t(v);
        values_changed();
    });
    // bounded() gives 0 up to INT_MAX - 1; the spin box's valueChanged then stores the seed.
    connect(shuffle, &QPushButton::clicked, spin,
            [spin] { spin->setValue(int(QRandomGenerator::global()->bounded(std::numeric_limits<int>::max()))); });
    row->setToolTip(tr("The same seed always gives the same result."));
    form_->addRow(tr("Seed"), row);
}

fx::Rgb8 EffectPanel::palette_color() const
{
    // Each channel is clamped before narrowing: 300 becomes 255 and -5 becomes 0.
    const Rgb c = editor_.palette_color();
    return fx::Rgb8{std::uint8_t(std::clamp(c.r, 0, 255)), std::uint8_t(std::clamp(c.g, 0, 255)),
                    std::uint8_t(std::clamp(c.b, 0, 255))};
}

void EffectPanel::refresh_room()
{
    // Runs first, so the Apply button's text and tooltip fit the effect even when a branch below
    // returns early.
    refresh_apply();
    const std::vector<int> rows = checked_rows();
    if (rows.empty()) {
        room_->setText(tr("choose a row below"));
        apply_->setEnabled(false);
        return;
    }
    // A live effect writes nothing, so its length and the rows' room do not matter.
    if (chosen_ && chosen_->live) {
        room_->setText(tr("follows the sound live; nothing is written"));
        apply_->setEnabled(true);
        return;
    }
    // Takes the least free room among the checked rows: rows with 500 and 120 free frames give
    // 120, shown as 4.80 s. A length of 5 s, which is 125 frames, then disables Apply.
    int fits = std::numeric_limits<int>::max();
    for (int r : rows)
        fits = std::min(fits, editor_.effect_room(r).free_frames);
    room_->setText(tr("up to %1 s fit at the playhead").arg(QString::number(fits / double(kFramesPerSecond), 'f', 2)));
    apply_->setEnabled(length_frames() <= fits);
}

void EffectPanel::refresh_thumbnails()
{
    // The chosen effect's thumbnail follows its parameters; the others show
    // their defaults. Only those in view are drawn: most of the list is not.
    const QRect view = effects_->viewport()->rect();
    for (int i = 0; i < effects_->count(); ++i) {
        // Items without an icon yet are drawn even out of view, so each one gets a first picture.
        if (!effects_->item(i)->icon().isNull() && !effects_->visualItemRect(effects_->item(i)).intersects(view))
            continue;
        const fx::EffectDecl &e = fx::effect_library()[std::size_t(i)];
        const bool mine = &e == chosen_;
        // defaults_ and the library share the list's indices.
        effects_->item(i)->setIcon(QIcon(thumbnail(e, mine ? values_ : defaults_[std::size_t(i)], frame_)));
    }
}

void EffectPanel::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Each showing starts the loop at frame 0; the panel is visible now, so forget_preview
    // allocates the cache.
    frame_ = 0;
    preview_frames_ = 0;
    forget_preview();
    refresh_room();
    refresh_thumbnails();
    // Typing a name picks an effect.
    effects_->setFocus();
    tick_.start();
}

void EffectPanel::hideEvent(QHideEvent *e)
{
    // Stopped first so no tick renders into a cache that is being freed.
    tick_.stop();
    QDialog::hideEvent(e);
    // Runs after the base class, while isVisible() is false, so the cache is released.
    forget_preview();
    emit preview_ended();
}

void EffectPanel::values_changed()
{
    // Cached frames were rendered with the old values.
    forget_preview();
    refresh_thumbnails();
    emit settings_changed();
}

void EffectPanel::set_live_running(bool on)
{
    live_running_ = on;
    refresh_apply();
}

void EffectPanel::refresh_apply()
{
    const bool live = chosen_ && chosen_->live;
    apply_->setText(live ? (live_running_ ? tr("Li&ve on") : tr("&Go live")) : tr("&Apply"));
    apply_->setToolTip(live ? tr("Run this effect from the sound on the checked rows, instead of the timeline (the "
                                 "Live toggle beside Play)")
                            : tr("Write the effect into the checked rows at the playhead (Alt+A)"));
    // Live effects have no set length, so the length box is disabled for them.
    length_->setEnabled(!live);
}

void EffectPanel::forget_preview()
{
    // The preview loops over the same frames while nothing changes: each
    // frame is rendered once, on its first showing, and kept (up to a
    // limit; past it every frame is rendered as it is shown).
    preview_offsets_.clear();
    // Each previewed row's LEDs start at its offset within a frame: rows of 12 and 30 LEDs get
    // offsets 0 and 12, and a frame of 42 cells.
    int total = 0;
    for (int row : previewed_rows_) {
        preview_offsets_.push_back(total);
        const fx::LedLayout *layout = layout_of(row);
        total += layout ? std::min(layout->count(), kMaxLeds) : 0;
    }
    preview_leds_ = total;
    // A closed panel keeps nothing; it starts again when shown.
    if (!isVisible()) {
        std::vector<fx::Rgb8>().swap(preview_cache_);
        std::vector<std::uint8_t>().swap(preview_kept_);
        return;
    }
    const std::size_t cells = std::size_t(length_frames()) * std::size_t(total);
    // 4 << 20 is 4,194,304 cells. 250 frames of 42 cells is 10,500 and is cached, while a length
    // and row set past the limit leave both vectors empty.
    constexpr std::size_t kMostKept = std::size_t(4) << 20;
    preview_cache_.assign(cells <= kMostKept ? cells : 0, fx::Rgb8{});
    preview_kept_.assign(cells <= kMostKept ? std::size_t(length_frames()) : 0, 0);
}

void EffectPanel::preview_tick()
{
    if (!chosen_)
        return;
    const int length = length_frames();
    // The frame advances even while the timeline plays, so thumbnails keep moving.
    frame_ = (frame_ + 1) % length;
    if (frame_ % kThumbEvery == 0)
        refresh_thumbnails();
    // While the timeline plays or a live effect runs, the pictures show that.
    if (editor_.playing() || live_running_ || !relay_)
        return;
    // keeps means this frame has a slot in the cache; kept means the slot was already rendered.
    const bool keeps = std::size_t(frame_) < preview_kept_.size();
    const bool kept = keeps && preview_kept_[std::size_t(frame_)];
    for (std::size_t i = 0; i < previewed_rows_.size(); ++i) {
        const int row = previewed_rows_[i];
        const fx::LedLayout *layout = layout_of(row);
        const int leds = layout ? std::min(layout->count(), kMaxLeds) : 0;
        if (leds < 1 || i >= preview_offsets_.size())
            continue;
        // Without a cache slot, every row renders into the scratch buffer each time.
        fx::Rgb8 *colors = frame_buf_.data();
        if (keeps)
            colors = preview_cache_.data() + std::size_t(frame_) * std::size_t(preview_leds_) +
                     std::size_t(preview_offsets_[i]);
        if (!kept) {
            const fx::RenderInput in(*chosen_, *layout, values_, length);
            chosen_->render(in, frame_, colors);
        }
        for (int k = 0; k < leds; ++k) {
            r_[std::size_t(k)] = colors[k].r;
            g_[std::size_t(k)] = colors[k].g;
            b_[std::size_t(k)] = colors[k].b;
        }
        // The relay takes separate red, green and blue arrays, which are filled from the rendered
        // colours.
        relay_->publish(row, r_.data(), g_.data(), b_.data(), leds);
    }
    // Marked only after every row's slot is filled for this frame.
    if (keeps)
        preview_kept_[std::size_t(frame_)] = 1;
    ++preview_frames_;
}

void EffectPanel::apply()
{
    if (!chosen_)
        return;
    // A live effect is not written; the request goes out as a signal.
    if (chosen_->live) {
        emit live_requested();
        return;
    }
    // Written at the playhead into the checked rows; canvas_ is passed along and may be null.
    const auto outcome = editor_.apply_effect(*chosen_, values_, length_frames(), checked_rows(), canvas_);
    // A hold above 1 means blocks were stretched to fit: a hold of 2 reads as steps of 0.08 s.
    if (outcome)
        said_->setText(tr("%1 written: %2 blocks%3.")
                           .arg(QString::fromStdString(chosen_->name))
                           .arg(outcome.blocks)
                           .arg(outcome.hold > 1 ? tr(", in steps of %1 s to fit the rows").arg(outcome.hold / 25.0)
                                                 : QString()));
    else
        said_->setText(EffectApply::describe(QString::fromStdString(chosen_->name), outcome));
    // The written blocks take room, so what fits is measured again.
    refresh_room();
}

}  // namespace hd
