// A PNG decoded to its RGB pixels (libpng), for the tests that compare
// pictures pixel by pixel.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vemra::test {

struct Pixels {
  unsigned width = 0, height = 0;
  std::vector<uint8_t> rgb;
  uint32_t at(unsigned x, unsigned y) const {
    const uint8_t* p = &rgb[(y * width + x) * 3];
    return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
  }
};

// No pixels (width 0) when the bytes are no PNG.
inline Pixels decode_png(const void* data, size_t size) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  Pixels px;
  if (size == 0 || !png_image_begin_read_from_memory(&image, data, size)) return px;
  image.format = PNG_FORMAT_RGB;
  px.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, px.rgb.data(), 0, nullptr)) return {};
  px.width = image.width;
  px.height = image.height;
  return px;
}
inline Pixels decode(const std::string& png) { return decode_png(png.data(), png.size()); }
inline Pixels decode(const std::vector<uint8_t>& png) { return decode_png(png.data(), png.size()); }

}  // namespace vemra::test
