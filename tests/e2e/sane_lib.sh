# Helpers for tests that end a program in hostile ways and then check that the
# terminal was given back sane. Source after lib.sh.
#
#   start_wrapped CMD...   runs CMD in a shell that records `stty -a` before and
#                          after and the exit status, then prints "wrapper: done"
#   wait_pid               the process id of CMD
#   check_sane WHAT STATUS the program ended with STATUS, the terminal settings
#                          are as they were (cooked mode), the normal screen is
#                          back, the cursor is visible and the keypad is normal

SANE_PID="$E2E_DIR/pid"

start_wrapped() {
  rm -f "$E2E_DIR"/before "$E2E_DIR"/after "$E2E_DIR"/status "$SANE_PID"
  E2E_ENV="${SANE_ENV:-}"
  # The inner shell tells its process id and becomes CMD.
  e2e_start sh -c 'stty -a >before; sh -c '\''echo $$ >pid.tmp; mv pid.tmp pid; exec "$@"'\'' inner "$@"; echo $? >status; stty -a >after; echo "wrapper: done"; exec sleep 60' wrapper "$@"
}

wait_pid() {
  local i
  for ((i = 0; i < 500; i++)); do [ -s "$SANE_PID" ] && { cat "$SANE_PID"; return; }; sleep 0.02; done
  e2e_fail "the program did not tell its process id"
}

check_sane() {
  local what="$1" want="$2" flags i
  # The wrapper's files, not its line on the screen: input still arriving
  # when the program has ended is echoed by the terminal and may scroll the
  # line away.
  for ((i = 0; i < 1500; i++)); do
    [ -s "$E2E_DIR/status" ] && [ -s "$E2E_DIR/after" ] && break
    sleep 0.02
  done
  [ -s "$E2E_DIR/status" ] || e2e_fail "$what: the program did not end (no exit status)"
  # stty has written all of its output once the wrapper goes on to say so.
  for ((i = 0; i < 250; i++)); do
    grep -q 'wrapper: done' < <(e2e_tmux capture-pane -p -S - -t e2e) && break
    sleep 0.02
  done
  [ -s "$E2E_DIR/before" ] || e2e_fail "$what: no settings before"
  [ -s "$E2E_DIR/after" ] || e2e_fail "$what: no settings after"
  diff -u "$E2E_DIR/before" "$E2E_DIR/after" >&2 || e2e_fail "$what: the terminal settings changed"
  [ "$(cat "$E2E_DIR/status")" = "$want" ] ||
    e2e_fail "$what: exit status $(cat "$E2E_DIR/status"), not $want"
  flags="$(e2e_tmux display -p -t e2e '#{alternate_on} #{cursor_flag} #{keypad_cursor_flag} #{keypad_flag}')"
  [ "$flags" = "0 1 0 0" ] ||
    e2e_fail "$what: alternate screen, cursor shown, keypad modes are '$flags', not '0 1 0 0'"
}
