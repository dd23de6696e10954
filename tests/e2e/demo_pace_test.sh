#!/usr/bin/env bash
# At the original pace, in black and white with synchronised writes, started
# from a directory of its own without VEMRA_DATA_DIR: the program finds its
# screen files beside itself, reaches the menu and ends through E.
. "$(dirname "$0")/lib.sh"
unset VEMRA_DATA_DIR VEMRA_PACE
e2e_start "$VEMRA_BIN_DIR/vemra"

e2e_demo_to_menu b y 20
e2e_send t
e2e_wait_for "Toolkit at a glance" 20
e2e_send Space
e2e_wait_for "Main menu" 20
e2e_send E
status="$(e2e_wait_exit 60)"
[ "$status" = 0 ] || e2e_fail "exit status $status, expected 0"
e2e_wait_for "Thank you for watching." 2
echo "demo at the original pace: ok"
