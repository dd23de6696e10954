#!/usr/bin/env bash
# `make install` and `make uninstall` as a user runs them, in a tree of their
# own: PREFIX is given each time (a later plain install goes to /usr/local,
# and the library's data fallback follows), uninstall removes what install
# put under DESTDIR and nothing else, and the downstream test passes from a
# source path that holds a space.
set -uo pipefail
src="$(cd "$(dirname "$0")/../.." && pwd)"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/vemra-make-install.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
unset PREFIX DESTDIR VEMRA_DATA_DIR MAKEFLAGS MFLAGS MAKELEVEL

tree="$tmp/tree"
flags="-DCMAKE_BUILD_TYPE=Debug -DVEMRA_TESTS=OFF -DVEMRA_BENCH=OFF"
mk() { make -s -C "$src" BUILD="$tree" JOBS=4 CMAKE_FLAGS="$flags" "$@" >"$tmp/make.log" 2>&1 ||
         { cat "$tmp/make.log" >&2; fail "make $* failed"; }; }
# Whether the installed static library falls back to the data of prefix.
names_datadir() { grep -qaF "$2/share/vemra" "$(find "$1" -name libvemra.a | head -1)"; }

mk install PREFIX=/opt/first DESTDIR="$tmp/one"
[ -x "$tmp/one/opt/first/bin/vemra" ] || fail "make install PREFIX=/opt/first put no bin/vemra there"
# The configure step says nothing when all is well.
grep -E "^-- (Configuring|Generating|Build files)" "$tmp/make.log" && fail "make prints CMake's status lines"
# The Makefile builds with -Werror.
grep -q -- "-Werror" "$tree/CMakeFiles/vemra_pc.dir/flags.make" || fail "make builds without -Werror"
names_datadir "$tmp/one" /opt/first || fail "the library installed under /opt/first falls back elsewhere for its data"

# No PREFIX: /usr/local, not the prefix of the install before.
mk install DESTDIR="$tmp/two"
[ -x "$tmp/two/usr/local/bin/vemra" ] || fail "a plain make install did not go to /usr/local"
[ ! -e "$tmp/two/opt" ] || fail "a plain make install went to the PREFIX of the install before"
names_datadir "$tmp/two" /usr/local || fail "after a plain make install the library still falls back to /opt/first"
names_datadir "$tmp/two" /opt/first && fail "the library installed under /usr/local names /opt/first"

# Uninstall: every file of the install gone, vemra's own directories too;
# the other staging tree untouched.
before="$(find "$tmp/one" | sort)"
mk uninstall DESTDIR="$tmp/two"
left="$(find "$tmp/two" ! -type d)"
[ -z "$left" ] || fail "make uninstall left: $left"
left="$(cd "$tmp/two" && find . -type d -name vemra)"
[ -z "$left" ] || fail "make uninstall left vemra's directories: $left"
[ "$(find "$tmp/one" | sort)" = "$before" ] || fail "make uninstall of one staging tree touched another"

# The downstream test from a source path with a space in it.
ln -s "$src" "$tmp/with space"
bash "$tmp/with space/tests/install/downstream_test.sh" "$tree" >"$tmp/downstream.log" 2>&1 ||
  { cat "$tmp/downstream.log" >&2; fail "the downstream test fails from a path with a space"; }
echo "make install: ok"
