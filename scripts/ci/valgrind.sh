#!/usr/bin/env bash
# Memcheck on a whole session of each program in an X server of its own (menu, New Game, driving,
# shots, a close request, Escape, New Game again, Exit): no invalid access and nothing definitely
# lost. Uses the optimised build of scripts/test.sh, building it if it is not there.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/install-deps.sh play test
build=${BUILD_DIR:-build}
if [ ! -x "$build/run/car_game" ] || [ ! -x "$build/run/car_game_ed2" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCAR_GAME_WERROR=ON
  cmake --build "$build" -j"$(nproc)"
fi
for program in car_game car_game_ed2; do
  /usr/bin/python3 tests/reliability/valgrind_session.py "$build/run/$program" "$build/run" scripts/ci/valgrind.supp
done
