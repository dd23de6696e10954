#!/usr/bin/env bash
# The screen tour enters the painter, which plays the shipped macro.dat
# (whatever it draws, it ends by leaving with Escape, N), then shows records
# 1-26 and comes back to the menu. The key the macro waits for (GETKEY) is
# given as F12, which does nothing in the painter or the menu.
. "$(dirname "$0")/lib.sh"
E2E_ENV="VEMRA_PACE=fast"
for f in QOR.SCR macro.dat vemra.scr; do
  [ -s "$VEMRA_DATA_DIR/$f" ] || e2e_fail "no $f in the data directory $VEMRA_DATA_DIR"
done
e2e_start "$VEMRA_BIN_DIR/vemra"

e2e_demo_to_menu

# Records 4 and 11, the window, pages 14-19 and record 13: ten keys, each
# given once the screen has changed.
e2e_send s
sleep 0.3
for ((k = 1; k <= 10; k++)); do
  before="$(e2e_screen)"
  e2e_send Space
  for ((i = 0; i < 250; i++)); do
    [ "$(e2e_screen)" != "$before" ] && break
    sleep 0.02
  done
done

# The painter: its status line on row 25.
painter_seen=0
for ((i = 0; i < 500; i++)); do
  if e2e_screen | sed -n 25p | grep -q "^Row=.*File: New File"; then painter_seen=1; break; fi
  sleep 0.02
done
[ "$painter_seen" = 1 ] || e2e_fail "the painter's status line did not appear"

# The macro waits once for a key (GETKEY) after asking for one; keys sent
# before that are taken and dropped by the playing macro. Then it plays to
# its end with no key, and the tour comes back to the menu once the painter
# has been left.
e2e_wait_for "Press any key to start" 30
for ((i = 0; i < 300; i++)); do
  e2e_screen | sed -n 5p | grep -qF "Replace mode" && break
  e2e_send F12
  sleep 0.2
done
e2e_screen | sed -n 5p | grep -qF "Replace mode" || e2e_fail "the macro did not go on after its key"
# The show lasts about a minute and a half; the ctest timeout leaves room.
# Its last picture, before it leaves: the double box with the single lines
# that cross it and meet in a tee.
last=""
for ((i = 0; i < 1500; i++)); do
  screen="$(e2e_screen)"
  [ -z "$last" ] && grep -qF "leave it without saving" <<<"$screen" && last="$screen"
  grep -qF "Main menu" <<<"$screen" && break
  sleep 0.1
done
[ -n "$last" ] || e2e_fail "the show's last picture was not seen"
box="$(printf '%45s' '')"
want15="  F3, arrows, Tab and B draw a box:          ╔═════════════════════════════╗"
want19="$box║─────────────┼───────┴───────║"
[ "$(sed -n 15p <<<"$last")" = "$want15" ] || e2e_fail "row 15 of the last picture: $(sed -n 15p <<<"$last")"
[ "$(sed -n 19p <<<"$last")" = "$want19" ] || e2e_fail "row 19 of the last picture: $(sed -n 19p <<<"$last")"
e2e_screen | grep -qF "Main menu" || e2e_fail "the tour did not come back to the menu"
sleep 0.5
e2e_screen | grep -qF "Main menu" || e2e_fail "the menu did not stay"
left="$(ls -A "$E2E_DIR" | grep -v '^\.status$' || true)"
[ -z "$left" ] || e2e_fail "the tour wrote files: $left"

e2e_send e
status="$(e2e_wait_exit 20)"
[ "$status" = 0 ] || e2e_fail "exit status $status, expected 0"
echo "screen tour with the painter: ok"
