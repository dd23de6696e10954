// What the renderer's files share: the bytes of the sequences they spell out
// and the cell that the shadow does not know. Internal to the renderer.
#pragma once

#include <cstddef>
#include <string>

#include "pc/cp437.h"
#include "terminal/render.h"

namespace vemra::pc::render_text {

// A shadow cell whose contents the terminal may show otherwise (after a wide
// glyph, say): never taken as already there.
inline constexpr char32_t kUnknown = 0xFFFFFFFF;

inline void append_number(int n, std::string* out) {
  // By hand: every cursor path tried is spelt out, many per frame.
  char buf[12];
  char* end = buf + sizeof buf;
  char* p = end;
  unsigned v = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
  do {
    *--p = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  if (n < 0) *--p = '-';
  out->append(p, static_cast<size_t>(end - p));
}

inline void append_utf8(char32_t code, std::string* out) {
  char buf[4];
  size_t n = utf8_encode(code, buf);
  out->append(buf, n);
}

inline size_t utf8_length(char32_t code) {
  return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

inline bool is_blank(const Look& l) { return l.glyph == U' ' && !l.underline; }

inline std::string csi(int n, char final) {
  std::string s = "\x1b[";
  if (n != 1) append_number(n, &s);
  s += final;
  return s;
}

inline std::string cup(int row, int col) {
  std::string s = "\x1b[";
  if (row != 0 || col != 0) append_number(row + 1, &s);
  if (col != 0) {
    s += ';';
    append_number(col + 1, &s);
  }
  s += 'H';
  return s;
}

}  // namespace vemra::pc::render_text
