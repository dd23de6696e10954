// Numeric (money) field input, calculator style.
#pragma once

#include <cstdint>

namespace vemra {

int16_t input_number(double* amount, int16_t prompt_row, int16_t prompt_col, int16_t prompt_width,
                     const char* prompt, int16_t field_row, int16_t field_col,
                     int16_t field_length, int16_t prompt_fg, int16_t prompt_bg, int16_t field_fg,
                     int16_t field_bg, char fill);

// Whole digits with grouping commas, point, two cents digits, sign column.
void format_amount(const char* whole, const char* cents, char* destination, int16_t negative);

}  // namespace vemra
