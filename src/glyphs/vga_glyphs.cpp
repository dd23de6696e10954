/*
 * Turns text-mode cells into pictures and font bitmaps by having libansilove do the drawing. The
 * library is opened at run time and its entry points are kept in one static record, which every
 * render consults first. A render passes a private copy of the cells through init, binary and
 * clean, and hands back the PNG bytes. The font loader builds on that: it renders a sheet of known
 * cells, decodes the PNG with libpng and reads glyph bits and colours back from the pixels.
 * Without VEMRA_HAVE_ANSILOVE, loading and rendering fail with a reason.
 */
#include "glyphs/vga_glyphs.h"

#include <cstring>
#include <vector>

#ifdef VEMRA_HAVE_ANSILOVE
#include <ansilove.h>
#include <dlfcn.h>
#include <png.h>
#endif

#ifndef VEMRA_ANSILOVE_SONAME
#define VEMRA_ANSILOVE_SONAME "libansilove.so.1"
#endif

namespace vemra::glyphs {

#ifdef VEMRA_HAVE_ANSILOVE
namespace {

// The libansilove functions called, found in the library when it is first
// needed (dlopen).
struct AnsiloveCalls {
  int (*init)(ansilove_ctx*, ansilove_options*) = nullptr;
  char* (*error)(ansilove_ctx*) = nullptr;
  int (*clean)(ansilove_ctx*) = nullptr;
  int (*binary)(ansilove_ctx*, ansilove_options*) = nullptr;
};

// Outcome of the single load attempt: why holds the reason when tried is set and ok is not, and
// calls may be partly filled then, so it is used only when ok is set.
struct Loaded {
  bool tried = false;
  bool ok = false;
  std::string why;
  AnsiloveCalls calls;
};

template <class F>
bool find(void* handle, const char* name, F* out, std::string* why) {
  *out = reinterpret_cast<F>(::dlsym(handle, name));
  if (!*out) *why = std::string("cannot use ") + VEMRA_ANSILOVE_SONAME + ": it has no " + name;
  return *out != nullptr;
}

Loaded& loaded() {
  static Loaded lib;
  if (lib.tried) return lib;
  // Set before the attempt, so a failure is remembered too: a library installed later is not
  // noticed until the program restarts.
  lib.tried = true;
  void* handle = ::dlopen(VEMRA_ANSILOVE_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* what = ::dlerror();
    lib.why = std::string("cannot load libansilove, which draws the VGA glyphs (") +
              (what ? what : VEMRA_ANSILOVE_SONAME) +
              "): install it (Debian: apt-get install libansilove1)";
    return lib;
  }
  AnsiloveCalls& c = lib.calls;
  // The chain stops at the first missing function, so why names that one. The handle is never
  // closed, which keeps the stored pointers valid.
  lib.ok = find(handle, "ansilove_init", &c.init, &lib.why) &&
           find(handle, "ansilove_error", &c.error, &lib.why) &&
           find(handle, "ansilove_clean", &c.clean, &lib.why) &&
           find(handle, "ansilove_binary", &c.binary, &lib.why);
  return lib;
}

// The functions, or null with *why once the library cannot be loaded.
const AnsiloveCalls* ansilove_calls(std::string* why) {
  const Loaded& lib = loaded();
  if (lib.ok) return &lib.calls;
  if (why) *why = lib.why;
  return nullptr;
}

}  // namespace
#endif

bool built_with_ansilove() {
#ifdef VEMRA_HAVE_ANSILOVE
  return true;
#else
  return false;
#endif
}

bool load_ansilove(std::string* why) {
#ifdef VEMRA_HAVE_ANSILOVE
  return ansilove_calls(why) != nullptr;
#else
  *why = "this program was built without libansilove, which draws the VGA glyphs "
         "(install libansilove-dev and build again)";
  return false;
#endif
}

bool render_png(const uint8_t* cells, size_t length, int columns, bool nine, bool ice,
                std::string* png, std::string* error) {
  // Emptied before anything can fail, so a false return leaves no earlier picture behind.
  png->clear();
#ifdef VEMRA_HAVE_ANSILOVE
  const AnsiloveCalls* lib = ansilove_calls(error);
  if (!lib) return false;
  ansilove_ctx ctx;
  ansilove_options options;
  if (lib->init(&ctx, &options) != 0) {
    *error = "cannot start libansilove";
    return false;
  }
  // The library renders from its context's buffer; it reads a copy in
  // place and is told not to unmap it.
  std::vector<uint8_t> copy(cells, cells + length);
  // Without iCE colours bit 7 is blink, which a picture cannot show: the
  // cell is drawn on its dark background. libansilove takes a set bit 7 on
  // black as dark grey, so the bit goes before it sees the cells.
  if (!ice)
    for (size_t i = 1; i < copy.size(); i += 2) copy[i] &= 0x7F;
  ctx.buffer = copy.data();
  ctx.length = copy.size();
  ctx.maplen = 0;
  options.columns = static_cast<int16_t>(columns);
  options.bits = nine ? 9 : 8;
  options.icecolors = ice;
  options.font = ANSILOVE_FONT_CP437;
  // A zero status alone is not enough: there must also be a non-empty picture to copy.
  bool ok = lib->binary(&ctx, &options) == 0 && ctx.png.buffer && ctx.png.length > 0;
  if (ok) {
    // Copied out while the context still holds the buffer, before clean runs on it.
    png->assign(reinterpret_cast<const char*>(ctx.png.buffer), static_cast<size_t>(ctx.png.length));
  } else {
    const char* why = lib->error(&ctx);
    *error = std::string("libansilove cannot render the screen: ") + (why ? why : "unknown error");
  }
  // The vector owns these bytes, so the context gives up its pointer before clean.
  ctx.buffer = nullptr;
  ctx.length = 0;
  lib->clean(&ctx);
  return ok;
#else
  (void)cells;
  (void)length;
  (void)columns;
  (void)nine;
  (void)ice;
  return load_ansilove(error);
#endif
}

bool load_vga_font(bool nine, VgaFont* font, std::string* why) {
#ifdef VEMRA_HAVE_ANSILOVE
  // One sheet: the 256 glyphs in white on black, then a full block in each
  // of the sixteen colours.
  constexpr int kColumns = 80, kSheetRows = 4;
  // 80 x 4 gives 320 cells, of which 272 are filled; the other 48 stay character 0, black on
  // black.
  std::vector<uint8_t> sheet(kColumns * kSheetRows * 2, 0);
  for (int i = 0; i < 256; ++i) {
    sheet[i * 2] = static_cast<uint8_t>(i);
    sheet[i * 2 + 1] = 0x0F;
  }
  constexpr int kSwatches = 256;
  for (int i = 0; i < 16; ++i) {
    sheet[(kSwatches + i) * 2] = 0xDB;
    sheet[(kSwatches + i) * 2 + 1] = static_cast<uint8_t>(i);
  }
  std::string png;
  if (!render_png(sheet.data(), sheet.size(), kColumns, nine, false, &png, why)) return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    *why = "libansilove drew no readable picture of the glyphs";
    return false;
  }
  // Set between the two libpng calls because PNG_IMAGE_SIZE depends on it: three bytes a pixel, as
  // the lookup below assumes.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    *why = "libansilove drew no readable picture of the glyphs";
    return false;
  }
  const int w = nine ? 9 : 8;
  // Keeps the lookups inside rgb: the width must match exactly (640 or 720), while rows beyond the
  // first 64 are ignored.
  if (image.width != static_cast<unsigned>(kColumns * w) ||
      image.height < static_cast<unsigned>(kSheetRows * VgaFont::kHeight)) {
    *why = "libansilove drew the glyphs at an unexpected size";
    return false;
  }
  auto at = [&](int x, int y) { return &rgb[(static_cast<size_t>(y) * image.width + x) * 3]; };
  // The first write to font, so a failed load leaves it untouched.
  font->width = w;
  for (int i = 0; i < 16; ++i) {
    // The top left pixel of a full block is its pure colour. Colour 15 is cell 271: column 31, row
    // 3, so x = 248 and y = 48 at width 8.
    const uint8_t* p = at(((kSwatches + i) % kColumns) * w, ((kSwatches + i) / kColumns) * 16);
    std::memcpy(font->rgb[i], p, 3);
  }
  for (int ch = 0; ch < 256; ++ch)
    for (int y = 0; y < VgaFont::kHeight; ++y) {
      uint16_t bits = 0;
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = at((ch % kColumns) * w + x, (ch / kColumns) * 16 + y);
        // Lit means equal to colour 15, which is why the colours are read first. Each shift moves
        // earlier pixels up, so a lone leftmost pixel ends as 0x80 at width 8 and 0x100 at width
        // 9.
        bits = static_cast<uint16_t>(bits << 1 | (std::memcmp(p, font->rgb[15], 3) == 0));
      }
      font->rows[ch][y] = bits;
    }
  return true;
#else
  (void)nine;
  (void)font;
  return load_ansilove(why);
#endif
}

}  // namespace vemra::glyphs
