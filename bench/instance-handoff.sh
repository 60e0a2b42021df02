#!/usr/bin/env bash
# Hand-off round trip: from the start of a second instance's process to its exit, once the running
# instance has handled its path. Prints the median of 20 runs, and for scale the same for a process
# that starts and ends without touching the channel; then how long a start takes to replace the
# socket of a killed player and listen. Builds the test peer with the release preset.
# Never fails a build: it only prints.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
build=build/instance-release
runs=20

# INSTANCEPEER=<path> measures that build of the peer instead, to compare two versions.
peer=${INSTANCEPEER:-}
if [ -z "$peer" ]; then
    build_release "$build" instancepeer
    peer="$build/tests/instancepeer"
fi

make_work
log="$work/received.log"

# The first instance stands where the player would: the cleanup ends it.
coproc FIRST { exec "$peer" --log "$log" bench-channel; }
pid=$FIRST_PID
read -r line <&"${FIRST[0]}"
[ "$line" = ready ] || { echo "first instance did not start" >&2; exit 0; }

elapsed_ms() {
    local start end
    start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 || true
    end=$EPOCHREALTIME
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", (e - s) * 1000 }'
}

handoff=$(for i in $(seq "$runs"); do elapsed_ms "$peer" bench-channel "/music/track-$i.mp3"; done)
bare=$(for i in $(seq "$runs"); do elapsed_ms "$peer"; done)

# A burst: twenty second instances started at once, until the last has ended.
burst_start=$EPOCHREALTIME
for i in $(seq "$runs"); do "$peer" bench-channel "/music/burst-$i.mp3" >/dev/null 2>&1 & done
wait $(jobs -p | grep -v "^$pid\$") 2>/dev/null || true
burst_ms=$(awk -v s="$burst_start" -v e="$EPOCHREALTIME" 'BEGIN { printf "%.1f", (e - s) * 1000 }')

received=$(grep -c '^path ' "$log" || true)

# A player killed with SIGKILL leaves its socket; the next start replaces it, from its process start
# until it listens ("ready"). Each one is killed in turn for the next run.
# The shell's notes on the killed jobs are kept out of the figures.
exec 3>&2 2>/dev/null
kill -9 "$pid"
wait "$pid" || true
pid=
stale=
for i in $(seq "$runs"); do
    start=$EPOCHREALTIME
    coproc NEXT { exec "$peer" bench-channel; }
    pid=$NEXT_PID
    read -r line <&"${NEXT[0]}"
    end=$EPOCHREALTIME
    [ "$line" = ready ] || { echo "a start over a stale socket did not listen" >&3; exit 0; }
    kill -9 "$pid"
    wait "$pid" || true
    pid=
    stale+=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", (e - s) * 1000 }')$'\n'
done
exec 2>&3 3>&-
echo "hand-off round trip, median of $runs: $(median 2 <<<"$handoff") ms" \
    "($(span <<<"$handoff"); target <= 50 ms)"
echo "process start and exit without the channel, median of $runs: $(median 2 <<<"$bare") ms"
echo "$runs second instances started at once: all ended after $burst_ms ms"
echo "paths received: $received of $((runs * 2))"
stale=${stale%$'\n'}
echo "start over a killed player's socket until it listens, median of $runs: $(median 2 <<<"$stale") ms" \
    "($(span <<<"$stale"))"
