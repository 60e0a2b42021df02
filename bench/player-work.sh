# Sourced by the benchmark scripts that run the release player under xvfb-run with SDL's dummy
# driver: a work folder ($work) with a private runtime folder, and at exit the player ($pid, when
# one runs) ended and the folder removed. The player keeps its playlists beside itself, so each
# script runs a copy of the built folder in $work/player (copy_player).
work=$(mktemp -d)
export XDG_RUNTIME_DIR="$work/runtime" SDL_AUDIODRIVER=dummy
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
pid=
stop_player() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    pid=
}
cleanup() {
    stop_player
    rm -rf "$work"
}
trap cleanup EXIT

# copy_player BUILD: a fresh copy of BUILD/bin in $work/player.
copy_player() {
    rm -rf "$work/player"
    cp -r "$1/bin" "$work/player"
}
