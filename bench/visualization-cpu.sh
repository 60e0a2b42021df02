#!/usr/bin/env bash
# CPU of the player process while it plays with the visualization shown: a release build under
# xvfb-run with SDL's dummy audio driver, each of the three visualizers for 30 s (10 s with
# --quick), as the share of one core. Never fails a build: it only prints.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
build=${LURIMO_BENCH_BUILD:-build/vis-release}
seconds=30
[ "${1:-}" = --quick ] && seconds=10

if [ "${2:-}" != --inside ]; then
    needs xvfb-run sox
    build_release "$build" lurimo
    under_xvfb "${1:---full}" --inside
fi

make_work
copy_player "$build"

# A file long enough to play through the whole measurement.
sox -D tests/fixtures/chirp.flac "$work/long.flac" repeat $(( seconds / 5 + 2 ))

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

for mode in 0 1 2; do
    printf '[Lurimo]\nVisualyzation=%s\n' "$mode" >"$work/player/TextFile/Config.ini"
    "$work/player/lurimo" >/dev/null 2>&1 &
    pid=$!
    sleep 1.5
    "$work/player/lurimo" "$work/long.flac"
    sleep 1
    before=$(cpu_ticks "$pid")
    sleep "$seconds"
    after=$(cpu_ticks "$pid")
    kill "$pid" && wait "$pid" 2>/dev/null || true
    pid=
    name=$(echo "circle scope|oscilloscope|spectrum" | cut -d'|' -f$((mode + 1)))
    awk -v b="$before" -v a="$after" -v t="$ticks" -v s="$seconds" -v n="$name" \
        'BEGIN { printf "%-14s %5.1f %% of one core over %d s\n", n, 100 * (a - b) / t / s, s }'
done
