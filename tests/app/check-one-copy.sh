#!/usr/bin/env bash
# Fails when the launcher and the player module both define the same function or data: each of
# our libraries must exist once in the process, or a static or a metaobject would exist twice and
# objects made by one copy would be used by the other. Also fails when the launcher needs the
# libraries that only the player should load.
set -euo pipefail
launcher=$1
module=$2

strong_symbols() {
    # Text, data, read-only and bss symbols the file defines itself; the linker's own markers
    # are in every file.
    nm --defined-only "$1" | awk '$2 ~ /^[TDBR]$/ { print $3 }' |
        grep -v -x -E '_init|_fini|_edata|_end|__bss_start|_IO_stdin_used|__data_start|data_start|__dso_handle' |
        sort -u
}

both=$(comm -12 <(strong_symbols "$launcher") <(strong_symbols "$module"))
if [ -n "$both" ]; then
    echo "defined in both $(basename "$launcher") and $(basename "$module"):"
    c++filt <<<"$both" | sed 's/^/  /'
    exit 1
fi
# A later start only hands its file over: the launcher must not load the toolkit's widgets, the
# desktop bus or the audio output, which the player module brings.
heavy=$(readelf -d "$launcher" | grep NEEDED | grep -E -o 'lib(Qt6Gui|Qt6Widgets|Qt6DBus|SDL2)[^]]*' || true)
if [ -n "$heavy" ]; then
    echo "$(basename "$launcher") needs libraries only the player module should: $heavy"
    exit 1
fi
echo "no symbol is defined in both $(basename "$launcher") and $(basename "$module");" \
    "the launcher needs no widgets, bus or audio library"
