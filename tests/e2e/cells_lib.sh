# The screen's cells as the terminal shows them, for scripts that check
# colours: sourced after lib.sh.

cells() { e2e_screen_colours | "$VEMRA_BIN_DIR/visible_cells"; }
# One cell as "glyph fg=F bg=B[ blink]" (the foreground of a blank is "-").
cell() { cells | grep -m1 "^$1,$2 " | cut -d' ' -f2-; }
wait_cell() {  # row, column, expected "glyph fg=F bg=B[ blink]"
  local i got
  for ((i = 0; i < 250; i++)); do
    got="$(cell "$1" "$2")"
    [ "$got" = "$3" ] && return 0
    sleep 0.02
  done
  e2e_fail "cell $1,$2 is '$got', expected '$3'"
}
row() { e2e_screen | sed -n "${1}p"; }
wait_line() {  # row, exact text (without trailing blanks)
  local i
  for ((i = 0; i < 250; i++)); do
    [ "$(row "$1")" = "$2" ] && return 0
    sleep 0.02
  done
  e2e_fail "row $1 is '$(row "$1")', expected '$2'"
}
sp() { printf "%$1s" ''; }
times() { local k s=""; for ((k = 0; k < $2; k++)); do s+="$1"; done; printf '%s' "$s"; }
