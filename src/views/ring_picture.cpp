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

int level(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

}  // namespace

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

    int leds = 0;
    for (const RingStep &step : ring_plan(shape, side, pen, type))
        for (const LedSector &s : step.sectors)
            leds = std::max(leds, s.led + 1);

    const int extent = std::max(1, int(std::ceil(ring_widget_side(side) * pixel_ratio)));
    std::vector<Rgb> colors(std::size_t(leds), Rgb{});
    auto render = [&] {
        QImage img(extent, extent, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(pixel_ratio);
        img.fill(Qt::transparent);
        QPainter p(&img);
        paint_ring_plan(p, shape, side, pen, type, colors.data(), leds);
        return img;
    };
    base_ = render();
    frame_ = QImage();

    // Three LEDs per painting, one per color channel: where LED k adds to a
    // pixel, its channel rises above the fixed part by exactly its weight.
    using Weights = std::vector<std::pair<std::uint32_t, std::uint8_t>>;
    std::vector<Weights> found(static_cast<std::size_t>(leds));
    const int stride = base_.bytesPerLine() / 4;
    for (int first = 0; first < leds; first += 3) {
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
                const int rise[3] = {qRed(f[x]) - qRed(a[x]), qGreen(f[x]) - qGreen(a[x]), qBlue(f[x]) - qBlue(a[x])};
                for (int c = 0; c < lit; ++c)
                    if (rise[c] > 0)
                        found[std::size_t(first + c)].push_back({std::uint32_t(y * stride + x), std::uint8_t(rise[c])});
            }
        }
    }

    first_.assign(std::size_t(leds) + 1, 0);
    pixel_.clear();
    weight_.clear();
    for (int k = 0; k < leds; ++k) {
        first_[std::size_t(k)] = int(pixel_.size());
        for (const auto &[pixel, weight] : found[std::size_t(k)]) {
            pixel_.push_back(pixel);
            weight_.push_back(weight);
        }
    }
    first_[std::size_t(leds)] = int(pixel_.size());
}

const QImage &RingPicture::compose(const Rgb *leds, int count)
{
    if (frame_.size() != base_.size() || frame_.format() != base_.format()) {
        frame_ = QImage(base_.size(), base_.format());
        frame_.setDevicePixelRatio(base_.devicePixelRatio());
    }
    if (base_.isNull())
        return frame_;
    std::memcpy(frame_.bits(), base_.constBits(), std::size_t(base_.sizeInBytes()));
    auto *px = reinterpret_cast<QRgb *>(frame_.bits());
    const int n = std::min(count, led_count());
    for (int k = 0; k < n; ++k) {
        const int r = level(leds[k].r), g = level(leds[k].g), b = level(leds[k].b);
        if ((r | g | b) == 0)
            continue;  // black adds nothing
        const int end = first_[std::size_t(k) + 1];
        for (int e = first_[std::size_t(k)]; e < end; ++e) {
            QRgb &p = px[pixel_[std::size_t(e)]];
            const int w = weight_[std::size_t(e)];
            const int a = qAlpha(p);
            // Premultiplied: no channel may pass the alpha, whatever rounding did.
            p = qRgba(std::min(a, qRed(p) + (w * r + 127) / 255), std::min(a, qGreen(p) + (w * g + 127) / 255),
                      std::min(a, qBlue(p) + (w * b + 127) / 255), a);
        }
    }
    return frame_;
}

}  // namespace hd
