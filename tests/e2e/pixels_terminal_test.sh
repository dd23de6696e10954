#!/bin/bash
# The pixel display in another real terminal under Xvfb, named by
# XT_TERMINAL: kitty (its graphics protocol) or mlterm (sixel). A shipped
# record shown by scrtool is its PNG export, pixel for pixel, at the
# terminal's cell size; in the painter a typed key changes its cells only,
# the help window and the shell escape leave the picture whole behind them,
# and every way out leaves the terminal as the text display leaves it.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xterm_lib.sh"
xterm_require
xterm_require_pictures

bin=${VEMRA_BIN_DIR:?}
data=${VEMRA_DATA_DIR:?}
check="$bin/xwdcheck"
cd "$XT_DIR" || exit 1

fail() {
  echo "FAIL ($XT_TERMINAL): $*" >&2
  exit 1
}

# The export that the terminal's cells show: the 8-pixel glyphs where the
# cell is a whole number of 8 pixels wide but not of 9, as the display
# chooses.
ref() {
  local nine=--nine
  [ $((XT_CELL_W % 9)) -ne 0 ] && [ $((XT_CELL_W % 8)) -eq 0 ] && nine=
  "$bin/scrtool" export --format png $nine -r "$2" -o "$3" "$data/$1" || fail "export of $1 $2"
}

# Waits up to 10 s until the window shows PNG (in rows FROM-TO); the last
# shot is left in SHOT.
wait_picture() {
  local shot=$1 png=$2 from=${3:-1} to=${4:-25} i
  for ((i = 0; i < 50; i++)); do
    xterm_shot "$shot"
    "$check" picture "$shot" "$png" "$XT_CELL_W" "$XT_CELL_H" "$from" "$to" 2>"$XT_DIR/why" &&
      return 0
    sleep 0.2
  done
  "$check" png "$shot" "$shot.png"
  cat "$XT_DIR/why" >&2
  return 1
}

# Waits up to 10 s until the window shows more than the blinking cursor's
# change from SHOT.
wait_change() {
  local before=$1 shot=$2 i
  for ((i = 0; i < 50; i++)); do
    sleep 0.2
    xterm_shot "$shot"
    [ "$(changed "$before" "$shot" | wc -w)" -gt 2 ] && return 0
  done
  return 1
}

wait_drawn() {
  local i
  for ((i = 0; i < 50; i++)); do
    xterm_shot "$1"
    "$check" drawn "$1" && return 0
    sleep 0.2
  done
  fail "the program drew nothing in 10 s"
}

# The cells in which two shots differ, on one line.
changed() { "$check" cells "$1" "$2" "$XT_CELL_W" "$XT_CELL_H" | tr '\n' ' '; }

end_terminal() {
  kill "$XT_XTERM_PID" 2>/dev/null
  wait "$XT_XTERM_PID" 2>/dev/null
}

# ---- a shipped record is its PNG export -------------------------------------
# In the cell the test's font has, and in another: the picture is drawn at
# the cell's size, the terminal scales nothing.
for rec in "QOR.SCR 1" "vemra.scr 2" "QOR.SCR 1 other"; do
  set -- $rec
  XT_OTHER_CELL=$([ -n "${3:-}" ] && echo 1 || echo 0) xterm_start "$bin/scrtool" show --pixels "$data/$1" "$2"
  ref "$1" "$2" ref.png
  wait_picture shot.xwd ref.png ||
    fail "scrtool show --pixels of $rec is not its PNG export in ${XT_CELL_W}x$XT_CELL_H cells (shot: $XT_DIR/shot.xwd.png)"
  xterm_key space
  [ "$(xterm_wait_exit 5)" = 0 ] || fail "scrtool show of $rec did not end well"
  end_terminal
done

# ---- the painter, in each display, the same keys ----------------------------
# painter MODE: a typed key, the help window and back, the shell escape and
# back, then Escape and N (leave without saving). Leaves the shots
# shell-MODE.xwd (in the shell) and left-MODE.xwd (after the end).
painter() {
  local mode=$1
  export VEMRA_DISPLAY=$mode VEMRA_PACE=fast SHELL=/bin/sh COMSPEC=/bin/sh
  xterm_start "$bin/qor" "$data/QOR.SCR" 2
  if [ "$mode" = pixels ]; then
    ref QOR.SCR 2 rec2.png
    # The record's rows, the cursor's row and the status line aside.
    wait_picture start.xwd rec2.png 2 24 ||
      fail "the painter's picture of record 2 is not its PNG export ($XT_DIR/start.xwd.png)"
    sleep 0.5  # the status line too
    xterm_shot before.xwd
    xterm_type "x"
    local i cells=""
    for ((i = 0; i < 25; i++)); do
      sleep 0.2
      xterm_shot typed.xwd
      cells=$(changed before.xwd typed.xwd)
      case " $cells" in *" 1,1 "*) break ;; esac
    done
    case " $cells" in *" 1,1 "*) ;; *) fail "typing x changed the cells $cells, not 1,1" ;; esac
    for cell in $cells; do
      case $cell in
        1,1 | 1,2 | 25,*) ;;
        *) fail "typing x also changed cell $cell (all: $cells)" ;;
      esac
    done
    sleep 0.5
    xterm_shot typed.xwd
    xterm_key F1
    wait_change typed.xwd help.xwd || fail "F1 showed no help"
    xterm_key Escape
    # The help window taken away: the picture as before it (the cursor's
    # cell aside, which blinks).
    wait_picture back.xwd rec2.png 2 24 ||
      fail "after the help window the picture is not whole ($XT_DIR/back.xwd.png)"
    sleep 0.5
    xterm_shot back.xwd
    cells=$(changed typed.xwd back.xwd)
    [ "$(echo $cells | wc -w)" -le 1 ] || fail "after the help window the cells $cells differ"
  else
    wait_drawn start.xwd
    sleep 0.5
    xterm_type "x"
    sleep 0.5
    xterm_key F1
    sleep 1
    xterm_key Escape
    sleep 0.5
  fi
  xterm_key F5
  sleep 1.5
  xterm_shot "shell-$mode.xwd"
  xterm_type "exit"
  xterm_key Return
  if [ "$mode" = pixels ]; then
    wait_picture shell-back.xwd rec2.png 2 24 ||
      fail "back from the shell the picture is not whole ($XT_DIR/shell-back.xwd.png)"
  else
    sleep 1
  fi
  sleep 0.5
  xterm_key Escape
  sleep 0.5
  xterm_key n
  [ "$(xterm_wait_exit 10)" = 0 ] || fail "the painter did not end well ($mode)"
  sleep 0.3
  xterm_shot "left-$mode.xwd"
  end_terminal
  unset VEMRA_DISPLAY
}
painter pixels
painter text
for what in shell left; do
  if ! "$check" same "$what-text.xwd" "$what-pixels.xwd"; then
    "$check" png "$what-pixels.xwd" "$what-pixels.png"
    fail "$what: with pixels the terminal shows otherwise than with text ($XT_DIR/$what-pixels.png)"
  fi
done

# ---- a signal ends the painter: as the text display leaves it ---------------
for sig in TERM SEGV; do
  for mode in pixels text; do
    VEMRA_DISPLAY=$mode VEMRA_PACE=fast xterm_start "$bin/qor" "$data/QOR.SCR" 2
    wait_drawn "$sig-$mode.xwd"
    sleep 1
    xterm_signal "$sig"
    xterm_wait_exit 10 >/dev/null
    sleep 0.3
    xterm_shot "$sig-$mode.xwd"
    end_terminal
  done
  if ! "$check" same "$sig-text.xwd" "$sig-pixels.xwd"; then
    "$check" png "$sig-pixels.xwd" "$sig-pixels.png"
    fail "SIG$sig: with pixels the terminal is left otherwise than with text ($XT_DIR/$sig-pixels.png)"
  fi
done
echo "PASS"
