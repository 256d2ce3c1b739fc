#!/bin/sh
# Opening the largest project in the editor, under an Xvfb of its own, from
# the file being chosen until the timeline first paints it (the editor's own
# trace), against the sqlite3 command-line shell reading every table of the
# same file to /dev/null:
#   bench/measure_open.sh <build dir> [runs, default 3] [blocks per row, default 999]
# Both read from the page cache: one unmeasured shell read comes first.
set -eu
build=$(cd "$1" && pwd)
runs=${2:-3}
blocks=${3:-999}
. "$(dirname "$0")/largest_world.sh"
display=$((200 + $$ % 300))
Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$world"' EXIT

tables=$(sqlite3 "$world/effect.db" "SELECT name FROM sqlite_master WHERE type = 'table'")
query=""
for t in $tables; do query="$query SELECT * FROM \"$t\";"; done
sqlite3 "$world/effect.db" "$query" >/dev/null

i=0
while [ "$i" -lt "$runs" ]; do
    start=$(date +%s%N)
    sqlite3 "$world/effect.db" "$query" >/dev/null
    end=$(date +%s%N)
    echo "sqlite3 shell, every table: $(( (end - start) / 1000000 )) ms"
    i=$((i + 1))
done

i=0
while [ "$i" -lt "$runs" ]; do
    env -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS DISPLAY=":$display" QT_QPA_PLATFORM=xcb \
        XDG_RUNTIME_DIR="$world/run" XDG_CONFIG_HOME="$world/config" HOME="$world" TMPDIR="$world/tmp" \
        QT_LOGGING_RULES="halodraft.storage.debug=true" \
        "$build/halodraft" --virtual=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15 "$world/effect.db" >"$world/said.txt" 2>&1 &
    pid=$!
    waited=0
    until grep -q "painted after" "$world/said.txt"; do
        kill -0 "$pid" 2>/dev/null || { cat "$world/said.txt"; exit 1; }
        [ "$waited" -lt 600 ] || { echo "the editor did not paint the file in 60 s"; kill "$pid"; exit 1; }
        sleep 0.1
        waited=$((waited + 1))
    done
    grep -o "opened .*" "$world/said.txt" | sed "s|$world/||"
    kill -TERM "$pid"
    { wait "$pid"; } 2>/dev/null || true
    i=$((i + 1))
done
