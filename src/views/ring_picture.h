// What a ring view shows, made cheap to repaint during playback.
//
// Painting a ring view draws up to 54 antialiased, outlined pies plus discs,
// pictures and rims; at 25 frames per second over dozens of views that was
// most of the GUI thread's time. Yet only the LED colors change between
// frames, and every drawing step blends linearly in the colors it is given:
// a pixel of the picture is a fixed part plus, for each LED that reaches it,
// a fixed weight times that LED's color. RingPicture paints the plan once
// with every LED black (the fixed part) and a few more times with three LEDs
// at a time lit in red, green and blue (one weight map per channel), keeps
// the weights, and afterwards makes each frame by adding weighted colors to
// the fixed part: no paths, no antialiasing, no allocation.
//
// Most weighted pixels lie inside one LED's sector, where the fixed part is
// opaque black and the LED's color shows as it is: those are kept as runs
// and filled. Only the sectors' edges are added up, and pixels no LED
// reaches are written once, not per frame.
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

#include "timeline/model.h"
#include "devices/ring_geometry.h"

class QPainter;

namespace hd {

// Paints a ring view's plan (devices/ring_geometry.h) at the painter's origin
// with the LED colors `leds`; LEDs at or beyond `count` are black.
void paint_ring_plan(QPainter &p, const RingShape &shape, int side, int pen, int type, const Rgb *leds, int count);

class RingPicture {
public:
    // The picture of this drawing that every view showing it shares (GUI
    // thread only): 80 fans of one kind keep one set of weights and compose
    // in one frame, which then stay in the processor's cache. Made on first
    // use; gone when no view holds it.
    static std::shared_ptr<RingPicture> shared(const RingShape &shape, int side, int pen, int type, qreal pixel_ratio);

    // Whether the weights were made for this drawing.
    bool matches(const RingShape &shape, int side, int pen, int type, qreal pixel_ratio) const;
    // Makes the fixed part and the weights; the image is the widget's size
    // times `pixel_ratio` in device pixels.
    void build(const RingShape &shape, int side, int pen, int type, qreal pixel_ratio);
    // The picture with these LED colors (premultiplied ARGB, carrying the
    // pixel ratio). Valid until the next compose or build.
    const QImage &compose(const Rgb *leds, int count);

    // LEDs the plan draws (highest LED index + 1).
    int led_count() const { return int(first_.empty() ? 0 : first_.size() - 1); }
    // Pixels with a weight, summed over all LEDs.
    int weighted_pixels() const { return int(pixel_.size() + single_pixel_.size()) + solid_pixels_; }

private:
    bool built_ = false;
    RingShape shape_;
    int side_ = 0, pen_ = 0, type_ = 0;
    qreal ratio_ = 1.0;
    QImage base_;   // every LED black
    QImage frame_;  // the last composed picture
    bool frame_fresh_ = false;  // frame_ holds base_ wherever no LED reaches
    // LED k's other edges first_[k] .. first_[k + 1] - 1, shared with other
    // LEDs or over the translucent rim: a pixel index and the weight
    // (0..255) its color is added with.
    std::vector<int> first_;
    std::vector<int> first_translucent_;  // LED k's entries over the translucent rim
    std::vector<std::uint32_t> pixel_;
    std::vector<std::uint8_t> weight_;
    // LED k's solid runs first_run_[k] .. first_run_[k + 1] - 1: pixels only
    // it reaches, at full weight, over opaque black; they show its color.
    std::vector<int> first_run_;
    std::vector<std::uint32_t> run_start_;
    std::vector<std::uint32_t> run_length_;
    int solid_pixels_ = 0;
    // LED k's edges first_single_[k] .. first_single_[k + 1] - 1 that only k
    // reaches, over opaque pixels: written whole each frame from the fixed
    // part and the weight, four at a time.
    std::vector<int> first_single_;
    std::vector<std::uint32_t> single_pixel_;
    std::vector<std::uint32_t> single_fixed_;
    std::vector<std::uint32_t> single_weight_;
    // The pixels of pixel_, each once: set back to the fixed part per frame.
    std::vector<std::uint32_t> edge_pixels_;
};

}  // namespace hd
