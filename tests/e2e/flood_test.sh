#!/usr/bin/env bash
# A flood of input arriving at once (a huge paste, line noise: a million Escape
# bytes) never costs the program: it goes on taking keys, and the terminal is
# given back sane at the end. A paste of any length loses nothing.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/sane_lib.sh"

flood="$E2E_DIR/flood"
head -c 1000000 /dev/zero | tr '\0' '\033' >"$flood"
noise="$E2E_DIR/noise"
# Escapes, broken sequences, bad UTF-8 and endless parameters, mixed.
for ((i = 0; i < 2000; i++)); do printf '\033\033\033[1;2;3\033O\033[[\303\033[99999999999999\377'; done >"$noise"
paste_file() {
  e2e_tmux load-buffer -b flood "$1" && e2e_tmux paste-buffer -d -b flood -t e2e ||
    e2e_fail "cannot paste $1"
}

# ---- a paste longer than the keyboard buffer and than the store of pending
# input is typed whole: what does not fit waits in the terminal, in order
start_wrapped "$VEMRA_BIN_DIR/showrec" keys
e2e_wait_for "vemra terminal check"
{ head -c 9000 /dev/zero | tr '\0' 'b'; printf 'z'; } >"$E2E_DIR/paste"
paste_file "$E2E_DIR/paste"
e2e_wait_for "keys: 9001 last: 122/44" 60
e2e_type "Q"
check_sane "showrec after a paste" 0
e2e_tmux kill-server

# ---- showrec: survives, then still reads keys
for input in "$flood" "$noise"; do
  start_wrapped "$VEMRA_BIN_DIR/showrec" keys
  e2e_wait_for "vemra terminal check"
  paste_file "$input"
  sleep 1  # not a wait for anything: the key follows the flood, which may still be being taken
  e2e_type "a"
  # Taking a million keys is work: a slow or busy machine (or a sanitizer
  # build) needs more than the usual wait.
  e2e_wait_for "last: 97/30" 120
  e2e_type "Q"
  check_sane "showrec after $(basename "$input")" 0
  e2e_tmux kill-server
done

# ---- scrtool show: the flood is a key press, so it ends as after any key
start_wrapped "$VEMRA_BIN_DIR/scrtool" show "$VEMRA_DATA_DIR/vemra.scr" 1
e2e_wait_for "Press any key"
paste_file "$flood"
check_sane "scrtool show" 0
e2e_tmux kill-server

# ---- vemra: the start-up question survives the flood and still takes C
SANE_ENV="VEMRA_PACE=fast"
start_wrapped "$VEMRA_BIN_DIR/vemra"
e2e_wait_for "Do you wish to display this demo in Color or Black & White (C/B)?"
paste_file "$flood"
sleep 1  # not a wait for anything: the answer follows the flood, which may still be being taken
e2e_send c
e2e_wait_for "Does your screen flicker when fast screen writes are used (Y/N)?" 120
kill -TERM "$(wait_pid)"
check_sane "vemra" 143
echo "flood: ok"
