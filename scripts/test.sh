#!/usr/bin/env bash
# Installs what is missing, builds both editions with warnings as errors and runs every test: the
# unit tests, the end-to-end and reliability tests, which start their own X server, and memcheck on a
# session of each program (label valgrind). The configure step names any test left out for want of
# its tools. Arguments go to the configure step after the script's own options, so they win. The
# tests run with a fresh, empty home directory, which must stay empty: nothing of theirs (Mesa's
# shader cache, say) may land in a player's home.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/common.sh
scripts/install-deps.sh play test
build=${BUILD_DIR:-build}
jobs=$(job_count)
# The options that add the long runs (the minutes-long floods and soak) or take memcheck away (the
# sanitizer build) are set OFF here each time: each has a build of its own (scripts/ci/flood.sh,
# scripts/ci/sanitize.sh), and one left ON in this build would change what every later run checks.
# Every tool of the tests is installed above, so a test left out for want of one (a failed check kept
# from an earlier configure, a tool found under another name) stops the configure step, saying why.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCAR_GAME_WERROR=ON -DCAR_GAME_TESTS=ON \
  -DCAR_GAME_ALL_TESTS=ON -DCAR_GAME_FLOOD_LONG=OFF -DCAR_GAME_SOAK_LONG=OFF -DCAR_GAME_SANITIZE=OFF "$@"
cmake --build "$build" -j"$jobs"
# Mesa takes the home directory from the password database, not from $HOME: the XDG directories,
# which it reads first, are the fresh home's, as a session's defaults are.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# Two tests at a time on any machine: the end-to-end and reliability tests each run a real game in an
# X server of its own and time its picture against the input, which more of them at once would starve.
# A build without a test fails, where ctest alone would pass it.
HOME=$home XDG_CACHE_HOME=$home/.cache XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
  ctest --test-dir "$build" --output-on-failure -j2 --no-tests=error --timeout 900
left=$(cd "$home" && find . -mindepth 1 -maxdepth 3 | sed -n 1,10p | tr '\n' ' ')
[ -z "$left" ] || die "the tests wrote in their home directory: $left"
