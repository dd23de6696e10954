// How much an import reads at most, by format.
#include "textart/textart.h"

namespace vemra::textart {

size_t max_import_bytes(Format format) {
  constexpr size_t kRowsMax = size_t{kMaxImportRecords} * kRows;
  constexpr size_t kWidest = 255 * 2;  // a BIN's SAUCE gives its width in pairs of columns
  // EOF byte, "COMNT" and 255 comment lines of 64 bytes, the record itself.
  constexpr size_t kSauceMax = 1 + 5 + 255 * 64 + kSauceSize;
  switch (format) {
    case Format::bin: return kRowsMax * kWidest * 2 + kSauceMax;
    case Format::xbin:
      // Header, palette, a font of 512 glyphs of up to 255 lines, the cells
      // uncompressed.
      return 11 + 48 + 512 * 255 + kRowsMax * kWidest * 2 + kSauceMax;
    case Format::ansi:
      // A glyph and a full colour change ("ESC[0;1;5;37;47m") in every cell.
      return kRowsMax * (size_t{kCols} * 16 + 2) + kSauceMax;
    case Format::utf8ansi:
      // The same with 24-bit colours and a three-byte glyph: what this
      // program's own export writes for its most colourful screens.
      return kRowsMax * (size_t{kCols} * 36 + 2) + kSauceMax;
    case Format::txt:
      // A glyph of code page 437 takes at most three bytes of UTF-8.
      return 3 + kRowsMax * (kWidest * 3 + 2);
    case Format::png: break;
  }
  return 0;
}

}  // namespace vemra::textart
