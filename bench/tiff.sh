#!/usr/bin/env bash
# Builds the TIFF benchmark optimized (Release, no sanitizers) and runs it:
# 12-megapixel TIFF files of six kinds, made in memory by libtiff, read by
# our reader and by libtiff's own TIFFReadRGBAImage.
# Usage: bench/tiff.sh [runs [kind...]]   (kinds by number; BRISVUE_BENCH_BUILD
# picks the build folder)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

build=${BRISVUE_BENCH_BUILD:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRISVUE_BENCH=ON -DBRISVUE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target TIFFBench
"$build/bench/TIFFBench" "$@"
