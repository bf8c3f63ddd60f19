#!/usr/bin/env bash
# Builds the container fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build/fuzz and runs it for the given number
# of seconds (default 600) over fuzz/corpus-work/, which starts from fuzz/seeds/.
# Findings go to build/fuzz/artifacts/. Usage: fuzz/run.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}

if ! command -v clang++ >/dev/null; then
  echo "fuzzing needs clang (Debian package clang)" >&2
  exit 1
fi

build=build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DBRISVUE_FUZZ=ON -DBRISVUE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target OrvStreamFuzzer

corpus=fuzz/corpus-work
artifacts=$build/artifacts
mkdir -p "$corpus" "$artifacts"
cp -f fuzz/seeds/* "$corpus"/

log=$build/OrvStreamFuzzer.log
status=0
"$build/fuzz/OrvStreamFuzzer" "$corpus" \
  -dict=fuzz/OrvStream.dict \
  -max_total_time="$seconds" -max_len=65536 -timeout=5 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$artifacts/" >"$log" 2>&1 || status=$?

tail -n 25 "$log"
executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
if [ -z "$executions" ]; then
  executions=$(grep -o '^#[0-9]*' "$log" | tail -n 1 | tr -d '#')
fi
echo "executions: ${executions:-0}"
if [ "$status" -ne 0 ]; then
  echo "the fuzzer stopped with a finding (exit $status); see $log and $artifacts/" >&2
fi
exit "$status"
