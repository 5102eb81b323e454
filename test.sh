#!/usr/bin/env bash
# Installs what is missing, configures, builds the whole tree and runs every
# test in parallel. Extra arguments go to ctest (for example: -R UrlTest).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
cd build
# The time-out only ends a test that hangs: a program test's whole road
# through a machine busy with other work can take several minutes.
ctest -j "$jobs" --output-on-failure --timeout 1200 "$@"
