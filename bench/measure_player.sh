#!/bin/sh
# CPU and memory of `halodraft --play` at 80 rows, on 16 virtual boxes,
# without a display:
#   bench/measure_player.sh <build dir> [seconds, default 60] [blocks per row, default 40]
# See measure_player in largest_world.sh for what is measured.
set -eu
build=$(cd "$1" && pwd)
seconds=${2:-60}
blocks=${3:-40}
. "$(dirname "$0")/largest_world.sh"
measure_player "80 rows x $blocks blocks" --play "$world/effect.db"
