#!/usr/bin/env bash
# qor's files as a person meets them: a FIFO named on the command line or in
# the load dialog, names kept as they were typed, a name not there yet kept
# for the first save, the status line over a shipped record whose row 25
# holds text, and a name with control characters that must not reach the
# terminal.
. "$(dirname "$0")/lib.sh"
qor="$VEMRA_BIN_DIR/qor"
E2E_ENV="VEMRA_PACE=fast"

record() { printf "$1\\007%.0s" $(seq 2000); }  # 2000 cells of one letter, grey on black
(record a; record b; record c) >"$E2E_DIR/THREE.SCR"
mkfifo "$E2E_DIR/f.scr"

row() { e2e_screen | sed -n "${1}p"; }
# Empties a dialog's name field (the cursor in it) and types NAME.
type_name() {
  e2e_send Home C-End
  e2e_type "$1"
}

# A FIFO on the command line: refused before the terminal is taken, with
# the message and status 1, the terminal as it was.
e2e_start sh -c 'stty -a >before; "$0" f.scr 2>err; echo $? >status; stty -a >after; echo "wrapper: done"; exec sleep 60' "$qor"
e2e_wait_for "wrapper: done" 10
[ "$(cat "$E2E_DIR/status")" = 1 ] || e2e_fail "qor f.scr: status $(cat "$E2E_DIR/status"), expected 1"
[ "$(cat "$E2E_DIR/err")" = "qor: the screen file 'f.scr' cannot be opened: it is a FIFO, not a regular file" ] \
  || e2e_fail "qor f.scr said '$(cat "$E2E_DIR/err")'"
diff -u "$E2E_DIR/before" "$E2E_DIR/after" >&2 || e2e_fail "the terminal settings changed"

# F4 with the FIFO's name: the window that it cannot be opened, one key,
# and the painter goes on with its screen.
e2e_start "$qor" three.scr
e2e_wait_row 25 "File: three\.scr +Screen: 1"
e2e_send F4
e2e_cursor_at 11 33
type_name f.scr
e2e_send Enter
e2e_cursor_at 13 33
e2e_send Enter
e2e_wait_for "That screen file cannot" 5
e2e_send Space
e2e_wait_gone "That screen file cannot" 5
e2e_type "Z"
e2e_wait_row 1 "^Za{79}$"
e2e_wait_row 25 "File: three\.scr +Screen: 1"

# F10 as mine.scr: the file is mine.scr, as typed, and qor mine.scr opens it.
e2e_send F10
e2e_cursor_at 10 28
type_name mine.scr
e2e_send Enter
e2e_cursor_at 12 34
e2e_type "1"
e2e_send Enter
e2e_wait_row 25 "File: mine\.scr +Screen: 1"
[ -f "$E2E_DIR/mine.scr" ] || e2e_fail "no mine.scr: $(ls "$E2E_DIR")"
[ -e "$E2E_DIR/MINE.SCR" ] && e2e_fail "the save made MINE.SCR"
e2e_send Escape
[ "$(e2e_wait_exit 10)" = 0 ] || e2e_fail "qor did not end with status 0"
[ -p "$E2E_DIR/f.scr" ] || e2e_fail "the FIFO is gone"

e2e_start "$qor" mine.scr
e2e_wait_row 25 "File: mine\.scr +Screen: 1"
e2e_wait_row 1 "^Za{79}$"
e2e_send Escape
[ "$(e2e_wait_exit 10)" = 0 ] || e2e_fail "qor mine.scr did not end with status 0"

# A name not there yet: the message, then the name stays for the first save.
e2e_start "$qor" new.scr
e2e_wait_for "That screen file cannot" 5
e2e_send Space
e2e_wait_row 25 "File: new\.scr +Screen: 1"
e2e_type "N"
e2e_send F10
e2e_cursor_at 10 28
e2e_send Enter
e2e_cursor_at 12 34
e2e_type "1"
e2e_send Enter
e2e_wait_row 25 "File: new\.scr +Screen: 1"
[ "$(stat -c %s "$E2E_DIR/new.scr" 2>/dev/null)" = 4000 ] || e2e_fail "new.scr was not saved"
[ "$(head -c 1 "$E2E_DIR/new.scr")" = N ] || e2e_fail "new.scr does not hold the screen"
e2e_send Escape
[ "$(e2e_wait_exit 10)" = 0 ] || e2e_fail "qor new.scr did not end with status 0"

# A shipped record whose row 25 holds text: the status line alone shows.
e2e_start "$qor" vemra.scr 3
e2e_wait_row 25 "^Row=1   Col=1    COLOR   Rep   F1=Help   File: vemra\.scr            Screen: 3$"
e2e_send Escape
[ "$(e2e_wait_exit 10)" = 0 ] || e2e_fail "qor vemra.scr 3 did not end with status 0"

# Control characters in a name are drawn as the PC's glyphs on the status
# line and never reach the terminal as controls: the title stays.
e2e_start "$qor" $'x\033]0;PWNED\007.scr'
e2e_wait_for "That screen file cannot" 5
e2e_send Space
e2e_wait_row 25 "File: x←\]0;PWNED•\.scr"
[ "$(e2e_tmux display -p -t e2e '#{pane_title}')" = PWNED ] && e2e_fail "the name set the title"
e2e_send Escape
[ "$(e2e_wait_exit 10)" = 0 ] || e2e_fail "qor with a control character did not end with status 0"
echo "qor files: ok"
