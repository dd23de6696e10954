#!/usr/bin/env bash
# qor with the mouse in tmux, reports written as the terminal sends them: a
# click places the cursor, a drag marks a block that B boxes, a right click
# takes a colour, a click chooses in the colour chart, a paste is laid at
# the cursor, K copies a block to the clipboard (tmux keeps it as a
# buffer), and F10 saves: the saved record's bytes are checked. After qor
# ends the terminal reports no mouse any more.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/mouse_lib.sh"
qor="$VEMRA_BIN_DIR/qor"
out="$E2E_DIR/out"
E2E_ENV="VEMRA_PACE=fast"

status_row() { e2e_wait_row 25 "^Row=$1 +Col=$2 "; }

start_recorded "$qor"
status_row 1 1
[ "$(flags)" = 11 ] || e2e_fail "the terminal's mouse is not on in qor ($(flags))"

# A drag from (3,5) over (4,8) to (6,12) marks the block; B and style 1 box it.
report 0 5 3 M
report 32 8 4 M
report 32 12 6 M
report 0 12 6 m
e2e_wait_for "define your block"
e2e_type b
e2e_wait_for "Line style"
e2e_type 1
e2e_wait_row 3 "^    ┌──────┐"
e2e_wait_row 6 "^    └──────┘"

# The colour chart: a click on (f 14, b 1), row 5, columns 60-62.
e2e_send F2
e2e_wait_gone "┌──────┐"
click 5 61
e2e_wait_for "┌──────┐"
# A click places the cursor; the typed text takes the colour chosen.
click 10 20
status_row 10 20
e2e_type "Hi"
# A right click on a cell of the box takes its colour (7 on 0) again.
click 3 5 2
click 11 20
e2e_type "Lo"
# A paste at (12, 20): two lines, each from column 20.
e2e_tmux set-buffer -b clip -- "$(printf 'ab\ncd')"
click 12 20
status_row 12 20
e2e_tmux paste-buffer -p -b clip -t e2e
e2e_wait_row 13 "^ {19}cd"
# K: "Hi" to the clipboard, which tmux keeps as its newest buffer.
report 0 20 10 M; report 32 21 10 M; report 0 21 10 m
e2e_wait_for "define your block"
e2e_type k
e2e_wait_gone "define your block"
for ((i = 0; i < 100; i++)); do
  [ "$(e2e_tmux show-buffer 2>/dev/null)" = "Hi" ] && break
  sleep 0.05
done
[ "$(e2e_tmux show-buffer 2>/dev/null)" = "Hi" ] || e2e_fail "K did not copy the block ($(e2e_tmux show-buffer 2>&1))"

# F10 as box.scr, screen 1.
e2e_send F10
e2e_cursor_at 10 28
e2e_type "box.scr"
e2e_send Enter
e2e_cursor_at 12 34
e2e_type "1"
e2e_send Enter
e2e_wait_row 25 "File: box\.scr +Screen: 1"
e2e_send Escape
[ "$(e2e_wait_exit 10)" = 0 ] || e2e_fail "qor did not end with status 0"
[ "$(flags)" = 00 ] || e2e_fail "the terminal's mouse is still on after qor ($(flags))"
python3 - "$E2E_DIR/box.scr" <<'EOF' || e2e_fail "the saved record is not what was drawn"
import sys
d = open(sys.argv[1], 'rb').read()
assert len(d) == 4000, len(d)
def cell(r, c):
    i = (r - 1) * 160 + (c - 1) * 2
    return d[i], d[i + 1]
want = {(3, 5): (0xDA, 0x07), (3, 12): (0xBF, 0x07), (6, 5): (0xC0, 0x07), (6, 12): (0xD9, 0x07),
        (4, 5): (0xB3, 0x07), (6, 8): (0xC4, 0x07),
        (10, 20): (ord('H'), 0x1E), (10, 21): (ord('i'), 0x1E),
        (11, 20): (ord('L'), 0x07), (11, 21): (ord('o'), 0x07),
        (12, 20): (ord('a'), 0x07), (12, 21): (ord('b'), 0x07), (13, 20): (ord('c'), 0x07)}
bad = [f"{rc}: {cell(*rc)} not {v}" for rc, v in want.items() if cell(*rc) != v]
if bad:
    print("\n".join(bad), file=sys.stderr)
    sys.exit(1)
EOF
python3 - "$out" <<'EOF' || e2e_fail "the mouse or paste modes were left on"
import sys
d = open(sys.argv[1], 'rb').read()
for on, off in ((b'\x1b[?1002h', b'\x1b[?1002l'), (b'\x1b[?1006h', b'\x1b[?1006l'),
                (b'\x1b[?2004h', b'\x1b[?2004l')):
    assert d.rfind(on) >= 0, f"{on!r} never written"
    assert d.rfind(on) < d.rfind(off), f"{on!r} comes after the last {off!r}"
EOF
e2e_tmux kill-server

# Without a mouse (VEMRA_MOUSE=off) reports do nothing, and keys work; where
# tmux takes no clipboard text (its default), K says so in a window.
E2E_ENV="VEMRA_PACE=fast VEMRA_MOUSE=off"
e2e_start "$qor"
status_row 1 1
[ "$(flags)" = 00 ] || e2e_fail "VEMRA_MOUSE=off: the mouse is on ($(flags))"
e2e_send Down
status_row 2 1
click 10 20
sleep 0.3
status_row 2 1
e2e_screen | head -24 | grep -q '[^ ]' && e2e_fail "VEMRA_MOUSE=off: a report left something on the picture"
e2e_send F3
e2e_wait_for "define your block"
e2e_type k
e2e_wait_for "This terminal takes no"
e2e_send Space
e2e_wait_gone "This terminal takes no"
status_row 2 1
e2e_send Escape
[ "$(e2e_wait_exit 10)" = 0 ] || e2e_fail "qor (no mouse) did not end with status 0"
echo "PASS"
