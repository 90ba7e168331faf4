#!/usr/bin/env bash
# Randomised whole sessions of the real program against the stand-ins (tests/soak/, rd-soak), in
# parallel: each job has its own X server, namespaces and stand-ins.
#
#   scripts/soak.sh [N] [--jobs J] [--seed S] [--bin DIR] [--record]
#
#   N          sessions in all (default 3)
#   --jobs J   sessions at a time (default: 1 for N <= 3, else nproc / 2, at most 8)
#   --seed S   first seed (default: from the clock); job j plays seeds S + j * 1000000 onwards
#   --bin DIR  where remote-diagnostic, zt-standin, vci-standin and rd-soak are (default build/bin,
#              built first); e.g. build-asan/bin for a soak of the sanitizer build
#   --record   also add the result to docs/soak-result.txt (the record of every recorded run,
#              which docs/performance.md shows)
#
# Needs root (namespaces; the program reads the service's token). The last line is
# "N passed, M failed"; the exit status is 0 only when every session passed.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

sessions=3
jobs=""
seed="$(( $(date +%s) % 1000000000 ))"
bin=""
record=0
while [ $# -gt 0 ]; do
    case "$1" in
        --jobs) jobs="$2"; shift 2 ;;
        --seed) seed="$2"; shift 2 ;;
        --bin) bin="$(cd "$2" && pwd)"; shift 2 ;;
        --record) record=1; shift ;;
        [0-9]*) sessions="$1"; shift ;;
        *) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
    esac
done
if [ -z "$bin" ]; then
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
pids=()
for j in $(seq 0 $((jobs - 1))); do
    share=$(( sessions / jobs + (j < sessions % jobs ? 1 : 0) ))
    [ "$share" -gt 0 ] || continue
    "$bin/rd-soak" --sessions "$share" --seed "$(( seed + j * 1000000 ))" --bin "$bin" --source "$ROOT" \
        --work "$work/job$j" >"$out/job$j.log" 2>&1 &
    pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done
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
echo "soak: $sessions sessions, $jobs at a time, seeds from $seed, ${took} s; job logs in $out"
if [ "$record" -eq 1 ]; then
    # Added, so that the runs before stay on record.
    cat >>"$ROOT/docs/soak-result.txt" <<EOT

\`./run soak $sessions --jobs $jobs --seed $seed\` ($(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git rev-parse --short HEAD),
$(nproc) CPUs, program from ${bin#"$ROOT"/}): $passed passed, $failed failed, in ${took} s.
EOT
fi
[ $((passed + failed)) -eq "$sessions" ] || status=1
[ "$failed" -eq 0 ] || status=1
echo "$passed passed, $failed failed"
exit "$status"
