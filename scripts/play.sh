#!/usr/bin/env bash
# Installs what is missing, builds both editions and starts the race (car_game) in its run directory.
# Pass "ed2" to start the edition with enemy cars instead. Anything else is refused before anything
# is installed or built.
set -euo pipefail
usage="usage: $0 [ed2]   (no argument: the race, car_game; ed2: the chase, car_game_ed2)"
program=car_game
case "$#:${1-}" in
  0:) ;;
  1:ed2) program=car_game_ed2 ;;
  1:-h | 1:--help) echo "$usage"; exit 0 ;;
  *)
    { printf '%s: arguments not understood:' "$0"; printf " '%s'" "$@"; printf '\n%s\n' "$usage"; } >&2
    exit 2
    ;;
esac
cd "$(dirname "$0")/.."
. scripts/lib/common.sh
scripts/install-deps.sh play
jobs=$(job_count)
# Playing needs none of the test kit: a new build is set up without the tests (scripts/test.sh turns
# them on in the same build), one set up before keeps its choice.
tests=()
[ -f build/CMakeCache.txt ] || tests=(-DCAR_GAME_TESTS=OFF)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${tests[@]}"
cmake --build build -j"$jobs" --target car_game car_game_ed2
cd build/run
exec "./$program"
