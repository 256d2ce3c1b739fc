/*
 * Picks the sound a live effect follows, a WAV file source when a path is given and desktop
 * capture otherwise, and names that choice for the user.
 */
#include "live/sound_source.h"

#include "audio/pulse_capture.h"
#include "audio/wav_source.h"

namespace hd {

std::unique_ptr<audio::AudioSource> make_sound_source(const std::string &audio_file)
{
    if (!audio_file.empty())
        return std::make_unique<audio::WavSource>(audio_file, true);
    return std::make_unique<audio::PulseCapture>();
}

std::string sound_source_name(const std::string &audio_file)
{
    // An empty path means capture here too, so the name always matches the source
    // make_sound_source builds.
    return audio_file.empty() ? std::string("the desktop's sound") : audio_file;
}

}  // namespace hd
