#!/usr/bin/env bash
# Saves and copies long code cards (bench_export_codecard) on an idle machine, then with the
# benchmark pinned to two cores beside three busy loops on each: an export should cost the same
# processor time either way, and take no more than the share of the cores it gets.
#   bench/export-under-load.sh [build folder] [lines ...]     (default: build, 300 2000 8000)
set -euo pipefail
build=${1:-build}
shift || true
bench="$build/bench/bench_export_codecard"
[ -x "$bench" ] || { echo "no $bench: build the benchmarks first" >&2; exit 1; }

echo "== idle"
QT_QPA_PLATFORM=offscreen "$bench" "$@"

loops=()
stop() { for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap stop EXIT
for core in 0 1; do
  for _ in 1 2 3; do
    taskset -c "$core" sh -c 'while :; do :; done' &
    loops+=($!)
  done
done
echo "== pinned to cores 0 and 1 beside three busy loops on each"
QT_QPA_PLATFORM=offscreen taskset -c 0,1 "$bench" "$@"
