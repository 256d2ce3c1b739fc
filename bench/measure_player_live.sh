#!/bin/sh
# CPU of `halodraft --live EFFECT` at 80 rows on 16 virtual boxes, following
# a music-like sound file instead of the desktop's sound, without a display:
#   bench/measure_player_live.sh <build dir> [seconds, default 30] [effect, default spectrum_bars]
# The layout (16 boxes x 5 ports of 54-LED fans) is the largest project's.
# See measure_player in largest_world.sh for what is measured.
set -eu
build=$(cd "$1" && pwd)
seconds=${2:-30}
effect=${3:-spectrum_bars}
blocks=1
. "$(dirname "$0")/largest_world.sh"
"$build/bench/make_live_sound" "$world/music.wav" 10
measure_player "live $effect, 80 rows" --live "$effect" --audio-file "$world/music.wav"
