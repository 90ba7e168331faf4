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

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
