#!/usr/bin/env bash
# A program that uses the library without installing a backend: its console
# text reaches standard output however it ends, a wait for a key ends it with
# a message and status 2 (not an abort), dos_exit keeps its status.
set -u
prog="$VEMRA_BIN_DIR/batchprog"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/vemra-batch.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

run() { "$prog" "$@" </dev/null >"$tmp/out" 2>"$tmp/err"; echo $?; }

rc="$(run text)"
[ "$rc" = 0 ] || fail "text: status $rc: $(cat "$tmp/err")"
[ "$(cat "$tmp/out")" = "hello 42 café" ] || fail "text: standard output is '$(cat "$tmp/out")'"

rc="$(run key)"
[ "$rc" = 2 ] || fail "key: status $rc, expected 2: $(cat "$tmp/err")"
[ "$(cat "$tmp/out")" = "hello 42 café" ] || fail "key: standard output is '$(cat "$tmp/out")'"
grep -q "^batchprog: the program waits for a key, but there is no keyboard" "$tmp/err" ||
  fail "key: message is '$(cat "$tmp/err")'"

rc="$(run exit)"
[ "$rc" = 3 ] || fail "exit: status $rc, expected 3: $(cat "$tmp/err")"
[ "$(cat "$tmp/out")" = "$(printf 'hello 42 café\nbye')" ] || fail "exit: standard output is '$(cat "$tmp/out")'"
[ -s "$tmp/err" ] && fail "exit: unexpected message '$(cat "$tmp/err")'"
echo "batch: ok"
