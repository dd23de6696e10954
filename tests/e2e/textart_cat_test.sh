#!/usr/bin/env bash
# `cat` of a UTF-8 ANSI export shows a screen record in the terminal with the
# same glyphs and colours as `scrtool show` of the same record.
. "$(dirname "$0")/lib.sh"
file="$VEMRA_DATA_DIR/vemra.scr"
[ -r "$file" ] || { echo "no compiled $file" >&2; exit 1; }
E2E_ENV="COLORTERM=truecolor"

for record in 1 3 23; do
  for colours in 24 16; do
    art="$E2E_DIR/screen-$record-$colours.utf8.ans"
    "$VEMRA_BIN_DIR/scrtool" export "$file" -r "$record" --colours "$colours" -o "$art" ||
      e2e_fail "export of record $record failed"

    e2e_start cat "$art"
    status="$(e2e_wait_exit)"
    [ "$status" = 0 ] || e2e_fail "cat ended with status $status"
    cat_text="$(e2e_screen)"
    cat_colours="$(e2e_screen_colours)"

    if [ "$colours" = 24 ]; then
      e2e_start "$VEMRA_BIN_DIR/scrtool" show "$file" "$record"
    else
      E2E_ENV="VEMRA_PALETTE=terminal"
      e2e_start "$VEMRA_BIN_DIR/scrtool" show "$file" "$record"
      E2E_ENV="COLORTERM=truecolor"
    fi
    # The last row is the footer (or, in the credits, blank): wait for the
    # first row, then until the whole record has arrived.
    first="$(printf '%s\n' "$cat_text" | head -1 | sed 's/[[:space:]]*$//')"
    [ -n "$first" ] || first="$(printf '%s\n' "$cat_text" | grep -m1 '[^[:space:]]')"
    e2e_wait_for "$(printf '%s' "$first" | sed 's/^[[:space:]]*//' | cut -c1-20)"
    cat_cells="$(printf '%s\n' "$cat_colours" | "$VEMRA_BIN_DIR/visible_cells")"
    for ((i = 0; i < 250; i++)); do
      show_text="$(e2e_screen)"
      show_colours="$(e2e_screen_colours)"
      show_cells="$(printf '%s\n' "$show_colours" | "$VEMRA_BIN_DIR/visible_cells")"
      [ "$show_text" = "$cat_text" ] && [ "$show_cells" = "$cat_cells" ] && break
      sleep 0.02
    done
    e2e_send Space
    [ "$(e2e_wait_exit)" = 0 ] || e2e_fail "scrtool show did not end with status 0"

    if [ "$cat_text" != "$show_text" ]; then
      diff <(printf '%s\n' "$show_text") <(printf '%s\n' "$cat_text") >&2
      e2e_fail "record $record ($colours colours): cat shows other glyphs than scrtool show"
    fi
    [ "$(printf '%s\n' "$cat_cells" | wc -l)" -ge 1975 ] || e2e_fail "the capture of cat holds too few cells"
    if [ "$cat_cells" != "$show_cells" ]; then
      diff <(printf '%s\n' "$show_cells") <(printf '%s\n' "$cat_cells") | head -20 >&2
      e2e_fail "record $record ($colours colours): cat shows other colours than scrtool show"
    fi
    # Colour really came through: 24-bit or the 16 palette colours.
    if [ "$colours" = 24 ]; then
      printf '%s' "$cat_colours" | grep -q $'\e\\[[0-9;]*38;2;' || e2e_fail "no 24-bit colours"
    else
      printf '%s' "$cat_colours" | grep -q $'\e\\[[0-9;]*4[0-7]m' || e2e_fail "no 16-colour backgrounds"
    fi
  done
done
echo "textart cat: ok"
