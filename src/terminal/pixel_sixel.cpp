// Sixel through libsixel: the changed cells' rectangle as an image of the
// sixteen palette colours (indexed pixels, no dithering), drawn where those
// cells are. The terminal keeps the cursor beside the image (DECSET 8452,
// set while the picture is shown), so an image on the last row scrolls
// nothing.
#ifdef VEMRA_HAVE_SIXEL
#include <sixel.h>
#endif

#include <vector>

#include "terminal/pixel_display.h"

namespace vemra::pc {

#ifdef VEMRA_HAVE_SIXEL
bool sixel_available() { return true; }

namespace {

int collect(char* data, int size, void* priv) {
  static_cast<std::string*>(priv)->append(data, static_cast<size_t>(size));
  return 0;
}

}  // namespace

std::string sixel_region(const PixelCanvas& canvas, const glyphs::VgaFont& font,
                         const CellRect& cells) {
  const int x0 = cells.left * canvas.cell_w(), y0 = cells.top * canvas.cell_h();
  const int w = (cells.right - cells.left + 1) * canvas.cell_w();
  const int h = (cells.bottom - cells.top + 1) * canvas.cell_h();
  std::vector<unsigned char> pixels(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels[static_cast<size_t>(y) * w + x] = canvas.at(x0 + x, y0 + y);
  unsigned char palette[16 * 3];
  for (int i = 0; i < 16; ++i)
    for (int k = 0; k < 3; ++k) palette[i * 3 + k] = font.rgb[i][k];

  std::string image;
  sixel_output_t* output = nullptr;
  sixel_dither_t* dither = nullptr;
  bool ok = SIXEL_SUCCEEDED(sixel_output_new(&output, collect, &image, nullptr)) &&
            SIXEL_SUCCEEDED(sixel_dither_new(&dither, 16, nullptr));
  if (ok) {
    sixel_output_set_palette_type(output, SIXEL_PALETTETYPE_RGB);
    sixel_output_set_encode_policy(output, SIXEL_ENCODEPOLICY_SIZE);
    sixel_dither_set_palette(dither, palette);
    sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
    sixel_dither_set_diffusion_type(dither, SIXEL_DIFFUSE_NONE);
    ok = SIXEL_SUCCEEDED(sixel_encode(pixels.data(), w, h, 8, dither, output));
  }
  if (dither) sixel_dither_unref(dither);
  if (output) sixel_output_unref(output);
  if (!ok || image.empty()) return {};
  return "\x1b[" + std::to_string(cells.top + 1) + ";" + std::to_string(cells.left + 1) + "H" +
         image;
}
#else
bool sixel_available() { return false; }

std::string sixel_region(const PixelCanvas&, const glyphs::VgaFont&, const CellRect&) { return {}; }
#endif

}  // namespace vemra::pc
