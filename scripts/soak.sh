#!/usr/bin/env bash
# Randomised whole sessions of the real program against the stand-ins (tests/soak/, rd-soak), in
# parallel: each job has its own X server, namespaces and stand-ins.
#
#   scripts/soak.sh [N] [--windows] [--jobs J] [--seed S] [--bin DIR] [--windows-bin DIR]
#                   [--service-fault drawn|kill] [--record]
#
#   N          sessions in all (default 3)
#   --windows  the Windows build's program (remote-diagnostic.exe) under Wine, each session in a
#              prefix of its own copied from one booted for the run; the harness and stand-ins are
#              the Windows build's Linux helpers (build-windows/host/bin), built first
#   --jobs J   sessions at a time (default: 1 for N <= 3, else nproc / 2, at most 8)
#   --seed S   first seed (default: RD_SOAK_SEED, else from the clock); job j plays seeds
#              S + j * 1000000 onwards
#   --bin DIR  where remote-diagnostic, zt-standin, vci-standin and rd-soak are (default build/bin,
#              built first); e.g. build-asan/bin for a soak of the sanitizer build
#   --windows-bin DIR  with --windows: where remote-diagnostic.exe is (default build-windows/bin)
#   --service-fault kill  every plan kills the service after its last connect and starts it
#              again on its home (which keeps its joined networks); default drawn, as the rest
#   --record   also add the result to docs/soak-result.txt (the record of every recorded run,
#              which docs/performance.md shows)
#
# Needs root (namespaces; the program reads the service's token): without, it says why and exits
# 77 (also without Wine for --windows), as a test that skips. The last line is
# "N passed, M failed"; before it, the run's figures (what the plans drew, the sessions' durations).
# The exit status is 0 only when every session passed.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

sessions=3
jobs=""
seed="${RD_SOAK_SEED:-$(( $(date +%s) % 1000000000 ))}"
bin=""
record=0
windows=0
windows_bin=""
service_fault=drawn
while [ $# -gt 0 ]; do
    case "$1" in
        --windows) windows=1; shift ;;
        --windows-bin) windows_bin="$(cd "$2" && pwd)"; shift 2 ;;
        --jobs) jobs="$2"; shift 2 ;;
        --seed) seed="$2"; shift 2 ;;
        --bin) bin="$(cd "$2" && pwd)"; shift 2 ;;
        --service-fault) service_fault="$2"; shift 2 ;;
        --record) record=1; shift ;;
        [0-9]*) sessions="$1"; shift ;;
        *) sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; exit 2 ;;
    esac
done
if [ "$(id -u)" -ne 0 ]; then
    echo "soak: skipped: needs root (network and mount namespaces; the service's token only root may read)"
    exit 77
fi
if [ "$windows" -eq 1 ]; then
    # shellcheck source=scripts/wine_session.sh
    . "$ROOT/scripts/wine_session.sh"
    why="$(ws_unavailable_reason)"
    [ -z "$why" ] || { echo "soak: skipped: $why"; exit 77; }
    if [ -z "$bin" ] || [ -z "$windows_bin" ]; then
        [ -f build-windows/CMakeCache.txt ] || cmake --preset windows >/dev/null
        cmake --build build-windows --parallel "$(nproc)" --target remote-diagnostic rd_resources rd_host_standins
    fi
    [ -n "$bin" ] || bin="$ROOT/build-windows/host/bin"
    [ -n "$windows_bin" ] || windows_bin="$ROOT/build-windows/bin"
elif [ -z "$bin" ]; then
    [ -f build/CMakeCache.txt ] || cmake --preset default >/dev/null
    cmake --build build --parallel "$(nproc)" --target rd-soak remote-diagnostic zt-standin vci-standin
    bin="$ROOT/build/bin"
fi
if [ -z "$jobs" ]; then
    if [ "$sessions" -le 3 ]; then jobs=1; else jobs=$(( $(nproc) / 2 )); fi
    [ "$jobs" -gt 8 ] && jobs=8
    [ "$jobs" -lt 1 ] && jobs=1
fi
[ "$jobs" -gt "$sessions" ] && jobs="$sessions"
[ "$jobs" -lt 1 ] && jobs=1

# A sanitizer build of the program reports into its log, which the soak reads; what happens inside
# uninstrumented system libraries is not its finding (see the suppression files).
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$ROOT/scripts/lsan-suppressions.txt}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-suppressions=$ROOT/scripts/tsan-suppressions.txt}"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"
out="$(mktemp -d)"
# Each job's sessions live below a folder of this run's own, never one an earlier run kept.
work="$(mktemp -d /tmp/rd-soak-XXXXXX)"
started=$SECONDS
windows_args=()
if [ "$windows" -eq 1 ]; then
    # One booted prefix for the whole run; each session copies it (hard links) and ends its own
    # Wine server.
    trap 'rm -rf "$work/wine-template"' EXIT
    ws_boot_prefix "$work/wine-template" || { echo "soak: the Wine prefix could not be made" >&2; exit 1; }
    windows_args=(--windows-bin "$windows_bin" --wine-prefix "$work/wine-template")
fi
pids=()
for j in $(seq 0 $((jobs - 1))); do
    share=$(( sessions / jobs + (j < sessions % jobs ? 1 : 0) ))
    [ "$share" -gt 0 ] || continue
    "$bin/rd-soak" --sessions "$share" --seed "$(( seed + j * 1000000 ))" --bin "$bin" --source "$ROOT" \
        --work "$work/job$j" --service-fault "$service_fault" "${windows_args[@]}" >"$out/job$j.log" 2>&1 &
    pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done
rm -rf "$work/wine-template"
rmdir "$work" 2>/dev/null || true
passed=0
failed=0
for log in "$out"/job*.log; do
    grep -E '^(FAIL|    )' "$log" || true
    last="$(tail -n 1 "$log")"
    if [[ "$last" =~ ^([0-9]+)\ passed,\ ([0-9]+)\ failed$ ]]; then
        passed=$((passed + BASH_REMATCH[1]))
        failed=$((failed + BASH_REMATCH[2]))
    else
        echo "a soak job ended without its result: $log" >&2
        tail -n 5 "$log" >&2
        status=1
    fi
done
took=$((SECONDS - started))
# What the plans drew and how long the sessions took, from their PASS/FAIL lines.
logs=("$out"/job*.log)
figures="$(cat "${logs[@]}" | awk '
    /^(PASS|FAIL) / {
        n++
        if (/drip-headers/) dh++
        if (/drip-body/) db++
        if (/flood=/) { fl++; if (/flood-sent=[1-9]/) fs++ }
        if (/service killed/) sk++
        if (/service frozen/) sf++
        if (match($0, /[|] out: [^|]*/)) { w = substr($0, RSTART + 7, RLENGTH - 8); out[w]++ }
    }
    END {
        if (n == 0) exit
        printf "%d dripping headers, %d dripping bodies, %d flooding peers (%d got their flood), ", dh, db, fl, fs
        printf "%d service killed, %d frozen; ways out:", sk, sf
        sep = " "
        for (w in out) { printf "%s%d %s", sep, out[w], w; sep = ", " }
    }')"
# median_max NUMBERS UNIT: "MEDIAN UNIT (median), MAX UNIT at most" of NUMBERS, one a line.
median_max() {
    local sorted count
    sorted="$(sort -n <<<"$1")"
    count="$(wc -l <<<"$sorted")"
    echo "$(sed -n "$(((count + 1) / 2))p" <<<"$sorted") $2 (median), $(tail -n 1 <<<"$sorted") $2 at most"
}
durations="$(cat "${logs[@]}" | awk '/^(PASS|FAIL) / { t = $2; sub(/s$/, "", t); print t + 0 }')"
[ -z "$durations" ] || figures+="; a session took $(median_max "$durations" s)"
# From each way out to the program's end (ms), by way out.
ends="$(cat "${logs[@]}" | sed -nE 's/.*[|] out: ([^ ]+) .* end=([0-9]+)ms.*/\1 \2/p')"
for way in $(cut -d' ' -f1 <<<"$ends" | sort -u); do
    figures+="; end after $way: $(median_max "$(awk -v w="$way" '$1 == w { print $2 }' <<<"$ends")" ms)"
done
kind=""
[ "$windows" -eq 1 ] && kind=" --windows"
[ "$service_fault" = drawn ] || kind+=" --service-fault $service_fault"
echo "soak:$kind $sessions sessions, $jobs at a time, seeds from $seed, ${took} s; job logs in $out"
[ -z "$figures" ] || echo "soak: $figures"
if [ "$record" -eq 1 ]; then
    program="${bin#"$ROOT"/}"
    [ "$windows" -eq 1 ] && program="${windows_bin#"$ROOT"/}/remote-diagnostic.exe under $("$WS_WINE_DIR/wine64" --version 2>/dev/null || echo Wine), helpers from ${bin#"$ROOT"/}"
    # Added, so that the runs before stay on record.
    cat >>"$ROOT/docs/soak-result.txt" <<EOT

\`./run soak$kind $sessions --jobs $jobs --seed $seed\` ($(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git rev-parse --short HEAD),
$(nproc) CPUs, program $program): $passed passed, $failed failed, in ${took} s.
$figures
EOT
fi
[ $((passed + failed)) -eq "$sessions" ] || status=1
[ "$failed" -eq 0 ] || status=1
echo "$passed passed, $failed failed"
exit "$status"
