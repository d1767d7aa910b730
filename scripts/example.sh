#!/usr/bin/env bash
# The main job: installs what is missing, builds the library, the results client zox and the example project's
# error files (release build, these targets only: the header self-check, the Python module, the start-up check, the
# tests and the benchmarks are left to the default build and scripts/test.sh), then runs zox report on the example
# project. The message texts come from the example's product configuration (ZOCPPBIN=examples/config). Extra
# arguments go to zox report, e.g.
#   scripts/example.sh --format sarif      scripts/example.sh --show-suppressed --fail-on-level 7
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
build=${VELK_BUILD:-$root/build}
mkdir -p "$build"
log="$build/example-build.log"
echo "Building (release) in $build; log in $log" >&2
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELK_BUILD_TESTS=OFF -DVELK_BUILD_BENCH=OFF &&
       cmake --build "$build" -j "$(nproc)" --target zox velk_example_errfiles; } >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "The build failed; the whole log is in $log" >&2
  exit 1
fi
cd "$root/examples/project"
echo "\$ zox report --output-dir $build/examples/out src/main.cpp src/shapes.cpp src/legacy.c $*" >&2
ZOCPPBIN="$root/examples/config" exec "$build/tools/zox/zox" report --output-dir "$build/examples/out" \
  src/main.cpp src/shapes.cpp src/legacy.c "$@"
