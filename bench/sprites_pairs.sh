#!/bin/sh
# Sprite throughput of the engine and of headless Chromium in interleaved
# pairs: each round notes the load, runs build/bench_canvas_sprites, then the
# same page in Chromium, and prints one line per count and browser (the
# player's with its process CPU time a frame).
#
# Usage, from the source folder after a build:
#   bench/sprites_pairs.sh [ROUNDS] [SECONDS]
# ROUNDS defaults to 3 and SECONDS (measured per count and browser) to 3.
# OSTREL_BENCH_CHROMIUM names another Chromium than /usr/bin/chromium.
set -eu
rounds=${1:-3}
seconds=${2:-3}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
bench="$source_dir/build/bench_canvas_sprites"
chromium=${OSTREL_BENCH_CHROMIUM:-/usr/bin/chromium}
page="file://$source_dir/bench/pages/sprites.html#500,2000,8000;$seconds"
log=$(mktemp)
trap 'rm -f "$log"' EXIT

chromium_round() {
    profile=$(mktemp -d)
    # A session of its own, so the browser and all its helpers stop together.
    setsid "$chromium" --headless --no-sandbox --enable-logging=stderr --disable-frame-rate-limit \
        --disable-gpu-vsync --no-first-run --user-data-dir="$profile" "$page" >"$log" 2>&1 &
    pid=$!
    waited=0
    while ! grep -q 'sprites done' "$log" && [ "$waited" -lt $((seconds * 3 * 3 + 60)) ]; do
        sleep 1
        waited=$((waited + 1))
    done
    kill -- "-$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -rf "$profile"
    sed -n 's/.*"sprites \([0-9]*\): \([0-9]*\) sprites\/s.*/chromium \1: \2 sprites\/s/p' "$log"
}

for round in $(seq "$rounds"); do
    echo "round $round, load $(cut -d' ' -f1-3 /proc/loadavg)"
    "$bench" --benchmark_min_time="$seconds" 2>/dev/null |
        sed -n 's/^BM_CanvasSprites\/\([0-9]*\)\/[^ ]* *[0-9.]* ms *\([0-9.]* ms\).*items_per_second=\([0-9.]*k\)\/s.*/player \1: \3 sprites\/s (process CPU \2 a frame)/p'
    chromium_round
done
