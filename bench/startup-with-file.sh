#!/usr/bin/env bash
# Start-up with a file on the command line, from a release build under xvfb-run, median of 10:
#   window:  process start to the main window first exposed on screen;
#   playing: process start to the track started (stream opened and playing);
#   audible: process start to the first sample of the file handed to the sound device, seen as the
#            first non-silent bytes that SDL's disk driver writes (the driver hands each buffer to
#            the file as a device would take it).
# Never fails a build: it only prints.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
build=${LURIMO_BENCH_BUILD:-build/frame-release}
runs=10

if [ "${1:-}" != --inside ]; then
    needs xvfb-run python3
    build_release "$build" lurimo
    under_xvfb --inside
fi

music="$PWD/tests/fixtures/tone.flac"
make_work
# The player stores the file in a playlist beside itself.
copy_player "$build"
player="$work/player/lurimo"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw"

# One start: prints "window playing audible" in ms after the process start.
one_start() {
    rm -f "$work/out.raw" "$work/player/TextFile/"*.ini
    LURIMO_STARTUP_TRACE=1 python3 - "$player" "$music" "$work/out.raw" <<'PY'
import os, subprocess, sys, time
player, music, raw = sys.argv[1:4]
start = time.time()
process = subprocess.Popen([player, music], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
os.set_blocking(process.stdout.fileno(), False)
lines, audible, buffered = [], None, ""
deadline = start + 10
while time.time() < deadline and audible is None:
    try:
        buffered += process.stdout.read() or ""
    except TypeError:
        pass
    if os.path.exists(raw):
        with open(raw, "rb") as f:
            data = f.read()
        if any(data):
            audible = time.time()
    time.sleep(0.0005)
time.sleep(0.2)
try:
    buffered += process.stdout.read() or ""
except TypeError:
    pass
process.terminate()
process.wait()
points = {}
for line in buffered.splitlines():
    parts = line.split(" ", 1)
    if len(parts) == 2 and parts[0] in ("exposed", "playing:") and parts[0] not in points:
        points[parts[0]] = parts[1]
exposed = int(points["exposed"]) / 1000 - start * 1000 if "exposed" in points else -1
print("%.2f %.2f" % (exposed, (audible - start) * 1000 if audible else -1))
PY
}

one_start >/dev/null
window=()
audible=()
for _ in $(seq "$runs"); do
    read -r w a < <(one_start)
    window+=("$w")
    audible+=("$a")
done
echo "start-up with a file, median of $runs: window exposed $(printf '%s\n' "${window[@]}" | median) ms," \
    "first audible sample $(printf '%s\n' "${audible[@]}" | median) ms (target <= 100 ms)"
