#!/usr/bin/env bash
# A missing test dependency fails `make test`, saying what to install: a tree
# configured without GoogleTest still has the end-to-end tests and one test
# that fails naming GoogleTest; without tmux each end-to-end test fails
# naming tmux.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/vemra-build.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake -S "$source_dir" -B "$tmp/tree" --log-level=WARNING -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DVEMRA_BENCH=OFF >"$tmp/configure.log" 2>&1 || { cat "$tmp/configure.log" >&2; fail "configure failed"; }
grep -q "GoogleTest not found" "$tmp/configure.log" || fail "configure did not warn about GoogleTest"
# A plain configure, as distributions run it, does not turn warnings into
# errors (the Makefile does).
grep -q -- "-Werror" "$tmp/tree/CMakeFiles/vemra_pc.dir/flags.make" &&
  fail "a plain CMake configure builds with -Werror"
listed="$(cd "$tmp/tree" && ctest -N)"
grep -q "googletest_missing" <<<"$listed" || fail "no test reports the missing GoogleTest: $listed"
grep -q "e2e_demo_cli" <<<"$listed" || fail "the end-to-end tests depend on GoogleTest: $listed"
out="$(cd "$tmp/tree" && ctest -R googletest_missing --output-on-failure 2>&1)" && fail "ctest passed without GoogleTest"
grep -q "GoogleTest is not installed.*libgtest-dev" <<<"$out" || fail "no message naming GoogleTest: $out"

# No tmux on the PATH: only what the script needs before it looks for tmux.
mkdir "$tmp/bin"
ln -s "$(command -v dirname)" "$tmp/bin/dirname"
err="$(env -i PATH="$tmp/bin" "$BASH" "$here/demo_cli_test.sh" 2>&1 >/dev/null)"; rc=$?
[ "$rc" = 1 ] || fail "without tmux an end-to-end test ended with status $rc, expected 1"
grep -q "tmux is not installed" <<<"$err" || fail "without tmux: '$err'"
echo "build requirements: ok"
