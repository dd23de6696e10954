#!/usr/bin/env bash
# The command line: --help and --version as any Unix program, nothing else,
# and a missing screen file reported on the terminal with status 1.
. "$(dirname "$0")/lib.sh"
vemra="$VEMRA_BIN_DIR/vemra"

out="$("$vemra" --help)" || e2e_fail "--help failed"
grep -q "^Usage: vemra" <<<"$out" || e2e_fail "--help: no usage line"
out="$("$vemra" --version)" || e2e_fail "--version failed"
grep -Eq "^vemra [0-9]+\.[0-9]+" <<<"$out" || e2e_fail "--version: '$out'"
err="$("$vemra" --colour 2>&1 >/dev/null)"; rc=$?
[ "$rc" = 2 ] || e2e_fail "an unknown argument gave status $rc, expected 2"
grep -q "Usage: vemra" <<<"$err" || e2e_fail "an unknown argument: no usage on stderr"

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
echo "demo command line: ok"
