#!/usr/bin/env bash
# Builds the benchmarks and runs them all: the pieces of a frame for both editions, then the pace of
# the race in play, with and without 100,000 bullets and with shots coming every few frames, beside a
# reference loop in a process of its own, on SDL's dummy driver and under Xvfb (software renderer,
# then SDL's default one); then the real race program as a player runs it under the same three (its
# menu frame, its play frame and the car's speed, the page faults of both, in several runs taking
# turns with COMPARE_WITH's program; its memory over rounds of shots and two idle minutes in the menu). Prints the figures as tables at the end (bench/tables.py). Every
# measure runs even when one before it failed; the run fails, naming them, when any measure failed or
# any row of the tables lacks a figure.
#   scripts/bench.sh           the full run, for the figures of docs/performance.md
#   scripts/bench.sh --smoke   every measure for a few frames, seconds in all, as CI runs it: it shows
#                              that each still runs and gives its figures, and judges no speed
#   BUILD_DIR      build directory (default build-bench)
#   PACE_FRAMES    frames per loop of the pace measure (default 2000; --smoke 50, one block)
#   BENCH_MIN_TIME seconds per benchmark run (default 0.5; --smoke 0.01); each is run 3 times (--smoke
#                  2, so that the tables read the same medians), the median is kept
#   COMPARE_WITH   a commit whose race program is measured beside this tree's, taking turns with it
#   REAL_GAME_*    the lengths of the real race program's measures (bench/real_game.py; --smoke: a
#                  second each, three rounds)
#   REAL_GAME_RUNS runs of the real race program on each display, each build in turn (default 10;
#                  --smoke 2): the tables give the median and, for the page faults, the worst run
# Pin it to quiet cores for steady figures: taskset -c 0,1 scripts/bench.sh
set -euo pipefail
me=bench.sh
. "$(dirname "$0")/lib/common.sh"
cd "$(dirname "$0")/.."
smoke=
case "${1:-}" in
  "") ;;
  --smoke) smoke=--smoke ;;
  *) die --status 2 "usage: scripts/bench.sh [--smoke]" ;;
esac
[ $# -le 1 ] || die --status 2 "usage: scripts/bench.sh [--smoke]"
scripts/install-deps.sh play test bench
build=${BUILD_DIR:-build-bench}
if [ -n "$smoke" ]; then
  frames=${PACE_FRAMES:-50}
  min_time=${BENCH_MIN_TIME:-0.01}
  repetitions=2
  runs=${REAL_GAME_RUNS:-2}
  export REAL_GAME_MENU_S=${REAL_GAME_MENU_S:-1} REAL_GAME_PLAY_S=${REAL_GAME_PLAY_S:-1} \
    REAL_GAME_ROUNDS=${REAL_GAME_ROUNDS:-3} REAL_GAME_ROUND_S=${REAL_GAME_ROUND_S:-1} \
    REAL_GAME_IDLE_S=${REAL_GAME_IDLE_S:-1}
else
  frames=${PACE_FRAMES:-2000}
  min_time=${BENCH_MIN_TIME:-0.5}
  repetitions=3
  runs=${REAL_GAME_RUNS:-10}
fi
case "$runs" in
  '' | *[!0-9]* | 0) die --status 2 "REAL_GAME_RUNS=$runs: a number of runs, 1 at least" ;;
esac

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCAR_GAME_WERROR=ON -DCAR_GAME_BENCHMARKS=ON \
  -DCAR_GAME_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(job_count)" --target frame_bench_ed3 frame_bench_ed2 pace car_game
bench=$(cd "$build/bench" && pwd)
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
programs=("new=$(cd "$build/run" && pwd)/car_game")
if [ -n "${COMPARE_WITH:-}" ]; then
  old_label=$(git rev-parse --short "$COMPARE_WITH") || die "COMPARE_WITH=$COMPARE_WITH is no commit"
  mkdir "$results/old"
  git archive "$COMPARE_WITH" | tar -x -C "$results/old"
  cmake -S "$results/old" -B "$results/old/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCAR_GAME_TESTS=OFF >/dev/null
  cmake --build "$results/old/build" -j"$(job_count)" --target car_game >/dev/null
  programs+=("$old_label=$results/old/build/run/car_game")
fi
# No allocator setting of any kind: the C library's own defaults, for the game's loops and the
# reference alike.
for variable in $(env | sed -n 's/^\(MALLOC_[A-Z_]*\|GLIBC_TUNABLES\)=.*/\1/p'); do
  unset "$variable"
done
export SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true
# Runs a command in an X server of its own under the renderer named first (as the tests set it);
# fails when the server never reports a display.
in_xvfb() {
  local renderer=$1
  shift
  PYTHONDONTWRITEBYTECODE=1 tools/xvfb_run.py --renderer "$renderer" -- "$@"
}
# Runs one measure, named first, then its command: one that fails is named at once and again at the
# end, and the measures after it still run.
failed=()
measure() {
  local what=$1
  shift
  echo "== $what"
  "$@" || {
    echo "$me: FAIL: $what: exit status $?" >&2
    failed+=("$what")
  }
}
# The frame pieces of one edition: the names its program registers, then their times.
frame_pieces() {
  local edition=$1
  SDL_VIDEODRIVER=dummy "$bench/frame_bench_ed$edition" --benchmark_list_tests >"$results/frame_ed$edition.list" &&
    SDL_VIDEODRIVER=dummy "$bench/frame_bench_ed$edition" --benchmark_min_time="$min_time" \
      --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
      --benchmark_out="$results/frame_ed$edition.json" --benchmark_out_format=json
}
# The pace measure on one display (its environment in the arguments), the reference loop alone in a
# process of its own before and after it.
pace() {
  local out=$1
  shift
  { "$@" "$bench/pace" "$frames" reference && "$@" "$bench/pace" "$frames" && "$@" "$bench/pace" "$frames" reference; } |
    tee "$out"
}
# The real race program, one of the programs (LABEL=PATH), on one display (its environment in the
# arguments); the memory rounds for this tree's program in the first run where they are asked for.
real() {
  local entry=$1 mode=$2 memory=$3 run=$4
  shift 4
  local extra=()
  if [ "$memory" = memory ] && [ "${entry%%=*}" = new ] && [ "$run" = 1 ]; then
    extra=(--memory)
  fi
  "$@" env PYTHONPATH=tools PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 bench/real_game.py \
    "${entry%%=*}" "${entry#*=}" "$mode" "${extra[@]}" | tee -a "$results/real.txt"
}

for edition in 3 2; do
  measure "frame pieces, edition $edition (dummy video driver, software renderer)" frame_pieces "$edition"
done

measure "pace, dummy video driver" pace "$results/pace_dummy.txt" env SDL_VIDEODRIVER=dummy
measure "pace, Xvfb, software renderer without framebuffer acceleration" \
  pace "$results/pace_xvfb_software.txt" in_xvfb software env SDL_VIDEODRIVER=x11
measure "pace, Xvfb, SDL's default renderer" pace "$results/pace_xvfb_default.txt" in_xvfb default env SDL_VIDEODRIVER=x11

# The race program's displays, each as the measure's name, the kind of run, whether its memory is
# measured, and the renderer asked for (none: the dummy driver's own). Each display's runs take turns
# between the builds, so that what the machine does meanwhile falls on both alike.
displays=(
  "dummy video driver|dummy|none|"
  "Xvfb, software renderer without framebuffer acceleration|x|memory|software"
  "Xvfb, SDL's default renderer|x|memory|default"
)
for display in "${displays[@]}"; do
  IFS='|' read -r label mode memory renderer <<<"$display"
  renderer_env=()
  [ -z "$renderer" ] || renderer_env=("CAR_GAME_RENDERER=$renderer")
  menu_only=""
  [ "$mode" != dummy ] || menu_only=" (the menu only: the dummy driver takes no input)"
  for run in $(seq "$runs"); do
    for entry in "${programs[@]}"; do
      measure "the race program ${entry%%=*}, $label, run $run$menu_only" \
        real "$entry" "$mode" "$memory" "$run" env "${renderer_env[@]}"
    done
  done
done

model=$(lscpu | awk '/^Model name:/ && m == "" { m = $0; sub(/^Model name: */, "", m) } END { print m }')
echo
echo "Machine: $model, $(nproc) cores, no GPU (Mesa llvmpipe for OpenGL). Build: RelWithDebInfo."
tables=ok
python3 bench/tables.py $smoke "$results" "$repetitions" "$runs" "${programs[@]%%=*}" || tables="lack figures"

outcome=()
[ ${#failed[@]} -eq 0 ] || outcome+=("${#failed[@]} of the measures failed")
[ "$tables" = ok ] || outcome+=("the tables $tables")
if [ ${#outcome[@]} -gt 0 ]; then
  for what in "${failed[@]}"; do
    echo "$me: FAIL: $what" >&2
  done
  die "FAIL: ${outcome[0]}${outcome[1]:+, and ${outcome[1]}} (named above)"
fi
[ -z "$smoke" ] || note "smoke run: every measure ran and gave every figure of the tables (no speed judged)"
