/// @file
/// String helpers over NUL-terminated code page 437 byte strings, in place or
/// into a caller's destination. The caller provides room for the result
/// (n + 1 bytes where n is the length made); none allocates and none reports
/// an error. Positions are 1-based.
#pragma once

#include <cstdint>

namespace vemra {

/// Keeps the first n characters of text, then appends blanks until it is
/// exactly n long; n = 0 empties it, a negative n leaves it unchanged.
void pad_to_width(char* text, int16_t n);
/// As pad_to_width(), filling up with fill instead of blanks.
void pad_with_char(char* text, int16_t n, char fill);
/// Removes the blanks (code 32) at the end of text; all blanks gives "".
void trim_blanks_right(char* text);
/// Replaces every occurrence of character in text by a blank.
void blank_out(char* text, char character);
/// 1-based position of the first occurrence of wanted in text, 0 when it
/// does not occur or wanted is empty.
int16_t find_text(const char* text, const char* wanted);
/// Moves text n places right and fills the first n places with character;
/// n of 0 or less changes nothing.
void insert_leading(char* text, char character, int16_t n);
/// Copies the first n characters of source (all of it when shorter or when
/// n is negative) into destination and terminates it; n = 0 gives "".
void left_chars(const char* source, int16_t n, char* destination);
/// Copies the last n characters of source (all of it when shorter) into
/// destination; n of 0 or less gives "".
void right_chars(const char* source, int16_t n, char* destination);
/// Writes n copies of character and a NUL into destination; n of 0 or less
/// gives "".
void repeat_char(char character, int16_t n, char* destination);
/// Makes text exactly n characters long: a longer text is cut to its first
/// n, a shorter one gets copies of character in front; a negative n leaves
/// it unchanged.
void right_justify(char* text, int16_t n, char character);
/// Turns a-z into A-Z in place; every other byte stays.
void upper_case(char* text);
/// Number of characters of text that differ from character.
int16_t count_unlike(const char* text, char character);

}  // namespace vemra
