/// @file
/// The video output layer: adapter detection, the three write paths, the
/// seven video-memory primitives and the public screen operations.
///
/// Rows are 1-25 and columns 1-80; a row or column outside is clamped to the
/// nearer bound where the cursor is placed. Colours are numbers 0-15; a cell's
/// attribute is background x 16 + foreground, taken to 8 bits. A screen image
/// is 4000 bytes: 2000 cells of character then attribute, row 1 first. None
/// of these operations reports an error.
#pragma once

#include <cstdint>

namespace vemra {

/// 1 makes video writes on a colour adapter wait for the retrace; 0 (at
/// start) writes at once.
extern int16_t snow_check;

/// How video memory is reached, chosen anew at each use by choose_write_path().
enum class WritePath {
  colour_direct,        ///< B800h, no waiting
  monochrome_path,      ///< B000h, no waiting
  colour_synchronised,  ///< B800h, a retrace wait before each access
};

/// 1 for a colour adapter, 0 for monochrome (BIOS equipment word, bits 4-5:
/// 1 or 2 colour, 0 or 3 monochrome); asked anew at every call.
int16_t is_color_display();
/// The write path for the next access: monochrome_path on a monochrome
/// adapter, else colour_synchronised when snow_check is set, else
/// colour_direct.
WritePath choose_write_path();

// Primitives, each in the three forms selected by the path. Offsets are cell
// offsets (cell_offset()); counts are at least 1. Accesses that would fall
// outside the 4000 bytes of the screen are not made.

/// Copies video memory bytes 0-3999 into the 4000-byte destination.
void vram_save_all(WritePath path, uint8_t* destination);
/// Copies the 4000-byte source into video memory bytes 0-3999.
void vram_show_all(WritePath path, const uint8_t* source);
/// Copies byte_count bytes (even, at least 2) from source to video memory at
/// offset, in screen order (past column 80 into the next row).
void vram_copy_span(WritePath path, int16_t byte_count, uint16_t offset, const uint8_t* source);
/// Writes each byte of the NUL-terminated text with attribute into
/// consecutive cells from offset, running on into the next row.
void vram_put_string(WritePath path, uint8_t attribute, uint16_t offset, const char* text);
/// Puts the cell word (attribute << 8 | character) at offset and moves count
/// cells one cell right; the content of the cell count cells on is lost.
void vram_insert_cell(WritePath path, uint16_t offset, int16_t count, uint16_t cell);
/// Moves count cells from offset one cell left (over the cell before offset)
/// and puts the cell word in the last of them.
void vram_delete_cell(WritePath path, uint16_t offset, int16_t count, uint16_t cell);
/// Writes the attribute byte of count cells from offset (the offset of an
/// attribute byte: a cell offset + 1). keep_mask: low nibble all ones keeps
/// each old foreground; else high nibble all ones keeps each old background;
/// else the whole attribute is replaced.
void vram_fill_attribute(WritePath path, uint16_t offset, int16_t count, uint8_t attribute,
                         uint8_t keep_mask);

/// 1 turns attribute bit 7 into the bright-background bit, so that
/// backgrounds 8-15 show (the BIOS service that toggles intensity and
/// blinking); 0 gives it back its blink, the adapter's state at start.
/// Video memory does not change: the same cells are shown the other way.
void set_bright_backgrounds(int16_t on);
/// 1 while attribute bit 7 gives a bright background, 0 while it blinks.
int16_t bright_backgrounds();

/// Blanks all 25 rows in attribute 7 (light grey on black); cursor to 1, 1.
void clear_screen();
/// Sets the text position and the hardware cursor to row 1-25, column 1-80
/// (clamped).
void locate(int16_t row, int16_t column);
/// Writes the NUL-terminated text at the cursor in one attribute, running on
/// into the next row if it must; the cursor then moves past it on its row,
/// to column 80 at the most.
void put_text(const char* text, int16_t foreground, int16_t background);
/// Writes one cell (character 0-255) at the cursor through the BIOS; the
/// cursor moves one column right, to column 80 at the most.
void put_char(int16_t character, int16_t foreground, int16_t background);
/// Recolours every cell of rows top-bottom, columns left-right; characters
/// stay. keep_mask as for vram_fill_attribute() (15 keeps foregrounds, 240
/// backgrounds, 0 neither). The cursor ends at (bottom, left); nothing is done
/// when top > bottom.
void paint_region(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t foreground,
                  int16_t background, int16_t keep_mask);
/// The character (0-255) of the cell under the cursor; its foreground and
/// background (0-15, the blink bit as bit 3 of the background) go to the two
/// out-arguments. The cursor does not move.
int16_t read_cell(int16_t* foreground, int16_t* background);
/// Cursor shape: code 20 normal, 21 block, 22 hidden (end_line is used only
/// for 22; pass 0). Any other code changes nothing.
void set_cursor_type(int16_t code, int16_t end_line);
/// Copies the whole screen into the 4000-byte image; the cursor stays.
void save_screen(uint8_t* image);
/// Cursor to 1, 1, then copies the 4000-byte image onto the whole screen.
void show_image(const uint8_t* image);

/// Cell offset (byte offset of the character) of row 1-25, column 1-80.
constexpr uint16_t cell_offset(int row, int column) {
  return static_cast<uint16_t>((row - 1) * 160 + (column - 1) * 2);
}

}  // namespace vemra
