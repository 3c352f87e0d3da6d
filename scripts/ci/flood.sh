#!/usr/bin/env bash
# CI check: the race under five minutes of a flood of real clicks and keys, under SDL's software
# renderer and its default one (label flood_long): how far the picture falls behind the input, the
# resident memory over the session, and Exit at its end. They take minutes each, so they are turned on
# in the build of scripts/test.sh here, on CI's own machine, and not in every suite (the option stays
# in that build until set OFF).
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/install-deps.sh play test
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCAR_GAME_FLOOD_LONG=ON
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j2 -L flood_long --no-tests=error --timeout 1500
