#!/usr/bin/env bash
# qor's help (F1) and reference pages (F8) as a person turns them: every page
# reached in order, the last one held at the end of the help and the ring of
# the reference closed both ways, in colour and in black and white, and the
# picture given back after each.
. "$(dirname "$0")/lib.sh"
qor="$VEMRA_BIN_DIR/qor"
E2E_ENV="VEMRA_PACE=fast"
[ -s "$VEMRA_DATA_DIR/QOR.SCR" ] || e2e_fail "no QOR.SCR in the data directory $VEMRA_DATA_DIR"

help_pages=10 reference_pages=7

turn_pages() {
  e2e_send F1
  e2e_wait_for "QOR help 1 of $help_pages"
  local k
  for ((k = 2; k <= help_pages; k++)); do
    e2e_send PgDn
    e2e_wait_for "QOR help $k of $help_pages"
    ((k == 9)) && e2e_wait_for "capped at 64 MiB, the oldest steps dropped first"
  done
  e2e_wait_for "in block mode: the block to the desktop's clipboard"
  # Past the last page the same page again; then back one.
  e2e_send PgDn
  e2e_send Up
  e2e_wait_for "QOR help $((help_pages - 1)) of $help_pages"
  e2e_send Escape
  e2e_wait_gone "QOR help"
  [ "$(e2e_screen)" = "$picture" ] || e2e_fail "the help did not give the picture back"

  e2e_send F8
  e2e_wait_for "QOR reference 1 of $reference_pages"
  e2e_send PgUp
  e2e_wait_for "QOR reference $reference_pages of $reference_pages"
  e2e_wait_for "VEMRA_MOUSE=off: keys only"
  e2e_send PgDn
  e2e_wait_for "QOR reference 1 of $reference_pages"
  for ((k = 2; k <= reference_pages; k++)); do
    e2e_send PgDn
    e2e_wait_for "QOR reference $k of $reference_pages"
    ((k == 6)) && e2e_wait_for "{ALTV} {ALTF7}"
  done
  e2e_send Escape
  e2e_wait_gone "QOR reference"
  [ "$(e2e_screen)" = "$picture" ] || e2e_fail "the reference did not give the picture back"
}

for switch in "" /B; do
  e2e_start "$qor" $switch
  e2e_wait_for "F1=Help"
  e2e_type "Hello"
  e2e_wait_row 25 "^Row=1 +Col=6 "
  picture="$(e2e_screen)"
  turn_pages
  e2e_send Escape
  e2e_wait_for "Save?"
  e2e_type n
  [ "$(e2e_wait_exit 10)" = 0 ] || e2e_fail "qor $switch did not end with status 0"
done
echo "qor help: ok"
