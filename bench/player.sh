#!/usr/bin/env bash
# Builds the player benchmark and the player program optimized (Release, no
# sanitizers) in build/bench (or $BRISVUE_BENCH_BUILD) and runs it on one
# core: under xvfb-run on a 1920 × 1080 × 24 screen, where it also weighs the
# player program at rest (xdotool presses its keys), then once offscreen.
# Usage: bench/player.sh
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

build=${BRISVUE_BENCH_BUILD:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRISVUE_BENCH=ON -DBRISVUE_TESTS=OFF >/dev/null
cmake --build "$build" -j "${BRISVUE_BENCH_JOBS:-$(nproc)}" --target PlayerBench brisvue-player
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" taskset -c 0 "$build/bench/PlayerBench" \
  "$build/browser/brisvue-player"
QT_QPA_PLATFORM=offscreen taskset -c 0 "$build/bench/PlayerBench"
