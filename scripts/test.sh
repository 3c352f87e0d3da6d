#!/usr/bin/env bash
# Installs what is missing, builds both editions with warnings as errors and runs every test: the
# unit tests, the end-to-end and reliability tests, which start their own X server, and memcheck on a
# session of each program (label valgrind). The configure step names any test left out for want of
# its tools. The tests run with a fresh, empty home directory, which must stay empty: nothing of
# theirs (Mesa's shader cache, say) may land in a player's home.
set -euo pipefail
cd "$(dirname "$0")/.."
me=test.sh; . scripts/lib/common.sh
scripts/install-deps.sh play test
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCAR_GAME_WERROR=ON -DCAR_GAME_TESTS=ON "$@"
cmake --build "$build" -j"$(nproc)"
# Mesa takes the home directory from the password database, not from $HOME: the XDG directories,
# which it reads first, are the fresh home's, as a session's defaults are.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME=$home XDG_CACHE_HOME=$home/.cache XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
  ctest --test-dir "$build" --output-on-failure -j2 --timeout 900
left=$(cd "$home" && find . -mindepth 1 -maxdepth 3 | head -n 10)
[ -z "$left" ] || die "the tests wrote in their home directory: $(echo $left)"
