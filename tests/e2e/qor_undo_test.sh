#!/usr/bin/env bash
# Undo and redo in qor as a person types them, read back from the terminal:
# a box drawn, a block filled and the picture recoloured, all three undone
# with Alt-U and two redone with Alt-R; then the history window (Alt-H)
# taking the picture back three steps.
. "$(dirname "$0")/lib.sh"
qor="$VEMRA_BIN_DIR/qor"
E2E_ENV="VEMRA_PACE=fast COLORTERM=truecolor"
[ -s "$VEMRA_DATA_DIR/QOR.SCR" ] || e2e_fail "no QOR.SCR in the data directory $VEMRA_DATA_DIR"

grey="rgb170,170,170" black="rgb0,0,0" red="rgb170,0,0"

. "$(dirname "$0")/cells_lib.sh"
repeat() { local k; for ((k = 0; k < $2; k++)); do e2e_send "$1"; done; }
status_line="^Row=[0-9]+ +Col=[0-9]+ +COLOR +Rep +F1=Help +File: New File +Screen: 1"
# An Alt key as the terminal sends it, and a wait until the painter has
# taken it and the screen shows the result.
alt() { e2e_send "M-$1"; }

e2e_start "$qor"
e2e_wait_row 25 "$status_line"

# A box over rows 2-5, columns 3-12, in the single style.
e2e_send Down Right Right
e2e_cursor_at 2 3
e2e_send F3
repeat Down 3
repeat Right 9
e2e_send b
e2e_wait_row 7 "Line style"
e2e_send Enter
e2e_wait_row 25 "$status_line"
box_top="$(sp 2)┌$(times ─ 8)┐"
wait_line 2 "$box_top"
wait_line 5 "$(sp 2)└$(times ─ 8)┘"

# Its inside filled with ▒ (rows 3-4, columns 4-11).
e2e_send Down Right
e2e_cursor_at 3 4
e2e_send F3
e2e_send Down
repeat Right 7
e2e_send f
e2e_wait_row 25 "fill character"
e2e_type "▒"
e2e_wait_row 25 "$status_line"
wait_line 3 "$(sp 2)│$(times ▒ 8)│"
wait_line 4 "$(sp 2)│$(times ▒ 8)│"

# Alt-C from row 1, column 1: the whole picture red on grey (the chart
# starts on 7 on 0: three to the left, seven down).
e2e_send Up Up Home
e2e_cursor_at 1 1
alt c
e2e_wait_row 1 "Colours"
repeat Left 3
repeat Down 7
e2e_send Enter
e2e_wait_row 25 "$status_line"
wait_cell 2 3 "┌ fg=$red bg=$grey"
wait_cell 3 5 "▒ fg=$red bg=$grey"
wait_cell 24 80 "  fg=- bg=$grey"

# Undo all three: the recolour, the fill, the box.
alt u
wait_cell 2 3 "┌ fg=$grey bg=$black"
wait_cell 24 80 "  fg=- bg=$black"
e2e_cursor_at 1 1
alt u
wait_line 3 "$(sp 2)│$(sp 8)│"
e2e_cursor_at 3 4
alt u
wait_line 2 ""
wait_line 3 ""
wait_line 5 ""
e2e_cursor_at 2 3
# Nothing more to undo: nothing happens, no window.
alt u
sleep 0.2
wait_line 2 ""
e2e_wait_row 25 "$status_line"

# Redo two: the box and the fill, in their colours; the recolour stays undone.
alt r
wait_line 2 "$box_top"
wait_cell 2 3 "┌ fg=$grey bg=$black"
alt r
wait_line 3 "$(sp 2)│$(times ▒ 8)│"
wait_cell 3 5 "▒ fg=$grey bg=$black"
wait_cell 24 80 "  fg=- bg=$black"

# Two more steps: "ab" typed at 10,1 and a line inserted there.
e2e_send Down Down Down Down Down Down Down Home
e2e_cursor_at 10 1
e2e_type "ab"
wait_line 10 "ab"
e2e_send Home
e2e_cursor_at 10 1
alt i
wait_line 10 ""
wait_line 11 "ab"

# Alt-H: the window lists the steps, the current one marked; Escape leaves
# everything as it was.
alt h
e2e_wait_for "History of the picture"
e2e_wait_for "typed 2 characters"
e2e_wait_for "insert line"
e2e_wait_for "fill with ▒"
e2e_send Escape
e2e_wait_gone "History of the picture"
wait_line 11 "ab"
wait_line 10 ""

# Alt-H, Up three times, Enter: back three steps (the line, the typing and
# the fill undone), the box still there.
alt h
e2e_wait_for "History of the picture"
e2e_send Up Up Up
e2e_send Enter
e2e_wait_gone "History of the picture"
wait_line 11 ""
wait_line 10 ""
wait_line 3 "$(sp 2)│$(sp 8)│"
wait_line 2 "$box_top"
e2e_cursor_at 3 4

# Leave: the picture is changed, so the save question comes; No.
e2e_send Escape
e2e_wait_for "Save?"
e2e_send n
[ "$(e2e_wait_exit 10)" = 0 ] || e2e_fail "qor did not leave with status 0"
e2e_cleanup
echo "ok"
