#!/usr/bin/env bash
# Installs what is missing, builds both editions with warnings as errors and runs every test: the
# unit tests, the end-to-end and reliability tests, which start their own X server, and memcheck on a
# session of each program (label valgrind). The configure step names any test left out for want of
# its tools.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh play test
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCAR_GAME_WERROR=ON -DCAR_GAME_TESTS=ON "$@"
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j2 --timeout 900
