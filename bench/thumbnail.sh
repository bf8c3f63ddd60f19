#!/usr/bin/env bash
# Builds the thumbnail benchmark optimized (Release, no sanitizers) in
# build/bench and runs it on a folder of JPEG files; installs libvips-dev,
# whose vips_thumbnail it compares with, when it is missing. Without a
# folder it makes 20 JPEGs of 12 megapixels in build/bench/thumbnail-input.
# Usage: bench/thumbnail.sh [folder]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh libvips-dev

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRISVUE_BENCH=ON -DBRISVUE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target ThumbnailBench
folder=${1:-}
if [ -z "$folder" ]; then
  folder=$build/thumbnail-input
  if [ ! -d "$folder" ]; then
    "$build/bench/ThumbnailBench" --make 20 "$folder"
  fi
fi
"$build/bench/ThumbnailBench" "$folder"
