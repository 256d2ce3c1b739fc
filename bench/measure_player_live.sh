#!/bin/sh
# CPU of `halodraft --live EFFECT` at 80 rows on 16 virtual boxes, following
# a music-like sound file instead of the desktop's sound, without a display:
#   bench/measure_player_live.sh <build dir> [seconds, default 30] [effect, default spectrum_bars]
# CPU is the player's user + system time (from /proc/<pid>/stat) over the
# measured window, after a 5 s start, in percent of one core. The virtual
# boxes run inside the player and are counted with it; they keep no
# transfers in memory here (HALODRAFT_VIRTUAL_MEMORY=0) and write no capture.
# The layout (16 boxes x 5 ports of 54-LED fans) is the largest project's.
set -eu
build=$(cd "$1" && pwd)
seconds=${2:-30}
effect=${3:-spectrum_bars}
blocks=1
. "$(dirname "$0")/largest_world.sh"
"$build/bench/make_live_sound" "$world/music.wav" 10

env -u DISPLAY -u WAYLAND_DISPLAY -u HALODRAFT_CAPTURE \
    XDG_RUNTIME_DIR="$world/run" XDG_CONFIG_HOME="$world/config" HOME="$world" TMPDIR="$world/tmp" \
    HALODRAFT_COMPANION_PORT=0 HALODRAFT_VIRTUAL_MEMORY=0 \
    "$build/halodraft" --live "$effect" --audio-file "$world/music.wav" \
    --virtual=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15 \
    >"$world/said.txt" 2>&1 &
pid=$!
sleep 5
kill -0 "$pid" || { cat "$world/said.txt"; exit 1; }
head -1 "$world/said.txt"

ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
start_ticks=$(ticks)
start_ns=$(date +%s%N)
sleep "$seconds"
end_ticks=$(ticks)
end_ns=$(date +%s%N)
hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")
kill -TERM "$pid"
wait "$pid" && status=0 || status=$?

awk -v t=$((end_ticks - start_ticks)) -v hz="$hz" -v ns=$((end_ns - start_ns)) -v hwm="$hwm" \
    -v effect="$effect" -v status="$status" 'BEGIN {
    printf "live %s, 80 rows: CPU %.2f %% of one core over %.1f s; resident high-water %.1f MiB; exit %d\n",
           effect, 100 * t / hz / (ns / 1e9), ns / 1e9, hwm / 1024, status
}'
