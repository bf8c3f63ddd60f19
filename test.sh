#!/usr/bin/env bash
# Installs what is missing, builds every test with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs them headless. The benchmarks build
# too (not run), so that one that no longer compiles is seen.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh

build=${BRISVUE_TEST_BUILD:-build/test}
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRISVUE_SANITIZE=ON -DBRISVUE_TESTS=ON -DBRISVUE_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Each test has its own time limit (BRISVUE_TEST_TIMEOUT); --timeout covers one
# added without it. One test more than there are cores: the screen tests
# spend much of their time waiting for the X server and the programs they
# start, and they are made to pass on a loaded machine.
ctest --test-dir "$build" --output-on-failure --timeout 900 -j "$((jobs + 1))" "$@"
