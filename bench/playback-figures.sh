#!/usr/bin/env bash
# Playback figures of a release build under xvfb-run, on a private PulseAudio server whose null
# sink is recorded through its monitor with parec (so "heard" means "taken by the sink"; the sink
# does not rewind, so that the recording's sample count keeps time with the wall clock):
#   start-up:   process start to the main window first exposed (median);
#   first start with a file: process start to the first sound (median);
#   hand-off:   a second start with a file while an idle player runs: its process start to its exit,
#               and to the first sound of the file (median, min..max);
#   idle:       CPU of the player (never played, no file) and of the sound server over 10 s, and the
#               player's thread wake-ups per second;
#   playing:    resident memory and CPU while a FLAC file plays with the visualization shown, the
#               server's buffer and sink latency of the player's stream, and a click on the mute
#               button to silence and back to sound;
#   controls:   pause, stop, seek, volume and mute through the audio library (bench_output_controls)
#               to the moment the sink has the change;
#   dropouts:   silent 50 ms blocks and silences of 10 ms or more in N × 30 s of a continuous tone
#               while two CPU-bound processes run beside the player.
# Every figure is taken for each output in turn (the sound server's own client library, "pulse",
# and SDL's, "sdl"; LURIMO_OUTPUT), so that both stand side by side from the same run.
# Usage: bench/playback-figures.sh [--quick] [--dropout-runs N] [--pulse-latency MS] [--only-dropouts]
#                                  [--pulse-log FILE] [--outputs "sdl pulse"]
#   --quick: fewer starts and one 30 s dropout run. LURIMO_BENCH_BUILD names a release build folder
#       to measure as it is (an older build, for figures before a change); without it the release
#       build of this tree is made first.
#   --pulse-latency MS: the players run with PULSE_LATENCY_MSEC=MS (the server's buffer for their
#       stream) instead of the player's own choice; the recorder keeps its own small buffer.
#   --only-dropouts: only the dropout runs, each with its silences (longest, and when) and the
#       machine's steal time (a hypervisor that stops the whole machine shows there).
#   --pulse-log FILE: the private server logs at debug level (its underruns) and its log is kept.
# Never fails a build: it only prints.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
build=${LURIMO_BENCH_BUILD:-build/playback-release}
starts=10
dropout_runs=10
pulse_latency=
only_dropouts=0
pulse_log=
outputs="sdl pulse"
if [ "${1:-}" != --inside ]; then
    while [ $# -gt 0 ]; do
        case $1 in
        --quick) starts=3 dropout_runs=1 ;;
        --dropout-runs) dropout_runs=$2; shift ;;
        --pulse-latency)
            [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || { echo "--pulse-latency wants milliseconds" >&2; exit 2; }
            pulse_latency=$2; shift ;;
        --only-dropouts) only_dropouts=1 ;;
        --pulse-log)
            [ -n "${2:-}" ] || { echo "--pulse-log wants a file" >&2; exit 2; }
            pulse_log=$(realpath -m "$2"); shift ;;
        --outputs) outputs=$2; shift ;;
        *) echo "usage: $0 [--quick] [--dropout-runs N] [--pulse-latency MS] [--only-dropouts]" \
            "[--pulse-log FILE] [--outputs \"sdl pulse\"]" >&2; exit 2 ;;
        esac
        shift
    done
    needs xvfb-run python3 pulseaudio parec pactl sox xdotool
    [ -n "${LURIMO_BENCH_BUILD:-}" ] ||
        build_release "$build" lurimo lurimo_player lurimo_ffmpeg bench_output_controls
    under_xvfb --inside "$starts" "$dropout_runs" "$pulse_latency" "$only_dropouts" "$pulse_log" "$outputs"
fi
starts=$2
dropout_runs=$3
pulse_latency=$4
only_dropouts=$5
pulse_log=$6
outputs=$7

make_work
copy_player "$build"
# The fixtures are a second or two long; the tone has to outlast a 30 s window.
sox -n -r 44100 -c 2 -b 16 "$work/tone.flac" synth 40 sine 440 vol 0.5
# The controls' file: 20 s of tone, then silence to seek into.
sox -n -r 44100 -c 2 -b 16 "$work/controls.flac" synth 20 sine 440 vol 0.5 pad 0 20
cp "$build/bench/bench_output_controls" "$work/"

if [ -n "$pulse_log" ]; then
    start_sound_server "$pulse_log" --log-level=debug --log-time=1
else
    start_sound_server "$work/pulse.log"
fi || { echo "the private PulseAudio did not start: no figures"; exit 0; }

export SDL_AUDIODRIVER=pulseaudio LURIMO_STARTUP_TRACE=1
unset PULSE_LATENCY_MSEC
python3 - "$work" "$server" "$starts" "$dropout_runs" "$pulse_latency" "$only_dropouts" "$outputs" <<'PY'
import array, os, re, signal, statistics, subprocess, sys, threading, time

work, server, starts, dropout_runs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
pulse_latency, only_dropouts = sys.argv[5], sys.argv[6] == "1"
# Only the players' streams take the chosen buffer: the recorder's stays small, so that its
# arrival times still tell when the sink took the sound.
base_env = dict(os.environ, PULSE_LATENCY_MSEC=pulse_latency) if pulse_latency else dict(os.environ)
player_env = base_env
outputs = sys.argv[7].split()
player = work + "/player/lurimo"
tone = work + "/tone.flac"
controls = work + "/controls.flac"
RATE = 44100
THRESHOLD = 330  # about -40 dBFS; the tone plays at -6 dBFS
BLOCK = RATE // 20  # 50 ms


class Recorder:
    """parec from the sink's monitor; maps sample frames to wall time by the earliest arrival."""

    def __init__(self):
        self.process = subprocess.Popen(["parec", "-d", "bench.monitor", "--raw", "--format=s16le",
            "--rate=44100", "--channels=2", "--latency-msec=5"], stdout=subprocess.PIPE)
        self.data = bytearray()
        self.offset = float("inf")
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self.read, daemon=True)
        self.thread.start()
        while self.frames() < RATE // 5:
            time.sleep(0.01)

    def read(self):
        fd = self.process.stdout.fileno()
        while True:
            chunk = os.read(fd, 4096)
            now = time.time()
            if not chunk:
                return
            with self.lock:
                self.data += chunk
                self.offset = min(self.offset, now - len(self.data) // 4 / RATE)

    def frames(self):
        with self.lock:
            return len(self.data) // 4

    def frame_at(self, moment):
        return max(0, int((moment - self.offset) * RATE))

    def time_of(self, frame):
        return self.offset + frame / RATE

    def samples(self, first, last):
        with self.lock:
            return array.array("h", bytes(self.data[first * 4:last * 4]))

    def first_sound(self, first, timeout):
        deadline = time.time() + timeout
        while time.time() < deadline:
            last = self.frames()
            samples = self.samples(first, last)
            for i, value in enumerate(samples):
                if abs(value) > THRESHOLD:
                    return first + i // 2
            first = max(first, last)
            time.sleep(0.002)
        return None

    def first_silence(self, first, timeout, span=RATE // 100):
        """The first frame from which span frames (10 ms) are silent."""
        return self.first_below(first, THRESHOLD + 1, timeout, span)

    def first_below(self, first, level, timeout, span=RATE // 100):
        """The first frame from which span frames (10 ms) stay below level."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            last = self.frames()
            samples = self.samples(first, last)
            for start in range(0, len(samples) - span * 2 + 1, 88):
                window = samples[start:start + span * 2]
                if max(window) < level and -min(window) < level:
                    return first + start // 2
            first = max(first, last - span)
            time.sleep(0.01)
        return None

    def stop(self):
        self.process.terminate()
        self.process.wait()


# The rule of bench/common.sh's median: for an even count, the mean of the two middle values.
def median(values):
    values = [v for v in values if v is not None]
    return "%.1f" % statistics.median(values) if values else "n/a"


def span(values):
    values = [v for v in values if v is not None]
    return "[%.0f..%.0f]" % (min(values), max(values)) if values else ""


class Player:
    def __init__(self, *arguments):
        for name in ("MusicList.ini", "Config.ini"):
            try:
                os.remove(work + "/player/TextFile/" + name)
            except FileNotFoundError:
                pass
        self.start = time.time()
        self.process = subprocess.Popen([player, *arguments], stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, text=True, env=player_env)
        self.lines = []
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        for line in self.process.stdout:
            self.lines.append(line.split())

    def point(self, name, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline:
            for words in list(self.lines):
                if len(words) == 2 and words[0] == name:
                    return int(words[1]) / 1e6
            time.sleep(0.002)
        return None

    def end(self):
        self.process.terminate()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def control_latencies(clicks=6):
    """Mute and unmute with the mouse (xdotool): click to silence, and click to sound, in ms."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Lurimo$"],
        capture_output=True, text=True).stdout.split()
    if not found:
        return [], []
    geometry = subprocess.run(["xdotool", "getwindowgeometry", found[0]], capture_output=True,
        text=True).stdout
    corner = re.search(r"Position: (\d+),(\d+)", geometry)
    # The mute button, from the window's top left corner.
    subprocess.run(["xdotool", "mousemove", str(int(corner.group(1)) + 218),
        str(int(corner.group(2)) + 58)])
    muted, unmuted = [], []
    for click in range(clicks):
        time.sleep(0.4)
        begin = time.time()
        subprocess.run(["xdotool", "click", "1"])
        if click % 2 == 0:
            at = recorder.first_silence(recorder.frame_at(begin), 2)
            muted.append((recorder.time_of(at) - begin) * 1000 if at is not None else None)
        else:
            at = recorder.first_sound(recorder.frame_at(begin), 2)
            unmuted.append((recorder.time_of(at) - begin) * 1000 if at is not None else None)
    return muted, unmuted


def steal_ticks():
    """Time that the hypervisor gave the machine's CPUs to others, in clock ticks (all CPUs)."""
    with open("/proc/stat") as f:
        return int(f.readline().split()[8])


class StealWatch:
    """Steal time every 20 ms, to see whether a silence falls where the machine was stopped."""

    def __init__(self):
        self.readings = []
        self.running = True
        self.thread = threading.Thread(target=self.watch, daemon=True)
        self.thread.start()

    def watch(self):
        while self.running:
            self.readings.append((time.time(), steal_ticks()))
            time.sleep(0.02)

    def stop(self):
        self.running = False
        self.thread.join()

    def between(self, begin, end):
        inside = [ticks for moment, ticks in self.readings if begin <= moment <= end]
        return inside[-1] - inside[0] if len(inside) > 1 else 0


def started(pid):
    """When a process started, in wall time (to 10 ms)."""
    with open("/proc/%d/stat" % pid) as f:
        ticks = int(f.read().rsplit(")", 1)[1].split()[19])
    age = time.clock_gettime(time.CLOCK_BOOTTIME) - ticks / os.sysconf("SC_CLK_TCK")
    return time.time() - age


def clock(moment):
    return time.strftime("%H:%M:%S", time.gmtime(moment)) + (".%03d" % (moment % 1 * 1000))


server_start = started(server)


def silences(samples, window=RATE // 100):
    """Stretches of silent 10 ms windows: (first frame, frames)."""
    found, start = [], None
    for w in range(0, len(samples) // (window * 2)):
        part = samples[w * window * 2:(w + 1) * window * 2]
        if max(part) <= THRESHOLD and -min(part) <= THRESHOLD:
            start = w if start is None else start
        elif start is not None:
            found.append((start * window, (w - start) * window))
            start = None
    if start is not None:
        found.append((start * window, (len(samples) // (window * 2) - start) * window))
    return found


def cpu_ns(pid):
    """Run time of every thread of a process, and their wake-ups (voluntary switches)."""
    total = switches = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
            with open("/proc/%d/task/%s/status" % (pid, task)) as f:
                switches += int(re.search(r"voluntary_ctxt_switches:\s*(\d+)", f.read()).group(1))
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total, switches


def figures(output):
    """Every figure with the players on one output (LURIMO_OUTPUT)."""
    global player_env
    player_env = dict(base_env, LURIMO_OUTPUT=output)
    print("--- output: %s ---" % output)
    if not only_dropouts:
        # The first start with a file: window, first sound; memory and the stream while it plays.
        windows, sounds, rss, buffers = [], [], [], []
        for run in range(starts + 1):
            begin = recorder.frames()
            p = Player(tone)
            exposed = p.point("exposed")
            heard = recorder.first_sound(recorder.frame_at(p.start), 5)
            if run > 0:  # the first start reads the libraries from disk
                windows.append((exposed - p.start) * 1000 if exposed else None)
                sounds.append((recorder.time_of(heard) - p.start) * 1000 if heard is not None else None)
            if run == starts:
                time.sleep(2)
                with open("/proc/%d/status" % p.process.pid) as f:
                    rss.append(int(re.search(r"VmRSS:\s*(\d+)", f.read()).group(1)))
                before = cpu_ns(p.process.pid), time.time()
                time.sleep(10)
                after = cpu_ns(p.process.pid), time.time()
                playing_cpu = (after[0][0] - before[0][0]) / (after[1] - before[1]) / 1e7
                listing = subprocess.run(["pactl", "list", "sink-inputs"], capture_output=True,
                    text=True).stdout
                buffers = [int(v) / 1000 for v in re.findall(r"Buffer Latency: (\d+) usec", listing)]
                sinks = [int(v) / 1000 for v in re.findall(r"Sink Latency: (\d+) usec", listing)]
                muted, unmuted = control_latencies()
            p.end()
            # The sink has taken some of the ended player's sound ahead: let it pass.
            time.sleep(0.3)
        print("start-up to the shown window, median of %d: %s ms %s"
            % (starts, median(windows), span(windows)))
        print("first start with a file, exec -> first sound, median of %d: %s ms %s (target <= 90 ms)"
            % (starts, median(sounds), span(sounds)))
        print("resident memory while a FLAC file plays with the visualization shown: %.1f MiB"
            " (target <= 36)" % (rss[0] / 1024))
        print("player CPU while a FLAC file plays with the visualization shown, over 10 s: %.2f %%"
            " (target <= 1.2 %%)" % playing_cpu)
        print("PulseAudio stream while playing: buffer %s ms, sink %s ms (a control is heard within"
            " about their sum plus one block)" % (buffers[0] if buffers else "n/a",
            sinks[0] if buffers else "n/a"))
        print("a click on mute -> silence, median of %d: %s ms %s; on unmute -> sound: %s ms %s"
            " (target <= 60 ms; xdotool's own start counts in)" % (len(muted), median(muted),
            span(muted), median(unmuted), span(unmuted)))

        # Each control through the audio library itself (bench_output_controls), to the ear.
        driver = subprocess.run([work + "/bench_output_controls", controls, str(starts)],
            capture_output=True, text=True, env=player_env)
        done = time.time()
        heard = {}
        for words in (line.split() for line in driver.stdout.splitlines()):
            if len(words) != 2 or words[0] in ("output", "end"):
                continue
            action, moment = words[0], int(words[1]) / 1e6
            first = recorder.frame_at(moment)
            wait = max(0.5, done + 1 - time.time())
            if action in ("pause", "stop", "seek-silence", "mute"):
                at = recorder.first_silence(first, wait)
            elif action == "volume":
                at = recorder.first_below(first, 8192, wait)  # a quarter of the tone's level
            else:
                at = recorder.first_sound(first, wait)
            heard.setdefault(action, []).append(
                (recorder.time_of(at) - moment) * 1000 if at is not None else None)
        for action, label in (("pause", "pause -> silence"), ("play", "play -> sound"),
                ("stop", "stop -> silence"), ("seek-silence", "seek into silence -> silence"),
                ("seek-sound", "seek into sound -> sound"), ("volume", "volume to 1/4 -> new level"),
                ("mute", "mute -> silence"), ("unmute", "unmute -> sound")):
            values = heard.get(action, [])
            print("control %s, median of %d: %s ms %s" % (label, len(values), median(values),
                span(values)))

        # The server's own cost (its null sink and this recording), for comparison.
        before = cpu_ns(server), time.time()
        time.sleep(10)
        after = cpu_ns(server), time.time()
        print("PulseAudio without a player (its null sink and the recording), over %.0f s: %.2f %% CPU"
            % (after[1] - before[1], (after[0][0] - before[0][0]) / (after[1] - before[1]) / 1e7))

        # Idle, never played: the player's and the server's CPU over 10 s.
        p = Player()
        p.point("exposed")
        time.sleep(3)
        before = cpu_ns(p.process.pid), cpu_ns(server), time.time()
        time.sleep(10)
        after = cpu_ns(p.process.pid), cpu_ns(server), time.time()
        seconds = after[2] - before[2]
        with open("/proc/%d/status" % p.process.pid) as f:
            idle_rss = int(re.search(r"VmRSS:\s*(\d+)", f.read()).group(1))
        streams = subprocess.run(["pactl", "list", "short", "sink-inputs"], capture_output=True,
            text=True).stdout.count("\n")
        p.end()
        print("idle without a file, over %.0f s: player %.2f %% CPU (%.1f wake-ups/s), PulseAudio %.2f %%"
            " CPU, %d stream(s) open on the server" % (seconds,
            (after[0][0] - before[0][0]) / seconds / 1e7, (after[0][1] - before[0][1]) / seconds,
            (after[1][0] - before[1][0]) / seconds / 1e7, streams))
        print("resident memory idle without a file: %.1f MiB (target <= 34)" % (idle_rss / 1024))

        # A second start with a file while an idle player runs.
        exits, handoff_sounds = [], []
        for run in range(starts + 1):
            p = Player()
            p.point("exposed")
            time.sleep(3)  # past the output's rest after the start, with the decoders loaded
            begin = time.time()
            subprocess.run([player, tone], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                env=dict(player_env, DISPLAY="", LURIMO_STARTUP_TRACE=""))
            ended = time.time()
            heard = recorder.first_sound(recorder.frame_at(begin), 5)
            if run > 0:
                exits.append((ended - begin) * 1000)
                handoff_sounds.append((recorder.time_of(heard) - begin) * 1000 if heard is not None else None)
            p.end()
        print("second start with a file, exec -> its exit, median of %d: %s ms %s (target <= 15 ms)"
            % (starts, median(exits), span(exits)))
        print("second start with a file, exec -> first sound, median of %d: %s ms %s (target <= 20 ms)"
            % (starts, median(handoff_sounds), span(handoff_sounds)))

    # Dropouts under load.
    if only_dropouts:
        print("the server started at %s UTC (0 s in its log)" % clock(server_start))
    load = [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(2)]
    silent_runs, longest, gap_runs, gap_longest = [], [], [], []
    try:
        for run in range(dropout_runs):
            watch = StealWatch() if only_dropouts else None
            p = Player(tone)
            heard = recorder.first_sound(recorder.frame_at(p.start), 10)
            if heard is None:
                silent_runs.append(None)
                p.end()
                if watch:
                    watch.stop()
                continue
            first = heard + RATE  # one second in, past the start
            last = first + 30 * RATE
            while recorder.frames() < last:
                time.sleep(0.1)
            samples = recorder.samples(first, last)
            p.end()
            silent = 0
            for b in range(0, len(samples) - BLOCK * 2 + 1, BLOCK * 2):
                block = samples[b:b + BLOCK * 2]
                if max(block) <= THRESHOLD and -min(block) <= THRESHOLD:
                    silent += 1
            silent_runs.append(silent)
            gaps = silences(samples)
            gap_runs.append(len(gaps))
            gap_longest.append(max((frames for _, frames in gaps), default=0) * 1000 / RATE)
            if watch:
                watch.stop()
                longest.append(max((frames for _, frames in gaps), default=0) * 1000 / RATE)
                whole = watch.readings[-1][1] - watch.readings[0][1]
                seconds = watch.readings[-1][0] - watch.readings[0][0]
                print("run %d: %d silent 50 ms blocks, %d silence(s) of 10 ms or more, longest %.0f ms;"
                    " steal %d ticks over %.0f s" % (run + 1, silent, len(gaps), longest[-1], whole, seconds))
                for at, frames in gaps:
                    begin = recorder.time_of(first + at)
                    end = begin + frames / RATE
                    print("    at %.2f s (%s UTC, %.2f s in the server's log): %.0f ms silent; steal %d"
                        " ticks within 0.3 s around it" % (at / RATE, clock(begin), begin - server_start,
                        frames * 1000 / RATE, watch.between(begin - 0.3, end + 0.3)))
    finally:
        for process in load:
            process.kill()
            process.wait()
    counted = [s for s in silent_runs if s is not None]
    print("silent 50 ms blocks in %d x 30 s of a tone beside two CPU-bound processes: %d in total,"
        " per run %s (runs with any: %d)" % (dropout_runs, sum(counted), silent_runs,
        sum(1 for s in counted if s > 0)))
    print("silences of 10 ms or more in %d x 30 s beside two CPU-bound processes: runs with any: %d,"
        " per run %s, longest %.0f ms" % (dropout_runs, sum(1 for g in gap_runs if g > 0), gap_runs,
        max(gap_longest, default=0)))
    if only_dropouts:
        print("longest silence per run (ms): %s" % ["%.0f" % ms for ms in longest])


recorder = Recorder()
try:
    for output in outputs:
        figures(output)
finally:
    recorder.stop()
PY
