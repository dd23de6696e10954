#!/usr/bin/env bash
# qor's block mirrors and colour pick as a person types them: a block marked
# with F3 and the arrows turned left to right (H) and top to bottom (V) with
# its box and half-block glyphs mirrored too; a saved block pasted with its
# blanks left out (Alt-F7); Alt-E taking the colour of a blinking cell and of
# a plain one, read back from the terminal with the next typed character.
. "$(dirname "$0")/lib.sh"
qor="$VEMRA_BIN_DIR/qor"
E2E_ENV="VEMRA_PACE=fast COLORTERM=truecolor"
[ -s "$VEMRA_DATA_DIR/QOR.SCR" ] || e2e_fail "no QOR.SCR in the data directory $VEMRA_DATA_DIR"

grey="rgb170,170,170" black="rgb0,0,0" yellow="rgb255,255,85" blue="rgb0,0,170"

. "$(dirname "$0")/cells_lib.sh"
repeat() { local k; for ((k = 0; k < $2; k++)); do e2e_send "$1"; done; }
go_to() {  # from wherever the cursor is, by Home, Up and Down, Right
  local r
  r="$(e2e_tmux display -p -t e2e '#{cursor_y}')"
  e2e_send Home
  while ((r + 1 > $1)); do e2e_send Up; r=$((r - 1)); done
  while ((r + 1 < $1)); do e2e_send Down; r=$((r + 1)); done
  repeat Right $(($2 - 1))
  e2e_cursor_at "$1" "$2"
}
status_line="^Row=[0-9]+ +Col=[0-9]+ +COLOR +Rep +F1=Help"

e2e_start "$qor"
e2e_wait_row 25 "$status_line"

# H: row 1, columns 1-5, left to right.
e2e_type "┌═╖(/"
wait_line 1 "┌═╖(/"
go_to 1 1
e2e_send F3
e2e_wait_row 25 "define your block"
repeat Right 4
wait_cell 1 5 "/ fg=$black bg=$grey"
e2e_send h
wait_line 1 '\)╓═┐'
e2e_wait_row 25 "$status_line"
wait_cell 1 5 "┐ fg=$grey bg=$black"
e2e_cursor_at 1 1

# V: rows 3-4, columns 1-3, top to bottom.
go_to 3 1
e2e_type "▀╒┬"
go_to 4 1
e2e_type "▐"
go_to 3 1
e2e_send F3
e2e_wait_row 25 "define your block"
e2e_send Down Right Right
wait_cell 4 3 "  fg=- bg=$grey"
e2e_send V
wait_line 3 "▐"
wait_line 4 "▄╘┴"
wait_line 1 '\)╓═┐'
e2e_wait_row 25 "$status_line"

# Alt-F7: "1 2" copied onto itself becomes the saved block; pasted over
# "abcdefg" it leaves the b showing through its blank.
go_to 12 1
e2e_type "1 2"
go_to 10 1
e2e_type "abcdefg"
go_to 12 1
e2e_send F3
e2e_wait_row 25 "define your block"
e2e_send Right Right
e2e_send c
e2e_wait_row 25 "copied"
e2e_send Enter
e2e_wait_row 25 "$status_line"
go_to 10 1
e2e_send M-F7
wait_line 10 "1b2defg"
wait_line 12 "1 2"

# A blinking yellow-on-blue Z at 6,1 (F2: seven right, one down, Alt-B for
# blink), then a plain grey n at 6,2 (F2 back, blink off).
go_to 6 1
e2e_send F2
e2e_wait_row 1 "Colours"
repeat Right 7
e2e_send Down M-b Enter
e2e_wait_row 25 "$status_line"
e2e_type "Z"
wait_cell 6 1 "Z fg=$yellow bg=$blue blink"
e2e_send F2
e2e_wait_row 1 "Colours"
repeat Left 7
e2e_send Up M-b Enter
e2e_wait_row 25 "$status_line"
e2e_type "n"
wait_cell 6 2 "n fg=$grey bg=$black"

# Alt-E on the Z: the COLOR sample and the next typed character blink in
# yellow on blue.
go_to 6 1
e2e_send M-e
wait_cell 25 18 "C fg=$yellow bg=$blue blink"
go_to 6 5
e2e_type "y"
wait_cell 6 5 "y fg=$yellow bg=$blue blink"
# Alt-E on the n: plain grey on black again.
go_to 6 2
e2e_send M-e
wait_cell 25 18 "C fg=$grey bg=$black"
go_to 6 6
e2e_type "k"
wait_cell 6 6 "k fg=$grey bg=$black"
wait_cell 6 1 "Z fg=$yellow bg=$blue blink"

# Leave without saving; the terminal is given back.
e2e_send Escape
e2e_cursor_at 12 30  # the question; a key right after Escape would read as Alt and that key
e2e_send n
[ "$(e2e_wait_exit 10)" = 0 ] || e2e_fail "qor did not end after No"
