#!/usr/bin/env bash
# Fails when the launcher and the player module both took the same object of one of our libraries:
# each must exist once in the process, or a static or a metaobject would exist twice and objects
# made by one copy would be used by the other. The linker's maps of the two say which objects each
# took (symbols cannot: the modules keep theirs hidden). Also fails when the launcher needs the
# libraries that only the player should load.
# Usage: check-one-copy.sh LAUNCHER LAUNCHER_MAP MODULE MODULE_MAP
set -euo pipefail
launcher=$1
launcher_map=$2
module=$3
module_map=$4

our_objects() {
    grep -o 'liblurimo_[a-z_]*\.a([^)]*)' "$1" | sort -u
}

[ -n "$(our_objects "$launcher_map")" ] || { echo "no object of ours in $launcher_map"; exit 1; }
both=$(comm -12 <(our_objects "$launcher_map") <(our_objects "$module_map"))
if [ -n "$both" ]; then
    echo "linked into both $(basename "$launcher") and $(basename "$module"):"
    sed 's/^/  /' <<<"$both"
    exit 1
fi
# A later start only hands its file over: the launcher must not load the toolkit's widgets, the
# desktop bus or the audio output, which the player module brings.
heavy=$(readelf -d "$launcher" | grep NEEDED | grep -E -o 'lib(Qt6Gui|Qt6Widgets|Qt6DBus|SDL2|pulse)[^]]*' || true)
if [ -n "$heavy" ]; then
    echo "$(basename "$launcher") needs libraries only the player module should: $heavy"
    exit 1
fi
echo "no object of ours is linked into both $(basename "$launcher") and $(basename "$module");" \
    "the launcher needs no widgets, bus or audio library"
