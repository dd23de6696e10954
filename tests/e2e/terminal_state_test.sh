#!/usr/bin/env bash
# The terminal is given back as it was found (stty -a the same before and
# after) when the program ends normally, after a fatal error and when a
# signal ends it; the last screen of a fatal error stays readable; a stop
# and a too-small window are survived.
. "$(dirname "$0")/lib.sh"
showrec="$VEMRA_BIN_DIR/showrec"
pid_file="$E2E_DIR/pid"

# Runs showrec MODE inside a shell that records the terminal settings before
# and after, and the exit status, then stays (a dead pane would scroll the
# screen by a line for tmux's own notice).
start_wrapped() {
  rm -f "$E2E_DIR"/before "$E2E_DIR"/after "$E2E_DIR"/status "$pid_file"
  E2E_ENV="SHOWREC_PID=$pid_file"
  e2e_start sh -c 'stty -a >before; "$0" "$1"; echo $? >status; stty -a >after; echo "wrapper: done"; exec sleep 60' "$showrec" "$1"
}
check_settings() {
  [ -s "$E2E_DIR/before" ] || e2e_fail "$1: no settings before"
  [ -s "$E2E_DIR/after" ] || e2e_fail "$1: no settings after"
  if ! diff -u "$E2E_DIR/before" "$E2E_DIR/after" >&2; then
    e2e_fail "$1: the terminal settings changed"
  fi
  [ "$(cat "$E2E_DIR/status")" = "$2" ] || e2e_fail "$1: exit status $(cat "$E2E_DIR/status"), not $2"
}
wait_pid() {
  local i
  for ((i = 0; i < 500; i++)); do [ -s "$pid_file" ] && { cat "$pid_file"; return; }; sleep 0.02; done
  e2e_fail "showrec did not start"
}

# ---- normal exit
start_wrapped exit
e2e_wait_for "vemra terminal check"
e2e_send x
e2e_wait_for "wrapper: done"
check_settings "normal exit" 0
e2e_tmux kill-server

# ---- fatal error: the message stays on the normal screen
start_wrapped fatal
e2e_wait_for "vemra terminal check"
e2e_send x
e2e_wait_for "wrapper: done"
check_settings "fatal error" 1
e2e_screen | grep -qF "Cannot open screen file NOSUCH.SCR" || e2e_fail "the fatal message is gone"
e2e_screen | grep -qF "Program ended." || e2e_fail "the fatal message is gone"
e2e_tmux kill-server

# ---- ended by a signal (and crashes, which are re-raised after restoring)
for sig in TERM INT HUP SEGV ABRT; do
  start_wrapped wait
  e2e_wait_for "vemra terminal check"
  pid="$(wait_pid)"
  kill -"$sig" "$pid"
  e2e_wait_for "wrapper: done"
  status=$((128 + $(kill -l "$sig")))
  check_settings "SIG$sig" "$status"
  e2e_screen | grep -qF "vemra terminal check" && e2e_fail "SIG$sig: the alternate screen was not left"
  e2e_tmux kill-server
done

# ---- stopped and resumed from a job-control shell: the screen comes back
E2E_ENV="PS1=ready\$ SHOWREC_PID=$pid_file"
rm -f "$pid_file"
e2e_start bash --norc --noprofile -i
e2e_wait_for 'ready$'
e2e_type "stty -a >before"; e2e_send Enter
e2e_type "$(e2e_quote "$showrec") keys"; e2e_send Enter
e2e_wait_for "vemra terminal check"
pid="$(wait_pid)"
kill -TSTP "$pid"
e2e_wait_gone "vemra terminal check"
e2e_wait_for "Stopped"
e2e_type "fg"; e2e_send Enter
e2e_wait_for "vemra terminal check"
e2e_send a
e2e_wait_for "keys: 1 last: 97/30"

# ---- a window too small gets a notice, and the program goes on
e2e_tmux resize-window -t e2e -x 80 -y 24
e2e_wait_for "needs a terminal of at least 80 columns and 25 rows"
e2e_send b  # not for the program
e2e_tmux resize-window -t e2e -x 80 -y 25
e2e_wait_for "vemra terminal check"
e2e_wait_for "keys: 1 last: 97/30"
e2e_send c
e2e_wait_for "keys: 2 last: 99/46"
e2e_send Q
e2e_wait_for "keys: 3 last: 81/16"  # the last screen, left on the normal screen
e2e_type "stty -a >after; echo \"status \$?\""; e2e_send Enter
e2e_wait_for "status 0"
diff -u "$E2E_DIR/before" "$E2E_DIR/after" >&2 || e2e_fail "stop and resume: the terminal settings changed"
e2e_tmux kill-server

# ---- one screen only (no alternate screen, as on the Linux console)
# At the end the screen holds the last screen and nothing of earlier frames.
E2E_ENV="TERM=linux VEMRA_PACE=fast"
e2e_start "$VEMRA_BIN_DIR/qor"
e2e_wait_for "F1=Help"
e2e_type "hi there"
e2e_send Escape
e2e_wait_for "Save the changes?"
e2e_send n
[ "$(e2e_wait_exit)" = 0 ] || e2e_fail "one screen: the painter did not end with status 0"
[ "$(e2e_screen | sed -e 's/[[:space:]]*$//' | grep -v '^$')" = "hi there" ] ||
  e2e_fail "one screen: more than the last screen is left on the terminal"
e2e_tmux kill-server
# Ended by a signal, the picture stays and the shell goes on below it.
E2E_ENV="TERM=vt100 SHOWREC_PID=$pid_file"
rm -f "$pid_file" "$E2E_DIR/status"
e2e_start sh -c '"$0" wait; echo $? >status; echo "wrapper: done"; exec sleep 60' "$showrec"
e2e_wait_for "vemra terminal check"
kill -TERM "$(wait_pid)"
e2e_wait_for "wrapper: done"
e2e_screen | grep -qF "keys: 0" || e2e_fail "one screen: the picture is gone after SIGTERM"
[ "$(e2e_screen | tail -n 2 | head -n 1)" = "wrapper: done" ] ||
  e2e_fail "one screen: the shell does not go on below the picture"
echo "terminal state: ok"
