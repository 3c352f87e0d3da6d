#!/usr/bin/env bash
# Builds the .deb of the game as Debian builds it: dpkg-buildpackage over debian/, in a scratch copy
# of the sources, without the tests (the nocheck profile: scripts/test.sh runs them), and puts the
# .deb and its debug symbols' package into a build directory of its own (default build-pkg), with
# the build's log, and prints the .deb's path. The copy leaves the sources as they are and keeps
# every build directory out. The same sources always give the same .deb, byte for byte, whatever
# the build directory, the user, the umask or the time, with or without git: dpkg-buildpackage takes
# every time stamp from debian/changelog's newest entry, and Debian's flags map the build path away.
#   scripts/package.sh [build-dir]
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
. "$source_dir/scripts/lib/common.sh"
build=$(realpath -m -- "${1:-$source_dir/build-pkg}")

"$source_dir/scripts/install-deps.sh" play package
jobs=$(job_count)

# The copy, in a scratch directory: everything but git's own directory and the builds, the one
# asked for included wherever it lies under the sources. Its path holds no space, which Debian's
# flags need in order to map it away (dpkg-buildflags leaves a path with a space in the programs).
excludes=(--exclude=./.git --exclude='./build*' --exclude='./obj-*')
case $build/ in
  "$source_dir"/*) excludes+=(--exclude="./${build#"$source_dir"/}") ;;
esac
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
copy=$scratch/car-game
mkdir -p "$copy" "$build"
tar -C "$source_dir" "${excludes[@]}" -cf - . | tar -x -C "$copy"

log=$build/build.log
if ! (cd "$copy" && DEB_BUILD_OPTIONS="nocheck parallel=$jobs ${DEB_BUILD_OPTIONS:-}" \
        DEB_BUILD_PROFILES="nocheck ${DEB_BUILD_PROFILES:-}" dpkg-buildpackage -b -us -uc) >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  die "dpkg-buildpackage failed (the end of $log above)"
fi
rm -f "$build"/car-game_*.deb "$build"/car-game-dbgsym_*.deb
mv "$scratch"/*.deb "$build"/
debs=("$build"/car-game_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then die "dpkg-buildpackage made no single car-game .deb"; fi
echo "${debs[0]}"
