#!/usr/bin/env bash
# Builds the sound benchmark optimized (Release, no sanitizers) in build/bench
# (or $BRISVUE_BENCH_BUILD) and runs it on one core: a five-minute MP3 and
# FLAC decoded and mixed in pull mode (one stream, four at once) and through
# the wave-data path at 4000 Hz, each beside `ffmpeg -i file -f null -`.
# Usage: bench/sound-mix.sh [runs [folder]]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

build=${BRISVUE_BENCH_BUILD:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRISVUE_BENCH=ON -DBRISVUE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target SoundMixBench
taskset -c 0 "$build/bench/SoundMixBench" "$@"
