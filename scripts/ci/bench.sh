#!/usr/bin/env bash
# CI check: the bench still runs. scripts/bench.sh --smoke builds the benchmarks and the race program
# (warnings as errors, in BENCH_BUILD_DIR, default build-bench) and runs every measure for a few
# frames: the frame pieces of both editions, the pace on SDL's dummy driver and under Xvfb with the
# software and the default renderer, and the real race program on the dummy driver and under both X
# renderers with its memory rounds. It fails when any measure fails, or when any row of the tables
# lacks a figure or holds one that is no number. It judges no speed: a slow or loaded machine passes.
# scripts/bench.sh installs its groups through scripts/install-deps.sh (play, test, bench).
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/common.sh
BUILD_DIR=${BENCH_BUILD_DIR:-build-bench} scripts/bench.sh --smoke
