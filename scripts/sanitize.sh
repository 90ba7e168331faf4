#!/usr/bin/env bash
# One sanitizer pass over the tests of some subsystems: configures the preset's build folder,
# builds only the test programs that carry those labels (plus the programs they start), and runs
# them with ctest. The GUI subsystems are left out by default: their windows need Qt, which is not
# built with the sanitizer, and they cost most of the build time.
#
#   scripts/sanitize.sh [--preset asan|tsan] [--labels REGEX] [--jobs N] [--dir DIR] [ctest args...]
#
# --dir: the build folder (default build-PRESET), configured with the preset's settings.
# Default: --preset asan --labels 'platform|app|vpn|discovery|chat|session' --jobs $(nproc).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

preset=asan
labels='platform|app|vpn|discovery|chat|session'
jobs="$(nproc)"
dir=""
while [ $# -gt 0 ]; do
    case "$1" in
        --preset) preset="$2"; shift 2 ;;
        --labels) labels="$2"; shift 2 ;;
        --jobs) jobs="$2"; shift 2 ;;
        --dir) dir="$2"; shift 2 ;;
        *) break ;;
    esac
done
if [ -z "$dir" ]; then
    dir="$ROOT/build-$preset"
    [ -f "$dir/CMakeCache.txt" ] || cmake --preset "$preset" >/dev/null
else
    mkdir -p "$dir"
    dir="$(cd "$dir" && pwd)"
    [ -f "$dir/CMakeCache.txt" ] || cmake --preset "$preset" -B "$dir" >/dev/null
fi

# A folder configured before the tree gained tests lists them only after CMake has run again.
cmake -S "$ROOT" -B "$dir" >/dev/null

# The test names of those labels; each is its program's target name or that name plus a suffix
# (_shardN, _corpus), so the longest target name that begins a test name is its program.
mapfile -t tests < <(cd "$dir" && ctest --show-only=json-v1 2>/dev/null | python3 -c '
import json, re, sys
want = re.compile(r"^(" + sys.argv[1] + r")$")
for t in json.load(sys.stdin)["tests"]:
    names = [l for p in t.get("properties", []) if p["name"] == "LABELS" for l in p["value"]]
    if any(want.match(l) for l in names):
        print(t["name"])' "$labels")
mapfile -t known < <(cmake --build "$dir" --target help | sed -n 's/^\([A-Za-z0-9_.+-]*\): .*/\1/p' | sort -u)
targets=(rd_resources)
for exe in zt-standin vci-standin rdiag; do
    printf '%s\n' "${known[@]}" | grep -qx -- "$exe" && targets+=("$exe")
done
for t in "${tests[@]}"; do
    best=""
    for k in "${known[@]}"; do
        case "$t" in "$k"*) [ ${#k} -gt ${#best} ] && best="$k" ;; esac
    done
    [ -n "$best" ] && targets+=("$best")
done
mapfile -t targets < <(printf '%s\n' "${targets[@]}" | sort -u)
echo "== $preset: building ${#targets[@]} targets with -j$jobs"
start=$SECONDS
cmake --build "$dir" --parallel "$jobs" --target "${targets[@]}"
echo "== $preset: build took $((SECONDS - start)) s"

# Reports stop the test at the first finding; leaks are reported at exit.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$ROOT/scripts/lsan-suppressions.txt}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$ROOT/scripts/tsan-suppressions.txt}"
cd "$dir"
ctest --output-on-failure --parallel "$jobs" --timeout 600 -L "$labels" "$@"
