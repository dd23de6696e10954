/// @file
/// Region operations: shift cells at the cursor, slide and scroll rectangles.
/// Rows are 1-25, columns 1-80, colours 0-15; a rectangle has top <= bottom
/// and left <= right. None of these operations reports an error.
#pragma once

#include <cstdint>

namespace vemra {

/// At the cursor, mode 1 inserts the cell (character, colours) and moves
/// count cells one to the right (the last of them is lost); any other mode
/// moves count cells from the cursor one to the left, over the cell left of
/// the cursor, and puts the given cell in the last of them (Backspace with
/// count = right edge - column + 1). The cursor does not move.
void shift_cells(int16_t mode, int16_t character, int16_t foreground, int16_t background,
                 int16_t count);
/// Moves the rectangle's contents one column right (mode 1) or left (mode 0)
/// per step, steps times, the rectangle following its contents; blanks in
/// the given colours are left behind. The cursor comes back where it was, in
/// the normal shape.
void slide_region(int16_t mode, int16_t steps, int16_t foreground, int16_t background, int16_t top,
                  int16_t left, int16_t bottom, int16_t right);
/// Scrolls the rectangle through the BIOS, up for type 2 and down for any
/// other type, by lines lines (0 blanks it); new lines are blanks in the
/// given colours. The cursor does not move.
void scroll_window(int16_t type, int16_t lines, int16_t foreground, int16_t background, int16_t top,
                   int16_t left, int16_t bottom, int16_t right);

}  // namespace vemra
