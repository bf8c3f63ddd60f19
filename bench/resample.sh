#!/usr/bin/env bash
# Builds the resampling benchmark optimized (Release, no sanitizers) in
# build/bench and runs it; installs libvips-dev, whose vips_resize it
# compares with in the same process, when it is missing.
# Usage: bench/resample.sh
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh libvips-dev

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRISVUE_BENCH=ON -DBRISVUE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target ResampleBench
"$build/bench/ResampleBench"
