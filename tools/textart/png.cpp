// Pictures of screens: libansilove renders the cells as binary text with the
// IBM VGA glyphs (8 x 16, or 9 x 16 with the ninth column of the line
// characters) in the CGA palette.
#include <cstring>

#include "textart/textart.h"

#ifdef VEMRA_HAVE_ANSILOVE
#include <ansilove.h>
#endif

namespace vemra::textart {

bool png_available() {
#ifdef VEMRA_HAVE_ANSILOVE
  return true;
#else
  return false;
#endif
}

bool export_png(const Record& record, const ExportOptions& o, std::string* png,
                std::string* error) {
#ifdef VEMRA_HAVE_ANSILOVE
  ansilove_ctx ctx;
  ansilove_options options;
  if (ansilove_init(&ctx, &options) != 0) {
    *error = "cannot start libansilove";
    return false;
  }
  // The library renders from its context's buffer; it reads the record in
  // place and is told not to unmap it.
  Record copy = record;
  // Without iCE colours bit 7 is blink, which a picture cannot show: the
  // cell is drawn on its dark background. libansilove takes a set bit 7 on
  // black as dark grey, so the bit goes before it sees the cells.
  if (!o.ice)
    for (size_t i = 1; i < copy.size(); i += 2) copy[i] &= 0x7F;
  ctx.buffer = copy.data();
  ctx.length = copy.size();
  ctx.maplen = 0;
  options.columns = kCols;
  options.bits = o.nine ? 9 : 8;
  options.icecolors = o.ice;
  options.font = ANSILOVE_FONT_CP437;
  bool ok = ansilove_binary(&ctx, &options) == 0 && ctx.png.buffer && ctx.png.length > 0;
  if (ok) {
    png->assign(reinterpret_cast<const char*>(ctx.png.buffer), static_cast<size_t>(ctx.png.length));
  } else {
    const char* why = ansilove_error(&ctx);
    *error = std::string("libansilove cannot render the screen: ") + (why ? why : "unknown error");
  }
  ctx.buffer = nullptr;
  ctx.length = 0;
  ansilove_clean(&ctx);
  return ok;
#else
  (void)record;
  (void)o;
  png->clear();
  *error =
      "this scrtool was built without libansilove, which renders the pictures "
      "(install libansilove-dev and build again)";
  return false;
#endif
}

}  // namespace vemra::textart
