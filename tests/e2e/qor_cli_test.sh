#!/usr/bin/env bash
# qor's command line: --help and --version, no terminal, the painter's own
# screen file missing (messages, status 1, the terminal given back), and
# host paths as a user types them.
. "$(dirname "$0")/lib.sh"
qor="$VEMRA_BIN_DIR/qor"

out="$("$qor" --help)" || e2e_fail "--help failed"
grep -q "^Usage: qor \[FILE \[N\]\] \[/B\] \[/S\] \[/M\]" <<<"$out" || e2e_fail "--help: no usage line"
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
for option in --bogus -h -x -bx -; do
  err="$("$qor" "$option" </dev/null 2>&1 >/dev/null)"; rc=$?
  [ "$rc" = 2 ] || e2e_fail "qor $option: status $rc, expected 2"
  [ "$err" = "qor: unknown option '$option' (try 'qor --help')" ] || e2e_fail "qor $option: '$err'"
done
for words in "-b" "-sm" "./-x"; do
  err="$("$qor" $words </dev/null 2>&1 >/dev/null)"
  grep -q "run it in a terminal" <<<"$err" || e2e_fail "qor $words was refused: '$err'"
done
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
# not a switch; the status line shows its first 21 characters.
data="$E2E_DIR/data"
mkdir -p "$data"
if [ -s "$VEMRA_DATA_DIR/QOR.SCR" ]; then cp "$VEMRA_DATA_DIR/QOR.SCR" "$data/"; else
  head -c 60000 /dev/zero | tr '\0' '\037' >"$data/QOR.SCR"; fi
deep="$E2E_DIR/Pictures/a-folder-with-a-name-long-enough-to-pass-sixty-four"
mkdir -p "$deep"
printf 'Q\007%.0s' $(seq 4000) >"$deep/Two.scr"
E2E_ENV="VEMRA_PACE=fast VEMRA_DATA_DIR=$data"
e2e_start "$qor" "$deep/two.SCR" 2
shown="$(printf '%s' "$deep/TWO.SCR" | tr a-z A-Z | cut -c1-21)"
e2e_wait_for "File:Q${shown}Screen:Q2  Q"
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
shown="$(printf '%s' "$deep/MENU.SCR" | tr a-z A-Z | cut -c1-21)"
e2e_wait_for "File:Q${shown}Screen:Q2  Q"
e2e_screen | sed -n 1p | grep -qx 'Q\{80\}' || e2e_fail "qor -b FILE 2: screen 2 is not shown as it is"
e2e_send Escape
[ "$(e2e_wait_exit 10)" = 0 ] || e2e_fail "qor -b FILE 2 did not end with status 0"
echo "qor command line: ok"
