#!/usr/bin/env bash
# Resident memory of the player while it plays, from a release build under xvfb-run with SDL's
# dummy audio driver and the spectrum visualization shown: idle with its window, then playing a
# minute of FLAC, MP3, WAV and WMA each (fresh players for each kind), and whether the FFmpeg
# module is mapped.
#   bench/playing-memory.sh            figures of build/release
#   bench/playing-memory.sh --detail   also the ten largest files of the last run of each
# LURIMO_BENCH_BUILD names another release build folder. Never fails a build: it only prints.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
build=${LURIMO_BENCH_BUILD:-build/release}
detail=${1:-}

if [ "${2:-}" != --inside ]; then
    needs xvfb-run ffmpeg sox
    [ -n "${LURIMO_BENCH_BUILD:-}" ] || build_release "$build" lurimo lurimo_player lurimo_ffmpeg
    under_xvfb "${detail:---summary}" --inside
fi

make_work
copy_player "$build"

# A minute of the chirp in each kind, long enough to play through the measurement.
sox -D tests/fixtures/chirp.flac "$work/long.flac" repeat 11
ffmpeg -nostdin -v error -i "$work/long.flac" "$work/long.wav"
ffmpeg -nostdin -v error -i "$work/long.flac" -c:a libmp3lame -b:a 192k "$work/long.mp3"
ffmpeg -nostdin -v error -i "$work/long.flac" -c:a wmav2 -b:a 128k "$work/long.wma"
printf '[Lurimo]\nVisualyzation=2\n' >"$work/player/TextFile/Config.ini"

# Each figure is the median of three fresh players, as a run's resident set varies by a few hundred
# kB with the font cache and the timing of the first frames.
runs=3

# Rss by mapped file (anonymous memory as [heap] and [anon]), largest first.
by_file() {
    awk '/^[0-9a-f]+-[0-9a-f]+ / { name = (NF >= 6) ? $6 : "[anon]"; sub(".*/", "", name) }
         /^Rss:/ { rss[name] += $2 }
         END { for (n in rss) printf "%8d kB  %s\n", rss[n], n }' "/proc/$pid/smaps" | sort -rn | head -10 || true
}

# One fresh player, with the file given (or none), measured after three seconds: "Rss Pss
# Private_Dirty ffmpeg" in kB.
measure_once() {
    "$work/player/lurimo" "$@" >/dev/null 2>&1 &
    pid=$!
    sleep 3
    local ffmpeg=no
    grep -q 'lurimo_ffmpeg.so' "/proc/$pid/maps" && ffmpeg=yes
    awk -v f="$ffmpeg" '$1 == "Rss:" { r = $2 } $1 == "Pss:" { p = $2 } $1 == "Private_Dirty:" { d = $2 }
        END { print r, p, d, f }' "/proc/$pid/smaps_rollup"
    [ "$detail" = --detail ] && by_file >"$work/detail"
    kill "$pid" && wait "$pid" 2>/dev/null || true
    pid=
}

report() {
    local what=$1
    shift
    local results
    results=$(for _ in $(seq "$runs"); do measure_once "$@"; done)
    mb() { awk -v c="$1" '{ print $c }' <<<"$results" | awk '{ print $1 / 1024 }' | median; }
    printf '%-12s RSS %5s MB  PSS %5s MB  private dirty %5s MB  FFmpeg loaded: %s\n' "$what" \
        "$(mb 1)" "$(mb 2)" "$(mb 3)" "$(awk '{ print $4 }' <<<"$results" | sort -u | paste -sd/)"
    if [ "$detail" = --detail ]; then cat "$work/detail"; fi
}

echo "median of $runs runs each, spectrum shown, 3 s after the start"
report idle
for kind in flac mp3 wav wma; do
    report "playing $kind" "$work/long.$kind"
done
