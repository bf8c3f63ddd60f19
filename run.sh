#!/usr/bin/env bash
# Installs what is missing, builds Brisvue optimized and starts it.
# Usage: ./run.sh [folder]
set -euo pipefail
# The folder is the caller's: made absolute before the script changes into
# the project folder.
if [[ $# -gt 0 && -n $1 && $1 != -* && $1 != /* ]]; then
  set -- "$PWD/$1" "${@:2}"
fi
cd "$(dirname "$0")"
tools/install-deps.sh

build=${BRISVUE_RUN_BUILD:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRISVUE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
exec "$build/browser/brisvue" "$@"
