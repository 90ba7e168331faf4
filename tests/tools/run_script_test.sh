#!/usr/bin/env bash
# The run script's command line: a wrong one ends with exit 2 and a sentence that says what is
# wrong, before anything is installed or built; help comes from one text.
#   run_script_test.sh SOURCE_DIR
set -uo pipefail
RUN="$1/run"
failures=0

# expect CODE TEXT ARGS...: ./run ARGS exits with CODE and prints TEXT (fixed string) somewhere.
expect() {
    local code="$1" text="$2" out status
    shift 2
    out="$(timeout 20 "$RUN" "$@" 2>&1)"
    status=$?
    if [ "$status" -ne "$code" ] || ! grep -qF -- "$text" <<<"$out"; then
        echo "FAIL: ./run $* exited $status (want $code), output:"
        printf '%s\n' "$out" | sed 's/^/    /'
        echo "    (wanted the text: $text)"
        failures=$((failures + 1))
    else
        echo "ok: ./run $* -> $status"
    fi
}

expect 2 "run: --preset needs a name" test --preset
expect 2 "run: --preset needs a name" build --preset
expect 2 "run: --preset needs a name" test --preset --output-on-failure
expect 2 "no preset named 'nosuch'" test --preset nosuch
expect 2 "no preset named 'nosuch'" build --preset nosuch
expect 2 "build takes no arguments" build extra
expect 2 "fuzz takes a number of seconds" fuzz soon
expect 2 "unknown command 'frob'" frob
expect 0 "Usage: ./run COMMAND" help
expect 2 "Usage: ./run COMMAND" # no command at all
# Help lists every command the script dispatches.
for command in test build fuzz format demo bench soak; do
    expect 0 "  $command" help
done

# The runtime folder of ./run test: made (0700) and removed when the caller has none, a caller's
# own used as it is. ./run test runs in a copy of the script with stand-ins for the tools it calls,
# so nothing is installed or built; the ctest stand-in records the folder it was given.
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/root/build" "$WORK/tools"
cp "$1/run" "$1/CMakePresets.json" "$WORK/root/"
touch "$WORK/root/build/CMakeCache.txt"
for tool in git clang-format cmake; do
    printf '#!/bin/sh\nexit 0\n' >"$WORK/tools/$tool"
done
printf '#!/bin/sh\necho "install ok installed"\n' >"$WORK/tools/dpkg-query"
printf '#!/bin/sh\necho "$XDG_RUNTIME_DIR $(stat -c %%a "$XDG_RUNTIME_DIR")" >"%s"\n' "$WORK/seen" >"$WORK/tools/ctest"
chmod +x "$WORK/tools/"*

# run_test_with XDG_VALUE|-: runs the copy's "./run test -R none" with XDG_RUNTIME_DIR set to the
# value (- for unset); leaves what ctest saw in SEEN_DIR and SEEN_MODE.
run_test_with() {
    rm -f "$WORK/seen"
    local status
    if [ "$1" = - ]; then
        env -u XDG_RUNTIME_DIR PATH="$WORK/tools:$PATH" TMPDIR="$WORK" timeout 20 "$WORK/root/run" test -R none \
            >"$WORK/out" 2>&1
    else
        env XDG_RUNTIME_DIR="$1" PATH="$WORK/tools:$PATH" TMPDIR="$WORK" timeout 20 "$WORK/root/run" test -R none \
            >"$WORK/out" 2>&1
    fi
    status=$?
    read -r SEEN_DIR SEEN_MODE <"$WORK/seen" 2>/dev/null || { SEEN_DIR=""; SEEN_MODE=""; }
    [ "$status" -eq 0 ] || { echo "FAIL: ./run test exited $status: $(cat "$WORK/out")"; failures=$((failures + 1)); }
}
check() { # check DESCRIPTION CONDITION...
    local what="$1"
    shift
    if "$@"; then echo "ok: $what"; else
        echo "FAIL: $what (ctest saw '$SEEN_DIR' mode '$SEEN_MODE')"
        failures=$((failures + 1))
    fi
}

run_test_with -
check "without a runtime folder, one is made for the run (0700)" test "$SEEN_MODE" = 700
check "the folder made for the run is removed afterwards" test ! -e "$SEEN_DIR"

mkdir -p "$WORK/callers" && chmod 0755 "$WORK/callers"
run_test_with "$WORK/callers"
check "a caller's runtime folder is the one used" test "$SEEN_DIR" = "$WORK/callers"
check "a caller's runtime folder keeps its mode" test "$(stat -c %a "$WORK/callers")" = 755
check "a caller's runtime folder stays" test -d "$WORK/callers"

run_test_with "$WORK/no-such-folder"
check "a runtime folder that does not exist is replaced by one made for the run" test "$SEEN_MODE" = 700
check "that one is removed afterwards" test ! -e "$SEEN_DIR"

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
