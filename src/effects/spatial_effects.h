// The effects that render over the rig canvas (EffectDecl::spatial): each
// LED's colour follows from where it sits among all the devices, so a sweep
// crosses the case from one device to the next.
#pragma once

#include <vector>

#include "effects/effect.h"

namespace hd::fx {

// Appends the spatial effects to the library, in the order the panel lists them.
void add_spatial_effects(std::vector<EffectDecl> &into);

}  // namespace hd::fx
