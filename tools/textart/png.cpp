// Pictures of screens: the cells in the IBM VGA glyphs (8 x 16, or 9 x 16
// with the ninth column of the line characters) in the CGA palette, drawn
// by the glyph renderer the terminal's pixel display shares.
#include "glyphs/vga_glyphs.h"
#include "textart/textart.h"

namespace vemra::textart {

bool png_available() { return glyphs::built_with_ansilove(); }

bool export_png(const Record& record, const ExportOptions& o, std::string* png,
                std::string* error) {
  if (!glyphs::built_with_ansilove()) {
    png->clear();
    *error =
        "this scrtool was built without libansilove, which renders the pictures "
        "(install libansilove-dev and build again)";
    return false;
  }
  return glyphs::render_png(record.data(), record.size(), kCols, o.nine, o.ice, png, error);
}

}  // namespace vemra::textart
