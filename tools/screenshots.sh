#!/usr/bin/env bash
# Screenshots of the editor for checking that every text fits: the main
# window, the help panel, the close dialog and the set-up, each at the DPI
# Xvfb reports by default and at exactly 96; and the background play dialog
# once per state of the background player (playing, paused, stopped, failed,
# off), at the default DPI.
#
#   tools/screenshots.sh [BINARY] [OUT_DIR] [all|main|background|sizes|first]
#
# sizes: the main window at its default size, at 1366 x 768 and at
# 1920 x 1080; first: the pictures of the README's first steps.
#
# BINARY defaults to build/halodraft, OUT_DIR to build/screenshots. Each run
# starts the editor with a private home, virtual boxes 0 and 1, and a
# controller layout of varied devices (or none, for the set-up). The
# background pictures run the editor on a private session bus against the
# tests' stand-in for systemd's user manager (tests/fake_systemd_manager
# beside BINARY, or FAKE_MANAGER), with a player state file written here.
# Needs Xvfb, xdotool, dbus-daemon and ImageMagick's import and convert;
# missing ones are installed when running as root.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BIN=${1:-$ROOT/build/halodraft}
OUT=${2:-$ROOT/build/screenshots}
WHICH=${3:-all}
FAKE=${FAKE_MANAGER:-$(dirname "$BIN")/tests/fake_systemd_manager}
mkdir -p "$OUT"

for c in Xvfb:xvfb xdotool:xdotool import:imagemagick dbus-daemon:dbus-daemon; do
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

# shot NAME DPI WITH_LAYOUT ACTIONS [VAR=VALUE...]: one editor run, one
# screenshot of its window; the variables go to the editor's environment.
shot() {
  local name=$1 dpi=$2 with_layout=$3 actions=$4
  shift 4
  local home="$WORK/home-$name-$dpi"
  mkdir -p "$home/run" "$home/tmp" "$home/Vk/HaloDraft"
  chmod 700 "$home/run"
  [ "$with_layout" = 1 ] && layout >"$home/Vk/HaloDraft/BoxInformatin.ini"
  local display=$((100 + RANDOM % 400))
  local dpi_arg=()
  [ "$dpi" = default ] || dpi_arg=(-dpi "$dpi")
  Xvfb ":$display" -screen 0 "${SCREEN:-1600x1000}x24" "${dpi_arg[@]}" -nolisten tcp >/dev/null 2>&1 &
  local xvfb=$!
  for _ in $(seq 50); do DISPLAY=":$display" xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
  DISPLAY=":$display" QT_QPA_PLATFORM=xcb QT_XCB_GL_INTEGRATION=none HOME="$home" XDG_CONFIG_HOME="$home" \
    XDG_RUNTIME_DIR="$home/run" TMPDIR="$home/tmp" HALODRAFT_VIRTUAL_BOXES=0,1 \
    env -u DBUS_SESSION_BUS_ADDRESS "$@" "$BIN" >/dev/null 2>&1 &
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
  DISPLAY=":$display" import -window root -crop "${CROP:-1200x800}+0+0" +repage "$OUT/$name-$dpi.png"
  echo "screenshots: $OUT/$name-$dpi.png"
  kill "$editor" 2>/dev/null || true
  sleep 0.5
  kill -9 "$editor" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait "$editor" "$xvfb" 2>/dev/null || true
}

# background STATE ACTIVE FILE_STATE MESSAGE: the background play dialog
# while the player's state file says STATE (none for "off") and the
# stand-in manager says the unit is ACTIVE and FILE_STATE.
background() {
  local state=$1 active=$2 file_state=$3 message=$4
  local home="$WORK/home-background-$state-default"
  local project="$home/Documents/HaloDraft/evening.db"
  mkdir -p "$home/run" "$home/Vk/HaloDraft" "$home/Documents/HaloDraft" "$home/bus"
  chmod 700 "$home/run"
  : >"$project"
  printf '[Player]\nproject="%s"\n' "$project" >"$home/Vk/HaloDraft/application.ini"
  printf '%s\n' '<busconfig>' '  <type>session</type>' "  <listen>unix:dir=$home/bus</listen>" \
    '  <auth>EXTERNAL</auth>' '  <policy context="default">' \
    '    <allow send_destination="*" eavesdrop="true"/>' '    <allow eavesdrop="true"/>' \
    '    <allow own="*"/>' '  </policy>' '</busconfig>' >"$home/bus.conf"
  local address bus_pid
  { read -r address; read -r bus_pid; } < <(dbus-daemon --config-file="$home/bus.conf" --fork \
    --print-address=1 --print-pid=1)
  DBUS_SESSION_BUS_ADDRESS=$address "$FAKE" --log "$home/calls.log" --known --active "$active" \
    --file-state "$file_state" &
  local fake=$!
  for _ in $(seq 50); do
    DBUS_SESSION_BUS_ADDRESS=$address dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.systemd1 2>/dev/null | grep -q true && break
    sleep 0.1
  done
  # A running player's pid must be alive: the stand-in's serves.
  [ "$state" = off ] || printf '{"state":"%s","project":"%s","message":"%s","pid":%d,"time":"%s"}' \
    "$state" "$project" "$message" "$fake" "$(date +%Y-%m-%dT%H:%M:%S)" \
    >"$home/run/halodraft-player-$(id -u).json"
  shot "background-$state" default 1 "mousemove 200 15;click 1" DBUS_SESSION_BUS_ADDRESS="$address"
  kill "$fake" "$bus_pid" 2>/dev/null || true
  wait "$fake" 2>/dev/null || true
}

if [ "$WHICH" = all ] || [ "$WHICH" = main ]; then
  for dpi in default 96; do
    shot main "$dpi" 1 ""
    shot help "$dpi" 1 "mousemove 29 129;click 1"
    # Wave on the first row makes the project differ from the saved one, so
    # closing asks.
    shot close "$dpi" 1 "mousemove 29 238;click 1;mousemove 1180 15;click 1"
    shot setup "$dpi" 0 "mousemove 764 584;click 1"
  done
fi

if [ "$WHICH" = all ] || [ "$WHICH" = background ]; then
  [ -x "$FAKE" ] || { echo "screenshots: $FAKE is missing (build the target fake_systemd_manager)" >&2; exit 2; }
  background playing active enabled \
    "playing $WORK/home-background-playing-default/Documents/HaloDraft/evening.db (7 rows) on boxes 0, 1"
  background paused active enabled \
    "the editor runs: waiting for it to end before playing $WORK/home-background-paused-default/Documents/HaloDraft/evening.db"
  background stopped inactive enabled "stopped: every port is dark"
  background failed failed enabled \
    "no controller box of the layout in $WORK/home-background-failed-default/Vk/HaloDraft/BoxInformatin.ini answered"
  background off inactive disabled ""
fi

if [ "$WHICH" = all ] || [ "$WHICH" = sizes ]; then
  for size in 1366x768 1920x1080; do
    SCREEN=1920x1080 CROP=$size shot "size-$size" default 1 \
      "search --onlyvisible --name ^HaloDraft windowmove 0 0 windowsize ${size%x*} ${size#*x}"
  done
  SCREEN=1920x1080 shot "size-1200x800" default 1 ""
fi

if [ "$WHICH" = all ] || [ "$WHICH" = first ]; then
  # 1. The set-up: boxes found (here the virtual ones), devices on ports.
  shot first-1-setup default 0 "mousemove 764 584;click 1;mousemove 110 120;click 1"
  # 2. A double click on a picture opens its LEDs; a color, then clicks paint.
  paint="mousemove 245 100;click --repeat 2 --delay 80 1;sleep 1;mousemove 994 314;click 1"
  paint="$paint;mousemove 582 101;click 1;mousemove 764 282;click 1;mousemove 400 282;click 1"
  shot first-2-paint default 1 "$paint"
  # 3. An effect: Wave fills the selected row with blocks.
  shot first-3-effect default 1 "mousemove 90 550;click 1;mousemove 29 238;click 1"
  # 4. Play: the pictures show what goes to the boxes.
  shot first-4-play default 1 "mousemove 90 550;click 1;mousemove 29 238;click 1;mousemove 19 602;click 1;sleep 2"
  # 5. Save.
  shot first-5-save default 1 "mousemove 90 550;click 1;mousemove 29 238;click 1;mousemove 145 80;click 1;sleep 1"
fi
