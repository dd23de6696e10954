// The kitty graphics protocol: the picture as 24-bit pixels, compressed
// with zlib, in base64 chunks of at most 4096 bytes. One image, placed over
// the 80 x 25 cells (drawn at their size where it is known, so that the
// terminal scales it by 1); a change replaces
// the region of the image's only frame in place (X=1: the pixels replaced,
// not blended), where the terminal edits frames (kitty); elsewhere the
// whole image goes again. q=2: the terminal sends no replies, which would
// arrive as typed input.
#include <zlib.h>

#include <algorithm>
#include <vector>

#include "terminal/pixel_display.h"

namespace vemra::pc {

namespace {

constexpr size_t kChunk = 4096;

std::string base64(const std::vector<uint8_t>& in) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    uint32_t v = in[i] << 16 | in[i + 1] << 8 | in[i + 2];
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (i < in.size()) {
    uint32_t v = in[i] << 16 | (i + 1 < in.size() ? in[i + 1] << 8 : 0);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < in.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// The rectangle's pixels as RGB, zlib-compressed.
std::vector<uint8_t> compressed_rgb(const PixelCanvas& canvas, const glyphs::VgaFont& font, int x0,
                                    int y0, int w, int h) {
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  uint8_t* p = rgb.data();
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      const uint8_t* c = font.rgb[canvas.at(x, y)];
      *p++ = c[0];
      *p++ = c[1];
      *p++ = c[2];
    }
  uLongf size = compressBound(static_cast<uLong>(rgb.size()));
  std::vector<uint8_t> z(size);
  // The fastest level: the picture is a few colours in runs, and a typed
  // key is waiting for its frame.
  if (compress2(z.data(), &size, rgb.data(), static_cast<uLong>(rgb.size()), 1) != Z_OK) return {};
  z.resize(size);
  return z;
}

// The command with its keys, then the payload in chunks.
std::string command(const std::string& keys, const std::vector<uint8_t>& payload) {
  std::string data = base64(payload);
  std::string out;
  size_t at = 0;
  bool first = true;
  do {
    size_t n = std::min(kChunk, data.size() - at);
    bool more = at + n < data.size();
    out += "\x1b_G";
    out += first ? keys + ",m=" + (more ? "1" : "0") : std::string("q=2,m=") + (more ? "1" : "0");
    out += ';';
    out.append(data, at, n);
    out += "\x1b\\";
    at += n;
    first = false;
  } while (at < data.size());
  return out;
}

}  // namespace

std::string kitty_whole(const PixelCanvas& canvas, const glyphs::VgaFont& font, uint32_t id) {
  const int w = canvas.width(), h = canvas.height();
  std::vector<uint8_t> z = compressed_rgb(canvas, font, 0, 0, w, h);
  if (z.empty()) return {};
  const std::string ids = std::to_string(id);
  // Placed at the top-left cell, over 80 x 25 cells, the cursor left where
  // it is.
  return "\x1b[H" + kitty_delete(id) +
         command("a=T,f=24,o=z,s=" + std::to_string(w) + ",v=" + std::to_string(h) + ",i=" + ids +
                     ",p=1,c=" + std::to_string(kCols) + ",r=" + std::to_string(kRows) + ",C=1,q=2",
                 z);
}

namespace {

// kitty takes a frame's edit in one command only: the chunks after the
// first of an edit are taken as a new image (kitty 0.26), which then
// replaces the whole picture. A region whose payload needs more than one
// chunk goes as halves, each in one.
void region_commands(const PixelCanvas& canvas, const glyphs::VgaFont& font, uint32_t id,
                     const CellRect& cells, std::string* out) {
  const int x = cells.left * canvas.cell_w(), y = cells.top * canvas.cell_h();
  const int w = (cells.right - cells.left + 1) * canvas.cell_w();
  const int h = (cells.bottom - cells.top + 1) * canvas.cell_h();
  std::vector<uint8_t> z = compressed_rgb(canvas, font, x, y, w, h);
  if (z.empty()) return;
  const bool one_cell = cells.top == cells.bottom && cells.left == cells.right;
  if ((z.size() + 2) / 3 * 4 > kChunk && !one_cell) {
    CellRect a = cells, b = cells;
    if (cells.bottom > cells.top) {
      a.bottom = b.top = (cells.top + cells.bottom) / 2;
      ++b.top;
    } else {
      a.right = b.left = (cells.left + cells.right) / 2;
      ++b.left;
    }
    region_commands(canvas, font, id, a, out);
    region_commands(canvas, font, id, b, out);
    return;
  }
  *out += command("a=f,r=1,i=" + std::to_string(id) + ",x=" + std::to_string(x) +
                      ",y=" + std::to_string(y) + ",s=" + std::to_string(w) +
                      ",v=" + std::to_string(h) + ",X=1,f=24,o=z,q=2",
                  z);
}

}  // namespace

std::string kitty_region(const PixelCanvas& canvas, const glyphs::VgaFont& font, uint32_t id,
                         const CellRect& cells) {
  std::string out;
  region_commands(canvas, font, id, cells, &out);
  return out;
}

std::string kitty_show(uint32_t id) {
  // The edited frame made the current one again, which draws it.
  return "\x1b_Ga=a,c=1,i=" + std::to_string(id) + ",q=2\x1b\\";
}

std::string kitty_delete(uint32_t id) {
  return "\x1b_Ga=d,d=I,i=" + std::to_string(id) + ",q=2\x1b\\";
}

}  // namespace vemra::pc
