/// @file
/// Numeric (money) field input, calculator style.
#pragma once

#include <cstdint>

namespace vemra {

/// Draws a prompt bar and edits a money amount right-aligned in a field:
/// commas between groups of three digits, a point, two cents digits and a
/// sign column. Digits grow the whole part from the right; "." moves to the
/// cents, "-" flips the sign, Ctrl-End clears the amount; the first digit or
/// Backspace replaces the starting amount.
///
/// @param amount starting amount in (rounded to cents); rewritten before
///   every key, so it always holds what the field shows, also after ESC.
/// @param prompt_row,prompt_col,prompt_width,prompt the prompt bar, as for
///   input_field() (column 0 centres it).
/// @param field_row field row, 1-25.
/// @param field_col the field's rightmost column (the sign column), 1-80.
/// @param field_length 1-39 (others are taken to the nearer bound).
/// @param prompt_fg,prompt_bg,field_fg,field_bg colours, 0-15.
/// @param fill shown in the empty left part; must be none of the digits,
///   ",", ".", "-" or a blank (the programs pass 22).
/// @return 13 (Enter), 9 (Tab), 27 (ESC), or the scan code of the extended
///   key that ended the input (72 Up, 80 Down, 75 Left outside the cents,
///   117 Ctrl-End in the cents...), or kFieldClicked (field.h) when a left
///   click outside the field ended it (only after set_field_clicks(1)).
///   No errors are reported; keys that do not apply are ignored, and so
///   are pastes.
int16_t input_number(double* amount, int16_t prompt_row, int16_t prompt_col, int16_t prompt_width,
                     const char* prompt, int16_t field_row, int16_t field_col, int16_t field_length,
                     int16_t prompt_fg, int16_t prompt_bg, int16_t field_fg, int16_t field_bg,
                     char fill);

/// Writes whole (decimal digits, at most 39) with a comma before every group
/// of three, ".", the two cents digits, then "-" when negative is not 0 or
/// " " otherwise, into destination (room for n + (n - 1) / 3 + 5 bytes for n
/// digits, 56 for 39): "1234567", "89", 1 gives "1,234,567.89-".
void format_amount(const char* whole, const char* cents, char* destination, int16_t negative);

}  // namespace vemra
