// Code page 437 and UTF-8.
#pragma once

#include <cstddef>

namespace vemra {

// The PC glyph of every byte; 0x00 maps to U+0000 (shown as a blank).
extern const char32_t kCp437ToUnicode[256];

// Byte for a Unicode character, or -1 when code page 437 has none.
int cp437_from_unicode(char32_t code);

// Writes 1-4 bytes; returns how many.
size_t utf8_encode(char32_t code, char* out);
// Decodes one character: bytes used, 0 if the text ends mid-character, -1 if
// malformed.
int utf8_decode(const char* text, size_t length, char32_t* code);

}  // namespace vemra
