// String helpers over NUL-terminated code page 437 byte strings, in place or
// into a caller's destination.
#pragma once

#include <cstdint>

namespace vemra {

void pad_to_width(char* text, int16_t n);
void pad_with_char(char* text, int16_t n, char fill);
void trim_blanks_right(char* text);
void blank_out(char* text, char character);
int16_t find_text(const char* text, const char* wanted);
void insert_leading(char* text, char character, int16_t n);
void left_chars(const char* source, int16_t n, char* destination);
void right_chars(const char* source, int16_t n, char* destination);
void repeat_char(char character, int16_t n, char* destination);
void right_justify(char* text, int16_t n, char character);
void upper_case(char* text);
int16_t count_unlike(const char* text, char character);

}  // namespace vemra
