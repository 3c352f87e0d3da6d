#!/usr/bin/env bash
# Installs what is missing, builds both editions and starts the race (car_game) in its run directory.
# Pass "ed2" to start the edition with enemy cars instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh play
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target car_game car_game_ed2
program=car_game
[ "${1:-}" = ed2 ] && program=car_game_ed2
cd build/run
exec "./$program"
