#!/usr/bin/env bash
# CI check: the race under five minutes of a flood of real clicks and keys, under SDL's software
# renderer and its default one (label flood_long): how far the picture falls behind the input, the
# resident memory over the session, and Exit at its end. They take minutes each, so they are
# registered only in a build of their own (FLOOD_BUILD_DIR, default build-flood), on CI's own machine,
# and never in the build of scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/common.sh
scripts/install-deps.sh play test
build=${FLOOD_BUILD_DIR:-build-flood}
jobs=$(job_count)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCAR_GAME_WERROR=ON -DCAR_GAME_TESTS=ON \
  -DCAR_GAME_FLOOD_LONG=ON
# The floods play the race alone: its program and assets are all they need built.
cmake --build "$build" -j"$jobs" --target car_game
# Two floods at a time, as scripts/test.sh runs its tests: each times a real game's picture.
ctest --test-dir "$build" --output-on-failure -j2 -L flood_long --no-tests=error --timeout 1500
