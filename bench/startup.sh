#!/usr/bin/env bash
# The application frame's figures from a release build, under xvfb-run:
#   start-up: process start to the main window first exposed on screen, median of 10;
#   hand-off: a second instance's process start to its exit, once the first has handled its path,
#             median of 20;
#   memory:   resident set of the idle first instance with its window shown.
# Never fails a build: it only prints.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
# LURIMO_BENCH_BUILD names another release build folder to measure.
build=${LURIMO_BENCH_BUILD:-build/frame-release}
runs=10
handoffs=20

if [ "${1:-}" != --inside ]; then
    needs xvfb-run
    build_release "$build" lurimo
    under_xvfb --inside
fi

player="$PWD/$build/bin/lurimo"
make_work

# One start: the player prints the moment its window is first exposed; the difference to the
# moment just before it was started is the start-up time.
startup_ms() {
    local log="$work/start.log" start exposed
    : >"$log"
    start=$EPOCHREALTIME
    echo "$start" >"$work/start.time"
    LURIMO_STARTUP_TRACE=1 "$player" >"$log" 2>/dev/null &
    pid=$!
    for _ in $(seq 500); do
        grep -q '^exposed ' "$log" && break
        sleep 0.01
    done
    exposed=$(awk '/^exposed /{ print $2 }' "$log")
    awk -v s="$start" -v e="$exposed" 'BEGIN { printf "%.2f\n", e / 1000 - s * 1000 }'
}

# A warm-up start, so the figures do not include the first read of the libraries from disk.
startup_ms >/dev/null
stop_player
times=$(for _ in $(seq "$runs"); do
    startup_ms
    stop_player
done)
echo "start-up to the first shown window, median of $runs: $(median <<<"$times") ms" \
    "($(span <<<"$times"); target <= 80 ms)"
start_of_last=$(cat "$work/start.time")
# Where the time of the last start went, from its trace points (ms after the process start).
awk -v s="$start_of_last" '{ printf "%s%s %.1f", (NR > 1 ? ", " : "  last start: "), $1, $2 / 1000 - s * 1000 }
    END { print "" }' "$work/start.log"

# The first instance for the hand-offs and the memory figure.
startup_ms >/dev/null
sleep 2
rss_kb=$(awk '/^Rss:/{ print $2 }' "/proc/$pid/smaps_rollup")
pss_kb=$(awk '/^Pss:/{ print $2 }' "/proc/$pid/smaps_rollup")
dirty_kb=$(awk '/^Private_Dirty:/{ print $2 }' "/proc/$pid/smaps_rollup")
handoff=$(for i in $(seq "$handoffs"); do
    start=$EPOCHREALTIME
    DISPLAY= "$player" "/music/track-$i.mp3" >/dev/null 2>&1 || true
    end=$EPOCHREALTIME
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f\n", (e - s) * 1000 }'
done)
sleep 0.5
received=$(grep -c '^received: ' "$work/start.log" || true)
echo "hand-off round trip, median of $handoffs: $(median <<<"$handoff") ms" \
    "($(span <<<"$handoff");" \
    "paths received $received of $handoffs; target <= 50 ms)"
echo "memory of the idle window: $((rss_kb / 1024)) MB resident ($rss_kb kB; target <= 30 MB)," \
    "of which $((dirty_kb / 1024)) MB private dirty; proportional share $((pss_kb / 1024)) MB"
