# Shared helpers for the set-up commands. Sourced, not run.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

PACKAGES=(cmake g++ make pkg-config
  qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite libqt5svg5-dev
  libhidapi-dev libusb-1.0-0-dev libbenchmark-dev libsqlite3-dev
  xvfb xauth xdotool openbox x11-utils fonts-dejavu-core fonts-liberation
  desktop-file-utils appstream dbus-daemon
  libfftw3-dev libaubio-dev libsndfile1-dev libpulse-dev pulseaudio pulseaudio-utils)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# build DIR [extra cmake args...]: everything, tests and benchmarks included
build_tree() {
  local dir="$1"; shift
  cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}

# build_editor DIR: the editor and its pictures only, so that a first start
# does not wait for the tests and benchmarks.
build_editor() {
  local dir="$1"; shift
  cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
  cmake --build "$dir" -j "$(nproc)" --target halodraft
}
