#!/usr/bin/env bash
# Builds the benchmarks and runs them all: the pieces of a frame for both editions, then the pace of
# the race in play, with and without 100,000 bullets and with shots coming every few frames, on SDL's
# dummy driver and under Xvfb (software renderer, then SDL's default one). Prints the figures as one
# table at the end.
#   BUILD_DIR      build directory (default build-bench)
#   PACE_FRAMES    frames per loop of the pace measure (default 2000)
#   BENCH_MIN_TIME seconds per benchmark run (default 0.5); each is run 3 times, the median is kept
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh play test bench
build=${BUILD_DIR:-build-bench}
frames=${PACE_FRAMES:-2000}
min_time=${BENCH_MIN_TIME:-0.5}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCAR_GAME_WERROR=ON -DCAR_GAME_BENCHMARKS=ON \
  -DCAR_GAME_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target frame_bench_ed3 frame_bench_ed2 pace
bench=$(cd "$build/bench" && pwd)
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
export SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true
# The game fixes glibc's threshold for blocks in mappings of their own at its start (src/main.cpp);
# the measures get the same fixed threshold through glibc's own setting for it. The shots are also
# measured without it, as glibc's dynamic threshold leaves the heap.
export MALLOC_MMAP_THRESHOLD_=131072
# Runs a command in an X server of its own; fails when the server never reports a display.
in_xvfb() { PYTHONDONTWRITEBYTECODE=1 PYTHONPATH=tests/lib tools/xvfb_run.py -- "$@"; }

for edition in 3 2; do
  echo "== frame pieces, edition $edition (dummy video driver, software renderer)"
  SDL_VIDEODRIVER=dummy "$bench/frame_bench_ed$edition" --benchmark_min_time="$min_time" \
    --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_out="$results/frame_ed$edition.json" --benchmark_out_format=json
done

echo "== pace, dummy video driver"
SDL_VIDEODRIVER=dummy "$bench/pace" "$frames" | tee "$results/pace_dummy.txt"

echo "== pace, Xvfb, software renderer without framebuffer acceleration"
in_xvfb env SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 \
  "$bench/pace" "$frames" | tee "$results/pace_xvfb_software.txt"
echo "== pace, Xvfb, SDL's default renderer"
in_xvfb env -u SDL_RENDER_DRIVER -u SDL_FRAMEBUFFER_ACCELERATION SDL_VIDEODRIVER=x11 \
  "$bench/pace" "$frames" | tee "$results/pace_xvfb_default.txt"
for renderer in software default; do
  echo "== shots without the game's fixed mmap threshold, Xvfb, $renderer renderer"
  if [ "$renderer" = software ]; then set -- SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0; else set --; fi
  in_xvfb env -u MALLOC_MMAP_THRESHOLD_ -u SDL_RENDER_DRIVER -u SDL_FRAMEBUFFER_ACCELERATION SDL_VIDEODRIVER=x11 "$@" \
    "$bench/pace" "$frames" | grep -E '^(shots|SHOTS)' | tee "$results/shots_dynamic_$renderer.txt"
done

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

print("\n| Pace (median frame period, 5 ms sleep included) | renderer | reference | play | play, 100,000 bullets | play / reference | 100k / play |")
print("|---|---|---:|---:|---:|---:|---:|")
rows = []
for label, f in (("dummy driver", "pace_dummy.txt"), ("Xvfb, software, no framebuffer acceleration", "pace_xvfb_software.txt"),
                 ("Xvfb, SDL's default", "pace_xvfb_default.txt")):
    line = next(l for l in (res / f).read_text().splitlines() if l.startswith("PACE "))
    _, driver, renderer, ref, play, crowded, ref_w, play_w, crowded_w, r1, r2 = line.split()
    sleep_line = next(l for l in (res / f).read_text().splitlines() if l.startswith("SLEEP "))
    _, sleep, shortest, period, paced = sleep_line.split()
    rows.append((label, float(r1), float(r2), (sleep, shortest, period, paced)))
    print(f"| {label} | {renderer} | {ref} ms | {play} ms | {crowded} ms | {r1} | {r2} |")

print("\n| Shots (a left click every 3 frames) | renderer | reference | shots | shots / reference | shots measured | resident memory a thousand shots |")
print("|---|---|---:|---:|---:|---:|---:|")
for label, f in (("dummy driver", "pace_dummy.txt"), ("Xvfb, software, no framebuffer acceleration", "pace_xvfb_software.txt"),
                 ("Xvfb, SDL's default", "pace_xvfb_default.txt"),
                 ("Xvfb, software, glibc's dynamic threshold", "shots_dynamic_software.txt"),
                 ("Xvfb, SDL's default, glibc's dynamic threshold", "shots_dynamic_default.txt")):
    line = next(l for l in (res / f).read_text().splitlines() if l.startswith("SHOTS "))
    _, driver, renderer, ref, shots, ratio, measured, kib = line.split()
    print(f"| {label} | {renderer} | {ref} ms | {shots} ms | {ratio} | {measured} | {float(kib):+.0f} KiB |")

print("\nTargets:")
def verdict(ok):
    return "met" if ok else "MISSED"
for label, r1, r2, (sleep, shortest, period, paced) in rows:
    print(f"  {label}: play <= 1.05 x reference: {r1:.3f} {verdict(r1 <= 1.05)}; "
          f"100,000 bullets <= 1.1 x none: {r2:.3f} {verdict(r2 <= 1.10)}; "
          f"play frame at least the {sleep} ms sleep and under 3 x it: shortest {shortest} ms, median {period} ms {paced}")
for ed, t in (("3", ed3), ("2", ed2)):
    v = t["update_data/bullets:10000"]
    print(f"  edition {ed}: update_data with 10,000 bullets < 100 µs: {v:.1f} µs {verdict(v < 100)}")
PY
