#!/usr/bin/env bash
# Figures of the whole release player as a user runs it, under xvfb-run with SDL's dummy audio
# driver (which plays at real pace), each run from a fresh copy of the build's bin/ folder:
#   start-up:   process start to the main window first exposed, median of 10;
#   playing:    resident memory and CPU (share of one core) while a FLAC file plays for 30 s, with
#               each of the three visualizers;
#   playlist:   resident memory with a playlist of 10,000 entries loaded into the file pane;
#   soak:       repeat-all over a playlist of short fixtures of every kind for 10 minutes with the
#               visualization shown: memory at the start and the end, and every track change on
#               time (the gap between two starts against the length of the track that played).
# Options: --soak-minutes N (default 10; 0 skips the soak), --play-seconds N (default 30).
# Never fails a build: it only prints.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
soak_minutes=10
play_seconds=30
inside=
while [ $# -gt 0 ]; do
    case $1 in
        --soak-minutes) soak_minutes=$2; shift ;;
        --play-seconds) play_seconds=$2; shift ;;
        --inside) inside=1 ;;
        *) echo "usage: $0 [--soak-minutes N] [--play-seconds N]" >&2; exit 2 ;;
    esac
    shift
done

if [ -z "$inside" ]; then
    needs xvfb-run xdotool ffprobe sox
    build_release build/release lurimo
    under_xvfb --soak-minutes "$soak_minutes" --play-seconds "$play_seconds" --inside
fi

fixtures=$PWD/tests/fixtures
make_work
player="$work/player/lurimo"
log="$work/trace.log"

# A fresh installation: the built folder with no settings or playlists.
fresh_folder() {
    copy_player build/release
    rm -rf "$work/player/TextFile"
    mkdir "$work/player/TextFile"
}

# Starts the player with the trace on; every line it prints lands in the log with the moment it
# arrived (seconds since the epoch) in front.
start_player() {
    rm -f "$work/trace.fifo"
    mkfifo "$work/trace.fifo"
    : >"$log"
    while IFS= read -r line; do printf '%s %s\n' "$EPOCHREALTIME" "$line"; done \
        <"$work/trace.fifo" >>"$log" &
    started=$EPOCHREALTIME
    LURIMO_STARTUP_TRACE=1 "$player" "$@" >"$work/trace.fifo" 2>"$work/player.err" &
    pid=$!
}

# Waits (up to 60 s) for a line of the log matching the extended regular expression.
wait_for() {
    for _ in $(seq 600); do
        grep -qE "$1" "$log" && return 0
        sleep 0.1
    done
    echo "no '$1' from the player after 60 s" >&2
    return 1
}

rss_mb() { awk '/^VmRSS:/{ printf "%.1f", $2 / 1024 }' "/proc/$pid/status"; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }

# The player's window, once it is shown.
main_window() { xdotool search --onlyvisible --name '^Lurimo$' | head -1; }

echo "Machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)," \
    "Debian $(cat /etc/debian_version); release build, Xvfb, SDL dummy audio"

# --- start-up ---------------------------------------------------------------------------------
fresh_folder
startup_ms() {
    start_player
    wait_for '^[0-9.]+ exposed ' || return 1
    awk -v s="$started" '$2 == "exposed" { printf "%.1f\n", $3 / 1000 - s * 1000; exit }' "$log"
    stop_player
}
startup_ms >/dev/null
times=$(for _ in $(seq 10); do startup_ms; done)
echo "start-up to the shown window: median $(median <<<"$times") ms" \
    "($(span <<<"$times"); 10 starts)"

# --- playing with each visualizer ------------------------------------------------------------
# A FLAC file made of the chirp fixture repeated, long enough to play through the measurement.
sox -D "$fixtures/chirp.flac" "$work/long.flac" repeat $((play_seconds / 5 + 2))
ticks=$(getconf CLK_TCK)
names=("circle scope" oscilloscope spectrum)
for mode in 0 1 2; do
    fresh_folder
    printf '[Lurimo]\nVisualyzation=%s\n' "$mode" >"$work/player/TextFile/Config.ini"
    start_player "$work/long.flac"
    wait_for "^[0-9.]+ playing: "
    sleep 2
    before=$(cpu_ticks)
    rss_before=$(rss_mb)
    sleep "$play_seconds"
    after=$(cpu_ticks)
    printf '%-28s RSS %s MB after 2 s, %s MB after %d s; CPU %.1f %% of one core\n' \
        "playing FLAC, ${names[$mode]}:" "$rss_before" "$(rss_mb)" "$((play_seconds + 2))" \
        "$(awk -v b="$before" -v a="$after" -v t="$ticks" -v s="$play_seconds" \
            'BEGIN { print 100 * (a - b) / t / s }')"
    stop_player
done

# --- a playlist of 10,000 entries ------------------------------------------------------------
# Hard links to the fixtures of every kind, each entry a file of its own name; the pane measures
# every row's length as it loads.
fresh_folder
mkdir "$work/big"
kinds=(tone.wav tone.flac tone.ape tone-cbr.mp3 tone-vbr.mp3 tone-notag.mp3 tone.wma)
{
    echo "[big]"
    for i in $(seq -w 0 9999); do
        kind=${kinds[$((10#$i % ${#kinds[@]}))]}
        echo "$i-$kind=$work/big/$i-$kind"
        ln "$fixtures/$kind" "$work/big/$i-$kind" 2>/dev/null || cp "$fixtures/$kind" "$work/big/$i-$kind"
    done
} >"$work/player/TextFile/MusicList.ini"
printf '[Lurimo]\nList_Name=big\n' >"$work/player/TextFile/Config.ini"
start_player
wait_for '^[0-9.]+ exposed '
# Loaded when the player has gone idle (under 2 % of a core) with its resident size unchanged for
# three seconds in a row.
last=0 steady=0 waited=0 before=$(cpu_ticks)
while [ $steady -lt 3 ] && [ $waited -lt 180 ]; do
    sleep 1
    waited=$((waited + 1))
    now=$(rss_mb) after=$(cpu_ticks)
    if [ "$now" = "$last" ] && [ $((after - before)) -le $((ticks / 50)) ]; then
        steady=$((steady + 1))
    else
        steady=0
    fi
    last=$now before=$after
done
echo "playlist of 10,000 entries loaded: RSS $last MB (idle $((waited - 3)) s after the window showed)"
stop_player
rm -rf "$work/big"

# --- soak --------------------------------------------------------------------------------------
[ "$soak_minutes" = 0 ] && exit 0
fresh_folder
mkdir "$work/soak"
soak_files=(tone.wav tone.flac tone.ape tone-cbr.mp3 tone.wma chirp.flac)
declare -A length
for f in "${soak_files[@]}"; do
    cp "$fixtures/$f" "$work/soak/$f"
    length[$work/soak/$f]=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$fixtures/$f")
done
# All but the last file are the stored playlist; the last is the start file, which becomes the
# last row and plays first, so that repeat-all then goes round the rows from the top.
{
    echo "[soak]"
    for f in "${soak_files[@]:0:${#soak_files[@]}-1}"; do echo "$f=$work/soak/$f"; done
} >"$work/player/TextFile/MusicList.ini"
printf '[Lurimo]\nList_Name=soak\n' >"$work/player/TextFile/Config.ini"
last_file="$work/soak/${soak_files[-1]}"
start_player "$last_file"
wait_for "^[0-9.]+ playing: $last_file\$"
# Repeat-all is the seventh item of the file pane's menu.
window=$(main_window)
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 200)) $((Y + 300)) click 3
sleep 0.5
xdotool key Down Down Down Down Down Down Down Return
soak_start=$EPOCHREALTIME
# The first round loads the decoder module (for APE and WMA); memory counts from the second,
# which begins when the first row starts again.
for _ in $(seq 600); do
    [ "$(grep -c " playing: $work/soak/${soak_files[0]}\$" "$log")" -ge 2 ] && break
    sleep 0.1
done
first_round=$(grep -c ' playing: ' "$log")
rss_start=$(rss_mb)
sleep "$(awk -v m="$soak_minutes" -v s="$soak_start" -v n="$EPOCHREALTIME" 'BEGIN { d = m * 60 - (n - s); print (d > 0 ? d : 0) }')"
rss_end=$(rss_mb)
stop_player

# Every start against the one before it: the next row in order, after the length of the track
# that played (the 200 ms progress timer notices the end, so up to a few tenths later).
order=("${soak_files[@]/#/$work/soak/}")
awk -v files="${order[*]}" -v lengths="$(for f in "${order[@]}"; do printf '%s ' "${length[$f]}"; done)" '
    BEGIN { n = split(files, name, " "); split(lengths, len, " "); early = 1e9; worst = -1e9
            for (i = 1; i <= n; i++) { index_of[name[i]] = i; length_of[name[i]] = len[i] } }
    $2 == "playing:" {
        path = substr($0, index($0, "playing: ") + 9)
        if (previous != "") {
            late = ($1 - at) - length_of[previous]
            changes++; sum += late
            if (late > worst) worst = late
            if (late < early) early = late
            if (late > 1.0) {
                stalls++
                printf "soak: late by %.0f ms at %.0f s: %s after %s\n", 1000 * late, $1 - start,
                    path, previous
            }
            if (index_of[path] != index_of[previous] % n + 1) skips++
        }
        if (start == "") start = $1
        previous = path; at = $1
    }
    END {
        printf "soak: %d track changes; start of the next track after the end of the last:" \
            " mean %+.0f ms, from %+.0f to %+.0f ms; %d stalls (over 1 s late), %d out of order\n",
            changes, changes ? 1000 * sum / changes : 0, 1000 * early, 1000 * worst, stalls, skips
    }' "$log"
echo "soak: RSS $rss_start MB once every kind had played (start of round 2, $first_round tracks), $rss_end MB after $soak_minutes min"
