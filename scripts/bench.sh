#!/usr/bin/env bash
# Performance: builds the library and the benchmark programs of bench/ in a release build without sanitizers, runs
# every benchmark (on generated projects of several shapes at 100k and 1M diagnostics, kept in $VELK_BENCH_DATA or
# $TMPDIR/velk-bench-data and reused by later runs) and prints a table of the results, each subject beside its floor
# or peer, and a table of the project benchmarks against their targets.
# Usage: scripts/bench.sh [regex]   runs only the benchmarks whose name matches regex (Google Benchmark filter).
# Environment: VELK_BENCH_BUILD (build folder, default build-bench), VELK_BENCH_MIN_TIME (seconds per benchmark,
# default 0.5), VELK_BENCH_REPETITIONS (runs per benchmark, the median is shown; default 3; resident-memory runs
# are single), VELK_BENCH_JOBS (parallel build jobs, default the number of processors), VELK_BENCH_RESULTS (a folder
# that keeps the JSON results, so that bench/bench_table.py can print them again or together with another run's).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
build=${VELK_BENCH_BUILD:-$root/build-bench}
filter=${1:-.}
jobs=${VELK_BENCH_JOBS:-$(nproc)}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELK_SANITIZE=OFF -DVELK_BUILD_TESTS=OFF \
      -DVELK_BUILD_FUZZ=OFF -DVELK_BUILD_BENCH=ON >/dev/null
targets=$(cd "$root/bench" && ls *_bench.cpp | sed 's/\.cpp$//; s/^/velk_/')
# shellcheck disable=SC2086
cmake --build "$build" -j "$jobs" --target $targets >/dev/null
if [ -n "${VELK_BENCH_RESULTS:-}" ]; then
  out=$VELK_BENCH_RESULTS
  mkdir -p "$out"
else
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
fi
for t in $targets; do
  exe="$build/bench/$t"
  [ -x "$exe" ] || continue
  # A program that measures the whole process (resident memory: *memory_bench) runs each benchmark in a process
  # of its own, so that memory freed by earlier runs does not blur the reading.
  if [[ "$t" == *memory_bench ]]; then
    for run in $("$exe" --benchmark_list_tests=true --benchmark_filter="$filter"); do
      echo "running $t $run" >&2
      "$exe" --benchmark_filter="^${run}\$" --benchmark_format=json \
             --benchmark_min_time="${VELK_BENCH_MIN_TIME:-0.5}" >"$out/$t.${run//\//_}.json" || echo "$t $run failed" >&2
    done
  else
    echo "running $t" >&2
    "$exe" --benchmark_filter="$filter" --benchmark_format=json \
           --benchmark_min_time="${VELK_BENCH_MIN_TIME:-0.5}" \
           --benchmark_repetitions="${VELK_BENCH_REPETITIONS:-3}" --benchmark_report_aggregates_only=true \
           >"$out/$t.json" || echo "$t failed" >&2
  fi
done
python3 "$root/bench/bench_table.py" "$out"/*.json
