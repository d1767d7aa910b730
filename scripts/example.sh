#!/usr/bin/env bash
# The main job: installs what is missing, builds the library and its tools (release build) and runs the results
# client on the bundled example project.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
build=${VELK_BUILD:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELK_BUILD_TESTS=OFF -DVELK_BUILD_BENCH=OFF
cmake --build "$build" -j "$(nproc)"
echo "Built $build/libvelkcommon.so."
echo "The results client (zox) and the bundled example project are not part of this build yet;"
echo "once they are, this command runs: zox report on examples/ and prints its diagnostics."
