#!/usr/bin/env bash
# Installs what is missing, builds both editions and starts the race (car_game) in its run directory.
# Pass "ed2" to start the edition with enemy cars instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh play
# Playing needs none of the test kit: a new build is set up without the tests (scripts/test.sh turns
# them on in the same build), one set up before keeps its choice.
tests=()
[ -f build/CMakeCache.txt ] || tests=(-DCAR_GAME_TESTS=OFF)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${tests[@]}"
cmake --build build -j"$(nproc)" --target car_game car_game_ed2
program=car_game
[ "${1:-}" = ed2 ] && program=car_game_ed2
cd build/run
exec "./$program"
