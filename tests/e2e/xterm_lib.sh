# Shared helpers for end-to-end tests in a real xterm under Xvfb, for what a
# multiplexer cannot show (pictures, the pointer). Source it, then:
#
#   xterm_require            skip the test (status 77, the reason on stderr)
#                            where Xvfb, the terminal, xdotool or xwd are
#                            missing
#   xterm_require_pictures   skip a test of pictures (status 77) in a build
#                            without libansilove
#   xterm_start [-g COLSxROWS] [-m] CMD...
#                            start a private X server and an xterm on it
#                            (VT340 with sixel, the 8 x 16 font, no border,
#                            80 x 26 unless -g), running CMD under a small
#                            shell that records its exit status; with -m
#                            xterm takes only real input (XTEST), which it
#                            needs to report the mouse to the program
#   xterm_pointer ROW COL    the pointer to the middle of that cell (with -m)
#   xterm_shot FILE          a screenshot of the xterm window (xwd's dump)
#   xterm_key KEY...         xdotool key names to the window (space, F1, x, ...)
#   xterm_type TEXT          type TEXT into the window
#   xterm_signal SIG         send SIG to the program started by xterm_start
#   xterm_wait_exit [S]      wait until the program has ended; prints its
#                            exit status (128 + N when signal N ended it)
#   xterm_wait_file FILE [S] wait until FILE exists
#
# XT_TERMINAL, set before xterm_require, names another terminal to start
# in xterm's place: kitty (the kitty graphics protocol; software OpenGL,
# a 9 x 16 cell) or mlterm (sixel, an 8 x 16 cell); -m is xterm's alone.
# Their cells come from the fonts installed, so XT_CELL_W and XT_CELL_H are
# then measured from the window. XT_OTHER_CELL=1 gives them another cell:
# kitty 8 x 16, mlterm 10 x 19.
#
# Variables: XT_DIR, a private temporary directory (removed at the end,
# unless XT_KEEP is set: a failed run's shots to look at); XT_CELL_W,
# XT_CELL_H, the font's cell in pixels; XT_DISPLAY. The X server and the
# xterm are ended when the test ends, however it ends.

set -u

XT_TERMINAL=${XT_TERMINAL:-xterm}

XT_CELL_W=8
XT_CELL_H=16
XT_DIR="$(mktemp -d "${TMPDIR:-/tmp}/vemra-xterm.XXXXXX")"
XT_XVFB_PID=""
XT_XTERM_PID=""
XT_WINDOW=""
XT_REAL_INPUT=0
XT_COLS=80
XT_ROWS=26

xterm_cleanup() {
  [ -n "$XT_XTERM_PID" ] && kill "$XT_XTERM_PID" 2>/dev/null
  [ -n "$XT_XVFB_PID" ] && kill "$XT_XVFB_PID" 2>/dev/null
  [ -n "$XT_XVFB_PID" ] && wait "$XT_XVFB_PID" 2>/dev/null
  [ -n "${XT_KEEP:-}" ] || rm -rf "$XT_DIR"
}
trap xterm_cleanup EXIT

xterm_require() {
  local p
  case $XT_TERMINAL in
    xterm | kitty | mlterm) ;;
    *)
      echo "FAIL: no way to start the terminal $XT_TERMINAL" >&2
      exit 1 ;;
  esac
  for p in Xvfb "$XT_TERMINAL" xdotool xwd; do
    if ! command -v "$p" >/dev/null 2>&1; then
      echo "SKIP: $p is not installed, so the $XT_TERMINAL tests cannot run (apt-get install xvfb $XT_TERMINAL xdotool x11-apps)" >&2
      exit 77
    fi
  done
}

# Skips a test of pictures (status 77) where the programs were built
# without libansilove and so have no glyphs to draw them with.
xterm_require_pictures() {
  if ! "${VEMRA_BIN_DIR:?}/scrtool" export --format png -o "$XT_DIR/probe.png" \
    "${VEMRA_DATA_DIR:?}/QOR.SCR" 2>"$XT_DIR/probe.err" &&
    grep -q "built without libansilove" "$XT_DIR/probe.err"; then
    echo "SKIP: built without libansilove, so the programs draw no pictures" >&2
    exit 77
  fi
}

# A server on a display number no other server holds: Xvfb picks the
# number itself (-displayfd) and writes it once it takes connections, so
# servers started side by side never race for one. -noreset: the server
# does not start over when its last client goes, which would turn away the
# next terminal of the same test while it does.
xterm_start_server() {
  local i
  : >"$XT_DIR/display"
  Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$XT_DIR/display" \
    >"$XT_DIR/xvfb.log" 2>&1 &
  XT_XVFB_PID=$!
  for ((i = 0; i < 100; i++)); do
    if [ -s "$XT_DIR/display" ] && grep -q '^[0-9][0-9]*$' "$XT_DIR/display"; then
      XT_DISPLAY=":$(cat "$XT_DIR/display")"
      export DISPLAY="$XT_DISPLAY"
      return 0
    fi
    kill -0 "$XT_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill "$XT_XVFB_PID" 2>/dev/null
  XT_XVFB_PID=""
  echo "FAIL: cannot start Xvfb" >&2
  cat "$XT_DIR/xvfb.log" >&2
  exit 1
}

xterm_start() {
  local geometry=80x26 send_events=true
  if [ "${1:-}" = "-g" ]; then
    geometry=$2
    shift 2
  fi
  XT_COLS=${geometry%x*} XT_ROWS=${geometry#*x}
  XT_REAL_INPUT=0
  if [ "${1:-}" = "-m" ]; then
    # xterm reports no mouse while it accepts synthetic events.
    send_events=false
    XT_REAL_INPUT=1
    shift
  fi
  [ -n "$XT_XVFB_PID" ] || xterm_start_server
  rm -f "$XT_DIR/status" "$XT_DIR/pid"
  # The program's pid and its exit status, through files: xterm keeps the
  # window after the program while the shell sleeps, so the last screen
  # can still be seen.
  local cmd
  cmd="echo \$\$ > '$XT_DIR/pid'; exec sh -c '\"\$@\"; echo \$? > \"$XT_DIR/status\"; exec sleep 600' sh"
  local w
  for w in "$@"; do cmd+=" '${w//\'/\'\\\'\'}'"; done
  case $XT_TERMINAL in
    xterm)
      LANG=C.UTF-8 LC_ALL=C.UTF-8 xterm -ti vt340 -fn 8x16 -geometry "$geometry+0+0" -b 0 \
        -xrm 'XTerm*borderWidth: 0' -xrm "XTerm*allowSendEvents: $send_events" \
        -xrm 'XTerm*cursorBlink: false' -xrm 'XTerm*scrollBar: false' \
        -e sh -c "$cmd" >"$XT_DIR/xterm.log" 2>&1 & ;;
    kitty)
      # No user configuration; DejaVu Sans Mono at 12 points is a 10 x 19
      # cell, made the VGA's 9 x 16.
      LANG=C.UTF-8 LC_ALL=C.UTF-8 LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE \
        -o linux_display_server=x11 -o font_size=12 \
        -o "modify_font=cell_width -$((${XT_OTHER_CELL:-0} + 1))px" -o 'modify_font=cell_height -3px' \
        -o window_padding_width=0 -o remember_window_size=no \
        -o "initial_window_width=${geometry%x*}c" -o "initial_window_height=${geometry#*x}c" \
        -o cursor_blink_interval=0 -o placement_strategy=top-left \
        -o update_check_interval=0 -o confirm_os_window_close=0 \
        sh -c "$cmd" >"$XT_DIR/xterm.log" 2>&1 & ;;
    mlterm)
      # 14 pixels: an 8 x 16 cell with DejaVu Sans Mono (16: 10 x 19); no
      # inner border.
      LANG=C.UTF-8 LC_ALL=C.UTF-8 mlterm -g "$geometry+0+0" -w $((14 + 2 * ${XT_OTHER_CELL:-0})) --border=0 -O none \
        --blink=false -e sh -c "$cmd" >"$XT_DIR/xterm.log" 2>&1 & ;;
  esac
  XT_XTERM_PID=$!
  local i
  XT_WINDOW=""
  # A terminal under load may take a while to map its window; the server is
  # ours alone, so a window of the terminal's class is the one started here
  # when it does not say its process.
  for ((i = 0; i < 300; i++)); do
    XT_WINDOW=$(xdotool search --pid "$XT_XTERM_PID" 2>/dev/null | head -1)
    [ -n "$XT_WINDOW" ] || XT_WINDOW=$(xdotool search --class "$XT_TERMINAL" 2>/dev/null | tail -1)
    if [ -n "$XT_WINDOW" ] && [ -s "$XT_DIR/pid" ]; then
      [ "$XT_TERMINAL" = xterm ] || xterm_measure_cell
      return 0
    fi
    kill -0 "$XT_XTERM_PID" 2>/dev/null || break
    sleep 0.1
  done
  echo "FAIL: $XT_TERMINAL did not start" >&2
  cat "$XT_DIR/xterm.log" >&2
  cat "$XT_DIR/xterm.log" >&2
  exit 1
}

# The cell in pixels: the window (no border, no padding) over its cells.
xterm_measure_cell() {
  local w h
  w=$(xdotool getwindowgeometry "$XT_WINDOW" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1/p')
  h=$(xdotool getwindowgeometry "$XT_WINDOW" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\2/p')
  if [ -n "$w" ] && [ -n "$h" ]; then
    XT_CELL_W=$((w / XT_COLS))
    XT_CELL_H=$((h / XT_ROWS))
  fi
}

xterm_shot() { xwd -silent -id "$XT_WINDOW" -out "$1"; }

# With real input the keys go where the pointer is: onto the window first.
xterm_key() {
  if [ "$XT_REAL_INPUT" = 1 ]; then
    xterm_pointer_inside
    xdotool key "$@" 2>/dev/null
  else
    xdotool key --window "$XT_WINDOW" "$@" 2>/dev/null
  fi
}

xterm_type() {
  if [ "$XT_REAL_INPUT" = 1 ]; then
    xterm_pointer_inside
    xdotool type --delay 30 "$1" 2>/dev/null
  else
    xdotool type --window "$XT_WINDOW" --delay 30 "$1" 2>/dev/null
  fi
}

xterm_pointer() {
  xdotool mousemove --sync $(( ($2 - 1) * XT_CELL_W + XT_CELL_W / 2 )) \
    $(( ($1 - 1) * XT_CELL_H + XT_CELL_H / 2 )) 2>/dev/null
}

# The window is at the screen's top-left corner; the pointer is left where
# it is when it is over it already.
xterm_pointer_inside() {
  local x y
  eval "$(xdotool getmouselocation --shell 2>/dev/null | grep -E '^[XY]=')"
  x=${X:-9999} y=${Y:-9999}
  if ((x >= XT_COLS * XT_CELL_W || y >= XT_ROWS * XT_CELL_H)); then
    xdotool mousemove --sync 1 1 2>/dev/null
  fi
}

# The program is the child of the shell whose pid was recorded; with exec,
# the shell's own pid until the program ends.
xterm_signal() {
  local pid
  pid=$(cat "$XT_DIR/pid")
  local child
  child=$(pgrep -P "$pid" | head -1)
  kill -"$1" "${child:-$pid}"
}

xterm_wait_file() {
  local file=$1 limit=${2:-10} i
  for ((i = 0; i < limit * 10; i++)); do
    [ -e "$file" ] && return 0
    sleep 0.1
  done
  return 1
}

xterm_wait_exit() {
  xterm_wait_file "$XT_DIR/status" "${1:-10}" || {
    echo "FAIL: the program did not end" >&2
    exit 1
  }
  cat "$XT_DIR/status"
}
