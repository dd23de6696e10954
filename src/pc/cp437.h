/// @file
/// Code page 437 and UTF-8.
#pragma once

#include <cstddef>

/// The screen display and input library.
namespace vemra {

/// The PC glyph of every byte; 0x00 maps to U+0000 (shown as a blank).
extern const char32_t kCp437ToUnicode[256];

/// Byte (0-255) for a Unicode character, or -1 when code page 437 has none.
int cp437_from_unicode(char32_t code);

/// Writes the UTF-8 form of code into out (room for 4 bytes, no NUL is
/// added); returns how many bytes, 1-4.
size_t utf8_encode(char32_t code, char* out);
/// Decodes one character from the first length bytes of text into code:
/// returns the bytes used, 0 if the text ends mid-character, -1 if it is
/// malformed (code is then unchanged).
int utf8_decode(const char* text, size_t length, char32_t* code);

}  // namespace vemra
