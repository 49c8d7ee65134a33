#!/usr/bin/env bash
# Installs every Debian package Tarnvale builds, tests and runs with. Safe to run again: packages
# already present are left alone and nothing is downloaded when all are installed.
#
#   scripts/install-deps.sh          the desktop build, its tests and tools
#   scripts/install-deps.sh --web    also the browser build (emscripten) and its test (Chromium,
#                                    node with Debian's node-ws for the DevTools protocol)
set -euo pipefail

WEB=0
for arg in "$@"; do
  case "$arg" in
    --web) WEB=1 ;;
    *) echo "install-deps: unknown option $arg (use --web)" >&2; exit 2 ;;
  esac
done

PACKAGES=(
  cmake ninja-build g++ make pkg-config git
  libglm-dev libsdl2-dev libgl-dev libgl1-mesa-dri
  libstb-dev fonts-dejavu-core
  libsqlite3-dev sqlite3
  nlohmann-json3-dev libcurl4-openssl-dev libcli11-dev libspdlog-dev
  libcpp-httplib-dev libnotify-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth
  clang-14 libclang-rt-14-dev
  # Bench only: bench/bullet_bench compares the contact work with Bullet's; builds and tests do not
  # need it (the bench is left out where it is missing).
  libbullet-dev
)
if [ "$WEB" = 1 ]; then
  # The browser build copies the header-only libraries above (glm, nlohmann-json, spdlog with fmt,
  # stb) and packs the DejaVu fonts.
  PACKAGES+=(emscripten libfmt-dev chromium nodejs node-ws)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages are installed"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
echo "install-deps: done"
