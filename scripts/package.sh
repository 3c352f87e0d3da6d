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
. "$source_dir/scripts/lib/common.sh"
build=$(realpath -m -- "${1:-$source_dir/build-pkg}")

"$source_dir/scripts/install-deps.sh" play package
jobs=$(job_count)
# The directories of the .deb take their mode from the umask they are made under.
umask 022

# Debian's flags, without -g: debug information would carry the build directory into the
# programs' build ids, which stripping keeps.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags() { (cd "$source_dir" && dpkg-buildflags --get "$1") | tr ' ' '\n' | grep -vx -- '-g' | tr '\n' ' '; }
prefix_map="-ffile-prefix-map=$source_dir=. -ffile-prefix-map=$build=."
# Each taken on a line of its own, so that a dpkg-buildflags that fails stops the build here instead
# of leaving the package without Debian's flags.
CPPFLAGS=$(flags CPPFLAGS)
CXXFLAGS="$(flags CXXFLAGS) $CPPFLAGS $prefix_map"
LDFLAGS=$(flags LDFLAGS)
export CPPFLAGS CXXFLAGS LDFLAGS

# The package's options are spelled out though they are the defaults: scripts/ci/debhelper.sh builds
# with none and wants this package's files, so a default that changed would show there.
cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
      -DCAR_GAME_TESTS=OFF -DCAR_GAME_ICONS=ON -DCAR_GAME_SYSTEM_FONT=ON >/dev/null
cmake --build "$build" -j"$jobs" >/dev/null
rm -f "$build"/car-game_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/car-game_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then die "cpack made no single .deb"; fi
echo "${debs[0]}"
