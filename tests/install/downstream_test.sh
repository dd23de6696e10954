#!/usr/bin/env bash
# The library as a downstream developer meets it: installed under another
# prefix through a DESTDIR staging directory, the example program built
# against that tree through CMake and through pkg-config, and run; the
# installed programs find their data under the prefix they were installed to.
build="$(cd "$1" && pwd)"
src="$(cd "$(dirname "$0")/../.." && pwd)"
. "$src/tests/e2e/lib.sh"
set -eo pipefail
unset VEMRA_DATA_DIR

prefix=/opt/vemra-downstream
stage="$E2E_DIR/stage"
DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >"$E2E_DIR/install.log" ||
  { cat "$E2E_DIR/install.log" >&2; e2e_fail "cmake --install failed"; }
root="$stage$prefix"
[ -d "$root" ] || e2e_fail "nothing installed under DESTDIR$prefix"
libdir="$(dirname "$(find "$root" -name libvemra.a | head -1)")"
[ -f "$libdir/libvemra.a" ] || e2e_fail "no libvemra.a"

for f in include/vemra/vemra.h include/vemra/screenlib/screenfile.h include/vemra/platform/pc.h \
         share/vemra/vemra.scr share/vemra/vemra.bw bin/scrtool bin/vemra \
         share/man/man1/vemra.1 share/man/man1/scrtool.1 share/man/man5/screen-source.5 \
         share/bash-completion/completions/scrtool share/doc/vemra/LICENSE; do
  [ -e "$root/$f" ] || e2e_fail "$f is not installed"
done
# The installed README's relative links lead to installed files.
readme="$root/share/doc/vemra/README.md"
[ -f "$readme" ] || e2e_fail "README.md is not installed"
for link in $(grep -o '](\([^)#]*\))' "$readme" | sed 's/^](//; s/)$//' | sort -u); do
  case "$link" in *://*) continue ;; esac
  [ -e "$(dirname "$readme")/$link" ] || e2e_fail "the installed README links to $link, which is not installed"
done
for f in libvemra.so pkgconfig/vemra.pc cmake/vemra/vemraConfig.cmake cmake/vemra/vemraTargets.cmake; do
  [ -e "$libdir/$f" ] || e2e_fail "$f is not installed in $libdir"
done
if [ -x "$build/bin/qor" ]; then
  [ -e "$root/share/man/man1/qor.1" ] || e2e_fail "qor is built but qor(1) is not installed"
fi
# Test hooks stay out of the installed headers, which include no internal
# header; nothing names the staging directory, so the tree works where it is
# finally put.
if grep -rqE "set_path_try_observer|video_memory|reset_counters|emulated_ns|test hooks" "$root/include"; then
  e2e_fail "test hooks in the installed headers"
fi
if grep -rqE '#include .*_internal\.h' "$root/include"; then
  e2e_fail "an installed header includes an internal one: $(grep -rlE '#include .*_internal\.h' "$root/include")"
fi
if grep -rqlF "$stage" "$root/include" "$libdir/pkgconfig" "$libdir/cmake"; then
  e2e_fail "an installed file names the staging directory"
fi
ls "$root/include/vemra" | grep -qvE '^(vemra\.h|platform|screenlib)$' &&
  e2e_fail "other headers than the public ones are installed: $(ls "$root/include/vemra")"

# Through CMake.
cmake -S "$src/examples" -B "$E2E_DIR/cmake" -DCMAKE_PREFIX_PATH="$root" \
  -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" >"$E2E_DIR/cmake.log" 2>&1 &&
  cmake --build "$E2E_DIR/cmake" >>"$E2E_DIR/cmake.log" 2>&1 ||
  { cat "$E2E_DIR/cmake.log" >&2; e2e_fail "the example does not build through CMake"; }
# Through pkg-config, with the example's own makefile, in a copy of the
# example as a user would have it (make's VPATH cannot hold a space).
mkdir -p "$E2E_DIR/pc"
cp "$src/examples/Makefile" "$src/examples/show_record.cpp" "$E2E_DIR/pc/"
PKG_CONFIG_PATH="$libdir/pkgconfig" make -s -C "$E2E_DIR/pc" \
  CXXFLAGS="-O2 -Wall -Wextra -Werror" show_record >"$E2E_DIR/pc.log" 2>&1 ||
  { cat "$E2E_DIR/pc.log" >&2; e2e_fail "the example does not build through pkg-config"; }
linked="$(ldd "$E2E_DIR/pc/show_record" | awk '/libvemra\.so/ {print $3}')"
[ -n "$linked" ] && [ "$(realpath "$linked")" = "$(realpath "$libdir/libvemra.so")" ] ||
  e2e_fail "the pkg-config build does not use the installed shared library"

for program in "$E2E_DIR/cmake/show_record" "$E2E_DIR/pc/show_record"; do
  # A record number that is not one is refused before the terminal is taken.
  E2E_ENV="VEMRA_PACE=fast"
  e2e_start "$program" "$root/share/vemra/vemra.scr" 3x
  status="$(e2e_wait_exit 5)"
  [ "$status" = 2 ] || e2e_fail "$program 3x ended with status $status, not the usage status 2"
  e2e_screen | grep -q "N must be a record number" || e2e_fail "$program 3x: no usage message"

  e2e_start "$program" "$root/share/vemra/vemra.scr" 3
  e2e_wait_for "Main menu"
  e2e_send Enter
  status="$(e2e_wait_exit)"
  [ "$status" = 0 ] || e2e_fail "$program ended with status $status"
done

# The installed demonstration, from another directory, finds its screens
# under its own prefix.
E2E_ENV="VEMRA_PACE=fast"
e2e_start "$root/bin/vemra"
e2e_wait_for "(C/B)?"
e2e_type C
e2e_wait_for "(Y/N)?"
e2e_type N
e2e_wait_for "Press any key" 20
e2e_screen | grep -q "Unable to open" && e2e_fail "the installed vemra finds no screen file"
"$root/bin/scrtool" list "$root/share/vemra/vemra.scr" | grep -q "26 records" ||
  e2e_fail "the installed scrtool cannot read the installed data"
echo "install downstream: ok"
