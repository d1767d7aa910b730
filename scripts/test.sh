#!/usr/bin/env bash
# The whole test suite: installs what is missing, configures a sanitizer build (AddressSanitizer and
# UndefinedBehaviorSanitizer, with clang so the libFuzzer targets build too), builds everything and runs every test.
# The SARIF Multitool (npm package, with its own runtime) is installed into the build folder when it is missing, so
# the test that validates zox's SARIF runs.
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
multitool_version=5.7.0
multitool="$build/sarif-multitool/node_modules/@microsoft/sarif-multitool-linux/Sarif.Multitool"
if ! "$multitool" --version 2>&1 | grep -q "Multitool $multitool_version"; then
  # chmod: the package's install script, which does it, may be skipped by npm's policy.
  if ! { npm install --prefix "$build/sarif-multitool" --no-audit --no-fund --silent \
             "@microsoft/sarif-multitool@$multitool_version" >/dev/null && chmod u+x "$multitool"; }; then
    echo "warning: the SARIF Multitool could not be installed with npm; its validation test will be skipped" >&2
  fi
fi
[ -x "$multitool" ] && export VELK_SARIF_MULTITOOL="$multitool"
cd "$build"
ctest --output-on-failure -j "$jobs" "$@"
