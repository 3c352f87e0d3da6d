#!/usr/bin/env bash
# Installs what is missing, builds both programs if needed, plays them in an X server of its own and
# writes the README's pictures: docs/screenshots/menu.png, race.png and chase.png. BUILD_DIR picks the
# build (default build). tools/screenshots.py runs on the system python3 and starts its X server
# through the tests' driver (tools/cargame), as the end-to-end tests do.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/common.sh
scripts/install-deps.sh play test
build=${BUILD_DIR:-build}
jobs=$(job_count)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j"$jobs" --target car_game car_game_ed2
PYTHONDONTWRITEBYTECODE=1 tools/screenshots.py "$build/run" docs/screenshots
