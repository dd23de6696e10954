#!/usr/bin/env bash
# A known screen in tmux: glyphs of code page 437 and colours as they are
# shown, in the exact CGA palette, the terminal's own 16 colours, and on the
# monochrome adapter.
. "$(dirname "$0")/lib.sh"
showrec="$VEMRA_BIN_DIR/showrec"
ESC=$'\e'

expect_line() {  # row text
  local got
  got="$(e2e_screen | sed -n "${1}p")"
  [ "$got" = "$2" ] || e2e_fail "row $1 is '$got', not '$2'"
}
expect_colours() {  # description substring
  e2e_screen_colours | grep -qF -- "$2" || e2e_fail "$1: no '$(printf '%s' "$2" | cat -v)' in the coloured capture"
}
end_program() {
  e2e_send a
  [ "$(e2e_wait_exit)" = 0 ] || e2e_fail "showrec did not end with status 0"
  e2e_tmux kill-server
}

# ---- exact CGA palette (the terminal says it has 24-bit colour)
E2E_ENV="COLORTERM=truecolor"
e2e_start "$showrec" exit
e2e_wait_for "vemra terminal check"
expect_line 1 "╔$(printf '═%.0s' {1..78})╗"
expect_line 3 "║ ░▒▓█▄▌▐▀┌─┐│└┘┼■$(printf ' %.0s' {1..61})║"
expect_line 4 "║ ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂$(printf ' %.0s' {1..45})║"
expect_line 6 "║ ABCDEFGHIJKLMNOP$(printf ' %.0s' {1..61})║"
expect_line 10 "╚$(printf '═%.0s' {1..78})╝"
letters=ABCDEFGHIJKLMNOP
rgb=("0;0;0" "0;0;170" "0;170;0" "0;170;170" "170;0;0" "170;0;170" "170;85;0" "170;170;170"
     "85;85;85" "85;85;255" "85;255;85" "85;255;255" "255;85;85" "255;85;255" "255;255;85" "255;255;255")
expect_colours "black on black" "38;2;0;0;0m${ESC}[48;2;0;0;0mA"
for i in $(seq 1 15); do
  expect_colours "foreground $i" "38;2;${rgb[$i]}m${letters:$i:1}"
done
bgl=abcdefgh
for i in $(seq 1 7); do
  expect_colours "background $i" "48;2;${rgb[$i]}m${bgl:$i:1}"
done
expect_colours "white on blue frame" "38;2;255;255;255m${ESC}[48;2;0;0;170m╔"
expect_colours "blinking yellow" "${ESC}[5m${ESC}[38;2;255;255;85m${ESC}[48;2;0;0;0mZ"
end_program

# ---- the terminal's own colours
E2E_ENV="VEMRA_PALETTE=terminal"
e2e_start "$showrec" exit
e2e_wait_for "vemra terminal check"
expect_colours "brown as the terminal's yellow" "${ESC}[33mG"
expect_colours "bright red" "${ESC}[91mM"
expect_colours "blue background" "${ESC}[44mb"
end_program

# ---- 256 colours: the nearest of the colour cube
E2E_ENV=""
e2e_start "$showrec" exit
e2e_wait_for "vemra terminal check"
expect_colours "brown" "38;5;130mG"
expect_colours "blue background" "48;5;19mb"
end_program

# ---- the monochrome adapter: 00h and 08h invisible, 01h and 09h underlined,
# bit 3 bright and bold
E2E_ENV="COLORTERM=truecolor VEMRA_ADAPTER=mono"
e2e_start "$showrec" exit
e2e_wait_for "vemra terminal check"
expect_line 6 "║  BCDEFGH JKLMNOP$(printf ' %.0s' {1..61})║"
# tmux writes attributes as it likes (4, 0;4, 1;4 ...): a parameter 4 or 1.
e2e_screen_colours | sed -n 6p | grep -Eq "${ESC}\\[([0-9;]*;)?4[;m](${ESC}\\[[0-9;]*m)*B" || e2e_fail "B is not underlined"
e2e_screen_colours | sed -n 6p | grep -Eq "${ESC}\\[([0-9;]*;)?1[;m]" || e2e_fail "no intense cell on row 6"
end_program
echo "display: ok"
