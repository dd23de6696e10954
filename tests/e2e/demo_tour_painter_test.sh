#!/usr/bin/env bash
# The screen tour enters the painter in a real terminal, which plays the
# shipped macro.dat. Escape stops the show once it has got its key; the
# painter is left and the tour comes back to the menu, and E ends the program.
# (The whole show, to its last picture, is played on the virtual clock by the
# unit tests.)
. "$(dirname "$0")/lib.sh"
E2E_ENV="VEMRA_PACE=fast"
for f in QOR.SCR macro.dat vemra.scr; do
  [ -s "$VEMRA_DATA_DIR/$f" ] || e2e_fail "no $f in the data directory $VEMRA_DATA_DIR"
done
e2e_start "$VEMRA_BIN_DIR/vemra"

e2e_demo_to_menu

# Records 4 and 11, the window, pages 14-19 and record 13: ten keys, each
# given once the screen has changed.
before="$(e2e_screen)"
e2e_send s
for ((k = 1; k <= 10; k++)); do
  before="$(e2e_wait_change "$before")" || exit 1
  e2e_send Space
done

# The painter: its status line on row 25.
e2e_wait_row 25 "^Row=.*File: New File" 10

# The macro waits once for a key (GETKEY) after asking for one; keys sent
# before that are taken and dropped by the playing macro.
e2e_wait_for "Press any key to start" 30
for ((i = 0; i < 300; i++)); do
  e2e_screen | sed -n 5p | grep -qF "Replace mode" && break
  e2e_send F12
  sleep 0.2
done
e2e_screen | sed -n 5p | grep -qF "Replace mode" || e2e_fail "the macro did not go on after its key"

# Escape stops the show at its next key. F9 then asks whether to save the
# changed picture; while the show still plays it drops each F9, and the
# question ignores the extra ones.
e2e_send Escape
sleep 0.1  # a key right after Escape would read as Alt and that key
for ((i = 0; i < 50; i++)); do
  e2e_screen | grep -qF "Save the changes?" && break
  e2e_send F9
  sleep 0.2
done
e2e_screen | grep -qF "Save the changes?" || e2e_fail "the show did not stop on Escape"
e2e_send n
e2e_wait_gone "Save the changes?"
e2e_wait_row 25 "^Row=1 +Col=1 .*File: New File" 10
e2e_send Escape
e2e_wait_for "Main menu" 20
# The menu stays: nothing more comes from the painter or the macro.
sleep 0.5
e2e_screen | grep -qF "Main menu" || e2e_fail "the menu did not stay"
left="$(ls -A "$E2E_DIR" | grep -v '^\.status$' || true)"
[ -z "$left" ] || e2e_fail "the tour wrote files: $left"

e2e_send e
status="$(e2e_wait_exit 20)"
[ "$status" = 0 ] || e2e_fail "exit status $status, expected 0"
echo "screen tour with the painter: ok"
