#!/usr/bin/env bash
# Installs the Debian packages the build needs when any is missing.
# Usage: tools/deps.sh [game|tests]
set -euo pipefail

common=(cmake ninja-build g++ pkg-config libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev
        libsdl2-image-dev libbox2d-dev nlohmann-json3-dev zlib1g-dev libzstd-dev
        libpugixml-dev libfmt-dev fonts-noto-core fonts-noto-cjk fonts-dejavu-core
        libfluidsynth-dev timgm6mb-soundfont   # the build renders the music with FluidSynth
        libcpp-httplib-dev libsqlite3-dev)     # the leaderboard server
tests=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth clang-14 libclang-rt-14-dev
       chromium tiled)   # the board page in a headless browser; tmxrasterizer draws every map

want=("${common[@]}")
[ "${1:-game}" = tests ] && want+=("${tests[@]}")

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo=(sudo)
else
  echo "Missing packages and no root or sudo. Run:" >&2
  echo "  apt-get install -y ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
