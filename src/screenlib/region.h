// Region operations: shift cells at the cursor, slide and scroll rectangles.
#pragma once

#include <cstdint>

namespace vemra {

void shift_cells(int16_t mode, int16_t character, int16_t foreground, int16_t background,
                 int16_t count);
void slide_region(int16_t mode, int16_t steps, int16_t foreground, int16_t background,
                  int16_t top, int16_t left, int16_t bottom, int16_t right);
void scroll_window(int16_t type, int16_t lines, int16_t foreground, int16_t background,
                   int16_t top, int16_t left, int16_t bottom, int16_t right);

}  // namespace vemra
