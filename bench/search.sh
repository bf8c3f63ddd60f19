#!/usr/bin/env bash
# Builds the search benchmark optimized (Release, no sanitizers) in
# build/bench and runs it: the search over slideshow files below a generated
# folder tree against find(1) over the same tree. The tree is made once into
# build/bench/search-input and kept between runs.
# Usage: bench/search.sh [runs]   (default 5)
# BRISVUE_BENCH_BUILD names another build folder, BRISVUE_BENCH_INPUT another
# folder for the tree, BRISVUE_BENCH_JOBS the number of build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
if ! [[ "$runs" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: bench/search.sh [runs]" >&2
  exit 2
fi
build=${BRISVUE_BENCH_BUILD:-build/bench}
jobs=${BRISVUE_BENCH_JOBS:-$(nproc)}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRISVUE_BENCH=ON -DBRISVUE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target SearchBench

input=${BRISVUE_BENCH_INPUT:-$build/search-input}
"$build/bench/SearchBench" --make "$input"
"$build/bench/SearchBench" "$input" "$runs"
