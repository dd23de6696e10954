#!/usr/bin/env bash
# The README's pictures show what a person sees in a real terminal at those
# moments: each scene's screen (snapshot, as a one-record screen file) is
# what vemra and qor show in tmux when a person gets there by hand.
#   pictures_test.sh demo      the title, the menu and the form (vemra)
#   pictures_test.sh painter   the painter (qor), playing its macro to the
#                              moment of the picture
. "$(dirname "$0")/lib.sh"

part="${1:-demo}"

E2E_ENV="COLORTERM=truecolor"

snap() {
  "$VEMRA_BIN_DIR/snapshot" "$1" -o "$E2E_DIR/$1.scr" || e2e_fail "snapshot $1 failed"
}

if [ "$part" = demo ]; then
snap title
snap menu
snap form

# The title: the same screen, its three areas in whatever colours the cycle
# has reached.
e2e_start "$VEMRA_BIN_DIR/vemra"
e2e_demo_to_title
e2e_wait_picture 10 "$E2E_DIR/title.scr" 1 \
  --any-fg 3,8,10,28 --any-fg 3,30,10,69 --any-fg 13,12,20,64

# The menu as it first waits, then the form filled in field by field.
e2e_send Space
e2e_wait_for "╔══════════════════════════════ Welcome to vemra ══════════════════════════════╗"
e2e_send Space
e2e_wait_picture 10 "$E2E_DIR/menu.scr" 1
e2e_send d
e2e_wait_gone "Main menu"
e2e_send Space
fill() {
  e2e_wait_for "$1"
  e2e_type "$2"
  e2e_send Enter
}
fill "Enter the full name." "Ada Byron King"
fill "Enter the address." "12 Marlowe Street"
fill "Enter the city." "Springfield"
fill "Enter the state." "il"
fill "Enter the zipcode." "62704"
fill "Enter the phone number." "2175550143"
fill "Enter their YTD Sales Amount" "12847.50"
fill "Enter the last mail date." "031524"
fill "Enter the mail code." "pref"
e2e_wait_picture 10 "$E2E_DIR/form.scr" 1
echo "PASS"
exit 0
fi


# The painter on the shipped macro.dat played as far as the scene plays it:
# then the keys come from the keyboard, and the screen stays.
snap painter
# Its pauses only space the keys out for a watcher; without them the same
# keys draw the same picture in seconds instead of over a minute.
awk '{ if ($0 ~ /^\{PAUSE 0\.45\}X\r?$/) exit; gsub(/\{PAUSE[^}]*\}/, "{PAUSE 0.00}"); print }' \
  "$VEMRA_DATA_DIR/macro.dat" >"$E2E_DIR/macro.dat"
e2e_start "$VEMRA_BIN_DIR/qor" /M
e2e_wait_for "Press any key to start"
# Keys while the macro types are taken and dropped by its Esc test, so the
# one that starts the show is sent until the show goes on.
for ((i = 0; i < 50; i++)); do
  e2e_send Space
  sleep 0.2
  e2e_screen | grep -qF "Replace mode" && break
done
e2e_wait_picture 150 "$E2E_DIR/painter.scr" 1
echo "PASS"
