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
