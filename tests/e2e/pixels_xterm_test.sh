#!/bin/bash
# The pixel display in a real terminal: xterm as a VT340 (sixel) under Xvfb.
# A shipped record shown by scrtool is, pixel for pixel, its PNG export; a
# key typed in the painter changes its cell (and the cursor's and the
# status line's) only; and every way out leaves the terminal as the text
# display leaves it, with no picture.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xterm_lib.sh"
xterm_require
xterm_require_pictures

bin=${VEMRA_BIN_DIR:?}
data=${VEMRA_DATA_DIR:?}
check="$bin/xwdcheck"
cd "$XT_DIR" || exit 1

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Waits until the window shows the picture (the program may still be
# drawing): a shot every 0.2 s for up to S seconds; the last is left in FILE.
wait_picture() {
  local shot=$1 png=$2 limit=${3:-10} i
  for ((i = 0; i < limit * 5; i++)); do
    xterm_shot "$shot"
    "$check" picture "$shot" "$png" 2>"$XT_DIR/why" && return 0
    sleep 0.2
  done
  "$check" png "$shot" "$shot.png"
  cat "$XT_DIR/why" >&2
  return 1
}

# Waits up to S seconds until the window shows a drawn screen (with
# "picture": a sixel picture); the shot is left in FILE.
wait_drawn() {
  local shot=$1 what=${2:-drawn} limit=${3:-10} i
  for ((i = 0; i < limit * 5; i++)); do
    xterm_shot "$shot"
    if [ "$what" = picture ]; then
      "$check" nopicture "$shot" 2>/dev/null || return 0
    else
      "$check" drawn "$shot" && return 0
    fi
    sleep 0.2
  done
  fail "the program drew nothing in $limit s"
}

# ---- a shipped record is its PNG export -------------------------------------
for rec in "QOR.SCR 1" "vemra.scr 2"; do
  set -- $rec
  "$bin/scrtool" export --format png -r "$2" -o "ref.png" "$data/$1" || fail "export of $rec"
  xterm_start "$bin/scrtool" show --pixels "$data/$1" "$2"
  wait_picture shot.xwd ref.png || fail "scrtool show --pixels of $rec is not its PNG export (shot: $XT_DIR/shot.xwd.png)"
  xterm_key space
  [ "$(xterm_wait_exit 5)" = 0 ] || fail "scrtool show of $rec did not end well"
  kill "$XT_XTERM_PID" 2>/dev/null
  wait "$XT_XTERM_PID" 2>/dev/null
done

# ---- the last screen after each way out: as the text display leaves it ------
# run_out MODE NAME: starts the scene in xterm with VEMRA_DISPLAY=MODE, ends it
# the scene's way, and leaves a shot of what is left in NAME-MODE.xwd.
run_out() {
  local mode=$1 name=$2 what=drawn
  [ "$mode" = pixels ] && what=picture
  export VEMRA_DISPLAY=$mode VEMRA_PACE=fast
  case $name in
    show-key)
      xterm_start "$bin/scrtool" show "$data/QOR.SCR" 3
      wait_drawn "$name-$mode.xwd" "$what"
      xterm_key space ;;
    qor-term | qor-segv)
      xterm_start "$bin/qor" "$data/QOR.SCR" 2
      wait_drawn "$name-$mode.xwd" "$what"
      sleep 0.5  # the status line too
      xterm_signal "$([ "$name" = qor-term ] && echo TERM || echo SEGV)" ;;
    qor-term-one-screen)
      # A terminal description without an alternate screen: the picture
      # is the only screen there is, and must be taken off it.
      xterm_start env TERM=vt220 "$bin/qor" "$data/QOR.SCR" 2
      wait_drawn "$name-$mode.xwd" "$what"
      sleep 0.5
      xterm_signal TERM ;;
    qor-shell)
      # F5: the shell escape; the shell prints a line and waits.
      SHELL=/bin/sh COMSPEC=/bin/sh xterm_start "$bin/qor" "$data/QOR.SCR" 2
      wait_drawn "$name-$mode.xwd" "$what"
      sleep 0.5
      xterm_shot "$name-$mode-before.xwd"
      xterm_key F5 ;;
  esac
  if [ "$name" = qor-shell ]; then
    sleep 1.5
  else
    xterm_wait_exit 10 >/dev/null
    sleep 0.3
  fi
  xterm_shot "$name-$mode.xwd"
  if [ "$name" = qor-shell ]; then
    xterm_type "exit"
    xterm_key Return
    wait_drawn "$name-$mode-back.xwd" "$what"
    sleep 0.5
    xterm_shot "$name-$mode-back.xwd"
  fi
  kill "$XT_XTERM_PID" 2>/dev/null
  wait "$XT_XTERM_PID" 2>/dev/null
  unset VEMRA_DISPLAY
}

for name in show-key qor-term qor-segv qor-shell qor-term-one-screen; do
  run_out pixels "$name"
  if ! "$check" nopicture "$name-pixels.xwd"; then
    "$check" png "$name-pixels.xwd" "$name-pixels.png"
    fail "$name: the picture is still there ($XT_DIR/$name-pixels.png)"
  fi
  # With one screen the text display leaves its last frame; the picture goes.
  [ "$name" = qor-term-one-screen ] && continue
  run_out text "$name"
  if ! "$check" same "$name-text.xwd" "$name-pixels.xwd"; then
    "$check" png "$name-pixels.xwd" "$name-pixels.png"
    fail "$name: with pixels the terminal is left otherwise than with text ($XT_DIR/$name-pixels.png)"
  fi
done
# Back from the shell, the painter's picture is whole again: as before it
# (the cursor's cell aside, which blinks).
changed=$("$check" cells qor-shell-pixels-before.xwd qor-shell-pixels-back.xwd "$XT_CELL_W" "$XT_CELL_H" | tr '\n' ' ')
[ "$(echo $changed | wc -w)" -le 1 ] ||
  fail "back from the shell the picture differs in the cells $changed ($XT_DIR/qor-shell-pixels-back.xwd)"

# ---- a key typed in the painter: its cell changes, and nothing else ---------
export VEMRA_PACE=fast
xterm_start "$bin/qor" --pixels
wait_drawn before.xwd picture
sleep 0.5
xterm_shot before.xwd
xterm_type "x"
for ((i = 0; i < 25; i++)); do
  sleep 0.2
  xterm_shot after.xwd
  changed=$("$check" cells before.xwd after.xwd "$XT_CELL_W" "$XT_CELL_H" | tr '\n' ' ')
  case " $changed" in *" 1,1 "*) break ;; esac
done
# The typed cell, the cursor's new cell, and the status line's column.
case " $changed" in
  *" 1,1 "*) ;;
  *) fail "typing x changed the cells $changed, not 1,1" ;;
esac
for cell in $changed; do
  case $cell in
    1,1 | 1,2 | 25,*) ;;
    *) fail "typing x also changed cell $cell (all: $changed)" ;;
  esac
done
kill "$XT_XTERM_PID" 2>/dev/null
wait "$XT_XTERM_PID" 2>/dev/null

# ---- a terminal of 25 rows that stays so: text, with a note --------------
xterm_start -g 80x25 sh -c "'$bin/scrtool' show --pixels '$data/QOR.SCR' 1 2>'$XT_DIR/note'"
wait_drawn shot.xwd
xterm_key space
xterm_wait_exit 5 >/dev/null
grep -q "^scrtool: showing text: sixel pictures need a terminal of at least 26 rows" note ||
  fail "no note for a terminal of 25 rows: $(cat note)"
echo "PASS"
