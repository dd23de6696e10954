// Region operations on what is already on the screen: shift cells at the
// cursor, slide a rectangle sideways, scroll or blank a rectangle.
#include "pc/pc.h"
#include "pc/pc_codes.h"
#include "screenlib/region.h"
#include "screenlib/video.h"

namespace vemra {

void shift_cells(int16_t mode, int16_t character, int16_t foreground, int16_t background,
                 int16_t count) {
  int row, column;
  pc::text_get_position(&row, &column);
  uint16_t offset = cell_offset(row, column);
  // Only the low byte is the character, also when a caller passes a signed char.
  auto cell = static_cast<uint16_t>((character & 0xFF) + foreground * 256 + background * 4096);
  if (mode == 1)
    vram_insert_cell(choose_write_path(), offset, count, cell);
  else
    vram_delete_cell(choose_write_path(), offset, count, cell);
}

void slide_region(int16_t mode, int16_t steps, int16_t foreground, int16_t background, int16_t top,
                  int16_t left, int16_t bottom, int16_t right) {
  set_cursor_type(pc::kCursorHidden, 0);
  int row, column;
  pc::text_get_position(&row, &column);
  for (int step = 0; step < steps; ++step) {
    for (int r = top; r <= bottom; ++r) {
      locate(static_cast<int16_t>(r), left);
      shift_cells(mode, ' ', foreground, background, static_cast<int16_t>(right - left + 1));
    }
    // The rectangle follows its contents, so further steps carry it along.
    if (mode == 1) {
      ++left;
      ++right;
    } else if (mode == 0) {
      --left;
      --right;
    }
  }
  locate(static_cast<int16_t>(row), static_cast<int16_t>(column));
  set_cursor_type(pc::kCursorUnderline, 0);
}

void scroll_window(int16_t type, int16_t lines, int16_t foreground, int16_t background, int16_t top,
                   int16_t left, int16_t bottom, int16_t right) {
  pc::bios_scroll(type == pc::kScrollUp, static_cast<uint8_t>(lines),
                  static_cast<uint8_t>(background * 16 + foreground), static_cast<uint8_t>(top - 1),
                  static_cast<uint8_t>(left - 1), static_cast<uint8_t>(bottom - 1),
                  static_cast<uint8_t>(right - 1));
}

}  // namespace vemra
