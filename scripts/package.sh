#!/usr/bin/env bash
# Builds the .deb of the game in a build directory of its own (default build-pkg) and prints its
# path: Debian's layout for games, the system's Liberation Sans linked in, the icons painted, built
# as Debian builds CMake projects (build type None, the compiler flags and hardening that
# dpkg-buildflags gives, and nothing added). The same sources always give the same .deb, byte for
# byte, whatever the build directory, with or without git and whoever owns the tree: the time
# stamps come from SOURCE_DATE_EPOCH (the time of packaging/changelog's newest entry unless it is
# set), and no build path reaches the programs.
#   scripts/package.sh [build-dir]
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m -- "${1:-$source_dir/build-pkg}")

"$source_dir/scripts/install-deps.sh" play package
# The directories of the .deb take their mode from the umask they are made under.
umask 022

# Debian's flags, without -g: debug information would carry the build directory into the
# programs' build ids, which stripping keeps.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags() { (cd "$source_dir" && dpkg-buildflags --get "$1") | tr ' ' '\n' | grep -vx -- '-g' | tr '\n' ' '; }
prefix_map="-ffile-prefix-map=$source_dir=. -ffile-prefix-map=$build=."
export CPPFLAGS="$(flags CPPFLAGS)"
export CXXFLAGS="$(flags CXXFLAGS) $CPPFLAGS $prefix_map"
export LDFLAGS="$(flags LDFLAGS)"

# The package's options are spelled out though they are the defaults: scripts/ci/debhelper.sh builds
# with none and wants this package's files, so a default that changed would show there.
cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
      -DCAR_GAME_TESTS=OFF -DCAR_GAME_ICONS=ON -DCAR_GAME_SYSTEM_FONT=ON >/dev/null
cmake --build "$build" -j"${CAR_GAME_JOBS:-8}" >/dev/null
rm -f "$build"/car-game_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/car-game_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "package.sh: cpack made no single .deb" >&2; exit 1; }
echo "${debs[0]}"
