#!/usr/bin/env bash
# remote-diagnostic(1) in step with the program and the README, as rdiag(1) is with rdiag's help:
# the menu it names is the language button's label in the skin, the token recipe is the README's
# line for line, and the files, the arguments and the exit status read as the README states them.
# The page is read as a user reads it (man -l). The man pages belong to the Linux package only
# (the Windows installer ships none), so this runs in the Linux build alone.
#   program_man_page_test.sh SOURCE_DIR MAN_PAGE
set -uo pipefail
SOURCE="$1"
PAGE="$2"
failures=0

[ -f "$PAGE" ] || { echo "FAIL: no $PAGE"; exit 1; }
# One line per paragraph's line, without the hyphenation or the justification.
TEXT="$(MANWIDTH=2000 man --nh --nj -l "$PAGE" 2>/dev/null | sed "s/.\x08//g" | sed 's/^ *//; s/  */ /g')"
[ -n "$TEXT" ] || { echo "FAIL: man -l $PAGE printed nothing"; exit 1; }
README="$(cat "$SOURCE/README.md")"

check() { # check NAME COMMAND...
    local name="$1"
    shift
    if "$@"; then echo "ok: $name"; else echo "FAIL: $name"; failures=$((failures + 1)); fi
}
page_says() { grep -qF -- "$1" <<<"$TEXT" || { echo "    the page does not say: $1"; return 1; }; }
readme_says() { grep -qF -- "$1" <<<"$README" || { echo "    the README does not say: $1"; return 1; }; }
both_say() { page_says "$1" && readme_says "$1"; }

# The language button's label: the English text of the menu button's textid in messages.xml, as
# the button shows it (the "&" that marks its Alt key is not drawn; "&&" is a literal "&").
label="$(python3 - "$SOURCE/resource" <<'PY'
import sys, xml.etree.ElementTree as ET
skin = ET.parse(sys.argv[1] + "/skin.xml").getroot()
button = next(b for b in skin.iter("Button") if b.get("name") == "menubtn")
text = ET.parse(sys.argv[1] + "/messages.xml").getroot().find("ENG").find("IDS_" + button.get("textid")).text
print(text.replace("&&", "\0").replace("&", "").replace("\0", "&"))
PY
)"
check "the language button's label is read from the skin" test -n "$label"
check "the page names the menu by the button's label" page_says "(the $label menu switches the language)"
check "the README names it so too" readme_says "from the $label menu"

# The token recipe: each command of the README's recipe (its indented block), as written.
mapfile -t recipe < <(sed -n '/^ *sudo cp \/var\/lib\/zerotier-one\/authtoken.secret/,/^ *chmod 600/p' \
    "$SOURCE/README.md" | sed 's/^ *//' | awk '!seen[$0]++')
check "the README has a token recipe of three commands" test "${#recipe[@]}" -eq 3
for line in "${recipe[@]}"; do
    check "the page's recipe has: $line" page_says "$line"
done

check "the settings file" both_say '$XDG_CONFIG_HOME/remote-diagnostic/setting.ini'
check "the settings file's default" both_say '~/.config/remote-diagnostic/setting.ini'
check "the user's token copy" both_say "~/.zeroTierOneAuthToken"
check "the service's token file" both_say "/var/lib/zerotier-one/authtoken.secret"
check "the planet file" both_say "/var/lib/zerotier-one/planet"
check "no arguments" both_say "The program takes no arguments."
check "the installed resources" page_says "/usr/share/remote-diagnostic/"
check "  where the README puts them" readme_says "<prefix>/share/remote-diagnostic"
check "exit status 1 when it cannot start" page_says "1 when the program could not start"
check "  as the README says" readme_says "exits 1"
check "the companion" page_says "rdiag(1)"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
