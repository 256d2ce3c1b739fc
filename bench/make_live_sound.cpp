// Writes the music-like sound of live_sound.h as a WAV file, for measuring
// the player's live mode (bench/measure_player_live.sh):
//   make_live_sound <out.wav> [seconds, default 10]
#include <cstdio>
#include <cstdlib>

#include "live_sound.h"

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: make_live_sound <out.wav> [seconds]\n");
        return 2;
    }
    const double seconds = argc == 3 ? std::atof(argv[2]) : 10.0;
    if (!(seconds > 0.0 && seconds <= 600.0)) {
        std::fprintf(stderr, "seconds must be more than 0 and at most 600\n");
        return 2;
    }
    constexpr int kRate = 44100;
    if (!hd::bench::write_wav(argv[1], hd::bench::music_like(kRate, seconds), kRate)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
