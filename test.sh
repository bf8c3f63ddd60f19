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
# A test without a time limit of its own stops after 30 minutes: a hang
# fails it instead of stopping the run.
ctest --test-dir "$build" --output-on-failure --timeout 1800 -j "$jobs" "$@"
