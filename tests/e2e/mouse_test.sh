#!/usr/bin/env bash
# The mouse and pastes in the demonstration, with reports written as the
# terminal sends them: a click chooses in the menu, ends a wait and moves to
# another field of the form; a paste is typed into a field and starts
# nothing. The terminal's mouse and paste modes are on while the program
# uses them and off after it, however it ends, and around the shell escape.
# VEMRA_MOUSE=off leaves the terminal's mouse alone.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/mouse_lib.sh"
vemra="$VEMRA_BIN_DIR/vemra"
out="$E2E_DIR/out"

# Counts of a sequence in what the program wrote.
count() { grep -aoF -- "$1" "$out" | wc -l; }
# Whether the last mouse and paste modes written turn them off.
modes_off_at_end() {
  python3 - "$out" <<'EOF' || e2e_fail "$1: the modes were left on"
import sys
d = open(sys.argv[1], 'rb').read()
for on, off in ((b'\x1b[?1002h', b'\x1b[?1002l'), (b'\x1b[?1006h', b'\x1b[?1006l'),
                (b'\x1b[?2004h', b'\x1b[?2004l')):
    if d.rfind(on) > d.rfind(off):
        print(f"{on!r} comes after the last {off!r}", file=sys.stderr)
        sys.exit(1)
EOF
}

program_pid() {
  local pane i p
  pane="$(e2e_tmux display -p -t e2e '#{pane_pid}')"
  for ((i = 0; i < 100; i++)); do
    p="$(pgrep -P "$pane" -x vemra | head -1)"
    [ -n "$p" ] && { echo "$p"; return; }
    sleep 0.05
  done
  e2e_fail "no vemra process under the pane"
}

# ---- the menu, a wait, the form, a paste, the shell escape, the exit
E2E_ENV="VEMRA_PACE=fast COMSPEC=/bin/sh"
start_recorded "$vemra"
e2e_demo_to_menu
[ "$(flags)" = 11 ] || e2e_fail "the terminal's mouse is not on in the menu ($(flags))"
click 14 30                       # T, Toolkit at a glance
e2e_wait_for "Toolkit at a glance ═"
click 3 3                         # any click ends the wait
e2e_wait_for "Main menu"
# A flood of moves and a click far outside the window, then D by its row.
for i in 1 2 3 4 5 6 7 8; do report 32 "$((i * 9))" "$((i * 3))" M; done
report 0 20000 20000 M; report 0 20000 20000 m
click 12 45
e2e_wait_gone "Main menu"
click 20 40                       # the form's introduction
e2e_wait_for "Enter the full name."
# A paste with an F10 and Escape in it is typed, not obeyed; its line break
# ends it.
e2e_tmux set-buffer -b clip -- "$(printf 'Ann\033[21~ \033Lee\nX')"
e2e_tmux paste-buffer -p -b clip -t e2e
e2e_wait_row 5 "Ann\[21~ Lee"
e2e_screen | grep -qF "Enter the full name." || e2e_fail "the paste ended the field"
click 11 20                       # the phone number
e2e_wait_for "Enter the phone number."
# The shell escape gives the terminal's mouse back and takes it again after.
e2e_send M-1
e2e_wait_for "Type Exit to return to Program"
[ "$(flags)" = 00 ] || e2e_fail "the mouse stays on in the shell ($(flags))"
e2e_type "exit"; e2e_send Enter
e2e_wait_for "Enter the phone number."
[ "$(flags)" = 11 ] || e2e_fail "the mouse is not on again after the shell ($(flags))"
e2e_send Escape
e2e_wait_gone "Enter the phone number."
e2e_send Space
e2e_wait_for "Main menu"
e2e_send e
status="$(e2e_wait_exit 60)"
[ "$status" = 0 ] || e2e_fail "vemra ended with status $status"
[ "$(flags)" = 00 ] || e2e_fail "the terminal's mouse is still on after the exit ($(flags))"
[ "$(count $'\e[?2004h')" -ge 1 ] || e2e_fail "pastes were never turned on in the form"
modes_off_at_end "the exit"
e2e_tmux kill-server

# ---- ended by a signal in the menu, and by one in a field
for sig in TERM HUP; do
  start_recorded "$vemra"
  e2e_demo_to_menu
  if [ "$sig" = HUP ]; then
    e2e_send d; e2e_send Space; e2e_wait_for "Enter the full name."
  else
    # A stop gives the mouse back before the program stops, and takes it
    # again when it goes on. (Here the program may not really stop: a
    # process group without a shell's job control is not stopped by the
    # kernel; it leaves and takes the terminal all the same.)
    offs="$(count $'\e[?1002l')" ons="$(count $'\e[?1002h')"
    kill -TSTP "$(program_pid)"
    for ((i = 0; i < 100; i++)); do [ "$(count $'\e[?1002l')" -gt "$offs" ] && break; sleep 0.05; done
    [ "$(count $'\e[?1002l')" -gt "$offs" ] || e2e_fail "a stop did not turn the mouse off"
    kill -CONT "$(program_pid)"
    for ((i = 0; i < 100; i++)); do [ "$(count $'\e[?1002h')" -gt "$ons" ] && break; sleep 0.05; done
    [ "$(count $'\e[?1002h')" -gt "$ons" ] || e2e_fail "the mouse is not on again after the stop"
    [ "$(flags)" = 11 ] || e2e_fail "the mouse is not on after the stop ($(flags))"
    e2e_wait_for "Main menu"
  fi
  kill -"$sig" "$(program_pid)"
  status="$(e2e_wait_exit)"
  [ "$status" = "$((128 + $(kill -l "$sig")))" ] || e2e_fail "SIG$sig: status $status"
  [ "$(flags)" = 00 ] || e2e_fail "SIG$sig: the terminal's mouse is still on ($(flags))"
  [ "$(count $'\e[?1002h')" -ge 1 ] || e2e_fail "SIG$sig: the mouse was never on"
  modes_off_at_end "SIG$sig"
  e2e_tmux kill-server
done

# ---- VEMRA_MOUSE=off: no mouse modes at all, and reports do nothing
E2E_ENV="VEMRA_PACE=fast VEMRA_MOUSE=off"
start_recorded "$vemra"
e2e_demo_to_menu
[ "$(flags)" = 00 ] || e2e_fail "VEMRA_MOUSE=off: the mouse is on ($(flags))"
click 14 30
sleep 0.5
e2e_screen | grep -qF "Main menu" || e2e_fail "VEMRA_MOUSE=off: a report chose a menu item"
e2e_send t
e2e_wait_for "Toolkit at a glance ═"
[ "$(count $'\e[?1002h')" = 0 ] || e2e_fail "VEMRA_MOUSE=off: the mouse was turned on"
e2e_tmux kill-server

# ---- a setting it does not take
E2E_ENV="VEMRA_MOUSE=sometimes"
e2e_start "$vemra"
status="$(e2e_wait_exit)"
[ "$status" = 2 ] || e2e_fail "VEMRA_MOUSE=sometimes: status $status, not 2"
e2e_wait_for "VEMRA_MOUSE is 'sometimes'; it takes auto (the default), on or off"
echo "PASS"
