#!/usr/bin/env bash
# `cmake --install` into a fresh prefix whose name needs quoting: the folder holds the player, its
# modules, the data folders and a valid desktop entry naming the installed program; the installed
# player starts (through a symbolic link), takes a handed-over file and keeps its playlist beside
# itself.
# Usage: install-check.sh BUILD_DIR FIXTURES_DIR. Exit code 77 (skip) without desktop-file-validate.
set -euo pipefail
build=$1
fixtures=$2
command -v desktop-file-validate >/dev/null || { echo "SKIP: desktop-file-validate is missing"; exit 77; }

work=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && { wait "$pid" 2>/dev/null || true; }
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix="$work/Music Players \$1 (test)"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; exit 1; }
folder="$prefix/lurimo"
for f in lurimo lurimo_player.so lurimo_ffmpeg.so lurimo.desktop Language/Lurimo_EN.txt \
    Language/Lurimo_CN.txt Images/Icons/lurimo.png Images/Background.bmp; do
    [ -f "$folder/$f" ] || fail "$f is not installed"
done
[ -d "$folder/TextFile" ] || fail "TextFile/ is not installed"
[ ! -e "$folder/lurimo.desktop.in" ] || fail "the desktop entry's template is installed"

entry="$folder/lurimo.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
# The command quotes the path, escapes "$" inside the quotes and doubles the backslash as every
# string value does.
expected_exec="Exec=\"$work/Music Players \\\\\$1 (test)/lurimo/lurimo\" %f"
grep -qxF "$expected_exec" "$entry" || fail "expected '$expected_exec' in: $(grep '^Exec=' "$entry")"
grep -qxF "Icon=$folder/Images/Icons/lurimo.png" "$entry" || fail "wrong icon: $(grep '^Icon=' "$entry")"

export XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Started through a link on the PATH, as the README suggests: it still finds its folder.
mkdir "$work/bin"
ln -s "$folder/lurimo" "$work/bin/lurimo"
LURIMO_STARTUP_TRACE=1 "$work/bin/lurimo" >"$work/player.log" 2>"$work/player.err" &
pid=$!
waited=0
until grep -sq '^exposed ' "$work/player.log"; do
    kill -0 "$pid" 2>/dev/null || { cat "$work/player.err"; fail "the installed player ended at start"; }
    [ $waited -lt 600 ] || fail "the installed player shows no window after 60 s"
    sleep 0.1; waited=$((waited + 1))
done
"$folder/lurimo" "$fixtures/tone.wav" || fail "the hand-off to the installed player failed"
waited=0
until grep -sqF "playing: $fixtures/tone.wav" "$work/player.log"; do
    [ $waited -lt 600 ] || fail "the installed player did not play the handed-over file"
    sleep 0.1; waited=$((waited + 1))
done
grep -qF "$fixtures/tone.wav" "$folder/TextFile/MusicList.ini" \
    || fail "the playlist is not kept beside the installed player"
echo "PASS: $folder"
