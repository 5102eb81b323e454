#!/usr/bin/env bash
# Builds the whole tree with AddressSanitizer (leak checks included) and
# UndefinedBehaviorSanitizer into build-sanitize/ and runs every test under
# them, the hostile-page tests of ostrel-player among them. The programs the
# tests start (ostrel-player, standin-server) are instrumented too, and every
# executable carries the suppressions of scripts/sanitize/, so any of them can
# be rerun by hand from build-sanitize/ with the same checks.
#
# Extra arguments go to ctest (for example: -R HostilePage). The number of
# parallel jobs is OSTREL_SANITIZE_JOBS, by default the number of cores.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs=${OSTREL_SANITIZE_JOBS:-$(nproc)}
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_SANITIZE=address,undefined
cmake --build build-sanitize -j "$jobs"
cd build-sanitize
ctest -j "$jobs" --output-on-failure --timeout 900 "$@"
