#!/usr/bin/env bash
# Every key the programs name, typed in tmux with send-keys, must reach the
# program as the right character and scan code.
. "$(dirname "$0")/lib.sh"
keys_file="$E2E_DIR/keys.txt"
E2E_ENV="SHOWREC_KEYS=$keys_file"
e2e_start "$VEMRA_BIN_DIR/showrec" keys
e2e_wait_for "keys: 0"

# tmux key name, then character and scan code.
cases=(
  "F1 0 59" "F2 0 60" "F3 0 61" "F4 0 62" "F5 0 63" "F6 0 64" "F7 0 65" "F8 0 66"
  "F9 0 67" "F10 0 68"
  "Home 0 71" "Up 0 72" "PPage 0 73" "Left 0 75" "Right 0 77" "End 0 79" "Down 0 80"
  "NPage 0 81" "IC 0 82" "DC 0 83"
  "C-Left 0 115" "C-Right 0 116" "C-End 0 117" "C-PPage 0 132" "BTab 0 15"
  "M-w 0 17" "M-i 0 23" "M-d 0 32" "M-f 0 33" "M-x 0 45" "M-c 0 46" "M-b 0 48" "M-m 0 50"
  "M-1 0 120" "M-F9 0 112" "M-F10 0 113"
  "Enter 13 28" "Tab 9 15" "Escape 27 1" "BSpace 8 14" "C-h 8 14" "C-p 16 25" "C-j 10 28"
  "C-Enter 10 28"
  "a 97 30" "A 65 30" "z 122 44" "1 49 2" "Space 32 57" "/ 47 53"
)
n=0
for c in "${cases[@]}"; do
  read -r key _ _ <<<"$c"
  e2e_send "$key"
  n=$((n + 1))
  # One key at a time: a lone ESC waits out its timeout before the next
  # key could turn it into Alt.
  e2e_wait_for "keys: $n last:"
done
# UTF-8 text comes in as code page 437.
e2e_type "é"
n=$((n + 1)); e2e_wait_for "keys: $n last: 130/0"
cases+=("é 130 0")
e2e_send Q
[ "$(e2e_wait_exit)" = 0 ] || e2e_fail "showrec did not end normally"

mapfile -t got <"$keys_file"
failed=0
for i in "${!cases[@]}"; do
  read -r key ch scan <<<"${cases[$i]}"
  if [ "${got[$i]:-none}" != "$ch $scan" ]; then
    echo "key $key gave '${got[$i]:-none}', expected '$ch $scan'" >&2
    failed=1
  fi
done
[ "${got[${#cases[@]}]:-}" = "81 16" ] || { echo "the closing Q is missing" >&2; failed=1; }
[ "$failed" = 0 ] || exit 1
echo "keys: ok (${#cases[@]} keys)"
