#!/usr/bin/env bash
# Runs the test suite under a CPU load of twice the cores, as a busy machine
# or a shared CI runner gives it: stress-ng keeps 2 x nproc workers spinning
# for as long as the tests run and is stopped afterwards, whatever their
# outcome. The tests must pass under it; one that does not depends on how
# fast the machine is.
#
# The tree is built into build/ first (as test.sh does). Extra arguments go
# to ctest, for example a filter and repeats:
#   scripts/stress-tests.sh -R AppDelegate --repeat until-fail:50
# The number of parallel test jobs is OSTREL_STRESS_JOBS, by default the
# number of cores; OSTREL_STRESS_BUILD=0 skips the build step.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cores=$(nproc)
jobs=${OSTREL_STRESS_JOBS:-$cores}
if [[ "${OSTREL_STRESS_BUILD:-1}" != 0 ]]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build -j "$jobs"
fi

load_pid=
stop_load() {
  if [[ -n "$load_pid" ]]; then
    kill "$load_pid" 2>/dev/null || true
    wait "$load_pid" 2>/dev/null || true
    load_pid=
  fi
}
trap stop_load EXIT

workers=$((cores * 2))
echo "stress-tests: $workers CPU workers of stress-ng while ctest runs with -j $jobs"
stress-ng --cpu "$workers" --timeout 0 --quiet &
load_pid=$!

status=0
(cd build && ctest -j "$jobs" --output-on-failure --timeout 1200 "$@") || status=$?
stop_load
exit "$status"
