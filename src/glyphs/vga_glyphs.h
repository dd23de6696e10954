// The VGA text glyphs (8 x 16, or 9 x 16 with the ninth column of the line
// characters) and the CGA colours, as libansilove draws them: the one
// renderer of the PNG export and of the terminal's pixel display. The
// library is loaded on first use, so a program without it still runs; only
// its pictures are missing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vemra::glyphs {

// Whether this build can load libansilove at all.
bool built_with_ansilove();

// Loads libansilove now; false with *why (what the loader said and what to
// install) when it cannot be.
bool load_ansilove(std::string* why);

// A PNG of cells (character/attribute pairs, `columns` a row): 9-pixel
// glyphs with nine; with ice, attribute bit 7 is a bright background, else
// the cell is drawn on its dark background (a picture cannot blink).
bool render_png(const uint8_t* cells, size_t length, int columns, bool nine, bool ice,
                std::string* png, std::string* error);

// Every glyph as rows of bits (the leftmost pixel in bit width-1) and the
// sixteen colours, taken from what libansilove draws.
struct VgaFont {
  int width = 0;  // 8 or 9
  static constexpr int kHeight = 16;
  uint16_t rows[256][kHeight] = {};
  uint8_t rgb[16][3] = {};
  bool pixel(uint8_t character, int x, int y) const {
    return (rows[character][y] >> (width - 1 - x)) & 1;
  }
};

bool load_vga_font(bool nine, VgaFont* font, std::string* why);

}  // namespace vemra::glyphs
