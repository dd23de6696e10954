#!/usr/bin/env bash
# The 80 x 25 picture in terminals of other sizes: whole at the top-left
# corner, every cell of it as the record has it, everything outside blank in
# the terminal's default colours; the same after resizes while the title's
# colours cycle; a terminal too small gets the notice until it is large
# enough.
. "$(dirname "$0")/lib.sh"
file="$VEMRA_DATA_DIR/vemra.scr"
[ -r "$file" ] || { echo "no compiled $file" >&2; exit 1; }
E2E_ENV="COLORTERM=truecolor VEMRA_PACE=fast"
# The title: rows 1-24 of record 1, three areas whose foreground cycles.
cycling=(--rows 24 --any-fg 3,8,10,28 --any-fg 3,30,10,69 --any-fg 13,12,20,64)

# A record shown as it is, then the demonstration's title, at each size.
for size in 81x25 120x40 200x60; do
  E2E_SIZE=$size
  e2e_start "$VEMRA_BIN_DIR/scrtool" show "$file" 2
  e2e_wait_picture 10 "$file" 2
  e2e_send Space
  [ "$(e2e_wait_exit)" = 0 ] || e2e_fail "scrtool show at $size did not end with status 0"
  e2e_tmux kill-server

  e2e_start "$VEMRA_BIN_DIR/vemra"
  e2e_demo_to_title
  e2e_wait_picture 10 "$file" 1 "${cycling[@]}"
  e2e_tmux kill-server
done

# Resizes while the colours cycle: each size shows the picture whole.
E2E_SIZE=80x25
e2e_start "$VEMRA_BIN_DIR/vemra"
e2e_demo_to_title
e2e_wait_picture 10 "$file" 1 "${cycling[@]}"
e2e_resize 132 43
e2e_wait_picture 10 "$file" 1 "${cycling[@]}"
e2e_wait_change -e "$(e2e_screen_colours)" >/dev/null  # a colour change at this size
e2e_wait_picture 10 "$file" 1 "${cycling[@]}"
e2e_resize 80 25
e2e_wait_picture 10 "$file" 1 "${cycling[@]}"
# The curtain over the next screen, in a wide terminal again.
e2e_resize 100 30
e2e_send Space
e2e_wait_picture 10 "$file" 2
e2e_tmux kill-server

# The credits climb in by scrolling a band of rows: in a larger terminal the
# same lines as in an 80 x 25 one, and nothing beside or below them.
credits() {  # SIZE FILE: the screen's rows, trailing blanks left out, while the credits flash
  E2E_SIZE=$1
  # At the original pace the climb takes several frames, each a scroll.
  E2E_ENV="COLORTERM=truecolor" e2e_start "$VEMRA_BIN_DIR/vemra"
  e2e_demo_to_menu
  e2e_send e
  e2e_wait_for "Thank you for watching." 20
  e2e_wait_row 23 "^  ╚" 20  # the climb is over (its last line is on row 23); the flash goes on for 4 s
  e2e_screen | sed -e 's/[[:space:]]*$//' >"$2"
  e2e_tmux kill-server
}
credits 80x25 "$E2E_DIR/small"
credits 132x43 "$E2E_DIR/large"
grep -qF "a text-mode screen toolkit for C++" "$E2E_DIR/small" || e2e_fail "no credits at 80x25"
[ -z "$(sed -n '26,$p' "$E2E_DIR/large" | tr -d '\n')" ] || e2e_fail "text below the picture at 132x43"
if ! diff <(sed -n '1,25p' "$E2E_DIR/small") <(sed -n '1,25p' "$E2E_DIR/large") >&2; then
  e2e_fail "the credits differ at 132x43 from 80x25"
fi

# Too small: the notice, then the picture once the terminal is large enough.
E2E_SIZE=70x20
e2e_start "$VEMRA_BIN_DIR/scrtool" show "$file" 2
e2e_wait_for "needs a terminal of at least 80 columns and 25 rows"
e2e_wait_for "this one has 70 columns and 20 rows."
e2e_resize 90 30
e2e_wait_picture 10 "$file" 2
e2e_send Space
[ "$(e2e_wait_exit)" = 0 ] || e2e_fail "scrtool show did not end with status 0"
echo "sizes: ok"
