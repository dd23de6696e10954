#!/usr/bin/env bash
# The manual pages render without a warning, and each program's --help and
# its page (and scrtool's bash completion) name the same commands, options
# and variables.
set -u
src="$(cd "$(dirname "$0")/../.." && pwd)"
bin="$1"
fail=0
problem() { echo "FAIL: $*" >&2; fail=1; }

command -v man >/dev/null || { echo "SKIPPED: man is not installed"; exit 77; }

for page in "$src"/man/*.[0-9]; do
  for locale in C C.UTF-8; do
    warnings="$(LANG=$locale LC_ALL=$locale MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
    [ -z "$warnings" ] || problem "$(basename "$page") in $locale: $warnings"
  done
  LANG=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "^NAME" ||
    problem "$(basename "$page") renders no NAME section"
done

# The words of a --help text that are options, commands or variables.
options_of() { grep -oE '(^|[ [,(])--?[a-z][a-z0-9-]*' | sed 's/^[ [,(]//' | sort -u; }
rendered() { LANG=C.UTF-8 MANWIDTH=200 man -l "$src/man/$1" 2>/dev/null | sed 's/‐/-/g'; }

page="$(rendered scrtool.1)"
completion="$(cat "$src/completion/scrtool.bash")"
for command in "" compile decompile list show export import sauce diff merge check; do
  help="$("$bin/scrtool" $command --help)" || problem "scrtool $command --help failed"
  for word in $(printf '%s\n' "$help" | options_of); do
    grep -qe "$word" <<<"$page" || problem "scrtool $command --help names $word, scrtool(1) does not"
    [ "$word" = -h ] || grep -qe "$word" <<<"$completion" ||
      problem "scrtool $command --help names $word, the completion does not"
  done
  if [ -n "$command" ]; then
    grep -qE "^ +scrtool $command" <<<"$page" || problem "scrtool(1) has no synopsis of $command"
    grep -qw "$command" <<<"$completion" || problem "the completion does not know $command"
    grep -qE "^  $command " <<<"$("$bin/scrtool" --help)" || problem "scrtool --help does not list $command"
  fi
done
# Every option scrtool(1) lists is one scrtool knows.
for word in $(rendered scrtool.1 | sed -n '/^OPTIONS/,/^FORMATS/p' | grep -oE '^ {7}--?[a-z][a-z-]*'); do
  all_help="$(for c in "" compile decompile list show export import sauce diff merge check; do "$bin/scrtool" $c --help; done)"
  grep -qe "$word" <<<"$all_help" || problem "scrtool(1) lists $word, no --help of scrtool does"
done

if [ -x "$bin/vemra" ]; then
  page="$(rendered vemra.1)"
  for word in $("$bin/vemra" --help | grep -oE 'VEMRA_[A-Z_]+|--[a-z]+' | sort -u); do
    grep -qe "$word" <<<"$page" || problem "vemra --help names $word, vemra(1) does not"
  done
fi
if [ -x "$bin/qor" ]; then
  page="$(rendered qor.1)"
  for word in $("$bin/qor" --help | grep -oE '(^|[ [,(])(--?[a-z][a-z-]*|/[A-Z])' | sed 's/^[ [,(]//' | sort -u); do
    [ "$word" = -h ] || grep -qe "$word" <<<"$page" || problem "qor --help names $word, qor(1) does not"
  done
fi

[ "$fail" = 0 ] && echo "manual pages: ok"
exit "$fail"
