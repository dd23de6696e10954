# The mouse as a terminal reports it, for scripts in tmux: sourced after
# lib.sh, with $out naming the file that keeps what the program writes.

# Starts COMMAND... once everything it writes to the terminal is kept in
# $out for the checks.
start_recorded() {
  rm -f "$out" "$E2E_DIR/go"
  e2e_start sh -c 'while [ ! -e go ]; do sleep 0.02; done; exec "$0" "$@"' "$@"
  e2e_tmux pipe-pane -o -t e2e "cat >>$(e2e_quote "$out")"
  # tmux takes the clipboard sequence from the programs in it.
  e2e_tmux set -g set-clipboard on
  touch "$E2E_DIR/go"
}
# An SGR report (CSI < b;col;row M, or m for a release) as the terminal
# sends it.
report() {
  local hex
  hex="$(printf '\033[<%s;%s;%s%s' "$1" "$2" "$3" "$4" | od -An -tx1)"
  # shellcheck disable=SC2086
  e2e_send -H $hex
}
click() { report "${3:-0}" "$2" "$1" M; report "${3:-0}" "$2" "$1" m; }  # ROW COL [BUTTON]
# Whether tmux has the pane's mouse reporting on: button and SGR flags.
flags() { e2e_tmux display -p -t e2e '#{mouse_button_flag}#{mouse_sgr_flag}'; }
