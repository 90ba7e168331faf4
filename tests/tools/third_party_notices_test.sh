#!/usr/bin/env bash
# scripts/third_party_notices.py, which writes the Windows packages' THIRD-PARTY-NOTICES.txt:
# from the tree's own files every component is named and every licence it names has its text
# (some lent by the .deb's copyright file), with Windows line ends; a component whose licence
# has no text in either file ends it with an error naming the licence, and nothing is written.
#   third_party_notices_test.sh SOURCE_DIR
set -euo pipefail
ROOT="$1"
TOOL="$ROOT/scripts/third_party_notices.py"
COMPONENTS="$ROOT/packaging/windows/third-party-components"
COPYRIGHT="$ROOT/packaging/debian/copyright"
WORK="$(mktemp -d /tmp/rd-notices-test.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
fails=0
check() {
    local name="$1"
    shift
    if "$@"; then echo "ok    $name"; else echo "FAIL  $name"; fails=$((fails + 1)); fi
}

check "the tree's files make the notices" python3 "$TOOL" "$COMPONENTS" "$COPYRIGHT" "$WORK/notices.txt"
tr -d '\r' <"$WORK/notices.txt" >"$WORK/plain.txt"
check "  every line ends in CR LF" test "$(grep -c $'\r$' "$WORK/notices.txt")" -eq "$(wc -l <"$WORK/notices.txt")"
while read -r component; do
    check "  it names $component" grep -qxF "$component" "$WORK/plain.txt"
done < <(sed -n 's/^Component: //p' "$COMPONENTS")
while read -r licences; do
    IFS='|' read -r -a names <<<"${licences// and /|}"
    for name in "${names[@]}"; do
        check "  the text of $name follows" grep -qxF "Licence: $name" "$WORK/plain.txt"
    done
done < <(sed -n '/^Component: /,/^$/s/^License: //p' "$COMPONENTS")
check "  a text lent by the .deb's copyright file is there whole" \
    grep -qF "SOFTWARE OR THE USE OR OTHER DEALINGS IN THE" "$WORK/plain.txt"

{
    cat "$COMPONENTS"
    printf '\nComponent: unlisted\nUsed-By: rdiag.exe\nCopyright: 2020 someone\nLicense: Unwritten-1.0\n'
} >"$WORK/components"
set +e
message="$(python3 "$TOOL" "$WORK/components" "$COPYRIGHT" "$WORK/missing.txt" 2>&1)"
status=$?
set -e
check "a licence without a text: exit status 1" test "$status" -eq 1
check "  the error names the licence" grep -qF "no text of the licence 'Unwritten-1.0'" <<<"$message"
check "  nothing is written" test ! -e "$WORK/missing.txt"

if [ "$fails" -ne 0 ]; then
    echo "third_party_notices_test: $fails checks failed"
    exit 1
fi
echo "third_party_notices_test: every check passed"
