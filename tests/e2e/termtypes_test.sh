#!/usr/bin/env bash
# The picture is whole and right under every terminal type people run with
# (also a look-alike's description inside tmux), and a terminal type the
# program cannot use is refused with a clear message and status 2.
. "$(dirname "$0")/lib.sh"
file="$VEMRA_DATA_DIR/vemra.scr"
[ -r "$file" ] || { echo "no compiled $file" >&2; exit 1; }

for term in tmux-256color screen screen-256color xterm xterm-256color linux vt100 vt220 ansi; do
  for size in 80x25 120x40; do
    E2E_SIZE=$size E2E_ENV="TERM=$term COLORTERM=truecolor"
    e2e_start "$VEMRA_BIN_DIR/scrtool" show "$file" 1
    e2e_wait_picture 10 "$file" 1 || exit 1
    e2e_send Space
    status="$(e2e_wait_exit)"
    [ "$status" = 0 ] || e2e_fail "TERM=$term $size: scrtool show ended with status $status"
  done
done
E2E_SIZE=80x25

# NO_COLOR: the picture whole, as a terminal without colour shows it
# (coloured backgrounds in reverse video, bright text bold), and no colour
# named anywhere, not even on a terminal of 24-bit colour.
src="$(dirname "$0")/../../data/vemra.scr.src"
expected="$(awk '/^screen 1( |$)/ {on = 1; next} on && /^\|/ {print; if (++n == 25) exit}' "$src" |
  sed -e 's/^|//' -e 's/|$//' -e 's/[[:space:]]*$//')"
E2E_ENV="NO_COLOR=1 COLORTERM=truecolor"
e2e_start "$VEMRA_BIN_DIR/scrtool" show "$file" 1
for ((i = 0; i < 250; i++)); do
  got="$(e2e_screen | sed -e 's/[[:space:]]*$//')"
  [ "$got" = "$expected" ] && break
  sleep 0.02
done
[ "$got" = "$expected" ] || e2e_fail "NO_COLOR: the screen differs from screen 1 of the source"
colours="$(e2e_screen_colours)"
if grep -qE $'\e\\[([0-9]*;)*(3[0-8]|4[0-8]|9[0-7]|10[0-7])[;m]' <<<"$colours"; then
  e2e_fail "NO_COLOR: colours on the screen"
fi
grep -qF $'\e[0;7m' <<<"$colours" || e2e_fail "NO_COLOR: no reverse video for the blue frame"
grep -qF $'\e[1;7m' <<<"$colours" || e2e_fail "NO_COLOR: no bold for the bright title"
e2e_send Space
[ "$(e2e_wait_exit)" = 0 ] || e2e_fail "NO_COLOR: scrtool show did not end with status 0"

# A palette asked for by name comes before NO_COLOR.
E2E_ENV="NO_COLOR=1 VEMRA_PALETTE=cga COLORTERM=truecolor"
e2e_start "$VEMRA_BIN_DIR/scrtool" show "$file" 1
e2e_wait_for "Press any key"
for ((i = 0; i < 250; i++)); do
  e2e_screen_colours | head -1 | grep -q $'\e\\[[0-9;]*38;2;' && break
  sleep 0.02
done
e2e_screen_colours | head -1 | grep -q $'\e\\[[0-9;]*38;2;' || e2e_fail "NO_COLOR with VEMRA_PALETTE=cga: no colours"
e2e_send Space
[ "$(e2e_wait_exit)" = 0 ] || e2e_fail "NO_COLOR with VEMRA_PALETTE: scrtool show did not end with status 0"

# Refused before the terminal is touched: the message is all there is.
refused() {
  local what="$1" message="$2" status
  shift 2
  e2e_start "$@"
  status="$(e2e_wait_exit)"
  [ "$status" = 2 ] || e2e_fail "$what: status $status, not 2"
  # Spaces go too: a line that wraps after one loses it in the capture.
  e2e_screen | tr -d '\n ' | grep -qF "${message// /}" || e2e_fail "$what: no message '$message'"
}
E2E_ENV="TERM=dumb"
refused "TERM=dumb" "scrtool: cannot use this terminal: the terminal type 'dumb' has no ANSI cursor addressing" \
  "$VEMRA_BIN_DIR/scrtool" show "$file"
E2E_ENV="TERM=no-such-terminal"
refused "an unknown TERM" "the terminal type 'no-such-terminal' is not in the terminfo database (install its entry, or set TERM to a type it has, such as xterm-256color)" \
  "$VEMRA_BIN_DIR/scrtool" show "$file"
E2E_ENV=""
refused "TERM unset" "scrtool: cannot use this terminal: TERM is not set, so the terminal type is unknown (set it to the terminal's type, such as xterm-256color)" \
  env -u TERM "$VEMRA_BIN_DIR/scrtool" show "$file"

# The C locale names no character set of the terminal's: the picture goes out
# as UTF-8, as nearly every terminal takes it.
E2E_ENV="LANG=C LC_ALL=C COLORTERM=truecolor"
e2e_start "$VEMRA_BIN_DIR/scrtool" show "$file" 1
e2e_wait_picture 10 "$file" 1 || exit 1
e2e_send Space
[ "$(e2e_wait_exit)" = 0 ] || e2e_fail "LANG=C: scrtool show did not end with status 0"
# A locale of another character set says the terminal shows that set, where
# UTF-8 would come out as wrong characters: refused, saying why. A Latin-1
# locale the machine has is used; else (not installed) its name tells.
latin1="$(locale -a 2>/dev/null | grep -i -m1 '\.iso-\?8859-\?1$' || true)"
latin1="${latin1:-en_US.ISO-8859-1}"
E2E_ENV="LANG=C.UTF-8 LC_ALL= LC_CTYPE=$latin1"
refused "a Latin-1 locale" "the locale (LC_CTYPE=$latin1) has the character set ISO-8859-1, but this program writes UTF-8: run it with a UTF-8 locale (LANG=C.UTF-8, say) in a UTF-8 terminal" \
  "$VEMRA_BIN_DIR/qor"
echo "terminal types: ok"
