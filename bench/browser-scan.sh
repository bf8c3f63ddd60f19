#!/usr/bin/env bash
# Builds the browser scan benchmark optimized (Release, no sanitizers) in
# build/bench and runs it: the browser application (headless) visits a folder
# of 12-megapixel JPEGs cold and then warm from its thumbnail cache, and
# vipsthumbnail (libvips-tools, installed when missing) makes the same
# thumbnails; the browser's peak memory is also given per file beyond an
# empty folder's. The pictures are made once into build/bench/browser-scan-input
# and kept between runs; each count gets a folder of links to the first ones.
# Usage: bench/browser-scan.sh [--small] [count [runs]]   (default 1000
# pictures, 1 run; with more runs each side shows its median run; --small
# makes the pictures 320 × 240, for weighing a folder of many files)
# BRISVUE_BENCH_BUILD names another build folder, BRISVUE_BENCH_INPUT another
# folder for the pictures, BRISVUE_BENCH_JOBS the number of parallel build and
# picture-making jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh libvips-tools

size=(4000 3000)
prefix=
if [ "${1:-}" = --small ]; then
  size=(320 240)
  prefix=small-
  shift
fi
count=${1:-1000}
runs=${2:-1}
if ! [[ "$count" =~ ^[1-9][0-9]*$ ]] || [ "$count" -gt 99999 ] || ! [[ "$runs" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: bench/browser-scan.sh [--small] [count from 1 to 99999 [runs]]" >&2
  exit 2
fi
build=${BRISVUE_BENCH_BUILD:-build/bench}
jobs=${BRISVUE_BENCH_JOBS:-$(nproc)}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRISVUE_BENCH=ON -DBRISVUE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target BrowserScanBench

input=${BRISVUE_BENCH_INPUT:-$build/browser-scan-input}
pictures=$input/${prefix}pictures
"$build/bench/BrowserScanBench" --make "$count" "$pictures" "$jobs" "${size[@]}"
folder=$input/$prefix$count
mkdir -p "$folder"
for ((i = 0; i < count; i++)); do
  printf -v name 'picture-%04d.jpg' "$i"
  [ -e "$folder/$name" ] || ln "$pictures/$name" "$folder/$name"
done
"$build/bench/BrowserScanBench" "$folder" "$runs"
