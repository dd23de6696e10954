/*
 * Makes a copy of a text in which control characters and bytes that are not valid UTF-8 appear as
 * backslash escapes, while other characters pass unchanged. quote_text() walks the input one
 * sequence at a time, and the length and code from utf8_length() decide how each is written.
 */
#include "pc/quote.h"

#include <cstdint>

namespace vemra::pc {

namespace {

void put_octal(std::string& out, uint8_t b) {
  out += '\\';
  // Always three digits, so a digit that follows cannot be taken into the escape: 0x1B gives \033.
  out += static_cast<char>('0' + ((b >> 6) & 7));
  out += static_cast<char>('0' + ((b >> 3) & 7));
  out += static_cast<char>('0' + (b & 7));
}

void put_control(std::string& out, uint8_t b) {
  switch (b) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\v': out += "\\v"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default: put_octal(out, b);
  }
}

// Length of the valid UTF-8 sequence at s[i] (1-4), or 0 when the bytes there
// are not one (a stray continuation, a truncated or overlong sequence, a
// surrogate or a value past U+10FFFF).
size_t utf8_length(std::string_view s, size_t i, uint32_t* code) {
  const auto b0 = static_cast<uint8_t>(s[i]);
  size_t n;
  uint32_t c;
  if (b0 < 0x80) {
    *code = b0;
    return 1;
  }
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    c = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    c = b0 & 0x07;
  } else
    return 0;
  // Checked before the continuation bytes are read, so a sequence cut off by the end is refused.
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const auto b = static_cast<uint8_t>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  // Two-byte forms need no overlong check, as leads C0 and C1 were refused above.
  if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
      (c >= 0xD800 && c <= 0xDFFF))
    return 0;
  *code = c;
  return n;
}

}  // namespace

std::string quote_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t code = 0;
    const size_t n = utf8_length(text, i, &code);
    if (n == 0) {
      put_octal(out, static_cast<uint8_t>(text[i]));
      // Skips one byte only, so a valid character right after a bad byte is still recognised.
      ++i;
    } else if (code < 0x20 || code == 0x7F) {
      put_control(out, static_cast<uint8_t>(code));
      ++i;
    } else if (code >= 0x80 && code <= 0x9F) {
      // U+0080 to U+009F are controls too; U+0085 becomes \302\205.
      for (size_t k = 0; k < n; ++k) put_octal(out, static_cast<uint8_t>(text[i + k]));
      i += n;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace vemra::pc
