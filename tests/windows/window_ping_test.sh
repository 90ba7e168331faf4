#!/usr/bin/env bash
# Under Wine, a window's _NET_WM_PING is answered by the thread that owns the window, when that
# thread reads its messages: what the soak and the bench measure as "the window answers" on the
# Windows build (Qt on Linux answers it from its UI thread's event loop alike). window-ping-probe.exe
# has a window on its main thread, which stops reading messages for 4 s, and one on a second
# thread, which keeps reading; x-window-tool pings both before, during and after the block.
#   window_ping_test.sh WINDOWS_TESTS_DIR WINE_EMULATOR X_WINDOW_TOOL
# Skips (77) without Xvfb or xdotool.
set -euo pipefail
SCRIPT_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)"
PROBE="$1/window-ping-probe.exe" WINE="$2" TOOL="$3"
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: no $tool"; exit 77; }
done
WORK="$(mktemp -d "${TMPDIR:-/tmp}/rd-window-ping.XXXXXX")"
# shellcheck source=scripts/x_driver.sh
. "$SCRIPT_DIR/x_driver.sh"
XVFB_PID=""
PROBE_PID=""
finish() {
    local status=$?
    set +e
    [ -n "$PROBE_PID" ] && xd_stop_pid "$PROBE_PID"
    WINEPREFIX="$WORK/prefix" timeout 30 "${RD_WINE_DIR:-/usr/lib/wine}/wineserver" -k 2>/dev/null
    WINEPREFIX="$WORK/prefix" timeout 30 "${RD_WINE_DIR:-/usr/lib/wine}/wineserver" -w 2>/dev/null
    [ -n "$XVFB_PID" ] && xd_stop_pid "$XVFB_PID"
    rm -rf "$WORK"
    exit "$status"
}
trap finish EXIT
xd_start_xvfb "$WORK/xvfb.log" || exit 1
XVFB_PID="$XD_XVFB_PID"
# A prefix of its own: its desktop belongs to this X server.
WINEPREFIX="$WORK/prefix" "$WINE" "$PROBE" 4000 >"$WORK/probe.out" 2>"$WORK/probe.err" &
PROBE_PID=$!

wait_line() { # wait_line TEXT SECONDS
    for _ in $(seq 1 $(($2 * 10))); do
        grep -qx "$1" <(tr -d '\r' <"$WORK/probe.out") && return 0
        sleep 0.1
    done
    echo "FAIL: no '$1' from the probe within $2 s"
    cat "$WORK/probe.err"
    exit 1
}
window_named() {
    local id=""
    for _ in $(seq 1 100); do
        id="$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1 || true)"
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}
failed=0
answers() { # answers NAME WINDOW TIMEOUT_MS: the ping is answered
    local ms
    if ms="$("$TOOL" ping "$2" "$3")"; then echo "ok    $1 (${ms} ms)"; else echo "FAIL  $1"; failed=1; fi
}
silent() { # silent NAME WINDOW TIMEOUT_MS: no answer within the time
    if "$TOOL" ping "$2" "$3" >/dev/null; then echo "FAIL  $1"; failed=1; else echo "ok    $1"; fi
}

wait_line ready 120
ui="$(window_named "ping probe: ui")" || { echo "FAIL: no window 'ping probe: ui'"; exit 1; }
other="$(window_named "ping probe: other")" || { echo "FAIL: no window 'ping probe: other'"; exit 1; }
answers "the main thread's window answers while its thread reads messages" "$ui" 2000
answers "the second thread's window answers" "$other" 2000
wait_line blocked 10
sleep 0.2
answers "while the main thread sleeps, the second thread's window still answers" "$other" 1000
silent "while the main thread sleeps, its window does not answer (Wine answers from the owning thread)" "$ui" 1500
wait_line unblocked 10
answers "once the main thread reads messages again, its window answers" "$ui" 3000
exit "$failed"
