#!/bin/sh
# Drawing speed of the engine beside headless Chromium in interleaved rounds:
# each round notes the load, runs the engine's drawing benchmarks (display
# list, 2D canvas with a one-pixel read each frame, WebGL quads), then the
# same pages in Chromium and the demo game in both, prints one line per case
# and browser, and then one "goal" line per figure that has a goal: the
# player's figure against Chromium's of the same round, and the goal. The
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

# The demo game's refreshes a second, headless, in the player and in
# Chromium (bench_frame_rate runs both when it finds Chromium).
frame_rate() {
    OSTREL_BENCH_SECONDS=$seconds "$build/bench_frame_rate" --benchmark_filter='^(Player|Chromium)/demo/' 2>/dev/null |
        sed -n 's/^\(Player\|Chromium\)\/demo\/.*refreshes\/s=\([0-9.]*\).*/\1 demo: \2 refreshes\/s/p' |
        sed 's/^Player/player/; s/^Chromium/chromium/'
}

# The rows of the goals, from one round's lines: each figure of the player
# beside Chromium's for the same sprites, with its goal.
goals() {
    awk '
        function rate(text) {
            value = text + 0
            if (text ~ /k$/) value *= 1e3
            if (text ~ /M$/) value *= 1e6
            return value
        }
        /^player / { name = $2; sub(/:$/, "", name); sub(/(\/process_time)?(\/real_time)?$/, "", name); player[name] = rate($3) }
        /^player demo:/ { demo = $3 }
        /^chromium sprites / { name = $3; sub(/:$/, "", name); chromium[name] = $4 }
        /^chromium demo:/ { chromiumDemo = $3 }
        function row(label, ours, theirs, goal) {
            if (ours == "" || !theirs) {
                printf "goal %s: %s (no Chromium figure), goal >= %sx\n", label, ours == "" ? "not run" : ours " sprites/s", goal
                return
            }
            printf "goal %s: %.2fx of Chromium (%d against %d sprites/s), goal >= %sx\n", label, ours / theirs, ours, theirs, goal
        }
        END {
            # A bitmap (image) each: as shipped, small pictures share atlas
            # pages; with the atlas off, every sprite is a texture change.
            row("1,000 sprites, a bitmap each, display list, as shipped (atlas)", player["DisplayListDistinct/1000"], chromium["1000d"], 1.5)
            row("1,000 sprites, a texture each, display list (atlas off)", player["DisplayListDistinctOwnTextures/1000"], chromium["1000d"], 1.5)
            row("1,000 sprites, an image each, 2D canvas, as shipped (atlas)", player["CanvasDistinct/1000"], chromium["1000d"], 1.5)
            row("1,000 sprites, a texture each, 2D canvas (atlas off)", player["CanvasDistinctOwnTextures/1000"], chromium["1000d"], 1.5)
            row("1,000 sprites, one bitmap, 2D canvas", player["Canvas/1000"], chromium["1000"], 1.5)
            row("500 sprites, a one-pixel read a frame", player["CanvasSprites/500"], chromium["500"], 1.5)
            printf "goal the demo game, headless: %s refreshes/s (Chromium %s), goal 60\n", demo == "" ? "not run" : demo, chromiumDemo == "" ? "not run" : chromiumDemo
        }'
}

round_log=$(mktemp)
trap 'rm -f "$log" "$round_log"' EXIT
for round in $(seq "$rounds"); do
    echo "round $round, load $(cut -d' ' -f1-3 /proc/loadavg)"
    {
        engine_bench bench_display_list
        engine_bench bench_canvas_sprites --benchmark_filter='/(1|500)/'
        engine_bench bench_webgl_quads
        if [ -x "$chromium" ]; then
            # The 2D canvas as bench/sprites_pairs.sh runs it; WebGL on
            # SwiftShader, Chromium's own software GL.
            chromium_page "$sprites" 'sprites done'
            chromium_page "$quads" 'quads done' --use-angle=swiftshader --enable-unsafe-swiftshader
        fi
        frame_rate
    } | tee "$round_log"
    goals <"$round_log"
done
