#!/usr/bin/env bash
# Bright backgrounds as a person sees them: in qor, Alt-V, a background of
# the chart's second set (PgDn) and typing on it, read back colour by colour;
# qor --ice starting with them; scrtool show with and without --ice.
. "$(dirname "$0")/lib.sh"
qor="$VEMRA_BIN_DIR/qor"
scrtool="$VEMRA_BIN_DIR/scrtool"
E2E_ENV="VEMRA_PACE=fast COLORTERM=truecolor"
[ -s "$VEMRA_DATA_DIR/QOR.SCR" ] || e2e_fail "no QOR.SCR in the data directory $VEMRA_DATA_DIR"

white="rgb255,255,255" blue="rgb0,0,170" bright_blue="rgb85,85,255" grey="rgb170,170,170"

. "$(dirname "$0")/cells_lib.sh"

"$qor" --help | grep -q -- "--ice" || e2e_fail "qor --help does not name --ice"

status_line="^Row=[0-9]+ +Col=[0-9]+ +COLOR( ☼)? +Rep +F1=Help"
e2e_start "$qor"
e2e_wait_row 25 "$status_line"
# Alt-V: the sun between COLOR and Rep, nothing else on the line changes.
e2e_send M-v
e2e_wait_row 25 "^Row=1 +Col=1 +COLOR ☼ Rep +F1=Help"
# F2, PgDn: the second set, its rows numbered 8-15; Down and eight to the
# right is white on bright blue.
e2e_send F2
e2e_wait_row 1 "Colours"
e2e_send NPage
e2e_wait_row 5 "^9 "
wait_cell 5 33 "A fg=$grey bg=$bright_blue"
e2e_send Down
for ((k = 0; k < 8; k++)); do e2e_send Right; done
e2e_send Enter
e2e_wait_row 25 "$status_line"
e2e_type "Hi"
wait_cell 1 1 "H fg=$white bg=$bright_blue"
wait_cell 1 2 "i fg=$white bg=$bright_blue"
wait_cell 25 18 "C fg=$white bg=$bright_blue"
# Alt-V again: the same cells blink on blue, the sun is gone.
e2e_send M-v
wait_cell 1 1 "H fg=$white bg=$blue blink"
e2e_wait_row 25 "^Row=1 +Col=3 +COLOR   Rep +F1=Help"
e2e_send Escape
e2e_wait_for "Save?"
e2e_send n
status="$(e2e_wait_exit)"
[ "$status" = 0 ] || e2e_fail "qor ended with status $status"

# qor --ice starts with them, wherever the option stands.
e2e_start "$qor" --ice /B
e2e_wait_row 25 "^Row=1 +Col=1 +COLOR ☼ Rep +F1=Help"
e2e_send Escape
status="$(e2e_wait_exit)"
[ "$status" = 0 ] || e2e_fail "qor --ice ended with status $status"

# scrtool show: a record whose first cell is white on blue with bit 7 (9Fh).
{
  printf 'A\x9f'
  for ((i = 1; i < 2000; i++)); do printf ' \x07'; done
} >"$E2E_DIR/bit7.scr"
e2e_start "$scrtool" show --ice "$E2E_DIR/bit7.scr"
wait_cell 1 1 "A fg=$white bg=$bright_blue"
e2e_send Space
status="$(e2e_wait_exit)"
[ "$status" = 0 ] || e2e_fail "scrtool show --ice ended with status $status"
e2e_start "$scrtool" show "$E2E_DIR/bit7.scr"
wait_cell 1 1 "A fg=$white bg=$blue blink"
e2e_send Space
status="$(e2e_wait_exit)"
[ "$status" = 0 ] || e2e_fail "scrtool show ended with status $status"
echo "bright backgrounds: ok"
