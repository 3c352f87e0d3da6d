#!/usr/bin/env bash
# Installs the Debian packages that building, playing and testing the game need, if any is missing.
# Works as root, or as a user with sudo.
set -euo pipefail

packages=(
  cmake g++ make pkg-config                     # the build
  libsdl2-dev libsdl2-ttf-dev fonts-liberation2 # the game: SDL2, SDL2_ttf, its font
  libgtest-dev libbenchmark-dev                 # unit tests and benchmarks
  xvfb xdotool x11-utils x11-apps imagemagick python3 python3-xlib libxtst-dev libfaketime  # end-to-end tests
  valgrind desktop-file-utils dpkg-dev file     # reliability and packaging checks
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
