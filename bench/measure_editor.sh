#!/bin/sh
# Resident memory of the editor with the largest project open, under an Xvfb
# of its own, on 16 virtual boxes:
#   bench/measure_editor.sh <build dir> [blocks per row, default 999]
# Prints the editor's resident set ten seconds after it started with the
# file (the open is done by then), its anonymous part and its high-water mark.
set -eu
build=$(cd "$1" && pwd)
blocks=${2:-999}
. "$(dirname "$0")/largest_world.sh"
display=$((200 + $$ % 300))
Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
env -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS DISPLAY=":$display" QT_QPA_PLATFORM=xcb \
    XDG_RUNTIME_DIR="$world/run" XDG_CONFIG_HOME="$world/config" HOME="$world" TMPDIR="$world/tmp" \
    "$build/halodraft" --virtual=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15 "$world/effect.db" >"$world/said.txt" 2>&1 &
pid=$!
sleep 10
kill -0 "$pid" || { cat "$world/said.txt"; kill "$xvfb"; exit 1; }
awk -v blocks="$blocks" '/^VmRSS/ {rss=$2} /^RssAnon/ {anon=$2} /^VmHWM/ {hwm=$2}
    END {printf "80 rows x %d blocks open: resident %.1f MiB (anonymous %.1f MiB), high-water %.1f MiB\n",
         blocks, rss / 1024, anon / 1024, hwm / 1024}' "/proc/$pid/status"
kill -TERM "$pid"
{ wait "$pid"; } 2>/dev/null || true
kill "$xvfb"
{ wait "$xvfb"; } 2>/dev/null || true
