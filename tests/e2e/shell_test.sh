#!/usr/bin/env bash
# The shell escape: the screen is handed to the command interpreter, whose
# prompt carries the DOS PROMPT's reminder; Ctrl-C there does not end the
# program; after Exit, typed as the reminder spells it (DOS takes commands
# in any case), the program's screen comes back.
. "$(dirname "$0")/lib.sh"
for shell in /bin/sh /bin/bash; do
  [ -x "$shell" ] || continue
  E2E_ENV="COMSPEC=$shell PS1=wrong"
  e2e_start "$VEMRA_BIN_DIR/showrec" shell
  e2e_wait_for "vemra terminal check"
  e2e_send x
  e2e_wait_for "Type Exit to return to Program"
  e2e_wait_for "$E2E_DIR>"
  e2e_send C-c
  e2e_type "echo still-here"; e2e_send Enter
  e2e_wait_for "still-here"
  e2e_type "Exit"; e2e_send Enter
  e2e_wait_for "back from the shell: 0"
  e2e_wait_for "vemra terminal check"
  e2e_send y
  status="$(e2e_wait_exit)"
  [ "$status" = 0 ] || e2e_fail "$shell: showrec ended with status $status after the shell"
  e2e_tmux kill-server
done

# The user's own start-up file (ENV) is still read by sh, and ENV is kept.
printf "alias hi='echo from-the-users-env'\n" >"$E2E_DIR/shrc"
E2E_ENV="COMSPEC=/bin/sh ENV=$E2E_DIR/shrc"
e2e_start "$VEMRA_BIN_DIR/showrec" shell
e2e_wait_for "vemra terminal check"
e2e_send x
e2e_wait_for "$E2E_DIR>"
e2e_type 'hi; echo "env=$ENV"'; e2e_send Enter
e2e_wait_for "from-the-users-env"
e2e_wait_for "env=$E2E_DIR/shrc"
e2e_type "EXIT"; e2e_send Enter
e2e_wait_for "back from the shell: 0"
e2e_send y
[ "$(e2e_wait_exit)" = 0 ] || e2e_fail "showrec did not end normally after the shell with ENV"
e2e_tmux kill-server

# With the descriptors 3-9 all in use, sh still starts and takes exit.
E2E_ENV="COMSPEC=/bin/sh"
e2e_start sh -c 'exec 3</dev/null 4</dev/null 5</dev/null 6</dev/null 7</dev/null 8</dev/null 9</dev/null
exec "$0" shell' "$VEMRA_BIN_DIR/showrec"
e2e_wait_for "vemra terminal check"
e2e_send x
e2e_wait_for "$E2E_DIR>"
e2e_type "exit"; e2e_send Enter
e2e_wait_for "back from the shell: 0"
e2e_send y
[ "$(e2e_wait_exit)" = 0 ] || e2e_fail "showrec did not end normally after the shell"
echo "shell: ok"
