#!/usr/bin/env bash
# `scrtool show` of text art: an ANSI file shown directly, and the same art
# read from standard input while the keys come from the terminal; nothing is
# written.
. "$(dirname "$0")/lib.sh"
scrtool="$VEMRA_BIN_DIR/scrtool"

# Code page 437 bytes in bright yellow on blue: ╔═╗ and a word.
printf '\033[1;33;44m\311\315\273 ART\033[0m\r\n\033[3;10Hthird row' >"$E2E_DIR/art.ans"

check_art() {
  e2e_wait_for "third row"
  e2e_screen | sed -n 1p | grep -q '^╔═╗ ART' || e2e_fail "$1: row 1 is not the art's"
  e2e_screen | sed -n 3p | grep -q '^         third row' || e2e_fail "$1: row 3 is not the art's"
  # Bright yellow on blue: the CGA colours in 24 bits.
  e2e_screen_colours | sed -n 1p | grep -q $'38;2;255;255;85' || e2e_fail "$1: not bright yellow"
  e2e_screen_colours | sed -n 1p | grep -q $'48;2;0;0;170' || e2e_fail "$1: not on blue"
  e2e_send Space
  status="$(e2e_wait_exit)"
  [ "$status" = 0 ] || e2e_fail "$1: scrtool show ended with status $status"
  e2e_screen | grep -qF "third row" && e2e_fail "$1: the art is still on the screen after the key"
}

E2E_ENV="COLORTERM=truecolor"
e2e_start "$scrtool" show art.ans
check_art "show art.ans"
e2e_start sh -c '"$0" show - <art.ans' "$scrtool"
check_art "show - <art.ans"
[ "$(ls "$E2E_DIR")" = art.ans ] || e2e_fail "show wrote a file: $(ls "$E2E_DIR")"
echo "scrtool show of text art: ok"
