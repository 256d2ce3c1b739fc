/*
 * Builds, for each device type, a map of where its LEDs sit in the device's enlarged drawing,
 * scaled to 0..1, with each LED's angle, its group (ring or row), its index inside that group and
 * the group's size. build chooses a builder from the type's view kind. Rings come from the ring
 * drawing plan, panels from the cell layout and keyboards from the key rectangles; every other
 * kind falls back to a plain line. Each builder gathers Raw points in drawing pixels, and finish
 * then scales them and fills in any missing angles. led_layout builds every type once into a
 * static table and returns references into it.
 */
#include "effects/led_layout.h"

#include <QPointF>
#include <QRectF>
#include <algorithm>
#include <array>
#include <cmath>

#include "devices/catalogue.h"
#include "devices/cell_geometry.h"
#include "devices/host_geometry.h"
#include "devices/keyboard_geometry.h"
#include "devices/ring_geometry.h"

namespace hd::fx {

namespace {

constexpr double kPi = 3.14159265358979323846;

double wrap_degrees(double a)
{
    // Maps any angle into [0, 360): -30 gives 330, and 725 gives 5.
    a = std::fmod(a, 360.0);
    if (a < 0.0)
        a += 360.0;
    // fmod of a value just below 0 can come back as exactly 360.
    return a >= 360.0 ? 0.0 : a;
}

// Clockwise from 12 o'clock, y downwards.
float clockwise_angle(double dx, double dy)
{
    if (dx == 0.0 && dy == 0.0)
        return 0.f;
    // With y downwards, a point straight above gives atan2(0, 1) = 0 and a point to the right
    // gives atan2(1, 0) = 90, so the angle grows clockwise.
    return float(wrap_degrees(std::atan2(dx, -dy) * 180.0 / kPi));
}

// A point in the drawing's pixels, before scaling.
struct Raw {
    QPointF at;
    int group = 0;
    int index = 0;
    // The defaults describe a single group of one LED; the builders overwrite them.
    int group_size = 1;
    double angle = -1.0;  // < 0: around the drawing's centre
};

// Scales the points so the frame's longer side runs 0..1 and fills in the
// angles that are not ring angles.
LedLayout finish(int type, LedLayout::Shape shape, int groups, const QRectF &frame, const std::vector<Raw> &raw)
{
    LedLayout l;
    l.type = type;
    l.shape = shape;
    l.groups = groups;
    // Both axes are divided by the same longer side, so the aspect ratio is kept. A 200x100 frame
    // gives width 1 and height 0.5, and a point at (150, 50) from the frame's corner becomes
    // (0.75, 0.25). An empty frame returns a layout with no LEDs.
    const double extent = std::max(frame.width(), frame.height());
    if (extent <= 0.0)
        return l;
    l.width = float(frame.width() / extent);
    l.height = float(frame.height() / extent);
    l.leds.reserve(raw.size());
    for (const Raw &r : raw) {
        LedPoint p;
        const double x = (r.at.x() - frame.left()) / extent;
        const double y = (r.at.y() - frame.top()) / extent;
        p.x = float(x);
        p.y = float(y);
        // Fallback angles are measured around the middle of the scaled layout, (width/2,
        // height/2), not around the frame's origin.
        p.angle = r.angle >= 0.0 ? float(r.angle) : clockwise_angle(x - l.width / 2.0, y - l.height / 2.0);
        p.group = r.group;
        p.index = r.index;
        p.group_size = r.group_size;
        l.leds.push_back(p);
    }
    return l;
}

// Ring views map to their own ring member; any other view is treated as a single ring.
RingMember ring_member(ViewKind view)
{
    switch (view) {
    case ViewKind::Ring18View: return RingMember::Ring18View;
    case ViewKind::Ring30View: return RingMember::Ring30View;
    case ViewKind::TriadRingView: return RingMember::TriadRingView;
    case ViewKind::QuadRingView: return RingMember::QuadRingView;
    default: return RingMember::SingleRingView;
    }
}

// The enlarged editing drawing: the largest the rings are drawn, so the
// integer sizes of the plan lose least.
LedLayout ring_layout(const DeviceType &dt)
{
    const RingShape shape = ring_shape(ring_member(dt.view), dt.leds, dt.ring_scale);
    const int side = ring_side_for_view(host_enlarged_layout(dt.code).view.width());
    const int pen = 3;  // what the host gives an enlarged ring view
    const std::vector<RingStep> plan = ring_plan(shape, side, pen, dt.code);

    QRectF frame;
    std::vector<const RingStep *> rings;
    for (const RingStep &s : plan) {
        // The frame is the union of every plan step's square, discs included, so the scaling
        // matches the whole drawing.
        frame |= QRectF(s.offset, s.offset, s.size, s.size);
        if (s.kind == RingStep::Pies && !s.sectors.empty())
            rings.push_back(&s);
    }
    // The largest ring becomes group 0. The stable sort keeps plan order among rings of equal
    // size.
    std::stable_sort(rings.begin(), rings.end(), [](const RingStep *a, const RingStep *b) { return a->size > b->size; });

    // Raw has one slot per LED. An LED that no sector names keeps its default point and gets an
    // angle around the centre in finish.
    std::vector<Raw> raw(static_cast<std::size_t>(dt.leds));
    for (std::size_t g = 0; g < rings.size(); ++g) {
        const RingStep &ring = *rings[g];
        // The band ends at whatever is drawn over the pie's inside next: the
        // largest disc or pie smaller than it.
        double inner = 0.0;
        for (const RingStep &s : plan)
            if ((s.kind == RingStep::Disc || s.kind == RingStep::Pies) && s.size < ring.size)
                inner = std::max(inner, s.size / 2.0);
        // The LED sits midway across the visible band. A pie of size 100 over a disc of size 60
        // gives (50 + 30) / 2 = 40.
        const double radius = (ring.size / 2.0 + inner) / 2.0;
        const double centre = ring.offset + ring.size / 2.0;

        std::vector<std::pair<double, int>> mids;  // middle angle, LED
        for (const LedSector &s : ring.sectors)
            mids.push_back({wrap_degrees(s.start + s.span / 2.0), s.led});
        // Only pies with sectors are in rings, so mids is never empty here. zero is the middle
        // angle of the lowest-numbered LED.
        const auto first = std::min_element(mids.begin(), mids.end(),
                                            [](const auto &a, const auto &b) { return a.second < b.second; });
        const double zero = first->first;
        // Sorting by offset from zero numbers the LEDs clockwise, starting at the lowest LED. With
        // middles 350 (LED 2), 10 (LED 0) and 100 (LED 1), the offsets are 340, 0 and 90, which
        // gives the order LED 0, 1, 2.
        std::sort(mids.begin(), mids.end(), [zero](const auto &a, const auto &b) {
            return wrap_degrees(a.first - zero) < wrap_degrees(b.first - zero);
        });
        for (std::size_t i = 0; i < mids.size(); ++i) {
            const int led = mids[i].second;
            if (led < 0 || led >= dt.leds)
                continue;
            const double a = mids[i].first * kPi / 180.0;
            Raw &r = raw[std::size_t(led)];
            // This is the inverse of clockwise_angle: 0 degrees points up and 90 points right.
            r.at = {centre + radius * std::sin(a), centre - radius * std::cos(a)};
            r.angle = mids[i].first;
            r.group = int(g);
            r.index = int(i);
            r.group_size = int(mids.size());
        }
    }
    return finish(dt.code, LedLayout::Shape::Ring, int(rings.size()), frame, raw);
}

// Groups points into rows by their y (top to bottom) and orders each row
// left to right; ties keep LED order.
int rows_by_y(std::vector<Raw> &raw, const std::vector<int> &row_key)
{
    // row_key must have one entry per point. Each distinct key becomes a row, numbered by its
    // rank. Keys {40, 10, 40, 25} give rows {10, 25, 40}, so the points land in groups 2, 0, 2, 1.
    std::vector<int> keys = row_key;
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::vector<std::vector<int>> members(keys.size());
    for (std::size_t k = 0; k < raw.size(); ++k) {
        const int g = int(std::lower_bound(keys.begin(), keys.end(), row_key[k]) - keys.begin());
        raw[k].group = g;
        members[std::size_t(g)].push_back(int(k));
    }
    for (auto &row : members) {
        std::stable_sort(row.begin(), row.end(),
                         [&raw](int a, int b) { return raw[std::size_t(a)].at.x() < raw[std::size_t(b)].at.x(); });
        for (std::size_t i = 0; i < row.size(); ++i) {
            raw[std::size_t(row[i])].index = int(i);
            raw[std::size_t(row[i])].group_size = int(row.size());
        }
    }
    // Returns the number of distinct keys, which is the number of rows.
    return int(keys.size());
}

// Unlisted views are laid out as Vane360 cells.
CellKind cell_kind(ViewKind view)
{
    switch (view) {
    case ViewKind::PanelView: return CellKind::PanelView;
    case ViewKind::AquaMem: return CellKind::AquaMem;
    default: return CellKind::Vane360;
    }
}

LedLayout cell_led_layout(const DeviceType &dt)
{
    const CellLayout cells = cell_layout(cell_kind(dt.view), dt.code, kCellEnlarged);
    // The frame starts as the picture and grows to cover any cell box outside it.
    QRectF frame(QPointF(0, 0), QSizeF(cells.picture));
    std::vector<Raw> raw;
    std::vector<int> ys, distinct_x;
    for (const QPoint &c : cells.cells) {
        const QRectF box(QPointF(c), QSizeF(cells.cell));
        frame |= box;
        Raw r;
        r.at = box.center();
        raw.push_back(r);
        ys.push_back(c.y());
        distinct_x.push_back(c.x());
    }
    std::sort(distinct_x.begin(), distinct_x.end());
    // columns counts the distinct cell x positions.
    const int columns = int(std::unique(distinct_x.begin(), distinct_x.end()) - distinct_x.begin());

    int groups = 0;
    LedLayout::Shape shape = LedLayout::Shape::Line;
    // rows_by_y would put each cell of a single column in its own row, so the column is ordered by
    // y as one group instead.
    if (columns == 1 && raw.size() > 1) {
        // A single column runs top to bottom as one line.
        std::vector<int> order(raw.size());
        for (std::size_t k = 0; k < order.size(); ++k)
            order[k] = int(k);
        std::stable_sort(order.begin(), order.end(),
                         [&raw](int a, int b) { return raw[std::size_t(a)].at.y() < raw[std::size_t(b)].at.y(); });
        for (std::size_t i = 0; i < order.size(); ++i) {
            Raw &r = raw[std::size_t(order[i])];
            r.group = 0;
            r.index = int(i);
            r.group_size = int(order.size());
        }
        groups = 1;
    } else {
        groups = rows_by_y(raw, ys);
        // A single row stays a Line; two or more rows make a Grid.
        if (groups > 1)
            shape = LedLayout::Shape::Grid;
    }
    return finish(dt.code, shape, groups, frame, raw);
}

LedLayout keyboard_led_layout(const DeviceType &dt)
{
    const KeyboardLayout kb = keyboard_layout(KeyboardSize::Large);
    QRectF frame(QPointF(0, 0), QSizeF(kb.view));
    std::vector<Raw> raw(static_cast<std::size_t>(kKeyboardKeys));
    std::vector<int> pass(static_cast<std::size_t>(kKeyboardKeys));
    for (int k = 0; k < kKeyboardKeys; ++k) {
        const QRectF key(kb.keys[std::size_t(k)]);
        frame |= key;
        // A key answers clicks only in the one unit of its own row, also
        // where it is drawn taller (keypad plus and enter): its LED sits in
        // that part.
        const double row_top = kb.row_y[std::size_t(kb.key_pass[std::size_t(k)])];
        const double top = std::max(key.top(), row_top);
        // Key top 100, bottom 180, row_top 100 and unit 40 give top 100 and bottom 140, so the LED
        // sits at y 120. The outer max stops bottom from going above top.
        const double bottom = std::max(top, std::min(key.bottom(), row_top + kb.unit));
        raw[std::size_t(k)].at = {key.center().x(), (top + bottom) / 2.0};
        pass[std::size_t(k)] = kb.key_pass[std::size_t(k)];
    }
    // Rows are keyed by each key's pass rather than its y. The returned count is not used, because
    // groups is always kKeyboardPasses.
    rows_by_y(raw, pass);
    return finish(dt.code, LedLayout::Shape::Keys, kKeyboardPasses, frame, raw);
}

LedLayout build(int type)
{
    const DeviceType &dt = device_type(type);
    // Types that are not row types, or that have no LEDs, get an empty layout with groups 0.
    if (!is_row_type(type) || dt.leds <= 0) {
        LedLayout empty;
        empty.type = type;
        empty.groups = 0;
        return empty;
    }
    switch (dt.view) {
    case ViewKind::SingleRingView:
    case ViewKind::Ring18View:
    case ViewKind::Ring30View:
    case ViewKind::TriadRingView:
    case ViewKind::QuadRingView: return ring_layout(dt);
    case ViewKind::PanelView:
    case ViewKind::Vane360:
    case ViewKind::AquaMem: return cell_led_layout(dt);
    case ViewKind::Keyboard: return keyboard_led_layout(dt);
    case ViewKind::None: break;
    }
    // ViewKind::None, and any view not listed above, lays the LEDs out as one line.
    return line_layout(dt.leds);
}

// The table covers type codes 0 through kKeyboardType.
constexpr int kLastType = kKeyboardType;

}  // namespace

const LedLayout &led_layout(int type)
{
    // Built together on first use; a function-local static is initialised
    // once even when several threads ask at the same time.
    static const std::array<LedLayout, kLastType + 1> all = [] {
        std::array<LedLayout, kLastType + 1> a;
        for (int t = 0; t <= kLastType; ++t)
            a[std::size_t(t)] = build(t);
        return a;
    }();
    static const LedLayout empty = [] {
        LedLayout e;
        e.groups = 0;
        return e;
    }();
    // Type codes outside the table share one empty layout.
    if (type < 0 || type > kLastType)
        return empty;
    return all[std::size_t(type)];
}

LedLayout line_layout(int n)
{
    LedLayout l;
    l.shape = LedLayout::Shape::Line;
    if (n <= 0) {
        l.groups = 0;
        return l;
    }
    // n square cells side by side.
    std::vector<Raw> raw(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        // Cells are one unit square, so for n = 4 the frame is 4 by 1. The LEDs sit at x 0.125,
        // 0.375, 0.625 and 0.875 with y 0.125, and LED 0 gets angle 270, pointing left of the
        // centre.
        raw[std::size_t(k)].at = {k + 0.5, 0.5};
        raw[std::size_t(k)].index = k;
        raw[std::size_t(k)].group_size = n;
    }
    return finish(0, LedLayout::Shape::Line, 1, QRectF(0, 0, n, 1), raw);
}

}  // namespace hd::fx
