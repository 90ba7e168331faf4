#!/usr/bin/env bash
# The Windows build's figures under Wine, for ./run bench: start to first window, memory at idle,
# and a shown session-log append. Wine is not Windows: these are Wine figures on this machine
# (Wine 8 on Xvfb without a window manager), to be read beside the Linux build's from the same run.
#   scripts/bench-windows.sh BUILD_WINDOWS_DIR OUT_JSON [REPETITIONS]
# The program starts without a ZeroTier service (it logs message 8 and idles); nothing but
# loopback is used. Skips (writes an "error" field) without Wine, Xvfb or xdotool.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(cd "$1" && pwd)"
OUT="$2"
REPETITIONS="${3:-5}"
WINE_DIR="${RD_WINE_DIR:-/usr/lib/wine}"

fail() {
    printf '{"error": "%s"}\n' "$1" >"$OUT"
    echo "bench-windows: $1" >&2
    exit 0
}
[ -x "$WINE_DIR/wine64" ] || fail "no Wine ($WINE_DIR/wine64)"
for tool in Xvfb xdotool; do command -v "$tool" >/dev/null || fail "no $tool"; done
[ -f "$BUILD/bin/remote-diagnostic.exe" ] || fail "no $BUILD/bin/remote-diagnostic.exe"
[ -f "$BUILD/bench/bench_win32_log_append.exe" ] || fail "no $BUILD/bench/bench_win32_log_append.exe"

WORK="$(mktemp -d /tmp/rd-bench-windows.XXXXXX)"
export WINEPREFIX="$WORK/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# shellcheck source=scripts/x_driver.sh
. "$ROOT/scripts/x_driver.sh"
# shellcheck source=scripts/wine_fonts.sh
. "$ROOT/scripts/wine_fonts.sh"
XVFB_PID=""
PROGRAM_PID=""
finish() {
    set +e
    [ -n "$PROGRAM_PID" ] && xd_stop_pid "$PROGRAM_PID"
    timeout 30 "$WINE_DIR/wineserver" -k 2>/dev/null
    timeout 30 "$WINE_DIR/wineserver" -w 2>/dev/null
    [ -n "$XVFB_PID" ] && xd_stop_pid "$XVFB_PID"
    rm -rf "$WORK"
}
trap finish EXIT
xd_start_xvfb "$WORK/xvfb.log" || fail "Xvfb did not start"
XVFB_PID="$XD_XVFB_PID"
timeout 300 "$WINE_DIR/wine64" wineboot -i >/dev/null 2>&1 || fail "wineboot failed"
wf_map_fonts "$WINE_DIR/wine64" || true
mkdir -p "$WORK/work"

now_ms() { date +%s%3N; }
# Start to the first shown window of the given program, in ms: the wine64 start to the first visible
# X window of its process, looked for every 10 ms (xdotool's own run included, a few ms), into
# START_MS; the process is left running in PROGRAM_PID.
start_ms() {
    local t0 t1 window=""
    t0="$(now_ms)"
    (cd "$WORK/work" && exec "$WINE_DIR/wine64" "$1") >/dev/null 2>&1 &
    PROGRAM_PID=$!
    for _ in $(seq 1 3000); do
        window="$(xdotool search --onlyvisible --pid "$PROGRAM_PID" 2>/dev/null | head -n 1 || true)"
        [ -n "$window" ] && break
        sleep 0.01
    done
    t1="$(now_ms)"
    [ -n "$window" ] || return 1
    START_MS="$((t1 - t0))"
}
stop_program() {
    xd_stop_pid "$PROGRAM_PID" || true
    PROGRAM_PID=""
    timeout 30 "$WINE_DIR/wineserver" -w 2>/dev/null || true
    timeout 60 "$WINE_DIR/wine64" wineboot >/dev/null 2>&1 || true
}
starts=()
floor_starts=()
rss=()
for _ in $(seq 1 "$REPETITIONS"); do
    # The Wine server stays up between runs, as it does on a desktop between program starts.
    start_ms "$BUILD/bin/remote-diagnostic.exe" || fail "the program showed no window"
    starts+=("$START_MS")
    sleep 2
    rss+=("$(awk '/^VmRSS:/ {print $2}' "/proc/$PROGRAM_PID/status")")
    stop_program
    # The floor the same way: Wine's own start, a window and one line of text.
    if [ -f "$BUILD/bench/bare_win32_window.exe" ]; then
        start_ms "$BUILD/bench/bare_win32_window.exe" || fail "the bare Win32 window showed no window"
        floor_starts+=("$START_MS")
        stop_program
    fi
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
start_ms="$(median "${starts[@]}")"
floor_ms="$( [ ${#floor_starts[@]} -gt 0 ] && median "${floor_starts[@]}" || echo 0)"
rss_kib="$(median "${rss[@]}")"

resource="Z:$(printf '%s' "$BUILD/bin/resource" | tr '/' '\\')"
append="$(timeout 600 "$WINE_DIR/wine64" "$BUILD/bench/bench_win32_log_append.exe" "$resource" 5000 2>/dev/null | tr -d '\r')"
at100="$(awk '/^append_at_line_100_us/ {print $2}' <<<"$append")"
atlast="$(awk '/^append_at_last_line_us/ {print $2}' <<<"$append")"

python3 - "$OUT" "$start_ms" "$rss_kib" "${at100:-0}" "${atlast:-0}" "$REPETITIONS" "$("$WINE_DIR/wine64" --version)" "$floor_ms" <<'PY'
import json, sys
out, start, rss, at100, atlast, reps, version, floor = sys.argv[1:9]
json.dump({"wine": version, "repetitions": int(reps), "rows": [
    {"what": "start to first window (wine64 started to the main window shown)", "value": float(start), "unit": "ms",
     "floor": float(floor) or None, "floor_name": "bare Win32 window with one line of text, started the same way",
     "note": f"median of {reps}; Wine server already up, no ZeroTier service (message 8); looked for every 10 ms"},
    {"what": "memory (RSS) at idle, 2 s after the window", "value": float(rss) / 1024, "unit": "MiB",
     "note": "the program's process only (Wine's own services run beside it)"},
    {"what": "shown session-log append at line 100", "value": float(at100), "unit": "us",
     "note": "Msftedit RICHEDIT50W under Wine: text, colour, paragraph, scroll, selection reset, rendered"},
    {"what": "shown session-log append at line 5,000", "value": float(atlast), "unit": "us", "note": "the same"},
]}, open(out, "w"), indent=1)
PY
echo "bench-windows: start ${start_ms} ms, idle RSS ${rss_kib} KiB, append ${at100} us (line 100), ${atlast} us (line 5000)"
