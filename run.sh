#!/usr/bin/env bash
# Installs what is missing, builds Brisvue optimized and starts it.
# Usage: ./run.sh [folder]
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh

build=${BRISVUE_RUN_BUILD:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRISVUE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
exec "$build/browser/brisvue" "$@"
