#!/usr/bin/env bash
# Installs what is missing, builds the tree and runs the main program.
# Arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
if [[ -x build/game-client ]]; then
  exec build/game-client "$@"
fi
# Until the programs exist, show that the built foundation works.
exec build/test_os_foundation --gtest_brief=1 "$@"
