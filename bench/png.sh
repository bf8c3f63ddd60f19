#!/usr/bin/env bash
# Builds the PNG benchmark optimized (Release, no sanitizers) and runs it:
# 12-megapixel PNG files of five kinds, made in memory by libpng, decoded by
# our reader and by libpng. Installs libpng-dev when it is missing.
# Usage: bench/png.sh [runs [kind...]]   (kinds by number; BRISVUE_BENCH_BUILD
# picks the build folder)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh libpng-dev

build=${BRISVUE_BENCH_BUILD:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRISVUE_BENCH=ON -DBRISVUE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target PNGBench
"$build/bench/PNGBench" "$@"
