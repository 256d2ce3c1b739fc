#include "timeline/model.h"

#include "timeline/project.h"

#include <QString>
#include <algorithm>
#include <cstring>

namespace hd {


void BlockTables::reset()
{
    std::memset(block_x1, 0, sizeof block_x1);
    std::memset(block_x2, 0, sizeof block_x2);
    std::memset(block_motion, 0, sizeof block_motion);
    for (int &c : block_count)
        c = 1;
    device_row_count = 0;
}

namespace {
constexpr std::size_t kColorSlots = std::size_t(kBoxes) * kPorts * kBlockSlots;

bool valid(int box, int port, int block)
{
    return box >= 0 && box < kBoxes && port >= 0 && port < kPorts && block >= 0 && block < kBlockSlots;
}

std::uint8_t clamp8(int v) { return std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }
}  // namespace

ProjectModel::ProjectModel() : colors_(new BlockColors *[kColorSlots]())
{
    reset_rows();
}

ProjectModel::~ProjectModel()
{
    clear_colors();
}

void ProjectModel::reset_rows()
{
    for (auto &r : rows)
        r = RowRecord{};
    for (auto &b : port_row)
        for (int &p : b)
            p = -1;
}

BlockColors *&ProjectModel::slot(int box, int port, int block)
{
    return colors_[(std::size_t(box) * kPorts + port) * kBlockSlots + block];
}

BlockColors *ProjectModel::slot(int box, int port, int block) const
{
    return colors_[(std::size_t(box) * kPorts + port) * kBlockSlots + block];
}

void ProjectModel::set_led(int box, int port, int block, int led, int r, int g, int b)
{
    if (!valid(box, port, block) || led < 0 || led >= kMaxLeds)
        return;
    BlockColors *&c = slot(box, port, block);
    if (!c)
        c = new BlockColors{};
    c->r[led] = clamp8(r);
    c->g[led] = clamp8(g);
    c->b[led] = clamp8(b);
}

Rgb ProjectModel::led(int box, int port, int block, int led) const
{
    if (!valid(box, port, block) || led < 0 || led >= kMaxLeds)
        return {};
    const BlockColors *c = slot(box, port, block);
    if (!c)
        return {};
    return {c->r[led], c->g[led], c->b[led]};
}

const BlockColors *ProjectModel::block_colors(int box, int port, int block) const
{
    if (!valid(box, port, block))
        return nullptr;
    return slot(box, port, block);
}

void ProjectModel::shift_up(int box, int port, int a, int b)
{
    if (!valid(box, port, 0) || a < 0)
        return;
    if (b > kBlockSlots - 1)
        b = kBlockSlots - 1;
    for (int k = b; k > a; --k) {
        const BlockColors *src = slot(box, port, k - 1);
        BlockColors *&dst = slot(box, port, k);
        if (!src) {
            delete dst;
            dst = nullptr;
            continue;
        }
        if (!dst)
            dst = new BlockColors;
        *dst = *src;
    }
}

void ProjectModel::shift_down(int box, int port, int a, int b)
{
    if (!valid(box, port, 0) || a < 0)
        return;
    if (b > kBlockSlots - 1)
        b = kBlockSlots - 1;
    for (int k = a + 1; k <= b; ++k) {
        const BlockColors *src = slot(box, port, k);
        BlockColors *&dst = slot(box, port, k - 1);
        if (!src) {
            delete dst;
            dst = nullptr;
            continue;
        }
        if (!dst)
            dst = new BlockColors;
        *dst = *src;
    }
}

void ProjectModel::drop_colors(int box, int port, int first, int last)
{
    if (!valid(box, port, 0))
        return;
    for (int k = std::max(first, 0); k <= last && k < kBlockSlots; ++k) {
        BlockColors *&c = slot(box, port, k);
        delete c;
        c = nullptr;
    }
}

void ProjectModel::clear_colors()
{
    for (std::size_t i = 0; i < kColorSlots; ++i) {
        delete colors_[i];
        colors_[i] = nullptr;
    }
}

std::size_t ProjectModel::allocated_blocks() const
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < kColorSlots; ++i)
        n += colors_[i] != nullptr;
    return n;
}

int snap_to_frame(int x, int zoom)
{
    const int step = 2 * zoom;
    const int k = (x - kOrigin) / step;
    const int lo = kOrigin + step * k;
    const int hi = lo + step;
    return (x - lo <= hi - x) ? lo : hi;
}

std::string duration_text(int width, int zoom)
{
    const double seconds = width * 0.02 / zoom;
    return (QString::number(seconds, 'g', 6) + "s").toStdString();
}

}  // namespace hd
