#!/usr/bin/env bash
# Join figures: the silence and the step in the waveform where one track goes on to the next, heard
# through SDL's disk driver (what the player would send to the device, sample for sample) of the
# real player under xvfb-run:
#   two halves of one 441 Hz sine cut at a sample boundary, played one after the other in
#   repeat-all mode, as WAV, FLAC, MP3 (LAME header) and FLAC → MP3 at 48000 Hz;
#   a whole number of periods of the sine looping in repeat-one mode.
# "silence" counts the frames of silent runs (two or more frames at most 1 LSB) between the first
# sound and the end of the second track; "step" is the largest sample-to-sample change within 50
# frames of the join over the largest within the first track (at most about 1 for a clean join).
# Usage: bench/join-figures.sh [BUILD_DIR]   (default build/release; any build of the player, so
# that an older build gives the figures before a change). Never fails a build: it only prints.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
build=${1:-build/release}
if [ "${2:-}" != --inside ]; then
    needs xvfb-run xdotool sox ffmpeg python3
    [ -z "${1:-}" ] && build_release "$build" lurimo lurimo_player lurimo_ffmpeg
    under_xvfb "$(realpath "$build")" --inside
fi

make_work
export SDL_AUDIODRIVER=disk

# 4 s of the sine, cut in two at 2 s (88200 frames); the loop holds 882 whole periods.
cd "$work"
sox -n -r 44100 -c 2 -b 16 whole.wav synth 4 sine 441 vol 0.5
sox whole.wav a.wav trim 0 88200s
sox whole.wav b.wav trim 88200s
for half in a b; do
    ffmpeg -v error -bitexact -i $half.wav -c:a flac $half.flac
    ffmpeg -v error -bitexact -i $half.wav -c:a libmp3lame -b:a 192k $half.mp3
done
ffmpeg -v error -bitexact -i b.wav -ar 48000 -c:a libmp3lame -b:a 192k b-48000.mp3
sox -n -r 44100 -c 2 -b 16 loop.flac synth 2 sine 441 vol 0.5

# Starts the player of a fresh copy in folder $1 with the arguments after it; waits for its window.
start_player() {
    local folder=$1
    shift
    SDL_DISKAUDIOFILE="$folder/recording.raw" "$folder/bin/lurimo" "$@" >/dev/null 2>&1 &
    pid=$!
    xdotool search --sync --onlyvisible --name '^Lurimo$' >/dev/null
    sleep 0.5
}

analyse() { # recording, frames of the first track, frames in all, label
    python3 - "$@" <<'EOF'
import array, sys
path, first, total, label = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
samples = array.array('h')
with open(path, 'rb') as f:
    samples.frombytes(f.read())
frames = len(samples) // 2
onset = next((i for i in range(frames) if samples[2 * i] or samples[2 * i + 1]), -1)
if onset < 0 or frames < onset + total:
    print(f"{label:34s} not recorded ({frames} frames)")
    sys.exit()
silent = lambda i: abs(samples[2 * i]) <= 1 and abs(samples[2 * i + 1]) <= 1
gap = run = 0
for i in range(onset, onset + total - 2000):
    run = run + 1 if silent(i) else 0
    if run == 2:
        gap += 2
    elif run > 2:
        gap += 1
join = onset + first
change = lambda frames: max(abs(samples[2 * i] - samples[2 * i - 2]) for i in frames)
step = change(range(join - 50, join + 50 + gap))
own = change(range(onset + 1000, join - 1000))
print(f"{label:34s} silence {gap:6d} frames ({gap / 44.1:6.1f} ms)   step {step / own:4.2f}")
EOF
}

join_case() { # label, first file, second file
    local folder="$work/case-$RANDOM"
    mkdir -p "$folder"
    cp -r "$build/bin" "$folder/bin"
    mkdir -p "$folder/bin/TextFile"
    # The second track is the stored row; the first, handed over, is added after it and plays, so
    # that repeat-all goes on from it to the first row.
    printf '[halves]\r\nsecond=%s\r\n' "$work/$3" >"$folder/bin/TextFile/MusicList.ini"
    printf '[Lurimo]\r\nList_Name=halves\r\n' >"$folder/bin/TextFile/Config.ini"
    start_player "$folder"
    local window geometry x y
    window=$(xdotool search --onlyvisible --name '^Lurimo$' | head -1)
    geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p')
    read -r x y <<<"$geometry"
    # The file pane's menu, then its seventh item: repeat all.
    xdotool mousemove $((x + 214)) $((y + 319)) click 3
    sleep 0.5
    xdotool key --delay 50 Down Down Down Down Down Down Down Return
    sleep 0.3
    SDL_DISKAUDIOFILE="$folder/handoff.raw" "$folder/bin/lurimo" "$work/$2" >/dev/null 2>&1 || true
    sleep 6
    stop_player
    analyse "$folder/recording.raw" 88200 176400 "$1"
}

loop_case() {
    local folder="$work/case-loop"
    mkdir -p "$folder"
    cp -r "$build/bin" "$folder/bin"
    start_player "$folder" "$work/loop.flac"
    sleep 5
    stop_player
    analyse "$folder/recording.raw" 88200 176400 "repeat one: FLAC loop"
}

echo "Join figures of $build (SDL disk driver, 44100 Hz)"
join_case "WAV → WAV" a.wav b.wav
join_case "FLAC → FLAC" a.flac b.flac
join_case "MP3 → MP3 (LAME header)" a.mp3 b.mp3
join_case "FLAC → MP3 at 48000 Hz" a.flac b-48000.mp3
loop_case
