# The Windows build's program under Wine in a private session (sourced by windows-e2e.sh and
# demo.sh --windows; run as a command by the soak's harness, see the end): a Wine prefix of the
# session's own whose ProgramData\ZeroTier\One is the service stand-in's home, with the font names
# of a Windows PC mapped to Debian fonts (scripts/wine_fonts.sh). The sourced functions use RUN
# (the netns-session.sh folder) and SCRIPT_DIR; every wait is bounded.

SCRIPT_DIR="${SCRIPT_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)}"
WS_WINE_DIR="${RD_WINE_DIR:-/usr/lib/wine}"
# Wine's .NET and HTML engines are not installed (a boot would ask for them), and its menu builder
# would write desktop entries into HOME.
WS_DLL_OVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# shellcheck source=scripts/wine_fonts.sh
. "$SCRIPT_DIR/wine_fonts.sh"

# Empty when Wine is there, else the reason.
ws_unavailable_reason() {
    [ -x "$WS_WINE_DIR/wine64" ] || { echo "no $WS_WINE_DIR/wine64 (apt-get install wine64)"; return 0; }
    [ -x "$WS_WINE_DIR/wineserver" ] || { echo "no $WS_WINE_DIR/wineserver"; return 0; }
    return 0
}

# Boots a fresh prefix at PREFIX (about 10 s) with the font names, and ends its server.
ws_boot_prefix() {
    local prefix="$1"
    WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="$WS_DLL_OVERRIDES" \
        timeout 300 "$WS_WINE_DIR/wine64" wineboot -i >/dev/null 2>&1 || return 1
    WINEPREFIX="$prefix" WINEDEBUG=-all wf_map_fonts "$WS_WINE_DIR/wine64" || return 1
    WINEPREFIX="$prefix" timeout 60 "$WS_WINE_DIR/wineserver" -w || true
}

# A prefix at DEST like TEMPLATE (a booted prefix whose server has ended) in a fraction of a
# second: the program files (about 700 MB, which Wine only reads) are hard links, every other file
# (registry, .ini files, which Wine may rewrite in place) a copy of its own.
ws_copy_prefix() {
    local template="$1" dest="$2"
    rm -rf "$dest"
    cp -al "$template" "$dest" || return 1
    find "$dest" -type f ! \( -iname '*.dll' -o -iname '*.exe' -o -iname '*.drv' -o -iname '*.sys' \
        -o -iname '*.ocx' -o -iname '*.cpl' -o -iname '*.acm' -o -iname '*.ax' -o -iname '*.tlb' \
        -o -iname '*.com' -o -iname '*.ds' -o -iname '*.msstyles' -o -iname '*.ttf' \) -print0 |
        while IFS= read -r -d '' file; do
            cp -p "$file" "$file.copy" && mv -f "$file.copy" "$file" || exit 1
        done
}

# PREFIX's C:\ProgramData\ZeroTier\One as a link to the service stand-in's home ZT_HOME.
ws_link_service_home() {
    local prefix="$1" zt_home="$2"
    mkdir -p "$prefix/drive_c/ProgramData/ZeroTier"
    rm -rf "$prefix/drive_c/ProgramData/ZeroTier/One"
    ln -s "$zt_home" "$prefix/drive_c/ProgramData/ZeroTier/One"
}

# Makes RUN/wine-prefix with C:\ProgramData\ZeroTier\One linked to RUN/zt-home; exports WINEPREFIX.
ws_make_prefix() {
    export WINEPREFIX="$RUN/wine-prefix"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="$WS_DLL_OVERRIDES"
    ws_boot_prefix "$WINEPREFIX" || return 1
    ws_link_service_home "$WINEPREFIX" "$RUN/zt-home"
}

# Starts EXE on the PC side (network and mount namespace, working directory RUN/work) on
# $DISPLAY; sets WS_PID (the process that shows the windows). Output goes to LOG.
ws_start_program() {
    local exe="$1" log="$2"
    "$SCRIPT_DIR/netns-session.sh" pc "$RUN" env DISPLAY="$DISPLAY" XAUTHORITY= WINEPREFIX="$WINEPREFIX" \
        WINEDEBUG=-all WINEDLLOVERRIDES="$WS_DLL_OVERRIDES" "$WS_WINE_DIR/wine64" "$exe" >>"$log" 2>&1 &
    WS_PID=$!
}

# The session's folders: OUT, the records (the caller's, or a new temporary one that goes after a
# pass; KEEP_OUT says which), and RUN, the private network's (it always goes at the end).
ws_make_folders() { # ws_make_folders NAME
    KEEP_OUT=1
    if [ -z "${OUT:-}" ]; then
        OUT="$(mktemp -d "/tmp/rd-$1.XXXXXX")"
        KEEP_OUT=0
    fi
    mkdir -p "$OUT"
    OUT="$(cd "$OUT" && pwd)"
    RUN="$(mktemp -d "/tmp/rd-$1-session.XXXXXX")"
}

# At the end with exit STATUS: RUN removed, and OUT too after a pass when it was a temporary one;
# after a failure OUT is kept and named.
ws_remove_folders() { # ws_remove_folders STATUS
    rm -rf "$RUN"
    if [ "$1" -eq 0 ] && [ "$KEEP_OUT" -eq 0 ]; then
        rm -rf "$OUT"
    elif [ "$1" -ne 0 ]; then
        echo "$(basename "$0" .sh): records kept in $OUT"
    fi
}

# Empty when a session of WIN_BIN's remote-diagnostic.exe with HOST_BIN's stand-ins can run here
# (the X tools, nsenter, Wine, the program and the stand-ins), else the reason.
ws_session_unavailable_reason() { # ws_session_unavailable_reason WIN_BIN HOST_BIN
    local tool
    for tool in Xvfb xdotool /usr/bin/import /usr/bin/convert nsenter; do
        command -v "$tool" >/dev/null 2>&1 || { echo "no $tool"; return 0; }
    done
    local wine
    wine="$(ws_unavailable_reason)"
    [ -z "$wine" ] || { echo "$wine"; return 0; }
    [ -f "$1/remote-diagnostic.exe" ] || { echo "no $1/remote-diagnostic.exe (./run build --preset windows)"; return 0; }
    { [ -x "$2/zt-standin" ] && [ -x "$2/vci-standin" ]; } || echo "no stand-ins in $2"
    return 0
}

# The private network with both stand-ins of HOST_BIN (netns-session.sh hold in RUN, with the
# scenario RUN/scenario.json and the X server's socket folder RUN/x11), more hold arguments after
# it; returns once it is ready, 1 when it does not come up within 30 s. Sets HOLD_PID.
ws_start_network() { # ws_start_network HOST_BIN [hold argument]...
    local host_bin="$1"
    shift
    coproc HOLD { exec "$SCRIPT_DIR/netns-session.sh" hold "$RUN" --bin "$host_bin" --scenario "$RUN/scenario.json" \
        --x11-dir "$RUN/x11" "$@" 2>&1; }
    HOLD_PID=$!
    local ready=""
    read -r -t 30 ready <&"${HOLD[0]}" || true
    case "$ready" in
        ready*) ;;
        *) echo "$(basename "$0" .sh): the private network did not come up: $ready" >&2; return 1 ;;
    esac
}
# Closing its input ends the session script, which stops the stand-ins and deletes the namespaces.
ws_stop_network() {
    [ -n "${HOLD_PID:-}" ] || return 0
    eval "exec ${HOLD[1]}>&-" 2>/dev/null
    wait "$HOLD_PID" 2>/dev/null || true
    HOLD_PID=""
}

# Ends every Wine process of the session's prefix (the program's helpers: services, explorer...).
ws_stop_wine() {
    [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ] || return 0
    timeout 30 "$WS_WINE_DIR/wineserver" -k 2>/dev/null || true
    timeout 30 "$WS_WINE_DIR/wineserver" -w 2>/dev/null || true
}

# As a command, for a harness that starts the processes itself (the soak's):
#   wine_session.sh boot PREFIX                  ws_boot_prefix
#   wine_session.sh copy TEMPLATE PREFIX ZT_HOME ws_copy_prefix, then ws_link_service_home
#   wine_session.sh run PREFIX PROGRAM [ARGS...] execs Wine's PROGRAM (an .exe, or one of Wine's
#                                                own such as taskkill) in PREFIX, so that the
#                                                caller's PID is the Windows process's
#   wine_session.sh stop PREFIX                  ws_stop_wine
# Run them where the prefix's Wine server belongs (netns-session.sh pc for the session's).
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    command="${1:-}"
    shift || true
    case "$command" in
        boot) ws_boot_prefix "$1" ;;
        copy) ws_copy_prefix "$1" "$2" && ws_link_service_home "$2" "$3" ;;
        run)
            prefix="$1"
            shift
            WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="$WS_DLL_OVERRIDES" exec "$WS_WINE_DIR/wine64" "$@"
            ;;
        stop) WINEPREFIX="$1" ws_stop_wine ;;
        *)
            echo "usage: wine_session.sh boot PREFIX | copy TEMPLATE PREFIX ZT_HOME | run PREFIX PROGRAM [ARGS...] | stop PREFIX" >&2
            exit 2
            ;;
    esac
fi
