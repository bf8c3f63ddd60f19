#!/usr/bin/env bash
# Builds the caption benchmark optimized (Release, no sanitizers) in
# build/bench (or $BRISVUE_BENCH_BUILD) and runs it on one core.
# Usage: bench/text.sh [frames per run]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

build=${BRISVUE_BENCH_BUILD:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRISVUE_BENCH=ON -DBRISVUE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target TextBench
taskset -c 0 "$build/bench/TextBench" "$@"
