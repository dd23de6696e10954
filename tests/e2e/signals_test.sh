#!/usr/bin/env bash
# Every signal whose default action ends the process, and a crash from a
# stack overflow, end the program as the signal would (status 128 + N) with
# the terminal given back: cooked mode, the normal screen, the cursor shown.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/sane_lib.sh"
showrec="$VEMRA_BIN_DIR/showrec"

signals="USR1 USR2 ALRM VTALRM PROF XCPU XFSZ PWR STKFLT IO TERM HUP QUIT PIPE SEGV BUS"
for sig in $signals RTMIN RTMAX; do
  start_wrapped "$showrec" wait
  e2e_wait_for "vemra terminal check"
  pid="$(wait_pid)"
  num="$(kill -l "$sig")"
  kill -s "$sig" "$pid"
  check_sane "SIG$sig" $((128 + num))
  e2e_screen | grep -qF "vemra terminal check" && e2e_fail "SIG$sig: the picture is still up"
  e2e_tmux kill-server
done

# A signal ignored when the program started stays ignored.
start_wrapped sh -c 'trap "" USR1; exec "$0" keys' "$showrec"
e2e_wait_for "vemra terminal check"
kill -USR1 "$(wait_pid)"
sleep 0.3  # an ignored signal shows nothing to wait for: time for it to arrive before Q
e2e_type "Q"
check_sane "ignored SIGUSR1" 0
e2e_tmux kill-server

# A stack overflow: the crash handler still runs, on a stack of its own.
start_wrapped "$showrec" overflow
e2e_wait_for "vemra terminal check"
e2e_type "x"
check_sane "stack overflow" 139
echo "signals: ok"
