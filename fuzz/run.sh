#!/usr/bin/env bash
# Runs the frame fuzzer on one format for a bounded time, from the committed seeds
# of that format. New inputs it finds go to WORKDIR/<format> (the seeds are never
# written to); a finding leaves its input as WORKDIR/<format>-crash-* and fails.
# Usage: run.sh FUZZER FORMAT SECONDS [WORKDIR]   (FORMAT: RGB3 BGR3 YUYV NV12 YU12 MJPG)
set -euo pipefail
fuzzer=$1 format=$2 seconds=$3
work=${4:-$(pwd)/fuzz-work}
seeds=$(dirname "$0")/corpus/$format
[ -d "$seeds" ] || { echo "no seeds for format $format in $seeds" >&2; exit 2; }
mkdir -p "$work/$format"
# -timeout: one input taking over 5 s counts as a hang; the frames stay small.
FRAME_FUZZ_FORMAT=$format exec "$fuzzer" -max_total_time="$seconds" -timeout=5 \
  -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
  -artifact_prefix="$work/$format-" "$work/$format" "$seeds"
