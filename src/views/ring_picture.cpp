/*
 * Paints a ring view's drawing plan directly, and builds and composes RingPicture, which turns the
 * same plan into a fixed image plus per-LED weight tables. build paints once with every LED black,
 * then once per group of three LEDs lit pure red, green and blue, and reads each LED's weight at a
 * pixel from how far its channel rose. The weights are sorted into solid runs, edges one LED alone
 * reaches, and edges that are shared or translucent; compose rebuilds frame_ from these lists
 * without painting. shared hands one picture per drawing and pixel ratio to all views.
 */
#include "views/ring_picture.h"

#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/globals.h"
#include "app/resources.h"

namespace hd {

namespace {

// Clamps to 0..255: 300 gives 255, -4 gives 0.
int level(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Four pixels at a time (GCC's and Clang's portable vectors).
using Lanes = std::uint32_t __attribute__((vector_size(16)));

// An opaque pixel `fixed` plus the color (red and blue in `rb`, green in
// `gg`) times `w` / 255, each channel rounded and stopping at 255; red and
// blue share one word, as Qt's own blending does it. For one pixel or four.
template <typename V>
V add_weighted(V fixed, V w, std::uint32_t rb, std::uint32_t gg)
{
    // Red and blue sit 16 bits apart, so one multiply weights both; adding 0x80, then t plus t >>
    // 8, then >> 8 rounds x / 255 exactly. Example: channel 200, weight 128: 25600 + 128 = 25728,
    // plus 100 gives 25828, >> 8 gives 100, the rounded 100.4.
    V t = rb * w + 0x00800080u;
    t = ((t + ((t >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    V u = gg * w + 0x80u;
    u = ((u + (u >> 8)) >> 8) & 0xffu;
    V sum_rb = (fixed & 0x00ff00ffu) + t;
    V sum_g = ((fixed >> 8) & 0xffu) + u;
    // A sum is at most 510, so bit 8 of a field flags overflow; over minus over >> 8 turns 0x100
    // into 0xff, and the OR saturates that channel at 255 without touching its neighbour.
    const V over_rb = sum_rb & 0x01000100u, over_g = sum_g & 0x100u;
    sum_rb = (sum_rb | (over_rb - (over_rb >> 8))) & 0x00ff00ffu;
    sum_g = (sum_g | (over_g - (over_g >> 8))) & 0xffu;
    // Alpha is forced to 255, so only opaque fixed pixels may come here; build routes only those.
    return 0xff000000u | sum_rb | sum_g << 8;
}

}  // namespace

// Steps are painted in ring_plan's order, so later steps cover earlier ones; with null leds, or an
// LED index outside 0..count-1, a sector is black.
void paint_ring_plan(QPainter &p, const RingShape &shape, int side, int pen, int type, const Rgb *leds, int count)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const RingStep &step : ring_plan(shape, side, pen, type)) {
        const QRect box(step.offset, step.offset, step.size, step.size);
        switch (step.kind) {
        case RingStep::Pies: {
            QPen outline(QColor(100, 100, 100), step.pen);
            outline.setCapStyle(Qt::FlatCap);
            p.setPen(outline);
            // Sector start and span are degrees clockwise from 12 o'clock, as the conversion to
            // Qt's angles below implies.
            for (const LedSector &s : step.sectors) {
                const Rgb c = leds && s.led >= 0 && s.led < count ? leds[s.led] : Rgb{};
                p.setBrush(QColor(level(c.r), level(c.g), level(c.b)));
                // Qt counts 1/16 degrees counter-clockwise from 3 o'clock.
                p.drawPie(box, int(std::lround((90.0 - s.start) * 16)), int(std::lround(-s.span * 16)));
            }
            break;
        }
        case RingStep::Disc:
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(step.grey, step.grey, step.grey));
            p.drawEllipse(box);
            break;
        case RingStep::Picture: {
            // A null picture is skipped and leaves the earlier steps showing.
            const QPixmap pix = cached_picture(step.picture);
            if (!pix.isNull())
                p.drawPixmap(box, pix);
            break;
        }
        case RingStep::Outline:
            p.setPen(QPen(QColor(step.grey, step.grey, step.grey), step.pen));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(box);
            break;
        }
    }
}

// Expired entries are dropped on each call, then the first live matching picture is reused;
// otherwise a new one is built and held only weakly here, so it goes with its last holder.
std::shared_ptr<RingPicture> RingPicture::shared(const RingShape &shape, int side, int pen, int type, qreal pixel_ratio)
{
    static std::vector<std::weak_ptr<RingPicture>> made;
    made.erase(std::remove_if(made.begin(), made.end(), [](const auto &w) { return w.expired(); }), made.end());
    for (const std::weak_ptr<RingPicture> &w : made) {
        std::shared_ptr<RingPicture> p = w.lock();
        if (p && p->matches(shape, side, pen, type, pixel_ratio))
            return p;
    }
    auto p = std::make_shared<RingPicture>();
    p->build(shape, side, pen, type, pixel_ratio);
    made.push_back(p);
    return p;
}

// Of the shape only member, LED count and scale are compared; pixel ratios must be exactly equal.
bool RingPicture::matches(const RingShape &shape, int side, int pen, int type, qreal pixel_ratio) const
{
    return built_ && shape.member == shape_.member && shape.leds == shape_.leds && shape.scale == shape_.scale &&
           side == side_ && pen == pen_ && type == type_ && pixel_ratio == ratio_;
}

void RingPicture::build(const RingShape &shape, int side, int pen, int type, qreal pixel_ratio)
{
    shape_ = shape;
    side_ = side;
    pen_ = pen;
    type_ = type;
    ratio_ = pixel_ratio;
    built_ = true;

    // The LED count is the highest sector index plus one; an index the plan never draws still
    // counts and just gets empty lists.
    int leds = 0;
    for (const RingStep &step : ring_plan(shape, side, pen, type))
        for (const LedSector &s : step.sectors)
            leds = std::max(leds, s.led + 1);

    // Side in device pixels, rounded up and at least 1: a 101-pixel widget at ratio 1.5 gives 152.
    const int extent = std::max(1, int(std::ceil(ring_widget_side(side) * pixel_ratio)));
    std::vector<Rgb> colors(std::size_t(leds), Rgb{});
    auto render = [&] {
        QImage img(extent, extent, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(pixel_ratio);
        // Transparent fill leaves pixels no step covers at alpha 0; compose never touches them.
        img.fill(Qt::transparent);
        QPainter p(&img);
        paint_ring_plan(p, shape, side, pen, type, colors.data(), leds);
        return img;
    };
    base_ = render();
    // Dropping frame_ makes the next compose allocate it again and copy base_ in full.
    frame_ = QImage();

    // Three LEDs per painting, one per color channel: where LED k adds to a
    // pixel, its channel rises above the fixed part by exactly its weight.
    using Weights = std::vector<std::pair<std::uint32_t, std::uint8_t>>;
    std::vector<Weights> found(static_cast<std::size_t>(leds));
    // Pixel indices are word offsets y * stride + x, valid alike in base_, every shot and frame_,
    // which share size and format.
    const int stride = base_.bytesPerLine() / 4;
    for (int first = 0; first < leds; first += 3) {
        // Example: 18 LEDs take six extra paintings; 20 take seven, the last with two LEDs lit.
        const int lit = std::min(3, leds - first);
        for (int c = 0; c < lit; ++c)
            colors[std::size_t(first + c)] = {c == 0 ? 255 : 0, c == 1 ? 255 : 0, c == 2 ? 255 : 0};
        const QImage shot = render();
        for (int c = 0; c < lit; ++c)
            colors[std::size_t(first + c)] = Rgb{};
        for (int y = 0; y < extent; ++y) {
            const auto *a = reinterpret_cast<const QRgb *>(base_.constScanLine(y));
            const auto *f = reinterpret_cast<const QRgb *>(shot.constScanLine(y));
            for (int x = 0; x < extent; ++x) {
                if (a[x] == f[x])
                    continue;
                // Each lit LED owns one channel: the red rise belongs to the group's first LED,
                // green to the second, blue to the third.
                const int rise[3] = {qRed(f[x]) - qRed(a[x]), qGreen(f[x]) - qGreen(a[x]), qBlue(f[x]) - qBlue(a[x])};
                for (int c = 0; c < lit; ++c)
                    if (rise[c] > 0)
                        found[std::size_t(first + c)].push_back({std::uint32_t(y * stride + x), std::uint8_t(rise[c])});
            }
        }
    }

    // A pixel is solid for LED k when k alone reaches it, at full weight,
    // and the fixed part there is opaque black: it shows k's color as is.
    std::vector<std::uint8_t> reached(std::size_t(base_.sizeInBytes() / 4), 0);
    // Counts the LEDs reaching each pixel, stopping at 2, which is all that solid and alone need.
    for (const Weights &w : found)
        for (const auto &entry : w)
            reached[entry.first] = std::uint8_t(std::min(2, reached[entry.first] + 1));
    const auto *fixed = reinterpret_cast<const QRgb *>(base_.constBits());
    auto solid = [&](const std::pair<std::uint32_t, std::uint8_t> &entry) {
        return entry.second == 255 && reached[entry.first] == 1 && fixed[entry.first] == qRgba(0, 0, 0, 255);
    };

    // One entry more than LEDs, so LED k's range always ends at the next entry.
    first_.assign(std::size_t(leds) + 1, 0);
    first_translucent_.assign(std::size_t(leds), 0);
    first_run_.assign(std::size_t(leds) + 1, 0);
    first_single_.assign(std::size_t(leds) + 1, 0);
    single_pixel_.clear();
    single_fixed_.clear();
    single_weight_.clear();
    pixel_.clear();
    weight_.clear();
    run_start_.clear();
    run_length_.clear();
    edge_pixels_.clear();
    solid_pixels_ = 0;
    for (int k = 0; k < leds; ++k) {
        Weights &w = found[std::size_t(k)];
        // Sorting by pixel index puts neighbouring solid pixels next to each other so they merge
        // into runs.
        std::sort(w.begin(), w.end());
        first_[std::size_t(k)] = int(pixel_.size());
        first_run_[std::size_t(k)] = int(run_start_.size());
        first_single_[std::size_t(k)] = int(single_pixel_.size());
        // Edges that k alone reaches over opaque pixels; then those shared
        // with another LED over opaque pixels, then those over the
        // translucent rim.
        for (int pass = 0; pass < 3; ++pass) {
            if (pass == 2)
                first_translucent_[std::size_t(k)] = int(pixel_.size());
            for (const auto &entry : w) {
                if (solid(entry))
                    continue;
                const bool opaque = qAlpha(fixed[entry.first]) == 255;
                const bool alone = opaque && reached[entry.first] == 1;
                if (pass == 0 && alone) {
                    single_pixel_.push_back(entry.first);
                    single_fixed_.push_back(fixed[entry.first]);
                    single_weight_.push_back(entry.second);
                } else if ((pass == 1 && opaque && !alone) || (pass == 2 && !opaque)) {
                    pixel_.push_back(entry.first);
                    weight_.push_back(entry.second);
                }
            }
        }
        for (const auto &entry : w) {
            if (!solid(entry))
                continue;
            ++solid_pixels_;
            // A pixel extends the last run only if that run is k's and ends right before it:
            // pixels 40, 41, 42, 50 give runs (40, 3) and (50, 1).
            if (int(run_start_.size()) > first_run_[std::size_t(k)] &&
                run_start_.back() + run_length_.back() == entry.first)
                ++run_length_.back();
            else {
                run_start_.push_back(entry.first);
                run_length_.push_back(1);
            }
        }
    }
    // Closing entries so the last LED's ranges end too.
    first_[std::size_t(leds)] = int(pixel_.size());
    first_run_[std::size_t(leds)] = int(run_start_.size());
    first_single_[std::size_t(leds)] = int(single_pixel_.size());
    // A pixel shared by several LEDs appears here once, so compose resets it once before they all
    // add to it.
    edge_pixels_ = pixel_;
    std::sort(edge_pixels_.begin(), edge_pixels_.end());
    edge_pixels_.erase(std::unique(edge_pixels_.begin(), edge_pixels_.end()), edge_pixels_.end());
    frame_fresh_ = false;
}

// LEDs at or beyond count are composed as black.
const QImage &RingPicture::compose(const Rgb *leds, int count)
{
    // Reallocates when build changed the base size or format; the new buffer then gets a full copy
    // of base_.
    if (frame_.size() != base_.size() || frame_.format() != base_.format()) {
        frame_ = QImage(base_.size(), base_.format());
        frame_.setDevicePixelRatio(base_.devicePixelRatio());
        frame_fresh_ = false;
    }
    if (base_.isNull())
        return frame_;
    if (!frame_fresh_) {
        // The full copy happens once per buffer; later frames count on unreached pixels keeping
        // their base value.
        std::memcpy(frame_.bits(), base_.constBits(), std::size_t(base_.sizeInBytes()));
        frame_fresh_ = true;
    }
    auto *px = reinterpret_cast<QRgb *>(frame_.bits());
    const auto *fixed = reinterpret_cast<const QRgb *>(base_.constBits());
    // Summed edges are reset first; solid runs and single edges are overwritten whole and need no
    // reset.
    for (std::uint32_t i : edge_pixels_)
        px[i] = fixed[i];
    const int n = std::min(count, led_count());
    for (int k = 0; k < led_count(); ++k) {
        const Rgb c = k < n ? leds[k] : Rgb{};
        const int r = level(c.r), g = level(c.g), b = level(c.b);
        const QRgb shown = qRgba(r, g, b, 255);
        for (int run = first_run_[std::size_t(k)]; run < first_run_[std::size_t(k) + 1]; ++run)
            std::fill_n(px + run_start_[std::size_t(run)], run_length_[std::size_t(run)], shown);
        // rb packs red and blue 16 bits apart as add_weighted expects, which lands red at bits
        // 16..23 as in QRgb.
        const std::uint32_t rb = std::uint32_t(r << 16 | b), gg = std::uint32_t(g);
        // The edges k alone reaches are written whole (black too: they are
        // never set back), four at a time.
        const int from = first_single_[std::size_t(k)], to = first_single_[std::size_t(k) + 1];
        int e = from;
        // Four entries at a time, the rest one by one below.
        for (; e + 4 <= to; e += 4) {
            Lanes fixed4, w4;
            std::memcpy(&fixed4, single_fixed_.data() + e, sizeof fixed4);
            std::memcpy(&w4, single_weight_.data() + e, sizeof w4);
            const Lanes out = add_weighted(fixed4, w4, rb, gg);
            for (int i = 0; i < 4; ++i)
                px[single_pixel_[std::size_t(e + i)]] = out[i];
        }
        for (; e < to; ++e)
            px[single_pixel_[std::size_t(e)]] = add_weighted(single_fixed_[std::size_t(e)], single_weight_[std::size_t(e)], rb, gg);
        if ((r | g | b) == 0)
            continue;  // black adds nothing to a shared edge
        const int translucent = first_translucent_[std::size_t(k)];
        // Opaque shared edges accumulate on top of what earlier LEDs added, saturating at 255.
        for (e = first_[std::size_t(k)]; e < translucent; ++e) {
            QRgb &p = px[pixel_[std::size_t(e)]];
            p = add_weighted(p, std::uint32_t(weight_[std::size_t(e)]), rb, gg);
        }
        const int end = first_[std::size_t(k) + 1];
        for (e = translucent; e < end; ++e) {
            QRgb &p = px[pixel_[std::size_t(e)]];
            const int w = weight_[std::size_t(e)];
            // Translucent rim pixels keep their alpha; each channel is capped at it to stay valid
            // premultiplied.
            const int a = qAlpha(p);
            // Premultiplied: no channel may pass the alpha, whatever rounding did.
            p = qRgba(std::min(a, qRed(p) + (w * r + 127) / 255), std::min(a, qGreen(p) + (w * g + 127) / 255),
                      std::min(a, qBlue(p) + (w * b + 127) / 255), a);
        }
    }
    return frame_;
}

}  // namespace hd
