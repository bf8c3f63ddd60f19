#!/usr/bin/env bash
# Builds the metafile benchmark optimized (Release, no sanitizers) in
# build/bench (or $BRISVUE_BENCH_BUILD) and runs it: metafile thumbnails and
# full-size loads, among them headers claiming the largest pictures, against
# a 12-megapixel JPEG's thumbnail; then ordinary, large (100,000 elements) and
# hostile metafiles drawn by the program against the reference tools (wmf2gd,
# emf2svg-conv and rsvg-convert, which tools/install-deps.sh installs) at the
# same size, time and peak memory of each (the peaks by /usr/bin/time).
# Usage: bench/metafile.sh
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh time  # /usr/bin/time: the peak memory of each side

build=${BRISVUE_BENCH_BUILD:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRISVUE_BENCH=ON -DBRISVUE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target MetafileBench
"$build/bench/MetafileBench" "$@"
