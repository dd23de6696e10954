#!/usr/bin/env bash
# Runs each fuzzer for FUZZ_SECONDS (default 60) from its seeds; fails on any
# finding. fuzz/NAME.options, if there, holds libFuzzer flags for NAME (the
# default is -max_len=16384). A finding is written into fuzz/regressions/NAME/, where
# `make test` runs it from then on: mend the fault, and commit the input.
#
#   run.sh BIN_DIR NAME...
set -u
here="$(cd "$(dirname "$0")" && pwd)"
bin="$1"
shift
seconds="${FUZZ_SECONDS:-60}"
work="$(mktemp -d "${TMPDIR:-/tmp}/vemra-fuzz.XXXXXX")"
trap 'rm -rf "$work"' EXIT
failed=()
for name in "$@"; do
  mkdir -p "$work/$name" "$here/regressions/$name"
  echo "fuzz $name: ${seconds} s"
  # Options of a target of its own (fuzz/NAME.options, libFuzzer flags), if any.
  options=(-max_len=16384)
  [ -f "$here/$name.options" ] && read -r -a options <"$here/$name.options"
  # New inputs go to a scratch corpus; the seeds stay as they are.
  if ! "$bin/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "${options[@]}" \
      -print_final_stats=1 -artifact_prefix="$here/regressions/$name/" \
      "$work/$name" "$here/corpus/$name" >"$work/$name.log" 2>&1; then
    tail -n 60 "$work/$name.log" >&2
    failed+=("$name")
    echo "fuzz $name: FINDING (input kept in fuzz/regressions/$name/)" >&2
  else
    grep -E '^stat::number_of_executed_units' "$work/$name.log" | sed "s/^/fuzz $name: /"
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: no findings"
