// What the field routines read: keys as ever, and, where the program uses
// them, left clicks and pastes. Shared by the text and the money field.
#pragma once

#include <cstdint>
#include <string>

namespace vemra::detail {

struct FieldInput {
  enum Kind { key, click, paste } kind = key;
  int16_t character = 0, scan = 0;  // key
  int16_t row = 0, col = 0;         // click: the cell pressed
  std::string text;                 // paste, as the desktop gave it (UTF-8)
};

// Waits for the next key, left press or paste. Without a mouse in use and
// without pastes this is get_key(), nothing else.
void read_field_input(FieldInput* in);

// Whether a left click outside the field ends the input (set_field_clicks()).
bool clicks_end_fields();
void note_field_click(int16_t row, int16_t col);

}  // namespace vemra::detail
