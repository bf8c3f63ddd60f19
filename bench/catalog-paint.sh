#!/usr/bin/env bash
# Builds the catalog paint benchmark optimized (Release, no sanitizers) in
# build/bench (or $BRISVUE_BENCH_BUILD) and runs it on one core, offscreen:
# the slideshow catalog of 10,000 objects scrolled at 1920 × 1080 beside
# QListView in icon mode over the same captions and icons.
# Usage: bench/catalog-paint.sh [frames of the small-step run]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

build=${BRISVUE_BENCH_BUILD:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRISVUE_BENCH=ON -DBRISVUE_TESTS=OFF >/dev/null
cmake --build "$build" -j "${BRISVUE_BENCH_JOBS:-$(nproc)}" --target CatalogPaintBench
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} taskset -c 0 "$build/bench/CatalogPaintBench" "$@"
