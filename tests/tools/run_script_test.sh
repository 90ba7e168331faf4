#!/usr/bin/env bash
# Every command line that `./run help` and the README document, as one table: each command, each
# documented option and a wrong one, with the exit status it must end with and a text it must
# print. A wrong command line ends with exit 2 and a sentence that says what is wrong, before
# anything is installed or built.
#
#   run_script_test.sh SOURCE_DIR            the quick rows, the table's coverage of help and the
#                                            README, and ./run test's own behaviour (in a copy of
#                                            the script with stand-ins for the tools it calls)
#   run_script_test.sh SOURCE_DIR ROW...     only the rows named (ctest runs each heavy row, which
#                                            builds and runs the real thing, as a test of its own)
#
# The heavy rows act on the repository's own build folders (build/, build-windows/,
# build-package/), as the commands do. `./run test` itself is not run from here (it runs this
# test); its argument handling is. Exit 0 passed, 1 failed, 77 skipped (a heavy row that needs
# root, without it).
set -uo pipefail
SOURCE="$(cd "$1" && pwd)"
shift
RUN="$SOURCE/run"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
failures=0

# row NAME KIND SECONDS CODE TEXT ARGS...
#   KIND: quick (argument handling, help; seconds), or heavy (builds and runs the real thing:
#   registered with ctest one by one), or root (heavy, and needs root). SECONDS bounds the row.
#   `./run ARGS` must exit with CODE and print TEXT (a fixed string) on stdout or stderr.
ROW_NAMES=() ROW_KIND=() ROW_SECONDS=() ROW_CODE=() ROW_TEXT=() ROW_ARGS=()
row() {
    ROW_NAMES+=("$1") ROW_KIND+=("$2") ROW_SECONDS+=("$3") ROW_CODE+=("$4") ROW_TEXT+=("$5")
    shift 5
    local quoted=""
    [ $# -eq 0 ] || quoted="$(printf '%q ' "$@")"
    ROW_ARGS+=("$quoted")
}

row "help" quick 20 0 "Usage: ./run COMMAND" help
row "help as -h" quick 20 0 "Usage: ./run COMMAND" -h
row "help as --help" quick 20 0 "Usage: ./run COMMAND" --help
row "no command: the usage" quick 20 2 "Usage: ./run COMMAND"
row "an unknown command" quick 20 2 "unknown command 'frob'" frob

row "test --preset without a name" quick 20 2 "run: --preset needs a name" test --preset
row "test --preset followed by an option" quick 20 2 "run: --preset needs a name" test --preset --output-on-failure
row "test with a preset that does not exist" quick 20 2 "no preset named 'nosuch'" test --preset nosuch

row "build" heavy 600 0 "build: $SOURCE/build is built" build
row "build --preset windows" heavy 600 0 "build: $SOURCE/build-windows is built" build --preset windows
row "build --preset without a name" quick 20 2 "run: --preset needs a name" build --preset
row "build with a preset that does not exist" quick 20 2 "no preset named 'nosuch'" build --preset nosuch
row "build with an argument" quick 20 2 "build takes no arguments" build extra

row "fuzz SECONDS" heavy 900 0 "stat::number_of_executed_units" fuzz 1
row "fuzz with a word for the seconds" quick 20 2 "fuzz takes a number of seconds" fuzz soon
row "fuzz for no seconds" quick 20 2 "fuzz takes a number of seconds" fuzz 0
row "fuzz with a second argument" quick 20 2 "fuzz takes one number of seconds" fuzz 5 extra

row "format" quick 60 0 "files match .clang-format" format
row "format with an argument" quick 20 2 "format takes no arguments" format extra

# The lint itself runs as ./run test's lint pass (the same functions); here its command line.
row "lint with an argument" quick 20 2 "lint takes no arguments" lint extra

row "demo" root 600 0 "Screenshots and the stand-ins' records are in:" demo
row "demo --headless" root 600 0 "Screenshots and the stand-ins' records are in:" demo --headless
row "demo --windows" root 900 0 "Screenshots and the stand-ins' records are in:" demo --windows
row "demo with an unknown option" quick 20 2 "demo takes --windows and --headless (got: --frob)" demo --frob

row "package" heavy 1800 0 "build-package/remote-diagnostic_" package
row "package --windows" heavy 900 0 "-setup.exe" package --windows
row "package with an unknown option" quick 20 2 "package takes no arguments, or --windows (got: --linux)" package --linux
row "package --windows with a second argument" quick 20 2 "package takes no arguments, or --windows" package --windows extra

# Bounded: one benchmark program, one repetition, the report into this test's folder.
row "bench with options" heavy 600 0 "Wrote $WORK/performance.md" bench --only bench_chat --repetitions 1 \
    --idle-seconds 1 --out "$WORK/performance.md"
row "bench with an unknown option" quick 20 2 "--repetitions N" bench --frob

row "soak N" root 600 0 "1 passed, 0 failed" soak 1
row "soak --windows N" root 900 0 "1 passed, 0 failed" soak --windows 1
row "soak with an unknown option" quick 20 2 "--jobs J" soak --frob

# run_row INDEX: runs the row, prints ok/FAIL/skip; returns 0 passed, 1 failed, 77 skipped.
run_row() {
    local i="$1" out status
    local -a args
    eval "args=(${ROW_ARGS[$i]})"
    if [ "${ROW_KIND[$i]}" = root ] && [ "$(id -u)" -ne 0 ]; then
        echo "skip: ${ROW_NAMES[$i]}: needs root (network and mount namespaces)"
        return 77
    fi
    # Without a display the demo plays the session itself, as CI runs it.
    out="$(cd "$WORK" && env -u DISPLAY timeout "${ROW_SECONDS[$i]}" "$RUN" "${args[@]}" 2>&1)"
    status=$?
    printf '%s\n' "$out" >"$WORK/row-$i.log"
    if [ "$status" -ne "${ROW_CODE[$i]}" ] || ! grep -qF -- "${ROW_TEXT[$i]}" <<<"$out"; then
        echo "FAIL: ${ROW_NAMES[$i]}: ./run ${args[*]} exited $status (want ${ROW_CODE[$i]}), output (the end):"
        printf '%s\n' "$out" | tail -n 40 | sed 's/^/    /'
        echo "    (wanted the text: ${ROW_TEXT[$i]})"
        [ "$status" -eq 124 ] && echo "    (stopped after ${ROW_SECONDS[$i]} s)"
        return 1
    fi
    echo "ok: ${ROW_NAMES[$i]}: ./run ${args[*]} -> $status"
    [ "$status" -ne 0 ] || row_after "$i" "$out"
}

# What a row leaves behind, checked after it passed.
row_after() { # row_after INDEX OUTPUT
    local i="$1" out="$2" folder
    case "${ROW_ARGS[$i]}" in
        demo*)
            # The last line names the folder of the screenshots and records; it holds them.
            folder="$(printf '%s\n' "$out" | tail -n 1 | sed 's/^ *//')"
            if [ -d "$folder" ] && ls "$folder"/*.png >/dev/null 2>&1 && [ -s "$folder/zt-standin-requests.txt" ]; then
                echo "ok: ${ROW_NAMES[$i]}: the folder it names holds the screenshots and the records"
                rm -rf -- "$folder"
            else
                echo "FAIL: ${ROW_NAMES[$i]}: the last line names no folder with screenshots and records: '$folder'"
                return 1
            fi ;;
    esac
    return 0
}

if [ $# -gt 0 ]; then
    # The rows named.
    skipped=0
    for name in "$@"; do
        found=""
        for i in "${!ROW_NAMES[@]}"; do
            [ "${ROW_NAMES[$i]}" = "$name" ] || continue
            found=1
            run_row "$i"
            case $? in
                0) ;;
                77) skipped=$((skipped + 1)) ;;
                *) failures=$((failures + 1)) ;;
            esac
        done
        [ -n "$found" ] || { echo "FAIL: no row named '$name'"; failures=$((failures + 1)); }
    done
    [ "$failures" -eq 0 ] || { echo "$failures row(s) failed"; exit 1; }
    [ "$skipped" -eq 0 ] || exit 77
    exit 0
fi

for i in "${!ROW_NAMES[@]}"; do
    [ "${ROW_KIND[$i]}" = quick ] || continue
    run_row "$i" || failures=$((failures + 1))
done

check() { # check DESCRIPTION COMMAND...
    local what="$1"
    shift
    if "$@"; then echo "ok: $what"; else
        echo "FAIL: $what"
        failures=$((failures + 1))
    fi
}

# The table covers what is documented: every command that help lists and every ./run command line
# of the README's command table has a row with that command.
has_row_for() { # has_row_for COMMAND [OPTION]
    local i
    for i in "${!ROW_ARGS[@]}"; do
        case "${ROW_ARGS[$i]} " in "$1 ${2:+$2 }"*) return 0 ;; esac
    done
    echo "    no row runs ./run $*"
    return 1
}
mapfile -t help_commands < <("$RUN" help | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p' | sort -u)
check "help lists commands" test "${#help_commands[@]}" -ge 9
for command in "${help_commands[@]}"; do
    [ "$command" = help ] && continue
    check "help's command '$command' has a row" has_row_for "$command"
done
# Each `./run COMMAND [--option]` written in the README.
mapfile -t readme_lines < <(grep -o '\./run [a-z]*\( --[a-z]*\)\?' "$SOURCE/README.md" | sort -u)
check "the README names commands" test "${#readme_lines[@]}" -ge 9
for line in "${readme_lines[@]}"; do
    # shellcheck disable=SC2086
    check "the README's '$line' has a row" has_row_for ${line#./run }
done

# ./run test itself, in a copy of the script with stand-ins for the tools it calls, so that
# nothing is installed or built; the ctest stand-in records the runtime folder it was given and
# its arguments.
mkdir -p "$WORK/root/build" "$WORK/root/scripts" "$WORK/tools"
cp "$SOURCE/run" "$SOURCE/CMakePresets.json" "$WORK/root/"
cp "$SOURCE/scripts/skipped_tests.py" "$WORK/root/scripts/"
touch "$WORK/root/build/CMakeCache.txt"
for tool in git clang-format cmake; do
    printf '#!/bin/sh\nexit 0\n' >"$WORK/tools/$tool"
done
printf '#!/bin/sh\necho "install ok installed"\n' >"$WORK/tools/dpkg-query"
# The ctest stand-in also prints STUB_CTEST_OUTPUT (a file, as ctest's output), copies
# STUB_LAST_TEST_LOG to where ctest keeps its log, and exits STUB_CTEST_STATUS.
cat >"$WORK/tools/ctest" <<EOF
#!/bin/sh
echo "\$XDG_RUNTIME_DIR \$(stat -c %a "\$XDG_RUNTIME_DIR")" >"$WORK/seen"
echo "\$*" >"$WORK/ctest-args"
[ -z "\${STUB_CTEST_OUTPUT:-}" ] || cat "\$STUB_CTEST_OUTPUT"
if [ -n "\${STUB_LAST_TEST_LOG:-}" ]; then
    mkdir -p Testing/Temporary && cp "\$STUB_LAST_TEST_LOG" Testing/Temporary/LastTest.log
fi
exit "\${STUB_CTEST_STATUS:-0}"
EOF
chmod +x "$WORK/tools/"*

# run_test_with XDG_VALUE|- ARGS...: runs the copy's "./run test ARGS" with XDG_RUNTIME_DIR set to
# the value (- for unset); leaves what ctest saw in SEEN_DIR and SEEN_MODE, the output in OUT. It
# must exit WANT_STATUS (default 0).
run_test_with() {
    rm -f "$WORK/seen" "$WORK/ctest-args"
    local status xdg="$1"
    shift
    if [ "$xdg" = - ]; then
        env -u XDG_RUNTIME_DIR PATH="$WORK/tools:$PATH" TMPDIR="$WORK" timeout 20 "$WORK/root/run" test "$@" \
            >"$WORK/out" 2>&1
    else
        env XDG_RUNTIME_DIR="$xdg" PATH="$WORK/tools:$PATH" TMPDIR="$WORK" timeout 20 "$WORK/root/run" test "$@" \
            >"$WORK/out" 2>&1
    fi
    status=$?
    OUT="$(cat "$WORK/out")"
    read -r SEEN_DIR SEEN_MODE <"$WORK/seen" 2>/dev/null || { SEEN_DIR=""; SEEN_MODE=""; }
    [ "$status" -eq "${WANT_STATUS:-0}" ] || {
        echo "FAIL: ./run test $* exited $status (want ${WANT_STATUS:-0}): $OUT"
        failures=$((failures + 1))
    }
}
has_line() {
    grep -qE -- "$1" <<<"$OUT" && return 0
    echo "    no line matching '$1' in:"
    printf '%s\n' "$OUT" | sed 's/^/      /'
    return 1
}

run_test_with - -R none
check "without a runtime folder, one is made for the run (0700)" test "$SEEN_MODE" = 700
check "the folder made for the run is removed afterwards" test ! -e "$SEEN_DIR"

mkdir -p "$WORK/callers" && chmod 0755 "$WORK/callers"
run_test_with "$WORK/callers" -R none
check "a caller's runtime folder is the one used" test "$SEEN_DIR" = "$WORK/callers"
check "a caller's runtime folder keeps its mode" test "$(stat -c %a "$WORK/callers")" = 755
check "a caller's runtime folder stays" test -d "$WORK/callers"

run_test_with "$WORK/no-such-folder" -R none
check "a runtime folder that does not exist is replaced by one made for the run" test "$SEEN_MODE" = 700
check "that one is removed afterwards" test ! -e "$SEEN_DIR"

# ctest arguments narrow the Linux pass, and the run says which passes it left out; the summary
# lists each pass with its result and time.
run_test_with - -R none
check "ctest's arguments reach ctest" grep -q -- "-R none" "$WORK/ctest-args"
check "the narrowing is said" has_line "narrow the Linux pass; lint, Windows and ASan are left out"
check "the summary has the format pass" has_line "^  format +passed +[0-9]+ s$"
check "the summary has the Linux pass" has_line "^  Linux +passed +[0-9]+ s$"
for pass in lint Windows ASan; do
    check "the summary says $pass was left out" has_line "^  $pass +left out: ctest arguments given$"
done
check "the summary says no test was skipped" has_line "^Skipped tests: none$"

# A whole run with the other passes switched off says so.
RD_LINT=0 RD_WINDOWS_PASS=0 RD_SANITIZER_PASS=0 run_test_with -
check "RD_LINT=0 is said" has_line "^  lint +left out: RD_LINT=0$"
check "RD_WINDOWS_PASS=0 is said" has_line "^  Windows +left out: RD_WINDOWS_PASS=0$"
check "RD_SANITIZER_PASS=0 is said" has_line "^  ASan +left out: RD_SANITIZER_PASS=0$"

# Skipped tests with their reasons (a GoogleTest program whose every case skipped, a script that
# exited 77, a suite that passed with one case skipped), from a recorded ctest output and log.
cat >"$WORK/ctest-output" <<'EOF'
The following tests did not run:
	  7 - discovery_netns_test (Skipped)
	 12 - package_install_test (Skipped)
EOF
cat >"$WORK/LastTest.log" <<'EOF'
7/40 Testing: discovery_netns_test
7/40 Test: discovery_netns_test
Command: "/b/tests/discovery_netns_test"
Output:
----------------------------------------------------------
rd-skip: VethExchange.A: needs root to create network namespaces
rd-skip: VethExchange.B: needs root to create network namespaces
rd-skip: every case skipped
<end of output>
Test time =   0.01 sec
----------------------------------------------------------
12/40 Testing: package_install_test
12/40 Test: package_install_test
Command: "/usr/bin/bash" "package_install_test.sh"
Output:
----------------------------------------------------------
SKIP: needs root for the private network and mount namespace of the stand-ins
<end of output>
Test time =   0.01 sec
----------------------------------------------------------
13/40 Testing: chat_transport_test
13/40 Test: chat_transport_test
Command: "/b/tests/chat_transport_test"
Output:
----------------------------------------------------------
rd-skip: Transport.AcrossNamespaces: needs root
[  PASSED  ] 11 tests.
<end of output>
Test time =   0.01 sec
----------------------------------------------------------
EOF
STUB_CTEST_OUTPUT="$WORK/ctest-output" STUB_LAST_TEST_LOG="$WORK/LastTest.log" run_test_with - -R some
check "a skipped program is listed with its reason" \
    has_line "^  Linux: discovery_netns_test: needs root to create network namespaces \(2 of 2 cases\)$"
check "a skipped script is listed with its reason" \
    has_line "^  Linux: package_install_test: SKIP: needs root for the private network"
check "a passed suite's skipped case is listed" \
    has_line "^  Linux: chat_transport_test \(passed; 1 of its cases skipped\): Transport.AcrossNamespaces: needs root$"
check "the skipped tests are counted" has_line "^Skipped tests \(3\), with their reasons:$"

# A failed pass: the run goes on to the summary, which says so, and exits 1.
STUB_CTEST_STATUS=8 WANT_STATUS=1 run_test_with - -R some
check "a failed pass is said in the summary" has_line "^  Linux +failed \(exit 8\) +[0-9]+ s$"

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
