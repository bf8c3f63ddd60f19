#!/usr/bin/env bash
# Builds the CD/DVD wizard benchmark optimized (Release, no sanitizers) in
# build/bench (or $BRISVUE_BENCH_BUILD) and runs it on one core.
# Usage: bench/cd-wizard.sh [picture count] [kilobytes each]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

build=${BRISVUE_BENCH_BUILD:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRISVUE_BENCH=ON -DBRISVUE_TESTS=OFF >/dev/null
cmake --build "$build" -j "${BRISVUE_BENCH_JOBS:-$(nproc)}" --target CDWizardBench
taskset -c 0 "$build/bench/CDWizardBench" "$@"
