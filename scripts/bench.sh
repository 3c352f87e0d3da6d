#!/usr/bin/env bash
# Builds the benchmarks and runs them all: the pieces of a frame for both editions, then the pace of
# the race in play, with and without 100,000 bullets and with shots coming every few frames, beside a
# reference loop in a process of its own, on SDL's dummy driver and under Xvfb (software renderer,
# then SDL's default one); then the real race program as a player runs it under the same three (its
# menu frame and page faults, its play frame and the car's speed, its memory over rounds of shots and
# two idle minutes in the menu). Prints the figures as tables at the end.
#   BUILD_DIR      build directory (default build-bench)
#   PACE_FRAMES    frames per loop of the pace measure (default 2000)
#   BENCH_MIN_TIME seconds per benchmark run (default 0.5); each is run 3 times, the median is kept
#   COMPARE_WITH   a commit whose race program is measured beside this tree's, taking turns with it
# Pin it to quiet cores for steady figures: taskset -c 0,1 scripts/bench.sh
set -euo pipefail
me=bench.sh
. "$(dirname "$0")/lib/common.sh"
cd "$(dirname "$0")/.."
scripts/install-deps.sh play test bench
build=${BUILD_DIR:-build-bench}
frames=${PACE_FRAMES:-2000}
min_time=${BENCH_MIN_TIME:-0.5}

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
  PYTHONDONTWRITEBYTECODE=1 PYTHONPATH=tests/lib tools/xvfb_run.py --renderer "$renderer" -- "$@"
}
# The pace measure on one display (its environment in the arguments), the reference loop alone in a
# process of its own before and after it.
pace() {
  local out=$1
  shift
  { "$@" "$bench/pace" "$frames" reference && "$@" "$bench/pace" "$frames" && "$@" "$bench/pace" "$frames" reference; } |
    tee "$out"
}
# The real race program: each of the programs in turn on one display.
real() {
  local out=$1 mode=$2 memory=$3 entry
  shift 3
  for entry in "${programs[@]}"; do
    local extra=()
    [ "$memory" = memory ] && [ "${entry%%=*}" = new ] && extra=(--memory)
    "$@" env PYTHONPATH=tests/lib PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 bench/real_game.py \
      "${entry%%=*}" "${entry#*=}" "$mode" "${extra[@]}" | tee -a "$out"
  done
}

for edition in 3 2; do
  echo "== frame pieces, edition $edition (dummy video driver, software renderer)"
  SDL_VIDEODRIVER=dummy "$bench/frame_bench_ed$edition" --benchmark_min_time="$min_time" \
    --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_out="$results/frame_ed$edition.json" --benchmark_out_format=json
done

echo "== pace, dummy video driver"
pace "$results/pace_dummy.txt" env SDL_VIDEODRIVER=dummy
echo "== pace, Xvfb, software renderer without framebuffer acceleration"
pace "$results/pace_xvfb_software.txt" in_xvfb software env SDL_VIDEODRIVER=x11
echo "== pace, Xvfb, SDL's default renderer"
pace "$results/pace_xvfb_default.txt" in_xvfb default env SDL_VIDEODRIVER=x11

echo "== the race program, dummy video driver (the menu only: the dummy driver takes no input)"
real "$results/real.txt" dummy none env
echo "== the race program, Xvfb, software renderer without framebuffer acceleration"
real "$results/real.txt" x memory env CAR_GAME_RENDERER=software
echo "== the race program, Xvfb, SDL's default renderer"
real "$results/real.txt" x memory env CAR_GAME_RENDERER=default

model=$(lscpu | sed -n 's/^Model name: *//p' | head -n1)
echo
echo "Machine: $model, $(nproc) cores, no GPU (Mesa llvmpipe for OpenGL). Build: RelWithDebInfo."
python3 - "$results" <<'PY'
import json, sys, pathlib
res = pathlib.Path(sys.argv[1])

def times(edition):
    data = json.loads((res / f"frame_ed{edition}.json").read_text())
    out = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name", "median") != "median":
            continue
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
        out[b.get("run_name", b["name"])] = b["real_time"] * scale
    return out

ed3, ed2 = times(3), times(2)
def fmt(us):
    return f"{us / 1000:.3f} ms" if us >= 1000 else f"{us:.2f} µs"

print("\n| Frame piece (dummy driver, software renderer; median of 3 runs) | edition 3 | edition 2 |")
print("|---|---:|---:|")
for name in ed3:
    print(f"| {name} | {fmt(ed3[name])} | {fmt(ed2.get(name, float('nan')))} |")

def lines(f, tag):
    return [l.split() for l in (res / f).read_text().splitlines() if l.startswith(tag + " ")]

print("\n| Pace (median frame period, 5 ms sleep included) | renderer | reference, own process | reference | play | play, 100,000 bullets | play / own reference | play / reference | 100k / play |")
print("|---|---|---:|---:|---:|---:|---:|---:|---:|")
displays = (("dummy driver", "pace_dummy.txt"), ("Xvfb, software, no framebuffer acceleration", "pace_xvfb_software.txt"),
            ("Xvfb, SDL's default", "pace_xvfb_default.txt"))
rows = []
own = {}
for label, f in displays:
    _, driver, renderer, ref, play, crowded, ref_w, play_w, crowded_w, r1, r2 = lines(f, "PACE")[0]
    own[f] = sum(float(l[3]) for l in lines(f, "REFERENCE")) / len(lines(f, "REFERENCE"))
    honest = float(play) / own[f]
    _, sleep, shortest, period, paced = lines(f, "SLEEP")[0]
    rows.append((label, honest, float(r2), (sleep, shortest, period, paced)))
    print(f"| {label} | {renderer} | {own[f]:.3f} ms | {ref} ms | {play} ms | {crowded} ms | {honest:.3f} | {r1} | {r2} |")

print("\n| Shots (a left click every 3 frames) | renderer | reference, own process | shots | shots / own reference | shots measured | resident memory a thousand shots |")
print("|---|---|---:|---:|---:|---:|---:|")
shot_rows = []
for label, f in displays:
    _, driver, renderer, ref, shots, ratio, measured, kib = lines(f, "SHOTS")[0]
    honest = float(shots) / own[f]
    shot_rows.append((label, honest))
    print(f"| {label} | {renderer} | {own[f]:.3f} ms | {shots} ms | {honest:.3f} | {measured} | {float(kib):+.1f} KiB |")

real = lines("real.txt", "REAL")
print("\n| The race program | build | menu frame | minor faults a menu frame | play frame | car speed in play | rise over the first round | growth a thousand shots after it (median slope) | band of the later rounds | least-squares slope | two idle minutes in the menu | shots |")
print("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
for l in real:
    label, renderer, menu, faults, play, speed = l[1:7]
    mem = l[7:]
    play_text = f"{play} ms" if play != "-" else "-"
    speed_text = f"{speed} px/s" if speed != "-" else "-"
    mem_text = (f"{int(mem[0]):+d} KiB | {float(mem[1]):+.1f} KiB | {int(mem[2])} KiB | {float(mem[3]):+.1f} KiB | "
                f"{int(mem[4]):+d} KiB | {mem[5]}" if mem else "- | - | - | - | - | -")
    print(f"| {renderer} | {label} | {menu} ms | {faults} | {play_text} | {speed_text} | {mem_text} |")

print("\nTargets:")
def verdict(ok):
    return "met" if ok else "MISSED"
for label, honest, r2, (sleep, shortest, period, paced) in rows:
    print(f"  {label}: play <= 1.02 x own-process reference: {honest:.3f} {verdict(honest <= 1.02)}; "
          f"100,000 bullets <= 1.1 x none: {r2:.3f} {verdict(r2 <= 1.10)}; "
          f"play frame at least the {sleep} ms sleep and under 3 x it: shortest {shortest} ms, median {period} ms {paced}")
for label, honest in shot_rows:
    print(f"  {label}: shots <= 1.02 x own-process reference: {honest:.3f} {verdict(honest <= 1.02)}")
bullet_kib = 56 * 1000 / 1024
for l in real:
    if len(l) > 7:
        slope = float(l[8])
        print(f"  {l[2]} renderer: growth a thousand shots <= 1.5 x the bullets' {bullet_kib:.1f} KiB: "
              f"{slope:+.1f} KiB {verdict(slope <= 1.5 * bullet_kib)}")
for ed, t in (("3", ed3), ("2", ed2)):
    v = t["update_data/bullets:10000"]
    print(f"  edition {ed}: update_data with 10,000 bullets < 100 µs: {v:.1f} µs {verdict(v < 100)}")
PY
