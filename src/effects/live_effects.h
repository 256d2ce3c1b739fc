// Effects that follow the sound: each frame's colours come from the
// analysis of what plays now (audio/audio_frame.h), not from the frame
// number, so they run live and are never written into blocks. They are
// declared like every other effect (parameters once, the panel builds
// their controls); their `render` plays them to demo_sound(), a made-up
// song, so that thumbnails and the panel's preview show what they do.
#pragma once

#include <vector>

#include "audio/audio_frame.h"
#include "effects/effect.h"

namespace hd::fx {

// Appends the live effects to the library, in the order the panel lists them.
void add_live_effects(std::vector<EffectDecl> &into);

// The made-up song: a beat every 12.5 frames (120 a minute) from frame 0,
// loud just after each beat, bass strongest, the bands wandering.
audio::AudioFrame demo_sound(int frame);

// A band's loudness at a fractional band position 0 .. kBands - 1, between
// its two neighbours.
float band_at(const audio::AudioFrame &sound, float position);

}  // namespace hd::fx
