#include "timeline/timebar.h"

#include <QPainter>

#include "app/globals.h"
#include "timeline/colorblock.h"

namespace hd {

namespace {
const char *kMarkerStyle = "background-color:rgba(255,255,255,125)";
}

TimeBar::TimeBar(QWidget *parent) : QWidget(parent)
{
    playhead_ = new QLabel(this);
    playhead_->setStyleSheet(QStringLiteral("background-color:red"));
    playhead_->setGeometry(editor_.playhead_x, 0, 1, 10000);

    white_line_ = new QLabel(this);
    white_line_->setStyleSheet(QString::fromLatin1(kMarkerStyle));
    white_line_->setGeometry(kOrigin, 0, 1, 10000);
    white_line_->hide();

    duration_label_ = new QLabel(QStringLiteral("1.0s"), this);
    duration_label_->setStyleSheet(QStringLiteral("background-color:rgba(80,80,80,127);color:white"));
    duration_label_->setFont(QFont(QStringLiteral("Arial"), font_size(8, 10)));
    duration_label_->setAlignment(Qt::AlignCenter);
    duration_label_->resize(25, 10);
    duration_label_->hide();

    overlay_ = new QWidget(this);
    overlay_->setGeometry(0, 0, 1200, 550);
    overlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
    overlay_->hide();

    rubber_band_ = new Palette_draw_rect(this);
    rubber_band_->resize(36000, 2000);
    rubber_band_->hide();

    connect(&editor_, &TimelineEditor::row_changed, this, &TimeBar::sync_row);
    connect(&editor_, &TimelineEditor::playhead_moved, this, &TimeBar::place_playhead);
    connect(&editor_, &TimelineEditor::white_line_moved, this, [this](int x) {
        white_line_->move(x, 0);
        white_line_->show();
        white_line_->raise();
    });
    connect(&editor_, &TimelineEditor::selection_changed, this, [this] {
        for (int r = 0; r < kMaxRows; ++r)
            for (int i = 1; i <= high_water_[r]; ++i)
                if (blocks_[r][i])
                    blocks_[r][i]->set_selected(editor_.block_selected[r][i]);
    });
    connect(&editor_, &TimelineEditor::send_id, this, &TimeBar::send_id);
    connect(&editor_, &TimelineEditor::chnage_bar, this, &TimeBar::chnage_bar);
    connect(&editor_, &TimelineEditor::send_white_line_pos, this, &TimeBar::send_white_line_pos);
    connect(&editor_, &TimelineEditor::save_edit_map, this, &TimeBar::save_edit_map);

    // Playhead starts at 300 in the field but is placed at the origin.
    editor_.move_playhead(kOrigin);
}

TimeBar::~TimeBar() = default;

ColorBlock *TimeBar::block_widget(int row, int index) const
{
    if (row < 0 || row >= kMaxRows || index < 0 || index >= kBlockSlots)
        return nullptr;
    return blocks_[row][index];
}

QLabel *TimeBar::motion_marker(int row, int index) const
{
    if (row < 0 || row >= kMaxRows || index < 0 || index >= kBlockSlots)
        return nullptr;
    return markers_[row][index];
}

void TimeBar::place_playhead(int x)
{
    playhead_->move(x, 0);
    playhead_->raise();
    update();
}

void TimeBar::sync_row(int row)
{
    if (row < 0 || row >= kMaxRows)
        return;
    const BlockTables &t = tables();
    const int n = t.block_count[row];
    const int last = std::min(kBlockSlots - 1, std::max(high_water_[row], n));
    const int type = editor_.row_device[row][0];
    for (int i = 1; i <= last; ++i) {
        const int x1 = t.block_x1[row][i];
        const int x2 = t.block_x2[row][i];
        ColorBlock *&w = blocks_[row][i];
        QLabel *&m = markers_[row][i];
        if (x1 == 0) {
            delete w;
            w = nullptr;
            delete m;
            m = nullptr;
            continue;
        }
        if (!w) {
            w = new ColorBlock(this, row, i, type < 0 ? 100 : type, editor_.zoom);
            w->show();
        }
        w->set_index(i);
        w->set_type(type < 0 ? 100 : type);
        w->set_zoom(editor_.zoom);
        w->set_selected(editor_.block_selected[row][i]);
        w->setGeometry(x1, kRowHeight * row + 1, x2 - x1, 22);
        if (t.block_motion[row][i]) {
            if (!m) {
                m = new QLabel(this);
                m->setStyleSheet(QString::fromLatin1(kMarkerStyle));
                m->show();
            }
            m->setGeometry(x1, kRowHeight * row, (x2 - x1) <= 5 ? 2 : 5, 25);
            m->raise();
        } else {
            delete m;
            m = nullptr;
        }
        w->update();
    }
    high_water_[row] = std::max(high_water_[row], std::min(n, kBlockSlots - 1));
    playhead_->raise();
    update();
}

void TimeBar::change_block_size(int direction, int zoom)
{
    editor_.rescale(direction, zoom);
}

void TimeBar::openproject(int row)
{
    editor_.rebuild_row(row);
}

void TimeBar::pushsave()
{
    editor_.unsaved_block = 0;
    editor_.commit(editor_.current_row);
}

void TimeBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(0, 0, 160000, 2000, QColor(30, 30, 30));
    p.setPen(QPen(QColor(100, 100, 100), 2));
    for (int k = 1; k <= kMaxRows; ++k)
        p.drawLine(0, kRowHeight * k, line_width_, kRowHeight * k);
}

}  // namespace hd
