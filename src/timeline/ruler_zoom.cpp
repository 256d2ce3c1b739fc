/*
 * Doubles or halves pixels per frame and second spacing together, clamped to 2..16 and 50..400,
 * while level counts the steps from 1 to 4.
 */
#include "timeline/ruler_zoom.h"

namespace hd {

RulerZoom::Change RulerZoom::wheel(int delta)
{
    Change c;
    if (delta < 1) {
        pixels_per_frame /= 2;
        second_spacing /= 2;
        if (pixels_per_frame < 2 || second_spacing < 50) {
            pixels_per_frame = 2;
            second_spacing = 50;
        }
        c.zoom = second_spacing / 50;
        // Only a step that changes level sets emitted; at either end c keeps emitted false and
        // carries just the clamped zoom.
        if (level >= 2) {
            --level;
            c = {true, 0, second_spacing / 50};
        }
    } else {
        pixels_per_frame *= 2;
        second_spacing *= 2;
        if (pixels_per_frame > 16 || second_spacing >= 401) {
            pixels_per_frame = 16;
            second_spacing = 400;
        }
        c.zoom = second_spacing / 50;
        if (level < 4) {
            ++level;
            c = {true, 1, second_spacing / 50};
        }
    }
    return c;
}

RulerZoom::Change RulerZoom::reset()
{
    pixels_per_frame = 2;
    second_spacing = 50;
    level = 1;
    return {true, 0, 1};
}

}  // namespace hd
