// Masked text field input.
#pragma once

#include <cstdint>

namespace vemra {

int16_t input_field(char* value, const char* options, int16_t prompt_row, int16_t prompt_col,
                    int16_t prompt_width, const char* prompt, int16_t field_row, int16_t field_col,
                    int16_t field_length, int16_t prompt_fg, int16_t prompt_bg, int16_t field_fg,
                    int16_t field_bg, char fill, const char* mask);

}  // namespace vemra
