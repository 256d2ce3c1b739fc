#!/usr/bin/env bash
# Screenshots of the editor for checking that every text fits: the main
# window, the help panel, the close dialog and the set-up, each at the DPI
# Xvfb reports by default and at exactly 96.
#
#   tools/screenshots.sh [BINARY] [OUT_DIR]
#
# BINARY defaults to build/halodraft, OUT_DIR to build/screenshots. Each run
# starts the editor with a private home, virtual boxes 0 and 1, and a
# controller layout of varied devices (or none, for the set-up). Needs Xvfb,
# xdotool and ImageMagick's import and convert; missing ones are installed
# when running as root.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BIN=${1:-$ROOT/build/halodraft}
OUT=${2:-$ROOT/build/screenshots}
mkdir -p "$OUT"

for c in Xvfb:xvfb xdotool:xdotool import:imagemagick; do
  if ! command -v "${c%%:*}" >/dev/null 2>&1; then
    [ "$(id -u)" = 0 ] || { echo "screenshots: ${c%%:*} is missing" >&2; exit 2; }
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${c##*:}" >/dev/null
  fi
done

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# A layout with a ring, a quad fan, the panel, the radiators, the strip and
# the memory module, on two boxes.
layout() {
  cat <<'EOF'
[0]
device0=4
name0=Vane360 Plus
device1=13
name1=Tessel
device2=7
name2=GFX Plus
device3=8
name3=Glint Plus
device4=9
name4=AquaMem
[1]
device0=1
name0=Orbix Plus
device4=17
name4=Orbix Quad
[Controllerbox]
status=1
EOF
}

# shot NAME DPI WITH_LAYOUT ACTIONS: one editor run, one screenshot of its window.
shot() {
  local name=$1 dpi=$2 with_layout=$3 actions=$4
  local home="$WORK/home-$name-$dpi"
  mkdir -p "$home/run" "$home/tmp" "$home/Vk/HaloDraft"
  chmod 700 "$home/run"
  [ "$with_layout" = 1 ] && layout >"$home/Vk/HaloDraft/BoxInformatin.ini"
  local display=$((100 + RANDOM % 400))
  local dpi_arg=()
  [ "$dpi" = default ] || dpi_arg=(-dpi "$dpi")
  Xvfb ":$display" -screen 0 1600x1000x24 "${dpi_arg[@]}" -nolisten tcp >/dev/null 2>&1 &
  local xvfb=$!
  for _ in $(seq 50); do DISPLAY=":$display" xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
  DISPLAY=":$display" QT_QPA_PLATFORM=xcb QT_XCB_GL_INTEGRATION=none HOME="$home" XDG_CONFIG_HOME="$home" \
    XDG_RUNTIME_DIR="$home/run" TMPDIR="$home/tmp" HALODRAFT_VIRTUAL_BOXES=0,1 "$BIN" >/dev/null 2>&1 &
  local editor=$!
  sleep 4
  if [ -n "$actions" ]; then
    IFS=';' read -ra steps <<<"$actions"
    for s in "${steps[@]}"; do
      # shellcheck disable=SC2086
      DISPLAY=":$display" xdotool $s
      sleep 0.4
    done
  fi
  sleep 1
  DISPLAY=":$display" import -window root -crop 1200x800+0+0 +repage "$OUT/$name-$dpi.png"
  echo "screenshots: $OUT/$name-$dpi.png"
  kill "$editor" 2>/dev/null || true
  sleep 0.5
  kill -9 "$editor" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
}

for dpi in default 96; do
  shot main "$dpi" 1 ""
  shot help "$dpi" 1 "mousemove 29 129;click 1"
  # Wave on the first row makes the project differ from the saved one, so
  # closing asks.
  shot close "$dpi" 1 "mousemove 29 238;click 1;mousemove 1180 15;click 1"
  shot setup "$dpi" 0 "mousemove 764 584;click 1"
done
