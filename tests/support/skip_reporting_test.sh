#!/usr/bin/env bash
# The tree's GoogleTest main (skip_reporting_main.cpp) as ctest meets it, through a probe program
# whose cases pass, skip or fail as told: a row per mix, with the exit status, whether the line that
# makes ctest count the program as skipped is there, and the reasons printed. Then that no test
# program of the tree links GoogleTest's own main instead (its skips would read as passes).
#   skip_reporting_test.sh SOURCE_DIR [EMULATOR...] PROBE
set -uo pipefail
source_dir="$1"
shift
probe=("$@")
failures=0
marker="rd-skip: every case skipped"

# row NAME CASES STATUS MARKED TEXT: with RD_PROBE_CASES=CASES the probe exits STATUS, prints the
# marker when MARKED is yes (never when no), and prints TEXT (fixed string; - for none).
row() {
    local name="$1" cases="$2" status="$3" marked="$4" text="$5" out got
    out="$(RD_PROBE_CASES="$cases" timeout 120 "${probe[@]}" 2>&1)"
    got=$?
    local problem=""
    [ "$got" -eq "$status" ] || problem="exited $got, want $status"
    if [ "$marked" = yes ]; then
        grep -qF -- "$marker" <<<"$out" || problem+=" no '$marker'"
    else
        ! grep -qF -- "$marker" <<<"$out" || problem+=" '$marker' printed"
    fi
    [ "$text" = - ] || grep -qF -- "$text" <<<"$out" || problem+=" no '$text'"
    if [ -n "$problem" ]; then
        echo "FAIL: $name:$problem"
        printf '%s\n' "$out" | tail -n 20 | sed 's/^/    /'
        failures=$((failures + 1))
    else
        echo "ok: $name"
    fi
}

row "every case skipped: counted as skipped, each reason said" sss 0 yes "rd-skip: Cases/ProbeCase.DoesWhatItsLetterSays/2: probe reason 2"
row "skips beside a pass: a pass, the skip's reason said" psp 0 no "rd-skip: Cases/ProbeCase.DoesWhatItsLetterSays/1: probe reason 1"
row "skips beside a failure: the failure is not hidden" ssf 1 no "probe failure 2"
row "every case passes: nothing said of skips" ppp 0 no -

own_main="$(grep -rln --include=CMakeLists.txt --include='*.cmake' -e 'GTest::gtest_main' -e 'GTest::gmock_main' \
    "$source_dir" --exclude-dir='build*' | grep -v '/cmake/WindowsBuild.cmake$' || true)"
if [ -n "$own_main" ]; then
    echo "FAIL: these link GoogleTest's own main, not rd_gtest_main (with SKIP_REGULAR_EXPRESSION):"
    printf '%s\n' "$own_main" | sed 's/^/    /'
    failures=$((failures + 1))
else
    echo "ok: every test program links rd_gtest_main"
fi

[ "$failures" -eq 0 ] || { echo "$failures row(s) failed"; exit 1; }
