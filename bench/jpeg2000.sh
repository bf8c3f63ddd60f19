#!/usr/bin/env bash
# Builds the JPEG 2000 benchmark optimized (Release, no sanitizers) and runs
# it: a 4000 × 3000 JP2 file (lossless and lossy), written by opj_compress,
# loaded through TJPEG2000Image and decoded by OpenJPEG alone, with one
# thread and with OpenJPEG's worker threads.
# Usage: bench/jpeg2000.sh [runs [threads...]]   (BRISVUE_BENCH_BUILD picks the build folder)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

build=${BRISVUE_BENCH_BUILD:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRISVUE_BENCH=ON -DBRISVUE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target JPEG2000Bench
"$build/bench/JPEG2000Bench" "$@"
