#!/usr/bin/env bash
# Keys typed in the moment after the shell escape are for the shell, as they
# wait in the PC's keyboard buffer for the command interpreter: typed in one
# burst with the key that starts the escape, they reach the shell, not the
# program after it.
. "$(dirname "$0")/lib.sh"
for shell in /bin/sh /bin/bash; do
  [ -x "$shell" ] || continue
  rm -f "$E2E_DIR/ahead.txt" "$E2E_DIR/keys.txt"
  E2E_ENV="COMSPEC=$shell SHOWREC_KEYS=$E2E_DIR/keys.txt"
  e2e_start "$VEMRA_BIN_DIR/showrec" shell
  e2e_wait_for "vemra terminal check"
  # One write to the terminal: the escape key and everything typed after it.
  e2e_type "xecho typed-ahead >ahead.txt"$'\r'"exit"$'\r'
  e2e_wait_for "back from the shell: 0"
  [ "$(cat "$E2E_DIR/ahead.txt" 2>/dev/null)" = typed-ahead ] || e2e_fail "$shell: the shell did not get the keys"
  [ "$(wc -l <"$E2E_DIR/keys.txt")" = 1 ] || e2e_fail "$shell: the program got keys meant for the shell: $(cat "$E2E_DIR/keys.txt")"
  e2e_send y
  status="$(e2e_wait_exit)"
  [ "$status" = 0 ] || e2e_fail "$shell: showrec ended with status $status"
  e2e_tmux kill-server
done

# Through the library's own escape: Alt-1 in a field of the demonstration's
# form, and the field stays as it was.
E2E_ENV="VEMRA_PACE=fast COMSPEC=/bin/sh"
e2e_start "$VEMRA_BIN_DIR/vemra"
e2e_demo_to_menu
e2e_send d
e2e_wait_for "A mailing-list form"
e2e_send Space
e2e_wait_for "Enter the full name."
e2e_send M-1 "echo from-the-form >form.txt" Enter "exit" Enter
e2e_wait_for "Enter the full name."
for ((i = 0; i < 250; i++)); do [ -s "$E2E_DIR/form.txt" ] && break; sleep 0.02; done
[ "$(cat "$E2E_DIR/form.txt" 2>/dev/null)" = from-the-form ] || e2e_fail "the shell did not get the keys typed after Alt-1"
e2e_screen | grep -q "echo from" && e2e_fail "keys meant for the shell reached the form"
echo "shell typeahead: ok"
