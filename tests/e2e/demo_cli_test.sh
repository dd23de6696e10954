#!/usr/bin/env bash
# The command line: --help and --version as any Unix program, nothing else,
# and a missing screen file reported on the terminal with status 1.
. "$(dirname "$0")/lib.sh"
vemra="$VEMRA_BIN_DIR/vemra"

out="$("$vemra" --help)" || e2e_fail "--help failed"
grep -q "^Usage: vemra" <<<"$out" || e2e_fail "--help: no usage line"
[ "$("$vemra" -h)" = "$out" ] || e2e_fail "-h is not --help"
out="$("$vemra" --version)" || e2e_fail "--version failed"
grep -Eq "^vemra [0-9]+\.[0-9]+" <<<"$out" || e2e_fail "--version: '$out'"
# The copyright and the licence, as GNU tools give them.
for line in "Copyright (C) 2026 the vemra developers" "License MIT: <https://opensource.org/licenses/MIT>" \
  "This is free software: you are free to change and redistribute it." \
  "There is NO WARRANTY, to the extent permitted by law."; do
  grep -qxF "$line" <<<"$out" || e2e_fail "--version has no line '$line': '$out'"
done
err="$("$vemra" --colour 2>&1 >/dev/null)"; rc=$?
[ "$rc" = 2 ] || e2e_fail "an unknown argument gave status $rc, expected 2"
[ "$err" = "vemra: unknown argument '--colour': vemra takes no arguments (try 'vemra --help')" ] ||
  e2e_fail "an unknown argument: stderr is '$err'"

# What was asked for cannot be written: a failure, not a success.
for arg in --help --version; do
  err="$("$vemra" "$arg" 2>&1 >/dev/full)"; rc=$?
  [ "$rc" = 1 ] || e2e_fail "$arg to a full disk gave status $rc, expected 1"
  grep -q "cannot write to standard output" <<<"$err" || e2e_fail "$arg to a full disk: '$err'"
done

# A mistaken setting: named with its values, status 2, before the terminal
# is touched (nothing at all on standard output).
while IFS='|' read -r setting expected; do
  out="$(env "$setting" "$vemra" </dev/null 2>"$E2E_DIR/err")"; rc=$?
  [ "$rc" = 2 ] || e2e_fail "$setting gave status $rc, expected 2"
  [ -z "$out" ] || e2e_fail "$setting: the program wrote '$out' to standard output"
  [ "$(cat "$E2E_DIR/err")" = "vemra: $expected" ] || e2e_fail "$setting: stderr is '$(cat "$E2E_DIR/err")'"
done <<'EOF'
VEMRA_PACE=slow|VEMRA_PACE is 'slow'; it takes original (the default) or fast
VEMRA_ADAPTER=vga|VEMRA_ADAPTER is 'vga'; it takes colour (the default) or mono
VEMRA_PALETTE=256|VEMRA_PALETTE is '256'; it takes cga (the default) or terminal
EOF

# No screen files anywhere: the program says so and ends with status 1,
# the message still readable afterwards.
E2E_ENV="VEMRA_PACE=fast VEMRA_DATA_DIR=$E2E_DIR/none"
e2e_start "$vemra"
e2e_wait_for "(C/B)?"
e2e_send c
e2e_wait_for "(Y/N)?"
e2e_send n
status="$(e2e_wait_exit 10)"
[ "$status" = 1 ] || e2e_fail "exit status $status, expected 1"
e2e_wait_for "Unable to open screen file: <vemra.scr>" 2
e2e_wait_for "Cannot continue..." 2
# Once the terminal is back, standard error names where the file was sought.
e2e_wait_for "vemra: screen file vemra.scr not found; looked for it as:" 2
e2e_wait_for "$E2E_DIR/vemra.scr" 2
e2e_wait_for "$E2E_DIR/none/vemra.scr (the data directory, VEMRA_DATA_DIR)" 2
echo "demo command line: ok"
