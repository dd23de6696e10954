#!/usr/bin/env bash
# At start the program asks the terminal who it is; tmux answers. The answer
# must not reach the program as keys, and what is typed next must.
. "$(dirname "$0")/lib.sh"
keys_file="$E2E_DIR/keys.txt"
E2E_ENV="SHOWREC_KEYS=$keys_file"
e2e_start "$VEMRA_BIN_DIR/showrec" keys
e2e_wait_for "keys: 0"
# Long enough for any late answer to have been taken as keys.
sleep 0.5
screen="$(e2e_screen)"
grep -q "keys: 0" <<<"$screen" || e2e_fail "the terminal's answer came in as keys"
grep -q "tmux" <<<"$screen" && e2e_fail "the terminal's answer shows on the screen"
e2e_type "a"
e2e_wait_for "keys: 1 last: 97/30"
e2e_send Q
[ "$(e2e_wait_exit)" = 0 ] || e2e_fail "showrec did not end normally"
mapfile -t got <"$keys_file"
[ "${#got[@]}" = 2 ] && [ "${got[0]}" = "97 30" ] && [ "${got[1]}" = "81 16" ] ||
  { echo "keys were '${got[*]}', expected '97 30 81 16'" >&2; exit 1; }
echo "identify: ok"
