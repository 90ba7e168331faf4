#!/usr/bin/env bash
# The demo clicks where the C++ tests click: scripts/demo_steps.sh reads the points of
# tests/support/program_layout.h, and every point the C++ side compiles reads back the same.
#   demo_points_test.sh SOURCE_DIR DUMP_PROGRAM
set -euo pipefail
SOURCE="$1"
DUMP="$2"
read_by_script() {
    # shellcheck disable=SC1091
    . "$SOURCE/scripts/demo_steps.sh"
    local name
    while IFS='=' read -r name _; do
        printf '%s=%s\n' "$name" "${!name:-<missing>}"
    done < <("$DUMP")
}
want="$("$DUMP")"
got="$(read_by_script)"
if [ "$want" != "$got" ]; then
    echo "FAIL: the demo's click points differ from the C++ ones"
    diff <(printf '%s\n' "$want") <(printf '%s\n' "$got") || true
    exit 1
fi
echo "the demo reads all $(printf '%s\n' "$want" | wc -l) click points as the tests compile them"
