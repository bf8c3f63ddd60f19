#!/usr/bin/env bash
# Builds the resampling benchmark optimized (Release, no sanitizers) in
# build/bench and runs it; installs vips (libvips-tools), which it compares
# with, when it is missing. Usage: bench/resample.sh [scratch folder]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

if ! command -v vips >/dev/null; then
  echo "Installing libvips-tools for the comparison"
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends libvips-tools
fi

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRISVUE_BENCH=ON -DBRISVUE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target ResampleBench
"$build/bench/ResampleBench" "$@"
