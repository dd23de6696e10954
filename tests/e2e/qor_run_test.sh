#!/usr/bin/env bash
# qor as a person uses it: on a screen file of 3 records, type in both
# modes, save as screen 4 (and check the file's bytes), PgUp, load screen 4
# with F4, record a macro with Alt-F9 and play it back with /M to the same
# screen, and Alt-F10 for screen.fil.
. "$(dirname "$0")/lib.sh"
qor="$VEMRA_BIN_DIR/qor"
E2E_ENV="VEMRA_PACE=fast"

# The painter's windows come from QOR.SCR; where the data directory holds
# none, windows of a plain fixture file do as well here, since every wait
# below is on the painter's own status line, the screen or the cursor.
if [ ! -s "$VEMRA_DATA_DIR/QOR.SCR" ]; then
  mkdir -p "$E2E_DIR/data"
  head -c 76000 /dev/zero | tr '\0' '\037' >"$E2E_DIR/data/QOR.SCR"
  E2E_ENV="$E2E_ENV VEMRA_DATA_DIR=$E2E_DIR/data"
fi

record() { printf "$1\\007%.0s" $(seq 2000); }  # 2000 cells of one letter, grey on black
(record a; record b; record c) >"$E2E_DIR/THREE.SCR"
cp "$E2E_DIR/THREE.SCR" "$E2E_DIR/orig.scr"

row() { e2e_screen | sed -n "${1}p"; }
wait_row() {  # row, exact text
  local i
  for ((i = 0; i < 250; i++)); do
    [ "$(row "$1")" = "$2" ] && return 0
    sleep 0.02
  done
  e2e_fail "row $1 is not '$2'"
}
wait_status() {  # an extended regular expression on row 25
  local i
  for ((i = 0; i < 250; i++)); do
    row 25 | grep -Eq -- "$1" && return 0
    sleep 0.02
  done
  e2e_fail "row 25 does not match '$1'"
}
as() { printf "%.0s$1" $(seq "$2"); }  # a letter n times

e2e_start "$qor" three.scr
wait_status "File:.three\.scr +Screen:.1( |$)"  # the name as given
e2e_type "Hello"
e2e_send Insert Home
e2e_type "X"
wait_row 1 "XHello$(as a 74)"
wait_status "^Row=1 ..Col=2 ...COLOR...Ins"

# F10: the name is offered; Enter, screen number 4, Enter.
e2e_send F10
e2e_cursor_at 10 28
e2e_send Enter
e2e_cursor_at 12 34
e2e_type "4"
e2e_send Enter
wait_status "Screen:.4( |$)"
[ "$(stat -c %s "$E2E_DIR/THREE.SCR")" = 16000 ] || e2e_fail "the file is not 4 records long"
cmp -n 12000 "$E2E_DIR/THREE.SCR" "$E2E_DIR/orig.scr" || e2e_fail "records 1-3 changed"
want="$(printf 'X\007H\007e\007l\007l\007o\007'; printf 'a\007%.0s' $(seq 74))"
got="$(tail -c 4000 "$E2E_DIR/THREE.SCR" | head -c 160)"
[ "$got" = "$want" ] || e2e_fail "row 1 of record 4 is not XHello... in grey"
[ "$(tail -c 160 "$E2E_DIR/THREE.SCR")" = "$(printf ' \007%.0s' $(seq 80))" ] \
  || e2e_fail "row 25 of record 4 is not blank"

# PgUp: screen 3, asked nothing (the screen was saved).
e2e_send PageUp
wait_status "Screen:.3( |$)"
wait_row 1 "$(as c 80)"

# F4: the name is offered; the number 4.
e2e_send F4
e2e_cursor_at 11 33
e2e_send Enter
e2e_cursor_at 13 33
e2e_type "4"
e2e_send Enter
wait_status "Screen:.4( |$)"
wait_row 1 "XHello$(as a 74)"

# Escape leaves at once: nothing changed since the load.
e2e_send Escape
[ "$(e2e_wait_exit 10)" = 0 ] || e2e_fail "qor did not end with status 0"

# A macro recorded on a new screen plays back to the same screen.
e2e_start "$qor"
wait_status "File: New File"
e2e_send M-F9
e2e_type "Hi {there}\\"
e2e_send Enter Right Right
e2e_type "2nd"
e2e_send Insert C-Left
e2e_type ">"
e2e_send M-F9
recorded1="$(row 1)"; recorded2="$(row 2)"
[ "$recorded1" = "Hi {there}\\" ] || e2e_fail "typed row 1 is '$recorded1'"
[ "$recorded2" = "  >2nd" ] || e2e_fail "typed row 2 is '$recorded2'"
e2e_send Escape
e2e_cursor_at 12 30  # the question; a key right after Escape would read as Alt and that key
e2e_send n
[ "$(e2e_wait_exit 10)" = 0 ] || e2e_fail "qor did not end after No"
[ -s "$E2E_DIR/macro.dat" ] || e2e_fail "no macro.dat"
grep -qF 'Hi \{there}\\{CR}{RIGHT}{RIGHT}2nd{INS}{CTRL_LEFT}>' "$E2E_DIR/macro.dat" \
  || e2e_fail "macro.dat holds '$(cat "$E2E_DIR/macro.dat")'"

e2e_start "$qor" -m
wait_status "File: New File"
wait_row 1 "$recorded1"
wait_row 2 "$recorded2"
wait_status "Ins"

# Alt-F10 on the changed screen asks first; No writes screen.fil and ends.
e2e_send M-F10
e2e_cursor_at 12 30  # the question
[ -e "$E2E_DIR/screen.fil" ] && e2e_fail "screen.fil written before the question was answered"
e2e_send n
[ "$(e2e_wait_exit 10)" = 0 ] || e2e_fail "Alt-F10 did not end qor with status 0"
[ "$(stat -c %s "$E2E_DIR/screen.fil")" = 1969 ] || e2e_fail "screen.fil is not 1969 bytes"
[ "$(head -c 82 "$E2E_DIR/screen.fil")" = "$(printf '%-80s\r\n' "$recorded1")" ] \
  || e2e_fail "line 1 of screen.fil"
[ "$(tail -c 1 "$E2E_DIR/screen.fil" | od -An -tu1 | tr -d ' ')" = 26 ] || e2e_fail "no closing 26"
echo "qor run: ok"
