#!/usr/bin/env bash
# Runs every harness built in BUILD for SECONDS each, JOBS at once, from a
# copy of its seed corpus (the repository's seeds stay as they are). Prints
# the executions of each; fails when any harness found something, leaving
# the input in BUILD/fuzz-artifacts.
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=${2:-60}
jobs=${3:-4}
seeds=$(cd "$(dirname "$0")" && pwd)/corpus
mkdir -p "$build/fuzz-corpus" "$build/fuzz-artifacts" "$build/fuzz-logs"

run_one() {
  local name=$1
  mkdir -p "$build/fuzz-corpus/$name"
  cp -n "$seeds/$name"/* "$build/fuzz-corpus/$name/" 2>/dev/null || true
  if "$build/$name" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$build/fuzz-artifacts/$name-" "$build/fuzz-corpus/$name" \
      >"$build/fuzz-logs/$name.log" 2>&1; then
    echo "$name: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz-logs/$name.log" |
      grep -o '[0-9]*$') executions in ${seconds} s, nothing found"
  else
    echo "$name: FOUND A FAULT, see $build/fuzz-logs/$name.log"
    grep -E 'ERROR|SUMMARY|Test unit written' "$build/fuzz-logs/$name.log" | head -5
    return 1
  fi
}
export -f run_one
export build seconds seeds

ls "$build"/*_fuzz | xargs -n 1 basename | xargs -P "$jobs" -I{} bash -c 'run_one {}'
