#!/usr/bin/env bash
# `scrtool show` puts a shipped screen record on the terminal exactly as its
# source draws it, and leaves at a key press with the terminal given back.
. "$(dirname "$0")/lib.sh"
src="$(dirname "$0")/../../data/vemra.scr.src"
file="$VEMRA_DATA_DIR/vemra.scr"
[ -r "$file" ] || { echo "no compiled $file" >&2; exit 1; }

# The 25 rows of screen 1 as the source draws them, without trailing blanks.
expected="$(awk '/^screen 1( |$)/ {on = 1; next} on && /^\|/ {print; if (++n == 25) exit}' "$src" |
  sed -e 's/^|//' -e 's/|$//' -e 's/[[:space:]]*$//')"
[ "$(printf '%s\n' "$expected" | wc -l)" = 25 ] || { echo "cannot read screen 1 of $src" >&2; exit 1; }

E2E_ENV="COLORTERM=truecolor"
e2e_start "$VEMRA_BIN_DIR/scrtool" show "$file" 1
e2e_wait_for "Press any key"
# The prompt's row arrives before the rows under it: wait for the whole record.
for ((i = 0; i < 250; i++)); do
  got="$(e2e_screen | sed -e 's/[[:space:]]*$//')"
  [ "$got" = "$expected" ] && break
  sleep 0.02
done
if [ "$got" != "$expected" ]; then
  diff <(printf '%s\n' "$expected") <(printf '%s\n' "$got") >&2
  e2e_fail "the screen differs from screen 1 of the source"
fi
# Coloured, not the terminal's defaults: the frame is drawn in an explicit colour.
e2e_screen_colours | head -1 | grep -q $'\e\\[38;2;' || e2e_fail "no 24-bit colours on the first row"
e2e_send Space
status="$(e2e_wait_exit)"
[ "$status" = 0 ] || e2e_fail "scrtool show ended with status $status"
e2e_screen | grep -qF "Press any key" && e2e_fail "the record is still on the screen after the key"

# Names are shown with their control characters quoted: a name that would
# retitle the terminal or clear it is printed, not obeyed.
title_name="$(printf 'x\033]0;PWNED\007.scr')"
clear_name="$(printf 'y\033[2J.scr')"
cp "$file" "$E2E_DIR/$title_name"
e2e_start sh -c 'echo BEFORE; "$0" list "$1" | head -2; "$0" list "$2"; echo AFTER' \
  "$VEMRA_BIN_DIR/scrtool" "$title_name" "$clear_name"
e2e_wait_for AFTER
[ "$(e2e_tmux display -p -t e2e '#{pane_title}')" = PWNED ] && e2e_fail "a file name retitled the terminal"
e2e_screen | grep -q '^BEFORE$' || e2e_fail "a file name cleared the screen"
e2e_screen | grep -qF 'x\033]0;PWNED\a.scr: 26 records' || e2e_fail "list's header does not show the name quoted"
e2e_screen | grep -qF 'scrtool: cannot open y\033[2J.scr: No such file or directory' ||
  e2e_fail "the error does not show the name quoted"
echo "scrtool show: ok"
