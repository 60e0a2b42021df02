# shellcheck shell=bash
# Sourced by every benchmark script, from the project root. What they share: one rule for the
# median, the start (tools, a release build, a virtual X server), a work folder that goes at exit
# with the player and the sound server started in it, and a private sound server.

# median [DECIMALS]: the median of the numbers on standard input, one a line, with DECIMALS places
# (default 1). For an even count it is the mean of the two middle values; "n/a" when there are none.
# shellcheck disable=SC2120 # DECIMALS is optional
median() {
    sort -g | awk -v places="${1:-1}" '{ v[NR] = $1 } END {
        if (NR == 0) { print "n/a"; exit }
        printf "%." places "f\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# span: "min A, max B" of the numbers on standard input, one a line, as they are written.
span() { sort -g | awk 'NR == 1 { low = $1 } { high = $1 } END { printf "min %s, max %s", low, high }'; }

# needs TOOL...: ends the script with a note when a tool is missing. Benchmarks only print, so a
# missing tool is no failure.
needs() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/setup): no figures"; exit 0; }
    done
}

# build_release FOLDER TARGET...: the release preset built into FOLDER, only the targets given; the
# build's output shows only when it fails.
build_release() {
    local folder=$1 log
    shift
    log=$(mktemp)
    if ! { cmake --preset release -B "$folder" && cmake --build "$folder" -j2 --target "$@"; } >"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$log"
        exit 1
    fi
    rm -f "$log"
}

# under_xvfb ARG...: the calling script again, with ARG..., on a virtual X server of its own, in
# place of this process.
under_xvfb() { exec xvfb-run -a -s '-screen 0 1280x1024x24' "$0" "$@"; }

# make_work: a work folder ($work) with a private runtime folder, removed at exit after the player
# ($pid, when one runs) and the sound server ($server, when one was started) are ended. The player
# runs with SDL's dummy driver unless the script exports another one afterwards.
pid=
server=
make_work() {
    work=$(mktemp -d)
    export XDG_RUNTIME_DIR="$work/runtime" SDL_AUDIODRIVER=dummy
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    unset QT_QPA_PLATFORM
    trap cleanup EXIT
}
stop_player() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    pid=
}
cleanup() {
    stop_player
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$work"
}

# copy_player BUILD: a fresh copy of BUILD/bin in $work/player. The player keeps its settings and
# playlists beside itself, so each script runs a copy of its own.
copy_player() {
    rm -rf "$work/player"
    cp -r "$1/bin" "$work/player"
}

# start_sound_server LOG [OPTION...]: a private PulseAudio server ($server) in $work/pulse, with
# the options given, logging to LOG, and this script's sound clients pointed at it. Its one sink,
# "bench", is a null sink at 44100 Hz stereo that does not rewind, so a recording of its monitor
# keeps time with the wall clock. False when the server does not answer within 5 s.
start_sound_server() {
    local log=$1
    shift
    mkdir -m 700 "$work/pulse"
    export PULSE_RUNTIME_PATH="$work/pulse" PULSE_SERVER="unix:$work/pulse/native" HOME="$work"
    pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no "$@" \
        --load="module-native-protocol-unix auth-anonymous=1 socket=$work/pulse/native" \
        --load="module-null-sink sink_name=bench rate=44100 channels=2 norewinds=1" >"$log" 2>&1 &
    server=$!
    for _ in $(seq 100); do
        pactl info >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    return 1
}
