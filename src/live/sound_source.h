// The sound a live effect follows: a file, played in real time and looped,
// when one is given (--audio-file); otherwise what the desktop plays,
// captured from the sound server.
#pragma once

#include <memory>
#include <string>

#include "audio/audio_source.h"

namespace hd {

std::unique_ptr<audio::AudioSource> make_sound_source(const std::string &audio_file);

// How the source of make_sound_source is named to the user.
std::string sound_source_name(const std::string &audio_file);

}  // namespace hd
