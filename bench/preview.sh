#!/usr/bin/env bash
# Builds the preview benchmark optimized (Release, no sanitizers) in
# build/bench (or $BRISVUE_BENCH_BUILD) and runs it on one core under
# xvfb-run on a 1920 × 1080 × 24 screen, with settings in a fresh folder.
# Usage: bench/preview.sh
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

build=${BRISVUE_BENCH_BUILD:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRISVUE_BENCH=ON -DBRISVUE_TESTS=OFF >/dev/null
cmake --build "$build" -j "${BRISVUE_BENCH_JOBS:-$(nproc)}" --target PreviewBench
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" taskset -c 0 "$build/bench/PreviewBench"
