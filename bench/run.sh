#!/usr/bin/env bash
# Runs every benchmark of one build and prints one table of medians and ratios.
# Usage: bench/run.sh BUILD_DIR (needs DISPLAY; make bench runs it in Xvfb).
# BENCH_REPETITIONS (default 10) kernel repetitions; BENCH_SECONDS (default 5)
# and BENCH_RUNS (default 3) for each whole-program run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
. "$build/bench/paths.sh"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# Repetitions interleaved at random, so that a busy spell of the machine falls
# on all figures alike rather than on one side of a ratio.
gb=(--benchmark_repetitions="${BENCH_REPETITIONS:-10}" --benchmark_report_aggregates_only=true
    --benchmark_enable_random_interleaving=true
    --benchmark_min_time="${BENCH_MIN_TIME:-0.1}" --benchmark_out_format=json)

"$kernels" "${gb[@]}" --benchmark_out="$out/kernels.json" >/dev/null
"$upload" "${gb[@]}" --benchmark_out="$out/upload.json" >/dev/null
if [ -n "$fakecam" ]; then
  python3 "$here/wholeProgram.py" "$colorpicker" "$floor" "$counter" "$fakecam" \
    "${BENCH_SECONDS:-5}" "${BENCH_RUNS:-3}" >"$out/whole.json"
else
  echo "whole-program figures skipped: the fake camera is built with the tests" >&2
fi
python3 "$here/table.py" "$out"/*.json
