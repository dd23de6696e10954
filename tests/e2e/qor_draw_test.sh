#!/usr/bin/env bash
# qor's drawing commands as a person types them, read back from the terminal
# glyph by glyph and colour by colour: the colour chart (F2), a block copied
# and moved (F3 C, F3 M) and pasted (F7), a box in a style of the menu
# (F3 B), single lines that cross and meet in a tee (F6), Alt-C, and Escape
# in every dialog giving the screen back as it was.
. "$(dirname "$0")/lib.sh"
qor="$VEMRA_BIN_DIR/qor"
E2E_ENV="VEMRA_PACE=fast COLORTERM=truecolor"
[ -s "$VEMRA_DATA_DIR/QOR.SCR" ] || e2e_fail "no QOR.SCR in the data directory $VEMRA_DATA_DIR"

# CGA colours as the terminal shows them with 24-bit colour.
grey="rgb170,170,170" black="rgb0,0,0" yellow="rgb255,255,85" blue="rgb0,0,170"
green="rgb0,170,0"

. "$(dirname "$0")/cells_lib.sh"
go_to() {  # from wherever the cursor is, by Home, Up and Down, Right
  local r c
  r="$(e2e_tmux display -p -t e2e '#{cursor_y}')"
  e2e_send Home
  while ((r + 1 > $1)); do e2e_send Up; r=$((r - 1)); done
  while ((r + 1 < $1)); do e2e_send Down; r=$((r + 1)); done
  for ((c = 1; c < $2; c++)); do e2e_send Right; done
  e2e_cursor_at "$1" "$2"
}
repeat() { local k; for ((k = 0; k < $2; k++)); do e2e_send "$1"; done; }
# Escape, then a wait until it has been taken (every Escape here changes the
# screen): a key right after it would read as Alt and that key.
escape() { local before; before="$(e2e_screen_colours)"; e2e_send Escape; e2e_wait_change -e "$before" >/dev/null; }
# The picture as seen (rows 1-24), to compare before and after a dialog;
# row 25 must show the status line again.
picture() { cells | grep -v '^25,'; }
same_as() {  # saved picture, what
  local i
  for ((i = 0; i < 250; i++)); do
    [ "$(picture)" = "$1" ] && row 25 | grep -Eq -- "$status_line" && return 0
    sleep 0.02
  done
  diff <(printf '%s\n' "$1") <(picture) | head -20 >&2
  e2e_fail "the screen is not given back as it was after $2"
}
status_line="^Row=[0-9]+ +Col=[0-9]+ +COLOR +Rep +F1=Help +File: New File +Screen: 1"

e2e_start "$qor"
e2e_wait_row 25 "$status_line"

# F2: the chart; seven to the right is yellow, one down is blue. Enter, and
# what is typed next is yellow on blue, the status line's COLOR too.
e2e_send F2
e2e_wait_row 1 "Colours"
repeat Right 7
e2e_send Down
e2e_send Enter
e2e_wait_row 25 "$status_line"
e2e_type "Hi!"
wait_cell 1 1 "H fg=$yellow bg=$blue"
wait_cell 1 3 "! fg=$yellow bg=$blue"
wait_cell 25 18 "C fg=$yellow bg=$blue"

# Escape in the chart: the screen as it was, and the colour kept.
before="$(picture)"
e2e_send F2
e2e_wait_row 1 "Colours"
e2e_send Right Down
escape
same_as "$before" "Escape in the colour chart"
go_to 1 4
e2e_type "?"
wait_cell 1 4 "? fg=$yellow bg=$blue"
e2e_send BSpace
wait_cell 1 4 "  fg=- bg=$blue"

# F3 at 1,1, Right twice: the three cells are highlighted black on grey and
# the prompt is on row 25. C, Down twice, Enter: the copy at 3,1 in its own
# colours, the highlight gone, the status line back.
go_to 1 1
before="$(picture)"
e2e_send F3
e2e_wait_row 25 "define your block"
e2e_send Right Right
wait_cell 1 3 "! fg=$black bg=$grey"
wait_cell 1 1 "H fg=$black bg=$grey"
# Escape while marking: the screen as at F3.
escape
same_as "$before" "Escape in block mode"
e2e_send F3
e2e_wait_row 25 "define your block"
e2e_send Right Right
wait_cell 1 3 "! fg=$black bg=$grey"
e2e_send c
e2e_wait_row 25 "copied"
e2e_send Down Down
e2e_send Enter
e2e_wait_row 25 "$status_line"
wait_cell 3 1 "H fg=$yellow bg=$blue"
wait_cell 3 3 "! fg=$yellow bg=$blue"
wait_cell 1 1 "H fg=$yellow bg=$blue"
e2e_cursor_at 3 1
[ "$(row 3)" = "Hi!" ] || e2e_fail "row 3 is '$(row 3)'"

# Escape while choosing where a copy goes: the screen as at F3.
before="$(picture)"
e2e_send F3
e2e_send Right
wait_cell 3 2 "i fg=$black bg=$grey"
e2e_send C
e2e_wait_row 25 "copied"
e2e_send Down
escape
same_as "$before" "Escape while choosing a destination"

# M over itself: the block of 3,1-3 moved one to the right; the cell it
# leaves is blank.
go_to 3 1
e2e_send F3
e2e_send Right Right
wait_cell 3 3 "! fg=$black bg=$grey"
e2e_send m
e2e_wait_row 25 "moved"
e2e_send Right
e2e_send Enter
e2e_wait_row 25 "$status_line"
wait_line 3 " Hi!"
wait_cell 3 2 "H fg=$yellow bg=$blue"
wait_cell 3 1 "  fg=- bg=$blue"

# F7 pastes the block moved last at the cursor, wrapping past column 80.
go_to 5 79
e2e_send F7
e2e_wait_row 5 "Hi$"
e2e_wait_row 6 "^!"
wait_cell 5 79 "H fg=$yellow bg=$blue"
wait_cell 6 1 "! fg=$yellow bg=$blue"
e2e_cursor_at 5 79

# F3 over rows 8-11, columns 10-20, B, the double style: a box on the border
# in the typing colour, its inside untouched.
go_to 8 10
e2e_send F3
repeat Down 3
repeat Right 10
wait_cell 11 20 "  fg=- bg=$grey"
e2e_send b
e2e_wait_row 7 "Line style"
e2e_send Right
e2e_send Enter
e2e_wait_row 25 "$status_line"
wait_line 8 "$(sp 9)╔$(times ═ 9)╗"
wait_line 9 "$(sp 9)║$(sp 9)║"
wait_line 10 "$(sp 9)║$(sp 9)║"
wait_line 11 "$(sp 9)╚$(times ═ 9)╝"
wait_cell 8 10 "╔ fg=$yellow bg=$blue"
wait_cell 11 20 "╝ fg=$yellow bg=$blue"
wait_cell 9 15 "  fg=- bg=$black"

# F6, Escape in the style menu: nothing changes.
before="$(picture)"
e2e_send F6
e2e_wait_row 7 "Line style"
escape
same_as "$before" "Escape in the line style menu"

# F6, single lines: down from 13,30 to 17,30; then across row 15, which
# crosses it; then across row 17 to its foot, which makes a tee.
go_to 13 30
e2e_send F6
e2e_wait_row 7 "Line style"
e2e_send Enter
e2e_wait_row 25 "LINE DRAW MODE"
repeat Down 4
e2e_cursor_at 17 30
escape
e2e_wait_row 25 "$status_line"
go_to 15 25
e2e_send F6
e2e_wait_row 7 "Line style"
e2e_send Enter
e2e_wait_row 25 "LINE DRAW MODE"
repeat Right 10
e2e_cursor_at 15 35
escape
go_to 17 25
e2e_send F6
e2e_wait_row 7 "Line style"
e2e_send Enter
repeat Right 10
e2e_cursor_at 17 35
escape
e2e_wait_row 25 "$status_line"
wait_line 13 "$(sp 29)│"
wait_line 14 "$(sp 29)│"
wait_line 15 "$(sp 24)$(times ─ 5)┼$(times ─ 5)"
wait_line 16 "$(sp 29)│"
wait_line 17 "$(sp 24)$(times ─ 5)┴$(times ─ 5)"
wait_cell 15 30 "┼ fg=$yellow bg=$blue"
wait_cell 17 30 "┴ fg=$yellow bg=$blue"
wait_cell 13 30 "│ fg=$yellow bg=$blue"

# Alt-C at 20,70 with green chosen: rows 20-24, columns 70-80 turn to
# yellow on green; column 69 keeps its colour, and typing keeps yellow on
# blue. Escape in the chart of Alt-C changes nothing.
go_to 20 70
e2e_send M-c
e2e_wait_row 1 "Colours"
e2e_send Down
e2e_send Enter
e2e_wait_row 25 "$status_line"
wait_cell 20 70 "  fg=- bg=$green"
wait_cell 24 80 "  fg=- bg=$green"
wait_cell 20 69 "  fg=- bg=$black"
wait_cell 25 18 "C fg=$yellow bg=$blue"
e2e_type "ab"
wait_cell 20 70 "a fg=$yellow bg=$blue"
before="$(picture)"
e2e_send M-c
e2e_wait_row 1 "Colours"
e2e_send Down Down
escape
same_as "$before" "Escape in the chart of Alt-C"

# Alt-F and Alt-B, Escape: nothing changes.
e2e_send M-f
e2e_wait_row 1 "replace a foreground"
e2e_send Right
escape
same_as "$before" "Escape in the chart of Alt-F"
e2e_send M-b
e2e_wait_row 1 "replace a background"
e2e_send Right
escape
same_as "$before" "Escape in the chart of Alt-B"

# Leave without saving.
e2e_send Escape
e2e_wait_row 12 "Y or N"
e2e_send n
[ "$(e2e_wait_exit 10)" = 0 ] || e2e_fail "qor did not end with status 0"
left="$(ls -A "$E2E_DIR" | grep -v '^\.status$' || true)"
[ -z "$left" ] || e2e_fail "qor wrote files: $left"
echo "qor drawing: ok"
