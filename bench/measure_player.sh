#!/bin/sh
# CPU and memory of `halodraft --play` at 80 rows, on 16 virtual boxes,
# without a display:
#   bench/measure_player.sh <build dir> [seconds, default 60] [blocks per row, default 40]
# CPU is the player's user + system time over the measured window (after a
# 5 s start), in percent of one core; memory is its resident set, sampled
# every second, and the kernel's high-water mark at the end. The virtual
# boxes run inside the player and are counted with it; they keep no
# transfers in memory here (HALODRAFT_VIRTUAL_MEMORY=0) and write no capture.
set -eu
build=$(cd "$1" && pwd)
seconds=${2:-60}
blocks=${3:-40}
. "$(dirname "$0")/largest_world.sh"

env -u DISPLAY -u WAYLAND_DISPLAY -u HALODRAFT_CAPTURE \
    XDG_RUNTIME_DIR="$world/run" XDG_CONFIG_HOME="$world/config" HOME="$world" TMPDIR="$world/tmp" \
    HALODRAFT_COMPANION_PORT=0 HALODRAFT_VIRTUAL_MEMORY=0 \
    "$build/halodraft" --play "$world/effect.db" --virtual=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15 \
    >"$world/said.txt" 2>&1 &
pid=$!
sleep 5
kill -0 "$pid" || { cat "$world/said.txt"; exit 1; }
head -1 "$world/said.txt"

ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
rss() { awk '/^VmRSS/ {print $2}' "/proc/$pid/status"; }
hz=$(getconf CLK_TCK)
start_ticks=$(ticks)
start_ns=$(date +%s%N)
max_rss=0
i=0
while [ "$i" -lt "$seconds" ]; do
    sleep 1
    r=$(rss)
    [ "$r" -gt "$max_rss" ] && max_rss=$r
    i=$((i + 1))
done
end_ticks=$(ticks)
end_ns=$(date +%s%N)
hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")
kill -TERM "$pid"
wait "$pid" && status=0 || status=$?

awk -v t=$((end_ticks - start_ticks)) -v hz="$hz" -v ns=$((end_ns - start_ns)) -v rss="$max_rss" -v hwm="$hwm" \
    -v blocks="$blocks" -v status="$status" 'BEGIN {
    printf "80 rows x %d blocks: CPU %.2f %% of one core over %.1f s; resident max %.1f MiB, high-water %.1f MiB; exit %d\n",
           blocks, 100 * t / hz / (ns / 1e9), ns / 1e9, rss / 1024, hwm / 1024, status
}'
