#!/usr/bin/env bash
# qor's command line: --help and --version, no terminal, the painter's own
# screen file missing (messages, status 1, the terminal given back), and
# host paths as a user types them.
. "$(dirname "$0")/lib.sh"
qor="$VEMRA_BIN_DIR/qor"

out="$("$qor" --help)" || e2e_fail "--help failed"
grep -q "^Usage: qor \[--pixels\] \[FILE \[N\]\] \[/B\] \[/S\] \[/M\]" <<<"$out" || e2e_fail "--help: no usage line"
# -h is --help: no switch letter of the painter's.
[ "$("$qor" -h)" = "$("$qor" --help)" ] || e2e_fail "-h is not --help"
[ "$("$qor" three.scr -h)" = "$("$qor" --help)" ] || e2e_fail "qor FILE -h is not --help"
out="$("$qor" --version)" || e2e_fail "--version failed"
grep -Eq "^qor [0-9]+\.[0-9]+" <<<"$out" || e2e_fail "--version: '$out'"
# The copyright and the licence, as GNU tools give them.
for line in "Copyright (C) 2026 the vemra developers" "License MIT: <https://opensource.org/licenses/MIT>" \
  "This is free software: you are free to change and redistribute it." \
  "There is NO WARRANTY, to the extent permitted by law."; do
  grep -qxF "$line" <<<"$out" || e2e_fail "--version has no line '$line': '$out'"
done
"$qor" </dev/null >/dev/null 2>&1; rc=$?
[ "$rc" = 2 ] || e2e_fail "without a terminal: status $rc, expected 2"

# An unknown option is a usage error of one line, found before the terminal
# is looked at; a file named like an option is given with its directory.
for option in --bogus -H -x -bx -hb -; do
  err="$("$qor" "$option" </dev/null 2>&1 >/dev/null)"; rc=$?
  [ "$rc" = 2 ] || e2e_fail "qor $option: status $rc, expected 2"
  [ "$err" = "qor: unknown option '$option' (try 'qor --help')" ] || e2e_fail "qor $option: '$err'"
done
for words in "-b" "-sm" "./-x"; do
  err="$("$qor" $words </dev/null 2>&1 >/dev/null)"
  grep -q "run it in a terminal" <<<"$err" || e2e_fail "qor $words was refused: '$err'"
done

# Command lines refused before the terminal is looked at: the message (text
# from the command line quoted, so that no control character reaches the
# terminal) and the status. A FIFO would hold qor in open() for ever.
mkfifo "$E2E_DIR/f.scr"
mkdir -p "$E2E_DIR/dir.scr"
long="$(printf 'n%.0s' $(seq 4100)).scr"
esc=$'\033'
bel=$'\007'
while IFS='|' read -r status want args; do
  eval "set -- $args"
  err="$(cd "$E2E_DIR" && "$qor" "$@" </dev/null 2>&1 >/dev/null)"; rc=$?
  [ "$rc" = "$status" ] || e2e_fail "qor $args: status $rc, expected $status ('$err')"
  [ "$err" = "$want" ] || e2e_fail "qor $args: '$err', expected '$want'"
done <<EOF_CASES
2|qor: screen number '-1': a screen number cannot be negative; screens are numbered from 1 (try 'qor --help')|three.scr -1
2|qor: screen number '-20': a screen number cannot be negative; screens are numbered from 1 (try 'qor --help')|-b three.scr -20
2|qor: unknown option '-1' (try 'qor --help')|-1
2|qor: unknown option '-x\\033]0;PWNED\\a' (try 'qor --help')|three.scr "-x\${esc}]0;PWNED\${bel}"
1|qor: the screen file 'f.scr' cannot be opened: it is a FIFO, not a regular file|f.scr
1|qor: the screen file 'F.SCR' cannot be opened: it is a FIFO, not a regular file|F.SCR 2 /b
1|qor: the screen file 'dir.scr' cannot be opened: it is a directory, not a regular file|dir.scr
1|qor: the screen file '/dev/null' cannot be opened: it is a device, not a regular file|/dev/null
1|qor: the screen file cannot be opened: its name is longer than the 4095 characters this system takes|"\$long"
EOF_CASES
[ -p "$E2E_DIR/f.scr" ] || e2e_fail "the FIFO is gone"

# vemra quotes the word it refuses too.
err="$("$VEMRA_BIN_DIR/vemra" "a${esc}[2Jb" </dev/null 2>&1 >/dev/null)"; rc=$?
[ "$rc" = 2 ] || e2e_fail "vemra WORD: status $rc"
[ "$err" = "vemra: unknown argument 'a\\033[2Jb': vemra takes no arguments (try 'vemra --help')" ] \
  || e2e_fail "vemra WORD: '$err'"
grep -q "as ./-name" <<<"$("$qor" --help)" || e2e_fail "--help does not say how to name a file -x"

# No QOR.SCR anywhere.
mkdir -p "$E2E_DIR/none" "$E2E_DIR/bin"
E2E_ENV="VEMRA_PACE=fast VEMRA_DATA_DIR=$E2E_DIR/none PATH=$E2E_DIR/bin:/usr/bin:/bin"
e2e_start sh -c 'stty -a >before; "$0"; echo $? >status; stty -a >after; echo "wrapper: done"; exec sleep 60' "$qor"
e2e_wait_for "wrapper: done"
[ "$(cat "$E2E_DIR/status")" = 1 ] || e2e_fail "status $(cat "$E2E_DIR/status"), expected 1"
e2e_wait_for "Unable to open screen file: <QOR.SCR>" 2
diff -u "$E2E_DIR/before" "$E2E_DIR/after" >&2 || e2e_fail "the terminal settings changed"

# A short QOR.SCR: the record read fails with its messages.
head -c 5000 /dev/zero >"$E2E_DIR/none/QOR.SCR"
e2e_start "$qor"
[ "$(e2e_wait_exit 10)" = 1 ] || e2e_fail "a short QOR.SCR did not end with status 1"
e2e_wait_for "Unable to read attempted record in file: <QOR.SCR>" 2

# An absolute path in any case, longer than 64 characters, is a file name,
# not a switch; the status line shows the end of it, as it was typed.
data="$E2E_DIR/data"
mkdir -p "$data"
if [ -s "$VEMRA_DATA_DIR/QOR.SCR" ]; then cp "$VEMRA_DATA_DIR/QOR.SCR" "$data/"; else
  head -c 76000 /dev/zero | tr '\0' '\037' >"$data/QOR.SCR"; fi
deep="$E2E_DIR/Pictures/a-folder-with-a-name-long-enough-to-pass-sixty-four"
mkdir -p "$deep"
printf 'Q\007%.0s' $(seq 4000) >"$deep/Two.scr"
E2E_ENV="VEMRA_PACE=fast VEMRA_DATA_DIR=$data"
e2e_start "$qor" "$deep/two.SCR" 2
# Row 25 of the record (Q in every cell) never shows between the status
# texts.
e2e_wait_for "Row=1   Col=1    COLOR   Rep   F1=Help   File: ...sixty-four/two.SCRScreen: 2"
e2e_screen | sed -n 1p | grep -qx 'Q\{80\}' || e2e_fail "screen 2 of the file is not shown"
e2e_send Escape
[ "$(e2e_wait_exit 10)" = 0 ] || e2e_fail "qor did not end with status 0"

# A Unix-spelled switch before the file name: the name is still the file to
# open, not more switch letters (M of MENU would play macro.dat).
cp "$deep/Two.scr" "$deep/menu.scr"
printf 'ZZZ' >"$E2E_DIR/macro.dat"
if [ -s "$VEMRA_DATA_DIR/QOR.BW" ]; then cp "$VEMRA_DATA_DIR/QOR.BW" "$data/"; else
  cp "$data/QOR.SCR" "$data/QOR.BW"; fi
e2e_start "$qor" -b "$deep/menu.scr" 2
e2e_wait_for "File: ...ixty-four/menu.scrScreen: 2"
e2e_screen | sed -n 1p | grep -qx 'Q\{80\}' || e2e_fail "qor -b FILE 2: screen 2 is not shown as it is"
e2e_send Escape
[ "$(e2e_wait_exit 10)" = 0 ] || e2e_fail "qor -b FILE 2 did not end with status 0"
echo "qor command line: ok"
