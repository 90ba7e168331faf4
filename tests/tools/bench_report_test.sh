#!/usr/bin/env bash
# scripts/bench_report.py over a recorded run's results (bench_report_run/: the Windows build's
# figures from scripts/bench-windows.sh, a benchmark file, and rd-measure's record of the flood with
# both builds): the report is written, with the Windows build's rows beside the Linux build's
# figures and both floods side by side.
#   bench_report_test.sh SOURCE_DIR
set -euo pipefail
ROOT="$1"
RUN="$ROOT/tests/tools/bench_report_run"
fails=0
if ! report="$(python3 "$ROOT/scripts/bench_report.py" --results "$RUN" --repetitions 3 2>&1)"; then
    printf '%s\n' "$report" | tail -n 5
    echo "FAIL  bench_report.py ended with an error"
    exit 1
fi
check() { # check NAME TEXT: the report holds TEXT
    if grep -qF -- "$2" <<<"$report"; then
        echo "ok    $1"
    else
        echo "FAIL  $1: no line with: $2"
        fails=$((fails + 1))
    fi
}
check "a Windows append beside the Linux one (ms of the benchmark in µs)" \
    "| shown session-log append at line 100 | 4140.0 µs | 1710.0 µs |"
check "the Linux figure of line 100,000 beside the Windows line 5,000" \
    "| shown session-log append at line 5,000 | 4100.0 µs | 1640.0 µs |"
check "the Windows start beside the Linux one (not measured in this run)" \
    "| start to first window (wine64 started to the main window shown) | 335.0 ms | – |"
check "both floods in one table" "| During the flood and 3 s after it | Windows build under Wine | Linux build |"
check "  the 99th percentile of both" "| 99th percentile | 34.4 ms | 4.6 ms |"
check "  the worst of both" "| worst | 36.6 ms | 6.3 ms |"
check "  memory at the peak of both" "| at the peak | 63.1 MiB | 46.5 MiB |"
check "  how both ended" "| ended normally at the close button afterwards | yes | yes |"
check "the Windows run's own lines" "Wine's X driver answers it from the thread that owns the window"
[ "$fails" -eq 0 ] || { echo "bench_report_test: $fails checks failed"; exit 1; }
echo "bench_report_test: every check passed"
