#!/usr/bin/env bash
# Installs, with apt-get and by package name, whatever the build, the tests and the tools need and is missing.
# Needs root when something is missing; does nothing when everything is there.
set -euo pipefail
packages=(cmake make g++ clang libclang-rt-14-dev ccache qtbase5-dev libgtest-dev libgmock-dev libbenchmark-dev
          nlohmann-json3-dev libcli11-dev rapidjson-dev python3 ca-certificates nodejs chromium
          pkg-config python3-dev pybind11-dev python3-pybind11 python3-pytest doxygen
          libsqlite3-dev libpq-dev postgresql zlib1g-dev git)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# chromium (headless) renders zox's HTML report in the tests; postgresql gives the tests of zox's run store a server
# of their own. npm installs the SARIF Multitool for the tests; some nodejs packages bring it, Debian's has it separately.
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
