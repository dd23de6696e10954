#!/usr/bin/env bash
# The demonstration as a person meets it: the two questions, the title, the
# menu bar, the form filled in and seen again, the video tour, and E, which
# leaves the credits on the terminal and ends with status 0.
. "$(dirname "$0")/lib.sh"
E2E_ENV="VEMRA_PACE=fast"
e2e_start "$VEMRA_BIN_DIR/vemra"

e2e_wait_for "Do you wish to display this demo in Color or Black & White (C/B)?"
e2e_send x Enter c
e2e_wait_for "Does your screen flicker when fast screen writes are used (Y/N)?"
e2e_screen | grep -qF "(C/B)? C" || e2e_fail "the colour answer is not echoed as C"
e2e_send n

e2e_wait_for "Press any key"
e2e_send Space
# Record 2 is whole only when the curtain is done (its corners come last).
e2e_wait_for "╔══════════════════════════════ Welcome to vemra ══════════════════════════════╗"
e2e_send Space
e2e_wait_for "Main menu"

# The menu bar: the background colours used on an item's row (8, 10, ... 18).
backgrounds() { e2e_screen_colours | sed -n "${1}p" | grep -o $'\x1b\[[0-9;:]*m' | grep -o '48;[0-9;:]*' | sort -u; }
bar="$(comm -23 <(backgrounds 8) <(backgrounds 10))"
[ -n "$bar" ] || e2e_fail "the bar on item S does not stand out"
bar_rows() {
  local row
  for row in 8 10 12 14 16 18; do
    backgrounds "$row" | grep -qxF -- "$bar" && printf '%s ' "$row"
  done
}
# Waits until the bar is on row $1 and on no other.
bar_on() {
  local i rows=""
  for ((i = 0; i < 100; i++)); do
    rows="$(bar_rows)"
    [ "$rows" = "$1 " ] && return 0
    sleep 0.05
  done
  e2e_fail "the bar is on rows '${rows}', expected row $1 only"
}
e2e_send Down; bar_on 10
e2e_send Up Up; bar_on 18      # Up from item 1 wraps to the last
e2e_send Down; bar_on 8        # and Down from the last to the first
# Escape does nothing: there is nothing to wait for, so a pause lets it be
# taken (and keeps the key after it from reading as Alt and that key).
e2e_send Escape; sleep 0.3; bar_on 8

# The form, first visit.
e2e_send d
e2e_wait_for "A mailing-list form"
e2e_send Space
e2e_wait_for "Enter the full name."
e2e_type "Ada Lovelace"; e2e_send Tab
e2e_wait_for "Enter the address."
e2e_type "12 St James Sq"; e2e_send Enter
e2e_wait_for "Enter the city."
e2e_type "London"; e2e_send Down
e2e_wait_for "Enter the state."
e2e_type "ny"; e2e_send Tab
e2e_wait_for "Enter the zipcode."
e2e_type "1a2b345"; e2e_send Tab
e2e_wait_for "Enter the phone number."
e2e_type "555x1234567"; e2e_send Tab
e2e_wait_for "Enter their YTD Sales Amount"
e2e_type "1250.75"; e2e_send Tab
e2e_wait_for "Enter the last mail date."
e2e_type "120415"; e2e_send Tab
e2e_wait_for "Enter the mail code."
e2e_type "vip"; e2e_send F10
e2e_wait_for "The form is closed."
e2e_send Space
e2e_wait_for "Main menu"

# Second visit: the form starts at the name, which is there at once; the
# other fields show their values as the cursor passes through them.
e2e_send d
e2e_wait_for "A mailing-list form"
e2e_send Space
e2e_wait_for "Enter the full name."
e2e_wait_for "Ada Lovelace"
e2e_send Tab Tab Tab Tab Tab Tab Tab Tab
e2e_wait_for "Enter the mail code."
for v in "12 St James Sq" "London" "NY" "12345" "(555)-123-4567" "1,250.75" "12/04/15" "VIP"; do
  e2e_wait_for "$v" 2
done
e2e_send Up
e2e_wait_for "Enter the last mail date."
e2e_send Escape
e2e_wait_for "The form is closed."
e2e_send Space
e2e_wait_for "Main menu"

# The video tour.
e2e_send v
e2e_wait_for "Video tour: windows"
e2e_send Space
e2e_wait_for "A window from record 6"
e2e_send Space
e2e_wait_for "A key closes all nine"
e2e_send Space
e2e_wait_gone "A key closes all nine"
e2e_send Space
e2e_wait_for "Moving regions"
e2e_send Space
e2e_wait_for "F full speed"
# F once the block has moved, X once it has moved on at full speed.
screen="$(e2e_wait_change "$(e2e_screen)")" || exit 1
e2e_send f
e2e_wait_change "$screen" >/dev/null
e2e_send x
e2e_wait_for "Video tour: painting colours"
# A key once the boxes have changed colour.
e2e_wait_change -e "$(e2e_screen_colours)" >/dev/null
e2e_send Space
e2e_wait_for "Video tour: sliding letters"
# No key is read while the letters slide: this one waits until they are in place.
e2e_send Space
e2e_wait_for "Main menu"

# Leave: the credits climb in, flash, and stay on the terminal.
e2e_send e
status="$(e2e_wait_exit 20)"
[ "$status" = 0 ] || e2e_fail "exit status $status, expected 0"
e2e_wait_for "Thank you for watching." 2
e2e_wait_for "a text-mode screen toolkit for C++" 2
echo "demo run: ok"
