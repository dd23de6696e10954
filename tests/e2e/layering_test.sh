#!/bin/bash
# Not in tmux: the tree's layering. The check the build runs passes on the
# tree and stops a tree where a lower part includes a higher one; and what
# needs no terminal (the key-decoder fuzz target, a batch program on the
# library) links no terminfo library.
set -u
src=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake -DVEMRA_SOURCE_DIR="$src" -P "$src/cmake/layering.cmake" || fail "the tree itself breaks its layering"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Each break on its own: the file, the include it has.
while IFS='|' read -r file include; do
  rm -rf "$tmp/src" && cp -r "$src/src" "$tmp/src"
  printf '#include "%s"\n' "$include" >> "$tmp/src/$file"
  out=$(cmake -DVEMRA_SOURCE_DIR="$tmp" -P "$src/cmake/layering.cmake" 2>&1) &&
    fail "src/$file including $include was let through"
  grep -qF "src/$file: #include \"$include\"" <<<"$out" || fail "the report does not name src/$file: $out"
done <<'CASES'
pc/machine.cpp|terminal/terminal.h
pc/headless.h|screenlib/video.h
terminal/render.cpp|painter/painter.h
screenlib/video.cpp|terminal/host.h
screenlib/keys.cpp|demo/demo.h
painter/editor.cpp|demo/demo.h
terminal/keydecode.cpp|pc/cp437.h
terminal/keydecode.cpp|terminal/terminal.h
terminal/keydecode.h|terminal/render.h
CASES

bin=${VEMRA_BIN_DIR:-}
if [ -n "$bin" ] && command -v ldd >/dev/null; then
  for program in fuzz_keydecode fuzz_screensrc fuzz_textart batchprog; do
    [ -x "$bin/$program" ] || continue
    ldd "$bin/$program" | grep -qE 'lib(ncurses|tinfo)' && fail "$program links a terminfo library"
  done
  ldd "$bin/vemra" | grep -qE 'lib(ncurses|tinfo)' || fail "the check cannot see terminfo in vemra's links"
fi
echo "layering ok"
