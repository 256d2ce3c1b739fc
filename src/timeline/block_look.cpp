#include "timeline/block_look.h"

namespace hd {

GradientSpec gradient_spec(int type)
{
    switch (type) {
    case 1: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 15:
        return {12, 0.083};
    case 2: case 14:
        return {6, 0.16};
    case 3:
        return {9, 0.1};
    case 4:
        return {18, 0.05};
    case 5:
        return {30, 0.03};
    case 6: case 16:
        return {36, 0.027};
    case 17:
        return {54, 0.018};
    case 20:
        return {113, 0.009};
    default:
        return {};
    }
}

}  // namespace hd
