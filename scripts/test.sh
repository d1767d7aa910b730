#!/usr/bin/env bash
# The whole test suite: installs what is missing, configures a sanitizer build (AddressSanitizer and
# UndefinedBehaviorSanitizer, with clang so the libFuzzer targets build too), builds everything and runs every test.
# Usage: scripts/test.sh [ctest arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
build=${VELK_TEST_BUILD:-$root/build-test}
jobs=$(nproc)
cc=clang; cxx=clang++
command -v clang++ >/dev/null || { cc=gcc; cxx=g++; }
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=$cc -DCMAKE_CXX_COMPILER=$cxx \
      -DVELK_SANITIZE=ON
cmake --build "$build" -j "$jobs"
cd "$build"
ctest --output-on-failure -j "$jobs" "$@"
