#!/usr/bin/env bash
# Measures what a clean build and the whole suite cost: configures and builds
# the tree in a temporary folder with the compiler cache off, runs every test
# there, and prints the wall time and CPU minutes (user + system) of each step
# and the ten slowest translation units of the build (from ninja's log).
#
#   scripts/build-cost.sh            # as many jobs as cores
#   scripts/build-cost.sh -j 2       # two jobs, pinned to two cores, as a
#                                    # two-core machine would build and test
#   scripts/build-cost.sh --keep     # leave the build folder (its path is printed)
#
# Extra cmake options follow `--`, e.g. `-- -DOSTREL_FULL_DEBUG=ON`. The
# folder is made under $TMPDIR (default /tmp) and removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD

jobs=$(nproc)
pin=0
keep=0
cmake_args=()
while (($#)); do
  case $1 in
    -j) jobs=$2; pin=1; shift 2 ;;
    -j*) jobs=${1#-j}; pin=1; shift ;;
    --keep) keep=1; shift ;;
    --) shift; cmake_args=("$@"); break ;;
    *) echo "build-cost: unknown argument '$1' (see the head of $0)" >&2; exit 2 ;;
  esac
done
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "build-cost: -j takes a positive number" >&2
  exit 2
fi

./scripts/install-deps.sh

# With -j N the whole run is held to the first N cores, so the figures are
# those of a machine that has no more.
run=()
if ((pin)) && command -v taskset >/dev/null 2>&1; then
  cores=$(nproc --all)
  ((jobs < cores)) && run=(taskset -c "0-$((jobs - 1))")
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/build-cost.XXXXXX")
if ((!keep)); then
  trap 'rm -rf "$dir"' EXIT
fi

export CCACHE_DISABLE=1

# Runs a command and leaves "wall user system" (seconds) of it and its
# children in $measured; the command's own output goes where the caller sends
# it. A failing command is remembered in $failed and the run goes on, so the
# figures are still printed.
measured=
failed=()
measure() {
  local times=$dir/.times
  exec 4>&2
  TIMEFORMAT='%R %U %S'
  { time "$@" 2>&4; } 2>"$times" || failed+=("$*")
  exec 4>&-
  measured=$(tail -n 1 "$times")
}
minutes() { awk -v s="$1" 'BEGIN { printf "%.1f", s / 60 }'; }
cpu_minutes() { awk -v u="$1" -v s="$2" 'BEGIN { printf "%.1f", (u + s) / 60 }'; }

log="$dir/build-cost.log"
echo "build-cost: building in $dir with $jobs jobs (log: $log)"
measure "${run[@]}" cmake -S "$src" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${cmake_args[@]}" >"$log"
read -r conf_wall conf_user conf_sys <<<"$measured"
measure "${run[@]}" cmake --build "$dir" -j "$jobs" >>"$log"
((${#failed[@]})) && { echo "build-cost: the build failed (see $log)" >&2; keep=1; trap - EXIT; exit 1; }
read -r build_wall build_user build_sys <<<"$measured"
echo "build-cost: running the suite"
measure bash -c "cd '$dir' && ${run[*]} ctest -j '$jobs' --timeout 300 --output-on-failure" >>"$log" 2>&1
read -r test_wall test_user test_sys <<<"$measured"

total_wall=$(awk -v a="$conf_wall" -v b="$build_wall" -v c="$test_wall" 'BEGIN { print a + b + c }')
echo
echo "jobs: $jobs$( ((${#run[@]})) && echo " (pinned to $jobs cores)")"
printf '%-10s %12s %12s\n' step wall-min cpu-min
printf '%-10s %12s %12s\n' configure "$(minutes "$conf_wall")" "$(cpu_minutes "$conf_user" "$conf_sys")"
printf '%-10s %12s %12s\n' build "$(minutes "$build_wall")" "$(cpu_minutes "$build_user" "$build_sys")"
printf '%-10s %12s %12s\n' tests "$(minutes "$test_wall")" "$(cpu_minutes "$test_user" "$test_sys")"
printf '%-10s %12s\n' total "$(minutes "$total_wall")"
grep -E '^[0-9]+% tests passed' "$log" || true
# The tests that failed, as ctest lists them at the end.
grep -E '^[[:space:]]+[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Subprocess aborted|Exception|Not Run)' "$log" || true
echo
echo "slowest translation units (seconds; a unity batch as TARGET/unity_N):"
# .ninja_log: start end mtime output hash, times in milliseconds.
awk -F'\t' 'NR > 1 && $4 ~ /\.o$/ { printf "%8.1f  %s\n", ($2 - $1) / 1000, $4 }' "$dir/.ninja_log" |
  sort -rn | head -10 |
  sed -E -e 's|CMakeFiles/([^/]*)\.dir/Unity/(unity_[0-9]+)_cxx\.cxx\.o|\1/\2|' -e 's|CMakeFiles/[^/]*\.dir/||'
echo
echo "slowest links (seconds):"
awk -F'\t' 'NR > 1 && $4 !~ /\.(o|a|gch|cmake)$/ && $4 !~ /CMakeFiles|generated|demo/ { printf "%8.1f  %s\n", ($2 - $1) / 1000, $4 }' "$dir/.ninja_log" |
  sort -rn | head -5
((keep)) && echo "build folder kept: $dir"
if ((${#failed[@]})); then
  printf 'build-cost: failed: %s\n' "${failed[@]}" >&2
  exit 1
fi
exit 0
