#!/usr/bin/env bash
# Keys typed while a program is busy and about to end (the next command,
# typed while the closing credits roll) are for the shell, as they wait in
# the PC's keyboard buffer for the command interpreter: they reach the shell
# after the program ends, in their order, and the program takes none of them.
. "$(dirname "$0")/lib.sh"
# shellcheck disable=SC2016
e2e_start sh -c '"$0" idle 3; IFS= read -r line; printf "%s\n" "$line" >after.txt' \
  "$VEMRA_BIN_DIR/showrec"
e2e_wait_for "vemra terminal check"
e2e_type "echo typed-ahead"$'\r'
for ((i = 0; i < 400; i++)); do [ -s "$E2E_DIR/after.txt" ] && break; sleep 0.02; done
[ "$(cat "$E2E_DIR/after.txt" 2>/dev/null)" = "echo typed-ahead" ] ||
  e2e_fail "the shell did not get the keys typed before the end: '$(cat "$E2E_DIR/after.txt" 2>/dev/null)'"
echo "exit typeahead: ok"
