#!/bin/bash
# qor with a real pointer: xterm under Xvfb, the mouse moved and pressed by
# xdotool. A drag marks a block, B draws a box round it, a click places the
# cursor for some typing, F10 saves, and the saved record's bytes are
# checked; after qor ends, xterm reports no mouse any more (a press types
# nothing into the shell that runs after it).
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xterm_lib.sh"
xterm_require

bin=${VEMRA_BIN_DIR:?}
cd "$XT_DIR" || exit 1

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

pointer_to() { xterm_pointer "$1" "$2"; sleep 0.1; }
press() { xdotool mousedown 1 2>/dev/null; sleep 0.1; }
release() { xdotool mouseup 1 2>/dev/null; sleep 0.1; }
click() { pointer_to "$1" "$2"; xdotool click 1 2>/dev/null; sleep 0.2; }

# A drag across cells, not a jump, so the pointer passes through on its way.
drag() {  # from row, col to row, col
  pointer_to "$1" "$2"
  press
  pointer_to "$(( ($1 + $3) / 2 ))" "$(( ($2 + $4) / 2 ))"
  pointer_to "$3" "$4"
  release
}

xterm_start -m env VEMRA_PACE=fast "$bin/qor"
sleep 1.5
drag 3 5 6 12
xterm_type b
sleep 0.3
xterm_type 1
sleep 0.3
click 10 20
xterm_type "Hi"
sleep 0.3
xterm_key F10
sleep 0.5
xterm_type "box.scr"
xterm_key Return
sleep 0.3
xterm_type 1
xterm_key Return
xterm_wait_file "$XT_DIR/box.scr" 10 || fail "F10 saved no box.scr"
sleep 0.3
xterm_key Escape
[ "$(xterm_wait_exit 10)" = 0 ] || fail "qor did not end with status 0"

python3 - "$XT_DIR/box.scr" <<'EOF' || fail "the saved record is not the box and the text"
import sys
d = open(sys.argv[1], 'rb').read()
assert len(d) == 4000, len(d)
def cell(r, c):
    i = (r - 1) * 160 + (c - 1) * 2
    return d[i], d[i + 1]
want = {(3, 5): 0xDA, (3, 12): 0xBF, (6, 5): 0xC0, (6, 12): 0xD9, (4, 5): 0xB3,
        (5, 12): 0xB3, (3, 8): 0xC4, (6, 8): 0xC4, (4, 8): 0x20,
        (10, 20): ord('H'), (10, 21): ord('i')}
bad = [f"{rc}: {cell(*rc)[0]:#x} not {v:#x}" for rc, v in want.items() if cell(*rc)[0] != v]
bad += [f"{rc}: attribute {cell(*rc)[1]:#x}" for rc in want if cell(*rc)[1] != 0x07]
if bad:
    print("\n".join(bad), file=sys.stderr)
    sys.exit(1)
EOF

# After qor the shell has the terminal: a click now is xterm's own (no
# report typed as text), and a command typed still runs.
kill "$XT_XTERM_PID" 2>/dev/null
wait "$XT_XTERM_PID" 2>/dev/null
xterm_start -m sh -c "env VEMRA_PACE=fast '$bin/qor'; stty -echo; cat > '$XT_DIR/after'"
sleep 1.5
xterm_key Escape
sleep 0.5
click 5 5
xterm_type "ok"
xterm_key Return
sleep 0.3
xterm_key ctrl+d
xterm_wait_exit 10 >/dev/null
[ "$(cat "$XT_DIR/after")" = "ok" ] || fail "after qor the terminal still reports the mouse: $(od -c "$XT_DIR/after" | head -3)"
echo "PASS"
