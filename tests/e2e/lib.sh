# Shared helpers for end-to-end tests in tmux. Source it, then:
#
#   e2e_start CMD...         start CMD in a private tmux server, 80 x 25 (or
#                            E2E_SIZE, COLSxROWS), TERM=tmux-256color, a UTF-8
#                            locale
#   e2e_wait_for TEXT [S]    wait until TEXT is on the screen (default 10 s)
#   e2e_wait_gone TEXT [S]   wait until TEXT is no longer on the screen
#   e2e_cursor_at ROW COL    wait until the cursor is at ROW, COL (1-based)
#   e2e_wait_row N ERE [S]   wait until row N of the screen matches the extended
#                            regular expression ERE
#   e2e_wait_change [-e] OLD [S]
#                            wait until the screen is no longer OLD (as
#                            e2e_screen gives it; with -e, as e2e_screen_colours
#                            gives it); prints the new one (in $(...), add
#                            || exit 1)
#   e2e_wait_exit [S]        wait until the program has ended; prints its exit
#                            status (128 + N when signal N ended it)
#   e2e_send KEY...          tmux send-keys (F9, M-F9, C-Left, BTab, Escape, ...)
#   e2e_type TEXT            send TEXT literally
#   e2e_screen               the screen as text
#   e2e_screen_colours       the screen with its SGR sequences (capture-pane -e -N)
#   e2e_resize COLS ROWS     make the terminal COLS x ROWS
#   e2e_wait_picture S FILE N [--any-fg T,L,B,R]...
#                            wait up to S seconds until the terminal shows
#                            record N of FILE whole at its top-left corner and
#                            nothing else (tests/e2e/piccheck.cpp; needs
#                            COLORTERM=truecolor in E2E_ENV)
#   e2e_fail MESSAGE         print MESSAGE and the screen, end the test with status 1
#   e2e_demo_to_title [C Y [S]]
#                            answer vemra's two start-up questions (colour C,
#                            flicker Y; default c and n) and wait up to S
#                            seconds (default 10) for the title's prompt
#   e2e_demo_to_menu [C Y [S]]
#                            the same, then through the title and the welcome
#                            screen to the main menu
#
# The tmux server is private to the test (its own socket, no configuration)
# and is killed when the test ends, however it ends. Variables: E2E_DIR, a
# private temporary directory; E2E_ENV, extra NAME=value words for the
# program's environment (set before e2e_start).

set -u

if ! command -v tmux >/dev/null 2>&1; then
  echo "FAIL: tmux is not installed, so the end-to-end tests cannot run: apt-get install tmux" >&2
  exit 1
fi

# Each e2e_start gets a server of its own: a server just killed may still be
# going away.
E2E_SOCKET_BASE="vemra-e2e-$$-${RANDOM}"
E2E_RUN=0
E2E_SOCKET="$E2E_SOCKET_BASE-0"
E2E_DIR="$(mktemp -d "${TMPDIR:-/tmp}/vemra-e2e.XXXXXX")"
E2E_ENV="${E2E_ENV:-}"
E2E_SIZE="${E2E_SIZE:-80x25}"
E2E_LOCALE="C.UTF-8"

e2e_tmux() { tmux -L "$E2E_SOCKET" -f /dev/null "$@"; }

e2e_cleanup() {
  local i
  for ((i = 1; i <= E2E_RUN; i++)); do
    tmux -L "$E2E_SOCKET_BASE-$i" -f /dev/null kill-server >/dev/null 2>&1 || true
  done
  # A wrapper killed with its server may still be writing its last file.
  rm -rf "$E2E_DIR" 2>/dev/null || { sleep 0.3; rm -rf "$E2E_DIR"; }
}
trap e2e_cleanup EXIT

# Quotes each word for the command line tmux hands to sh.
e2e_quote() {
  local out="" w
  for w in "$@"; do out+="'${w//\'/\'\\\'\'}' "; done
  printf '%s' "$out"
}

# The program runs under a small shell that records its exit status and then
# keeps the pane open, so the last screen can still be read.
e2e_start() {
  local cmd
  E2E_RUN=$((E2E_RUN + 1))
  E2E_SOCKET="$E2E_SOCKET_BASE-$E2E_RUN"
  rm -f "$E2E_DIR/.status"
  # shellcheck disable=SC2086
  cmd="cd $(e2e_quote "$E2E_DIR") && exec env TERM=tmux-256color LANG=$E2E_LOCALE LC_ALL=$E2E_LOCALE $E2E_ENV sh -c '\"\$@\"; echo \$? >.status; exec sleep 86400' e2e-run $(e2e_quote "$@")"
  e2e_tmux start-server \; \
    set -g remain-on-exit on \; \
    set -g extended-keys on \; \
    set -g default-terminal tmux-256color \; \
    set -g status off \; \
    new-session -d -s e2e -x "${E2E_SIZE%x*}" -y "${E2E_SIZE#*x}" "$cmd" \
    || { echo "cannot start tmux" >&2; exit 1; }
}

e2e_screen() { e2e_tmux capture-pane -p -t e2e; }
e2e_screen_colours() { e2e_tmux capture-pane -p -e -N -t e2e; }

e2e_fail() {
  echo "FAIL: $*" >&2
  echo "---- screen ----" >&2
  e2e_screen >&2 || true
  echo "----------------" >&2
  exit 1
}

# Polls every 20 ms up to the timeout.
e2e_wait_for() {
  local text="$1" timeout="${2:-10}" i
  for ((i = 0; i < timeout * 50; i++)); do
    e2e_screen 2>/dev/null | grep -qF -- "$text" && return 0
    sleep 0.02
  done
  e2e_fail "timed out waiting for '$text'"
}

e2e_wait_gone() {
  local text="$1" timeout="${2:-10}" i
  for ((i = 0; i < timeout * 50; i++)); do
    e2e_screen 2>/dev/null | grep -qF -- "$text" || return 0
    sleep 0.02
  done
  e2e_fail "timed out waiting for '$text' to go"
}

e2e_wait_row() {
  local row="$1" re="$2" timeout="${3:-10}" i
  for ((i = 0; i < timeout * 50; i++)); do
    e2e_screen 2>/dev/null | sed -n "${row}p" | grep -qE -- "$re" && return 0
    sleep 0.02
  done
  e2e_fail "timed out waiting for row $row to match '$re'"
}

e2e_cursor_at() {  # 1-based row and column: waits until the cursor is there
  local i
  for ((i = 0; i < 250; i++)); do
    [ "$(e2e_tmux display -p -t e2e '#{cursor_y},#{cursor_x}')" = "$(($1 - 1)),$(($2 - 1))" ] && return 0
    sleep 0.02
  done
  e2e_fail "the cursor is not at row $1, column $2"
}

e2e_wait_change() {
  local look=e2e_screen
  if [ "$1" = -e ]; then look=e2e_screen_colours; shift; fi
  local old="$1" timeout="${2:-10}" i now
  for ((i = 0; i < timeout * 50; i++)); do
    now="$("$look" 2>/dev/null)"
    if [ "$now" != "$old" ]; then
      printf '%s\n' "$now"
      return 0
    fi
    sleep 0.02
  done
  e2e_fail "timed out waiting for the screen to change"
}

e2e_wait_exit() {
  local timeout="${1:-10}" i
  for ((i = 0; i < timeout * 50; i++)); do
    if [ -s "$E2E_DIR/.status" ]; then
      cat "$E2E_DIR/.status"
      return 0
    fi
    sleep 0.02
  done
  e2e_fail "timed out waiting for the program to end"
}

e2e_send() { e2e_tmux send-keys -t e2e "$@"; }
e2e_type() { e2e_tmux send-keys -t e2e -l -- "$1"; }

e2e_resize() { e2e_tmux resize-window -t e2e -x "$1" -y "$2"; }

e2e_wait_picture() {
  local timeout="$1" i
  shift
  for ((i = 0; i < timeout * 20; i++)); do
    e2e_tmux capture-pane -p -e -N -t e2e 2>/dev/null |
      "$VEMRA_BIN_DIR/piccheck" "$@" 2>/dev/null && return 0
    sleep 0.05
  done
  e2e_tmux capture-pane -p -e -N -t e2e | "$VEMRA_BIN_DIR/piccheck" "$@" >&2
  e2e_fail "the terminal ($(e2e_tmux display -p -t e2e '#{pane_width}x#{pane_height}')) does not show record $2 of $1 whole"
}

e2e_demo_to_title() {
  local colour="${1:-c}" flicker="${2:-n}" timeout="${3:-10}"
  e2e_wait_for "(C/B)?" "$timeout"
  e2e_send "$colour"
  e2e_wait_for "(Y/N)?" "$timeout"
  e2e_send "$flicker"
  e2e_wait_for "Press any key" "$timeout"
}

e2e_demo_to_menu() {
  local timeout="${3:-10}"
  e2e_demo_to_title "$@"
  e2e_send Space
  # Whole only when the curtain is done (its corners come last): a key
  # before that would be thrown away with the curtain's typeahead.
  e2e_wait_for "╔══════════════════════════════ Welcome to vemra ══════════════════════════════╗" "$timeout"
  e2e_send Space
  e2e_wait_for "Main menu" "$timeout"
}
