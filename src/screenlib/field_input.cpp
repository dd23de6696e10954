// Keys, clicks and pastes for the field routines.
#include "screenlib/field_input.h"

#include "pc/clipboard.h"
#include "pc/mouse.h"
#include "screenlib/field.h"
#include "screenlib/keys.h"
#include "screenlib/mouse.h"

namespace vemra {
namespace {

bool g_clicks_end = false;
int16_t g_click_row = 0, g_click_col = 0;

}  // namespace

void set_field_clicks(int16_t on) { g_clicks_end = on != 0; }

void last_field_click(int16_t* row, int16_t* col) {
  *row = g_click_row;
  *col = g_click_col;
}

namespace detail {

bool clicks_end_fields() { return g_clicks_end; }

void note_field_click(int16_t row, int16_t col) {
  g_click_row = row;
  g_click_col = col;
}

void read_field_input(FieldInput* in) {
  *in = FieldInput{};
  if (!pc::mouse_in_use() && !pc::paste_mode_on()) {
    in->character = get_key(&in->scan);
    return;
  }
  for (;;) {
    InputEvent e;
    wait_event(&e);
    if (e.kind == kInputKey) {
      in->character = e.character;
      in->scan = e.scan;
      return;
    }
    if (e.kind == kInputPaste) {
      pc::take_paste(&in->text, nullptr);
      in->kind = FieldInput::paste;
      return;
    }
    // Only a press of the left button is a click; the rest of what the
    // mouse does (moves, releases, other buttons) means nothing here.
    if (e.mouse.pressed & kMouseLeftButton) {
      in->kind = FieldInput::click;
      in->row = e.mouse.press_row;
      in->col = e.mouse.press_col;
      return;
    }
  }
}

}  // namespace detail
}  // namespace vemra
