#!/bin/sh
# Drawing speed of the engine beside headless Chromium in interleaved rounds:
# each round notes the load, runs the engine's drawing benchmarks (display
# list, 2D canvas with a one-pixel read each frame, WebGL quads), then the
# same pages in Chromium, and prints one line per case and browser. The
# display list has no page of its own in Chromium: its figures are set
# beside Chromium's 2D canvas drawing the same sprites ("d": each sprite an
# image of its own).
#
# Usage, from the source folder after a build:
#   bench/draw_pairs.sh [ROUNDS] [SECONDS]
# ROUNDS defaults to 3 and SECONDS (measured per case and browser) to 3.
# OSTREL_BENCH_CHROMIUM names another Chromium than /usr/bin/chromium;
# without one only the engine runs.
set -eu
rounds=${1:-3}
seconds=${2:-3}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build="$source_dir/build"
chromium=${OSTREL_BENCH_CHROMIUM:-/usr/bin/chromium}
sprites="file://$source_dir/bench/pages/sprites.html#1,500,1000,10000,1000d,10000d;$seconds"
quads="file://$source_dir/bench/pages/quads.html#arrays1000,arrays10000,elements1000,elements10000;$seconds"
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# Runs one page in Chromium until it prints its done line, then prints the
# page's figures. Further arguments go to Chromium.
chromium_page() {
    page=$1
    done_line=$2
    shift 2
    profile=$(mktemp -d)
    # A session of its own, so the browser and all its helpers stop together.
    setsid "$chromium" --headless --no-sandbox --enable-logging=stderr --disable-frame-rate-limit \
        --disable-gpu-vsync --no-first-run --user-data-dir="$profile" "$@" "$page" >"$log" 2>&1 &
    pid=$!
    waited=0
    while ! grep -q "$done_line" "$log" && [ "$waited" -lt $((seconds * 8 + 120)) ]; do
        sleep 1
        waited=$((waited + 1))
    done
    kill -- "-$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -rf "$profile"
    sed -n 's/.*"\(sprites [0-9d]*\|quads [a-z]* [0-9]*\): \([0-9]*\) \([a-z]*\/s\).*/chromium \1: \2 \3/p' "$log"
}

# The engine's figures: name, wall time a frame and the rate.
engine_bench() {
    program=$1
    shift
    "$build/$program" --benchmark_min_time="$seconds" "$@" 2>/dev/null |
        sed -n 's/^BM_\([^ ]*\) *\([0-9.]* ms\) *\([0-9.]* ms\).*items_per_second=\([0-9.]*[kM]*\)\/s\(.*\)/player \1: \4 items\/s (\2 a frame, CPU \3\5)/p'
}

for round in $(seq "$rounds"); do
    echo "round $round, load $(cut -d' ' -f1-3 /proc/loadavg)"
    engine_bench bench_display_list
    engine_bench bench_canvas_sprites --benchmark_filter='/(1|500)/'
    engine_bench bench_webgl_quads
    if [ -x "$chromium" ]; then
        # The 2D canvas as bench/sprites_pairs.sh runs it; WebGL on
        # SwiftShader, Chromium's own software GL.
        chromium_page "$sprites" 'sprites done'
        chromium_page "$quads" 'quads done' --use-angle=swiftshader --enable-unsafe-swiftshader
    fi
done
