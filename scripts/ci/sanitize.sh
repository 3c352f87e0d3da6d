#!/usr/bin/env bash
# The sanitizer build: both editions and every test built with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer, then the unit tests, the reliability tests and the long soak
# (a million frames per edition) run under them. Any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/common.sh
scripts/install-deps.sh play test
build=${ASAN_BUILD_DIR:-build-asan}
jobs=$(job_count)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCAR_GAME_SANITIZE=ON -DCAR_GAME_WERROR=ON \
      -DCAR_GAME_SOAK_LONG=ON
cmake --build "$build" -j"$jobs"

export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Two tests at a time, as scripts/test.sh runs them; a label without a test fails, where ctest alone
# would pass it.
run() {
  echo "== ctest -L $1 ($build)"
  local start=$SECONDS
  ctest --test-dir "$build" --output-on-failure -j2 --no-tests=error --timeout 1800 -L "$1"
  echo "== ctest -L $1 took $((SECONDS - start)) s"
}
run unit
run reliability
run soak_long
