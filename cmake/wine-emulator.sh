#!/usr/bin/env bash
# Runs a Windows executable under Wine for ctest (CMAKE_CROSSCOMPILING_EMULATOR): a private prefix
# inside the build folder, made once (the first boot is serialised with a lock, so tests started
# side by side do not boot it twice), and Wine's own debug output silenced. The prefix maps the
# font names the program uses on Windows to the fonts the run script installs
# (scripts/wine_fonts.sh); with RD_WINE_PLAIN_FONTS=1 it maps none, as a plain prefix or a PC
# without those fonts (give such a run a WINEPREFIX of its own).
#   wine-emulator.sh PROGRAM.exe [ARGS...]
#   wine-emulator.sh --start | --stop    the prefix's server and system processes for a test run
# ctest runs --start before the Windows tests and --stop after them: the server and the system
# processes it starts then hold no test's output open (ctest would wait for them), and none stays
# behind.
set -euo pipefail
BUILD_DIR="@RD_WINE_BUILD_DIR@"
# shellcheck source=scripts/wine_fonts.sh
. "@CMAKE_SOURCE_DIR@/scripts/wine_fonts.sh"
WINE_DIR="${RD_WINE_DIR:-/usr/lib/wine}"
export WINEPREFIX="${WINEPREFIX:-$BUILD_DIR/wine-prefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export PATH="$WINE_DIR:$PATH"

if [ ! -f "$WINEPREFIX/.rd-ready-3" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    exec 9>"$WINEPREFIX.lock"
    # Bounded: a first boot takes about 10 s; give up after 300 s.
    flock -w 300 9
    if [ ! -f "$WINEPREFIX/.rd-ready-3" ]; then
        timeout 300 wine64 wineboot -i >/dev/null 2>&1
        timeout 60 wineserver -w
        mkdir -p "$WINEPREFIX/drive_c/ProgramData"
        [ "${RD_WINE_PLAIN_FONTS:-0}" = 1 ] || wf_map_fonts wine64
        timeout 60 wineserver -w
        touch "$WINEPREFIX/.rd-ready-3"
    fi
    exec 9>&-
fi
case "${1:-}" in
    --start)
        # Persistent until --stop (or 10 minutes without a client).
        wineserver -p600 </dev/null >/dev/null 2>&1 || true
        timeout 120 wine64 wineboot </dev/null >/dev/null 2>&1 || true
        exit 0
        ;;
    --stop)
        timeout 30 wineserver -k </dev/null >/dev/null 2>&1 || true
        timeout 30 wineserver -w </dev/null >/dev/null 2>&1 || true
        exit 0
        ;;
esac
exec wine64 "$@"
