// The video output layer: adapter detection, the three write paths, the
// seven video-memory primitives and the public screen operations.
#pragma once

#include <cstdint>

namespace vemra {

// 1 makes video writes on a colour adapter wait for the retrace.
extern int16_t snow_check;

enum class WritePath { colour_direct, monochrome_path, colour_synchronised };

int16_t is_color_display();
WritePath choose_write_path();

// Primitives, each in the three forms selected by the path.
void vram_save_all(WritePath path, uint8_t* destination);
void vram_show_all(WritePath path, const uint8_t* source);
void vram_copy_span(WritePath path, int16_t byte_count, uint16_t offset, const uint8_t* source);
void vram_put_string(WritePath path, uint8_t attribute, uint16_t offset, const char* text);
void vram_insert_cell(WritePath path, uint16_t offset, int16_t count, uint16_t cell);
void vram_delete_cell(WritePath path, uint16_t offset, int16_t count, uint16_t cell);
void vram_fill_attribute(WritePath path, uint16_t offset, int16_t count, uint8_t attribute,
                         uint8_t keep_mask);

void clear_screen();
void locate(int16_t row, int16_t column);
void put_text(const char* text, int16_t foreground, int16_t background);
void put_char(int16_t character, int16_t foreground, int16_t background);
void paint_region(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t foreground,
                  int16_t background, int16_t keep_mask);
int16_t read_cell(int16_t* foreground, int16_t* background);
void set_cursor_type(int16_t code, int16_t end_line);
void save_screen(uint8_t* image);
void show_image(const uint8_t* image);

// Cell offset of a 1-based row and column.
constexpr uint16_t cell_offset(int row, int column) {
  return static_cast<uint16_t>((row - 1) * 160 + (column - 1) * 2);
}

}  // namespace vemra
