#!/usr/bin/env bash
# Builds the tests with ThreadSanitizer (no ASan) in build/tsan and runs the
# tests whose names match a ctest regular expression.
#   tools/tsan-test.sh                      # Timer|MainThread|ChangeNotifier
#   tools/tsan-test.sh 'Registry'           # another filter
#   BRISVUE_TSAN_TARGETS=framework_tests tools/tsan-test.sh   # build only these targets
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

filter=${1:-'Timer|MainThread|ChangeNotifier'}
build=${BRISVUE_TSAN_BUILD:-build/tsan}
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRISVUE_SANITIZE=OFF -DBRISVUE_TSAN=ON \
  -DBRISVUE_TESTS=ON -DBRISVUE_TEST_TIMEOUT=5400 >/dev/null
targets=()
for t in ${BRISVUE_TSAN_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build" -j "$jobs" "${targets[@]}"

export QT_QPA_PLATFORM=offscreen
# Qt is not built with ThreadSanitizer: its own thread pool (which QtGui uses
# for image work) hands memory between threads through synchronisation the
# sanitizer cannot see. Calls made from such uninstrumented libraries are
# left out; every access of our own code is still checked.
# QProcess starts programs with clone(CLONE_VM | CLONE_VFORK), the child
# running in the parent's memory until it execs. Seen here: after a window
# test started xdg-open that way, the test process itself was taken for a
# forked child, and its next new thread ended the run ("starting new threads
# after multi-threaded fork"). Our children only exec, so that rule is off.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:die_after_fork=0}
# TSan's shadow memory layout does not fit every randomised address space;
# running without address randomisation avoids "unexpected memory mapping".
run=()
if command -v setarch >/dev/null && setarch "$(uname -m)" -R true 2>/dev/null; then
  run=(setarch "$(uname -m)" -R)
fi
"${run[@]}" ctest --test-dir "$build" --output-on-failure -j "$jobs" -R "$filter"
