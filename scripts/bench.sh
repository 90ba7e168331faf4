#!/usr/bin/env bash
# Every benchmark program and the whole-program measurements, then docs/performance.md: each figure
# beside a floor measured in the same run on the same machine, as a ratio.
#
#   scripts/bench.sh [--build-dir DIR] [--repetitions N] [--idle-seconds S] [--out FILE] [--only NAME]
#
#   --build-dir DIR     build folder (default build/, configured with the default preset)
#   --repetitions N     runs of each benchmark; the table shows their median (default 5)
#   --idle-seconds S    length of the connected-and-idle CPU measurement (default 60)
#   --out FILE          the report (default docs/performance.md)
#   --only NAME         run only the benchmark programs whose name contains NAME (quick checks)
#
# Programs that need namespaces skip themselves without root; their rows then say so. Called by
# `./run bench`. Raw results stay in BUILD/bench-results/.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

build="$ROOT/build"
repetitions=5
idle_seconds=60
out="$ROOT/docs/performance.md"
only=""
while [ $# -gt 0 ]; do
    case "$1" in
        --build-dir) build="$(mkdir -p "$2" && cd "$2" && pwd)"; shift 2 ;;
        --repetitions) repetitions="$2"; shift 2 ;;
        --idle-seconds) idle_seconds="$2"; shift 2 ;;
        --out) out="$2"; shift 2 ;;
        --only) only="$2"; shift 2 ;;
        *) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
    esac
done

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --parallel "$(nproc)"

results="$build/bench-results"
rm -rf "$results"
mkdir -p "$results"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"
# Widget benchmarks draw on Qt's offscreen platform unless a display is given.
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export RD_BIN_DIR="$build/bin"
export RD_SOURCE_DIR="$ROOT"

mapfile -t programs < <(find "$build/bench" "$build/bin" -maxdepth 1 -type f -name 'bench_*' -perm -u+x 2>/dev/null | sort)
for program in "${programs[@]}"; do
    name="$(basename "$program")"
    [ -n "$only" ] && [[ "$name" != *"$only"* ]] && continue
    echo "== $name (${repetitions} repetitions)"
    # Each program runs from its own folder, so that what it writes stays in the build.
    work="$results/$name.work"
    mkdir -p "$work"
    if ! (cd "$work" && timeout 1800 "$program" --benchmark_repetitions="$repetitions" \
        --benchmark_report_aggregates_only=true --benchmark_out="$results/$name.json" \
        --benchmark_out_format=json) >"$results/$name.log" 2>&1; then
        echo "   $name failed; see $results/$name.log" >&2
        tail -n 5 "$results/$name.log" >&2
    fi
done

# The whole program under Xvfb in the namespaces: start, memory, CPU, the flood; the flood again with
# the Windows build under Wine when it has been built, in the same run and by the same method.
measure="$build/bin/rd-measure"
if [ -x "$measure" ] && { [ -z "$only" ] || [[ "rd-measure" == *"$only"* ]]; }; then
    echo "== rd-measure (whole program; ${idle_seconds} s idle)"
    windows_flood=()
    if [ -f "$ROOT/build-windows/bin/remote-diagnostic.exe" ]; then
        cmake --build "$ROOT/build-windows" --target remote-diagnostic rd_resources >/dev/null 2>&1 || true
        windows_flood=(--windows-bin "$ROOT/build-windows/bin")
    fi
    if ! timeout 2400 "$measure" --bin "$build/bin" --source "$ROOT" --repetitions "$repetitions" \
        --idle-seconds "$idle_seconds" "${windows_flood[@]}" --out "$results/program.json" \
        >"$results/rd-measure.log" 2>&1; then
        echo "   rd-measure failed; see $results/rd-measure.log" >&2
        tail -n 5 "$results/rd-measure.log" >&2
    fi
fi

# The Windows build's figures under Wine, when it has been built (./run build --preset windows).
if [ -f "$ROOT/build-windows/bin/remote-diagnostic.exe" ] && { [ -z "$only" ] || [[ "windows" == *"$only"* ]]; }; then
    echo "== bench-windows (the Windows build under Wine)"
    cmake --build "$ROOT/build-windows" --target remote-diagnostic bench_win32_log_append bare_win32_window >/dev/null 2>&1 || true
    timeout 1800 "$ROOT/scripts/bench-windows.sh" "$ROOT/build-windows" "$results/windows.json" "$repetitions" \
        >"$results/bench-windows.log" 2>&1 || echo "   bench-windows failed; see $results/bench-windows.log" >&2
fi

command="./run bench"
[ "$build" != "$ROOT/build" ] && command+=" --build-dir ${build#"$ROOT"/}"
[ "$repetitions" != 5 ] && command+=" --repetitions $repetitions"
[ "$idle_seconds" != 60 ] && command+=" --idle-seconds $idle_seconds"
[ -n "$only" ] && command+=" --only $only"
python3 "$ROOT/scripts/bench_report.py" --results "$results" --repetitions "$repetitions" \
    --command "$command" --soak "$ROOT/docs/soak-result.txt" --notes "$ROOT/docs/performance-notes.md" >"$out.tmp"
mv "$out.tmp" "$out"
echo "Wrote $out"
