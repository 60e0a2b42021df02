#!/usr/bin/env bash
# Fails when the launcher and the player module both define the same function or data: each of
# our libraries must exist once in the process, or a static or a metaobject would exist twice and
# objects made by one copy would be used by the other.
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
echo "no symbol is defined in both $(basename "$launcher") and $(basename "$module")"
