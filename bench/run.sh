#!/usr/bin/env bash
# Builds the benchmarks optimized (Release, no sanitizers) in build/bench and
# runs them. Usage: bench/run.sh [megabytes]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRISVUE_BENCH=ON -DBRISVUE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target OrvStreamBench
"$build/bench/OrvStreamBench" "$@"
