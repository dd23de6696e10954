// Public screen operations: adapter detection, the write-path choice, text
// and character output, recolouring, the cursor and whole-screen copies.
#include <cstring>

#include "pc/pc.h"
#include "pc/pc_codes.h"
#include "screenlib/video.h"

namespace vemra {
namespace {

uint8_t attribute_of(int16_t foreground, int16_t background) {
  return static_cast<uint8_t>(background * 16 + foreground);
}

}  // namespace

int16_t is_color_display() {
  // Initial video mode from the equipment word: 1 and 2 are the colour
  // modes; 3 is monochrome, and 0 is taken as monochrome too.
  uint16_t mode = (pc::bios_equipment() >> 4) & 3;
  return mode == 1 || mode == 2 ? 1 : 0;
}

WritePath choose_write_path() {
  if (!is_color_display()) return WritePath::monochrome_path;
  return snow_check != 0 ? WritePath::colour_synchronised : WritePath::colour_direct;
}

void set_bright_backgrounds(int16_t on) { pc::bios_set_blink(on == 0); }

int16_t bright_backgrounds() { return pc::video_blink_enabled() ? 0 : 1; }

void clear_screen() { pc::text_clear_screen(); }

void locate(int16_t row, int16_t column) {
  if (row < 1) row = 1;
  if (row > pc::kRows) row = pc::kRows;
  if (column < 1) column = 1;
  if (column > pc::kCols) column = pc::kCols;
  pc::text_set_position(row, column);
}

void put_text(const char* text, int16_t foreground, int16_t background) {
  int row, column;
  pc::text_get_position(&row, &column);
  vram_put_string(choose_write_path(), attribute_of(foreground, background),
                  cell_offset(row, column), text);
  // The cursor stays on its row even when the text ran on into the next.
  size_t end = static_cast<size_t>(column) + std::strlen(text);
  locate(static_cast<int16_t>(row), static_cast<int16_t>(end > pc::kCols ? pc::kCols : end));
}

void put_char(int16_t character, int16_t foreground, int16_t background) {
  int row, column;
  pc::text_get_position(&row, &column);
  pc::bios_write_char_attr(static_cast<uint8_t>(character), attribute_of(foreground, background),
                           1);
  locate(static_cast<int16_t>(row), static_cast<int16_t>(column + 1));
}

void paint_region(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t foreground,
                  int16_t background, int16_t keep_mask) {
  uint8_t attribute = attribute_of(foreground, background);
  int16_t count = static_cast<int16_t>(right - left + 1);
  for (int r = top; r <= bottom; ++r) {
    locate(static_cast<int16_t>(r), left);
    vram_fill_attribute(choose_write_path(), static_cast<uint16_t>(cell_offset(r, left) + 1), count,
                        attribute, static_cast<uint8_t>(keep_mask));
  }
}

int16_t read_cell(int16_t* foreground, int16_t* background) {
  uint16_t cell = pc::bios_read_char_attr();
  uint8_t attribute = static_cast<uint8_t>(cell >> 8);
  *foreground = attribute & 0x0F;
  *background = (attribute >> 4) & 0x0F;  // the blink bit shows as 8
  return static_cast<int16_t>(cell & 0xFF);
}

void set_cursor_type(int16_t code, int16_t end_line) {
  bool colour = is_color_display() != 0;
  switch (code) {
    case pc::kCursorUnderline: pc::bios_set_cursor_shape(colour ? 6 : 12, colour ? 7 : 13); break;
    case pc::kCursorBlock: pc::bios_set_cursor_shape(colour ? 2 : 8, colour ? 7 : 13); break;
    case pc::kCursorHidden:  // bit 5 of the start line turns the cursor off
      pc::bios_set_cursor_shape(0x30, static_cast<uint8_t>(end_line));
      break;
    default: break;
  }
}

void save_screen(uint8_t* image) { vram_save_all(choose_write_path(), image); }

void show_image(const uint8_t* image) {
  locate(1, 1);
  vram_show_all(choose_write_path(), image);
}

}  // namespace vemra
