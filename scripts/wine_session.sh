# The Windows build's program under Wine in a private session (sourced by windows-e2e.sh and
# demo.sh --windows): a Wine prefix of the session's own whose ProgramData\ZeroTier\One is the
# service stand-in's home, with the toolkit's UI face mapped to the CJK font so that Chinese shows.
# Uses RUN (the netns-session.sh folder) and SCRIPT_DIR; every wait is bounded.

WS_WINE_DIR="${RD_WINE_DIR:-/usr/lib/wine}"

# Empty when Wine is there, else the reason.
ws_unavailable_reason() {
    [ -x "$WS_WINE_DIR/wine64" ] || { echo "no $WS_WINE_DIR/wine64 (apt-get install wine64)"; return 0; }
    [ -x "$WS_WINE_DIR/wineserver" ] || { echo "no $WS_WINE_DIR/wineserver"; return 0; }
    return 0
}

# Makes RUN/wine-prefix: boot (about 10 s), the font replacement, and C:\ProgramData\ZeroTier\One
# as a link to the stand-in's home RUN/zt-home.
ws_make_prefix() {
    export WINEPREFIX="$RUN/wine-prefix"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    timeout 300 "$WS_WINE_DIR/wine64" wineboot -i >/dev/null 2>&1 || return 1
    timeout 60 "$WS_WINE_DIR/wine64" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Microsoft YaHei UI' \
        /t REG_SZ /d 'WenQuanYi Micro Hei' /f >/dev/null 2>&1 || return 1
    timeout 60 "$WS_WINE_DIR/wineserver" -w || true
    mkdir -p "$WINEPREFIX/drive_c/ProgramData/ZeroTier"
    rm -rf "$WINEPREFIX/drive_c/ProgramData/ZeroTier/One"
    ln -s "$RUN/zt-home" "$WINEPREFIX/drive_c/ProgramData/ZeroTier/One"
}

# Starts EXE on the PC side (network and mount namespace, working directory RUN/work) on
# $DISPLAY; sets WS_PID (the process that shows the windows). Output goes to LOG.
ws_start_program() {
    local exe="$1" log="$2"
    "$SCRIPT_DIR/netns-session.sh" pc "$RUN" env DISPLAY="$DISPLAY" XAUTHORITY= WINEPREFIX="$WINEPREFIX" \
        WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" "$WS_WINE_DIR/wine64" "$exe" >>"$log" 2>&1 &
    WS_PID=$!
}

# Ends every Wine process of the session's prefix (the program's helpers: services, explorer...).
ws_stop_wine() {
    [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ] || return 0
    timeout 30 "$WS_WINE_DIR/wineserver" -k 2>/dev/null || true
    timeout 30 "$WS_WINE_DIR/wineserver" -w 2>/dev/null || true
}
