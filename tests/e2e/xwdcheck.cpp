// Compares screenshots of a terminal window (xwd's dumps) with pictures of
// screens and with each other, cell by cell.
//
//   xwdcheck picture SHOT.xwd PICTURE.png   the picture's pixels are the
//       shot's, from the top-left corner (each channel within 3: sixel
//       gives colours in whole percents)
//   xwdcheck picture SHOT.xwd PICTURE.png CW CH [FROM TO]
//       the same with the picture (80 x 25 cells of 8 or 9 x 16 pixels)
//       scaled to cells of CW x CH pixels by the nearest pixel, as the
//       pixel display draws it; with FROM and TO only those rows (1-based)
//   xwdcheck cells A.xwd B.xwd CW CH        the cells (CW x CH pixels) in
//       which the two shots differ, one "ROW,COL" a line, 1-based
//   xwdcheck same A.xwd B.xwd               the two shots are equal
//   xwdcheck png SHOT.xwd OUT.png           the shot as a PNG
//   xwdcheck drawn SHOT.xwd                 the shot has at least three
//       colours: a program has drawn its screen
//   xwdcheck nopicture SHOT.xwd             no sixel picture is in the shot:
//       no pixel has a channel of 171, the CGA's AAh as sixel's 67% comes
//       out, which is in none of xterm's own colours
//
// Exit status 0 when they match (cells: always, the list is the answer),
// 1 with the first differences on stderr when not, 2 on a usage error.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB
  uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

uint32_t be32(const std::string& s, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[at]) << 24 | static_cast<uint8_t>(s[at + 1]) << 16 |
                               static_cast<uint8_t>(s[at + 2]) << 8 | static_cast<uint8_t>(s[at + 3]));
}

bool read_xwd(const char* name, Image* out) {
  std::ifstream f(name, std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (s.size() < 100) return false;
  const uint32_t header = be32(s, 0), depth = be32(s, 12), width = be32(s, 16), height = be32(s, 20);
  const uint32_t byte_order = be32(s, 28), bpp = be32(s, 44), line = be32(s, 48);
  const uint32_t red = be32(s, 56), green = be32(s, 60), blue = be32(s, 64), colours = be32(s, 76);
  if (depth != 24 || (bpp != 32 && bpp != 24) || width > 10000 || height > 10000) return false;
  size_t data = header + static_cast<size_t>(colours) * 12;
  if (s.size() < data + static_cast<size_t>(line) * height) return false;
  auto shift = [](uint32_t mask) {
    int n = 0;
    while (mask && !(mask & 1)) {
      mask >>= 1;
      ++n;
    }
    return n;
  };
  out->width = static_cast<int>(width);
  out->height = static_cast<int>(height);
  out->rgb.resize(static_cast<size_t>(width) * height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = reinterpret_cast<const uint8_t*>(s.data()) + data + y * line + x * (bpp / 8);
      uint32_t v = 0;
      for (uint32_t b = 0; b < bpp / 8; ++b)
        v |= static_cast<uint32_t>(p[b]) << (byte_order == 0 ? 8 * b : 8 * (bpp / 8 - 1 - b));
      out->rgb[y * width + x] = ((v & red) >> shift(red)) << 16 | ((v & green) >> shift(green)) << 8 |
                                ((v & blue) >> shift(blue));
    }
  return true;
}

bool read_png(const char* name, Image* out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, name)) return false;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->rgb.resize(rgb.size() / 3);
  for (size_t i = 0; i < out->rgb.size(); ++i)
    out->rgb[i] = static_cast<uint32_t>(rgb[i * 3] << 16 | rgb[i * 3 + 1] << 8 | rgb[i * 3 + 2]);
  return true;
}

bool close(uint32_t a, uint32_t b, int within) {
  for (int s = 0; s < 24; s += 8)
    if (std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)) > within)
      return false;
  return true;
}

// The picture's cells scaled to CW x CH pixels: each cell pixel shows the
// glyph pixel at the same fraction of the cell.
Image scaled(const Image& in, int cw, int ch) {
  const int gw = in.width / 80, gh = in.height / 25;
  Image out;
  out.width = cw * 80;
  out.height = ch * 25;
  out.rgb.resize(static_cast<size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      out.rgb[static_cast<size_t>(y) * out.width + x] =
          in.at(x / cw * gw + x % cw * gw / cw, y / ch * gh + y % ch * gh / ch);
  return out;
}

int compare(const Image& shot, const Image& want, int within, int from_y = 0, int to_y = -1) {
  if (shot.width < want.width || shot.height < want.height) {
    std::fprintf(stderr, "the shot (%dx%d) is smaller than the picture (%dx%d)\n", shot.width,
                 shot.height, want.width, want.height);
    return 1;
  }
  long bad = 0;
  for (int y = from_y; y < (to_y < 0 ? want.height : to_y); ++y)
    for (int x = 0; x < want.width; ++x)
      if (!close(shot.at(x, y), want.at(x, y), within) && bad++ < 5)
        std::fprintf(stderr, "pixel %d,%d: %06x, not %06x\n", x, y, shot.at(x, y), want.at(x, y));
  if (bad) std::fprintf(stderr, "%ld pixels differ\n", bad);
  return bad ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  Image a, b;
  if (argc == 4 && std::strcmp(argv[1], "picture") == 0) {
    if (!read_xwd(argv[2], &a) || !read_png(argv[3], &b)) return 2;
    return compare(a, b, 3);
  }
  if ((argc == 6 || argc == 8) && std::strcmp(argv[1], "picture") == 0) {
    if (!read_xwd(argv[2], &a) || !read_png(argv[3], &b)) return 2;
    const int cw = std::atoi(argv[4]), ch = std::atoi(argv[5]);
    const int from = argc == 8 ? std::atoi(argv[6]) : 1, to = argc == 8 ? std::atoi(argv[7]) : 25;
    if (cw <= 0 || ch <= 0 || cw > 200 || ch > 200 || from < 1 || to > 25 || from > to ||
        b.width % 80 || b.height % 25)
      return 2;
    return compare(a, scaled(b, cw, ch), 3, (from - 1) * ch, to * ch);
  }
  if (argc == 4 && std::strcmp(argv[1], "same") == 0) {
    if (!read_xwd(argv[2], &a) || !read_xwd(argv[3], &b)) return 2;
    if (a.width != b.width || a.height != b.height) {
      std::fprintf(stderr, "the shots differ in size\n");
      return 1;
    }
    return compare(a, b, 0);
  }
  if (argc == 3 && std::strcmp(argv[1], "drawn") == 0) {
    if (!read_xwd(argv[2], &a)) return 2;
    std::vector<uint32_t> seen;
    for (uint32_t v : a.rgb)
      if (std::find(seen.begin(), seen.end(), v) == seen.end()) {
        seen.push_back(v);
        if (seen.size() >= 3) return 0;
      }
    return 1;
  }
  if (argc == 3 && std::strcmp(argv[1], "nopicture") == 0) {
    if (!read_xwd(argv[2], &a)) return 2;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x)
        for (int s = 0; s < 24; s += 8)
          if (((a.at(x, y) >> s) & 0xFF) == 171) {
            std::fprintf(stderr, "pixel %d,%d (%06x) is a sixel picture's\n", x, y, a.at(x, y));
            return 1;
          }
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "png") == 0) {
    // The shot as a PNG, to look at when a test fails.
    if (!read_xwd(argv[2], &a)) return 2;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(a.width);
    image.height = static_cast<png_uint_32>(a.height);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb;
    for (uint32_t v : a.rgb) rgb.insert(rgb.end(), {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
    return png_image_write_to_file(&image, argv[3], 0, rgb.data(), 0, nullptr) ? 0 : 1;
  }
  if (argc == 6 && std::strcmp(argv[1], "cells") == 0) {
    if (!read_xwd(argv[2], &a) || !read_xwd(argv[3], &b)) return 2;
    const int cw = std::atoi(argv[4]), ch = std::atoi(argv[5]);
    if (cw <= 0 || ch <= 0 || a.width != b.width || a.height != b.height) return 2;
    for (int r = 0; r < a.height / ch; ++r)
      for (int c = 0; c < a.width / cw; ++c) {
        bool differ = false;
        for (int y = r * ch; y < (r + 1) * ch && !differ; ++y)
          for (int x = c * cw; x < (c + 1) * cw && !differ; ++x) differ = a.at(x, y) != b.at(x, y);
        if (differ) std::printf("%d,%d\n", r + 1, c + 1);
      }
    return 0;
  }
  std::fprintf(stderr,
               "usage: xwdcheck picture SHOT.xwd PICTURE.png [CW CH [FROM TO]] | cells A.xwd B.xwd CW CH | same A.xwd "
               "B.xwd\n");
  return 2;
}
