// Screens for the renderer's tests and benchmarks: a framed data-entry form
// and random cells in 16 colour pairs. Both are fixed, so byte counts are
// deterministic.
#pragma once

#include <cstdint>
#include <cstring>

namespace vemra::samples {

inline void put(uint8_t* cells, int row, int col, uint8_t ch, uint8_t attr) {
  cells[row * 160 + col * 2] = ch;
  cells[row * 160 + col * 2 + 1] = attr;
}

inline void put_text(uint8_t* cells, int row, int col, const char* text, uint8_t attr) {
  for (int i = 0; text[i] && col + i < 80; ++i)
    put(cells, row, col + i, static_cast<uint8_t>(text[i]), attr);
}

// A form of nine labelled fields in a double frame, a title, a rule and a
// status row, in white on blue with cyan fields.
inline void form_screen(uint8_t* cells) {
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) put(cells, r, c, ' ', 0x1F);
  for (int c = 1; c < 79; ++c) {
    put(cells, 0, c, 0xCD, 0x1F);
    put(cells, 23, c, 0xCD, 0x1F);
    put(cells, 3, c, 0xC4, 0x1F);
  }
  for (int r = 1; r < 23; ++r) {
    put(cells, r, 0, 0xBA, 0x1F);
    put(cells, r, 79, 0xBA, 0x1F);
  }
  put(cells, 0, 0, 0xC9, 0x1F);
  put(cells, 0, 79, 0xBB, 0x1F);
  put(cells, 23, 0, 0xC8, 0x1F);
  put(cells, 23, 79, 0xBC, 0x1F);
  put(cells, 3, 0, 0xC7, 0x1F);
  put(cells, 3, 79, 0xB6, 0x1F);
  put_text(cells, 1, 30, "Mailing List Entry", 0x1E);
  static const char* const kLabels[] = {"Name",     "Company",   "Street", "City", "State",
                                        "Zip code", "Telephone", "Amount", "Notes"};
  static const char* const kValues[] = {"Ada Lovelace",
                                        "Analytical Engines",
                                        "12 St James's Sq",
                                        "London",
                                        "",
                                        "SW1Y 4JH",
                                        "",
                                        "1,234.50",
                                        ""};
  for (int i = 0; i < 9; ++i) {
    int row = 5 + i * 2;
    put_text(cells, row, 4, kLabels[i], 0x1B);
    put(cells, row, 16, ':', 0x1B);
    for (int c = 0; c < 30; ++c) put(cells, row, 20 + c, ' ', 0x30);
    put_text(cells, row, 20, kValues[i], 0x30);
  }
  for (int c = 0; c < 80; ++c) put(cells, 24, c, ' ', 0x70);
  put_text(cells, 24, 1, "F1 Help   F10 Save   Esc Leave   Tab Next field", 0x70);
}

// 2000 random printable cells, each in one of 16 colour pairs.
inline void random_screen(uint8_t* cells, uint32_t seed = 12345) {
  static const uint8_t kPairs[16] = {0x07, 0x1F, 0x2E, 0x3C, 0x4A, 0x5B, 0x6F, 0x70,
                                     0x0C, 0x17, 0x71, 0x4F, 0x1E, 0x0A, 0x30, 0x5E};
  uint32_t x = seed;
  auto next = [&x] {
    x = x * 1103515245u + 12345u;
    return (x >> 16) & 0x7FFF;
  };
  for (int i = 0; i < 2000; ++i) {
    cells[i * 2] = static_cast<uint8_t>(0x21 + next() % 94);
    cells[i * 2 + 1] = kPairs[next() % 16];
  }
}

}  // namespace vemra::samples
