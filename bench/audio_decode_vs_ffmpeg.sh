#!/usr/bin/env bash
# Decoding throughput per kind: the audio library against `ffmpeg -i FILE -f null -` on the same
# file. "decoder" is what a stream's decoder thread does once the file is open (demux, decode,
# convert to 44100 Hz stereo float) with the player's back end (the library's own decoders for
# FLAC, MP3 and WAV), "ff-backend" the same with FFmpeg's back end; "playback" is open, decode and
# mix through the whole library until the stream ends. The files are 60 s of the test tone, made here so that start-up costs do not
# dominate; APE, which ffmpeg cannot write, is the 2 s fixture played 30 times over on both sides.
# Prints the median of 5 runs each in ms, and ratio = ffmpeg time / library time (above 1: the
# library is faster); "same" is ffmpeg converting to the library's output format as well.
# Usage: bench/audio_decode_vs_ffmpeg.sh [BUILD_DIR]   (default build/audio-release)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/common.sh"
build=${1:-$root/build/audio-release}
decode=$build/bench/bench_audio_decode
fixtures=$root/tests/fixtures
[ -x "$decode" ] || { echo "build bench_audio_decode first (release preset)" >&2; exit 1; }

make_work
ff() { ffmpeg -nostdin -v error -y "$@"; }
ff -stream_loop 29 -i "$fixtures/tone.wav" -c:a pcm_s16le "$work/tone.wav"
ff -i "$work/tone.wav" -c:a flac "$work/tone.flac"
ff -i "$work/tone.wav" -c:a flac -sample_fmt s32 -bits_per_raw_sample 24 "$work/tone-24bit.flac"
ff -i "$work/tone.wav" -c:a libmp3lame -b:a 128k "$work/tone-cbr.mp3"
ff -i "$work/tone.wav" -c:a libmp3lame -q:a 2 "$work/tone-vbr.mp3"
ff -i "$work/tone.wav" -c:a wmav2 -b:a 128k "$work/tone.wma"
ff -i "$work/tone.wav" -ar 22050 -ac 1 -c:a pcm_s16le "$work/tone-mono-22050.wav"

# kind, the library's argument, ffmpeg's input arguments
cases=(
  "wav|$work/tone.wav|-i $work/tone.wav"
  "wav-mono-22050|$work/tone-mono-22050.wav|-i $work/tone-mono-22050.wav"
  "flac|$work/tone.flac|-i $work/tone.flac"
  "flac-24bit|$work/tone-24bit.flac|-i $work/tone-24bit.flac"
  "ape|$fixtures/tone.ape@30|-stream_loop 29 -i $fixtures/tone.ape"
  "ape-extra-high|$fixtures/tone-extra-high.ape@30|-stream_loop 29 -i $fixtures/tone-extra-high.ape"
  "mp3-cbr|$work/tone-cbr.mp3|-i $work/tone-cbr.mp3"
  "mp3-vbr|$work/tone-vbr.mp3|-i $work/tone-vbr.mp3"
  "wma|$work/tone.wma|-i $work/tone.wma"
)

# ffmpeg's own time for its decoding loop (-benchmark rtime), median of 5, in ms.
ffmpeg_ms() {
  # shellcheck disable=SC2086 # the arguments come as one string
  for _ in 1 2 3 4 5; do
    ffmpeg -nostdin -hide_banner -benchmark $1 -f null - 2>&1 | sed -n 's/.*rtime=\([0-9.]*\)s.*/\1/p'
  done | awk '{ print $1 * 1000 }' | median 2
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "decoder: a stream's decoder thread alone; ff-backend: the same with FFmpeg's back end;"
echo "playback: the decoder through the mixer"
echo "ffmpeg: -f null -; ffmpeg-same: also converted to 44100 Hz stereo float, as the library does"
printf '%-15s %9s %10s %9s %9s %11s %7s %10s %9s\n' kind decoder ff-backend playback ffmpeg ffmpeg-same \
  ratio ratio-same ratio-play
for c in "${cases[@]}"; do
  IFS='|' read -r kind arg ffargs <<<"$c"
  read -r decoder backend playback < <("$decode" "$arg" --benchmark_format=json 2>/dev/null | python3 -c '
import json, sys
m = {b["run_name"].split(":")[0]: b["real_time"]
     for b in json.load(sys.stdin)["benchmarks"] if b.get("aggregate_name") == "median"}
print("%.2f %.2f %.2f" % (m["decoder"], m["ffmpeg-decoder"], m["playback"]))')
  plain=$(ffmpeg_ms "$ffargs")
  same=$(ffmpeg_ms "$ffargs -ar 44100 -ac 2 -c:a pcm_f32le")
  printf '%-15s %9s %10s %9s %9s %11s %7s %10s %9s\n' "$kind" "$decoder" "$backend" "$playback" "$plain" "$same" \
    "$(ratio "$plain" "$decoder")" "$(ratio "$same" "$decoder")" "$(ratio "$plain" "$playback")"
done
