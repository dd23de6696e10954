#!/usr/bin/env bash
# The shell escape while a paste is still coming in: the terminal is cooked
# for the interpreter, so the paste's Ctrl-C, Ctrl-\ and Ctrl-Z bytes signal
# whoever is in the foreground. They are the interpreter's: the program is
# neither ended nor stopped, shows its picture again afterwards and ends
# with its own status when asked.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/sane_lib.sh"
qor="$VEMRA_BIN_DIR/qor"
vemra="$VEMRA_BIN_DIR/vemra"

# As start_wrapped, but the program runs as a job of a shell with job
# control, as from a person's shell: in a process group of its own, in the
# terminal's foreground, so that the terminal's signals reach it and its
# children only, and a stop shows as status 148.
start_job() {
  rm -f "$E2E_DIR"/before "$E2E_DIR"/after "$E2E_DIR"/status "$SANE_PID"
  E2E_ENV="VEMRA_PACE=fast COMSPEC=/bin/true"
  e2e_start bash -m -c 'stty -a >before; sh -c '\''echo $$ >pid.tmp; mv pid.tmp pid; exec "$@"'\'' inner "$@"; echo $? >status; stty -a >after; echo "wrapper: done"; exec sleep 60' wrapper "$@"
}

# A stopped program is still there, but its state says T.
running() {  # PID: alive and neither stopped nor ended
  local state
  state="$(sed -e 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1)"
  [ -n "$state" ] && [ "$state" != T ] && [ "$state" != t ] && [ "$state" != Z ]
}
# Pastes the bytes of FILE as one tmux paste (written as fast as the program
# takes them).
paste_file() {
  e2e_tmux load-buffer -b flood "$1"
  e2e_tmux paste-buffer -b flood -d -r -t e2e
}
# KEY-BYTES BYTE COUNT: the key's bytes, then COUNT times the byte (hex).
make_paste() {
  { printf "$1"; head -c "$3" /dev/zero | tr '\0' "\\$(printf %03o "0x$2")"; } >"$E2E_DIR/paste"
}
picture_holds() {  # TEXT: in the picture's rows, read on across the wrap
  local rows
  rows="$(e2e_screen | sed -n '1,24p' | tr -d '\n')"
  printf '%s%s' "$rows" "$rows" | grep -qF "$1"
}
glyph() {  # the code page 437 glyph of a control byte, as the screen shows it
  case "$1" in 03) printf '♥' ;; 1c) printf '∟' ;; 1a) printf '→' ;; esac
}
gone() {  # WHAT
  sleep 0.5  # for the status
  e2e_fail "$1: the program was ended or stopped (status $(cat "$E2E_DIR/status" 2>/dev/null))"
}
stays_up() {  # PID WHAT: the program keeps running for a while
  local i
  for ((i = 0; i < 50; i++)); do
    running "$1" || gone "$2"
    sleep 0.02
  done
}

# One case a run, so that the cases run side by side:
#   shell_signals_test.sh qor|form BYTE    the paste of BYTE after the escape
#   shell_signals_test.sh random SEED      random bytes into the phone field
# With no arguments, every case in turn.
part="${1:-all}"
bytes="${2:-03 1c 1a}"
seeds="${2:-2 4}"

# vemra from its start to the form's first field.
to_the_form() {
  e2e_demo_to_menu
  e2e_send d
  e2e_wait_for "A mailing-list form"
  e2e_send Space
  e2e_wait_for "Enter the full name."
}

for byte in $bytes; do
  [ "$part" = all ] || [ "$part" = qor ] || [ "$part" = form ] || break
  if [ "$part" != form ]; then
  # The painter: F5, with the interpreter gone at once.
  start_job "$qor"
  pid="$(wait_pid)"
  e2e_wait_for "File: New File"
  e2e_type "Hello"
  e2e_wait_for "Hello"
  make_paste '\033[15~' "$byte" 20000
  paste_file "$E2E_DIR/paste"
  stays_up "$pid" "qor, F5 and 0x$byte"
  # Typed after the paste: on the screen once the paste has been taken.
  e2e_type "OK!"
  # However many of the pasted bytes the painter typed, "OK!" may run over
  # the end of a row, or over the end of the picture, where typing goes on
  # at row 1: looked for in the rows joined, twice over.
  for ((i = 0; i < 3000; i++)); do
    picture_holds 'OK!' && break
    sleep 0.02
  done
  picture_holds 'OK!' || e2e_fail "qor, F5 and 0x$byte: 'OK!' never showed"
  running "$pid" || gone "qor, F5 and 0x$byte"
  # The painter's picture, drawn again after the escape: the keys the paste
  # typed (the painter types control codes as their glyphs), what was typed
  # before and after it, and the status line; nothing the terminal echoed
  # while it was cooked.
  g="$(glyph "$byte")"
  stray="$(e2e_screen | sed -n '1,24p' | sed -e "s/[${g}HeloOK! ]//g" | tr -d '\n')"
  [ -z "$stray" ] || e2e_fail "qor, F5 and 0x$byte: the picture holds '$stray'"
  [ "$(e2e_screen | sed -n '1,24p' | grep -c '')" = 24 ] || e2e_fail "qor: not 24 picture rows"
  # The status line may still be on its way in the frame after the last key.
  e2e_wait_row 25 '^Row=.*Col=.*COLOR' 20
  e2e_send Escape
  sleep 0.3  # a key right after Escape would read as Alt and that key
  e2e_send n
  check_sane "qor, F5 and 0x$byte" 0
  e2e_tmux kill-server
  fi
  [ "$part" != qor ] || continue

  # The demonstration's form: Alt-1 in a field, whose control codes are
  # ignored, so the form is exactly as it was.
  start_job "$vemra"
  pid="$(wait_pid)"
  to_the_form
  e2e_type "Jo"
  e2e_wait_for "Jo▬"
  before="$(e2e_screen)"
  make_paste '\0331' "$byte" 20000
  paste_file "$E2E_DIR/paste"
  stays_up "$pid" "vemra's form, Alt-1 and 0x$byte"
  e2e_type "hn"
  e2e_wait_for "John▬" 60
  running "$pid" || gone "vemra's form, Alt-1 and 0x$byte"
  want="$(printf '%s\n' "$before" | sed -e '5s/Jo▬▬/John/')"
  # The last frame may still be on its way when "John" shows.
  for ((i = 0; i < 250; i++)); do
    [ "$(e2e_screen)" = "$want" ] && break
    sleep 0.02
  done
  if ! diff <(printf '%s\n' "$want") <(e2e_screen) >&2; then
    e2e_fail "vemra's form, Alt-1 and 0x$byte: the form is not as it was"
  fi
  e2e_send Escape
  e2e_wait_gone "Enter the full name."
  e2e_send Space
  e2e_wait_for "Main menu"
  e2e_send e
  check_sane "vemra's form, Alt-1 and 0x$byte" 0
  e2e_tmux kill-server
done

# Random bytes into the phone field: among them Alt-1 (the escape), the
# three signalling bytes, and keys that move in the form, leave it or take
# the demonstration anywhere, up to its exit sequence. Whatever they do, no
# signal of theirs ends or stops the program. (With these seeds the bytes
# do reach an escape with signalling bytes still to come.)
for seed in $seeds; do
  [ "$part" = all ] || [ "$part" = random ] || break
  start_job "$vemra"
  pid="$(wait_pid)"
  to_the_form
  e2e_send Enter Enter Enter Enter Enter
  e2e_wait_for "Enter the phone number."
  LC_ALL=C awk -v seed="$seed" \
    'BEGIN { srand(seed); for (i = 0; i < 100000; i++) printf "%c", int(rand() * 256) }' \
    >"$E2E_DIR/paste"
  paste_file "$E2E_DIR/paste"
  for ((i = 0; i < 250; i++)); do
    if ! running "$pid"; then
      # Ended: only by its own exit, with its own status.
      sleep 0.5
      status="$(cat "$E2E_DIR/status" 2>/dev/null)"
      [ -n "$status" ] || e2e_fail "random paste $seed: the program was stopped or its job ended"
      [ "$status" -lt 128 ] || e2e_fail "random paste $seed: the program was ended by signal $((status - 128))"
      break
    fi
    sleep 0.02
  done
  e2e_tmux kill-server
done
echo "shell signals: ok"
