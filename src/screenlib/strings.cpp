// String helpers over NUL-terminated byte strings. All work in place or into
// a destination the caller provides; none allocates.
#include <cstring>

#include "screenlib/strings.h"

namespace vemra {

void pad_to_width(char* text, int16_t n) { pad_with_char(text, n, ' '); }

// The final store at text[width] serves both cases: it ends a padded text and cuts a longer one,
// so "ABCDE" with n = 3 becomes "ABC" without entering the loop.
void pad_with_char(char* text, int16_t n, char fill) {
  if (n < 0) return;
  size_t width = static_cast<size_t>(n);
  size_t length = std::strlen(text);
  for (size_t i = length; i < width; ++i) text[i] = fill;
  text[width] = '\0';
}

void trim_blanks_right(char* text) {
  // The length test comes first so that an empty or all-blank text never reads the byte before its
  // start.
  size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == ' ') --length;
  text[length] = '\0';
}

void blank_out(char* text, char character) {
  for (char* p = text; *p; ++p)
    if (*p == character) *p = ' ';
}

int16_t find_text(const char* text, const char* wanted) {
  // Searching for nothing finds nothing.
  if (!*wanted) return 0;
  const char* found = std::strstr(text, wanted);
  // The offset is 0-based; adding 1 keeps 0 free to mean not found, so "CD" in "ABCD" gives 3.
  return found ? static_cast<int16_t>(found - text + 1) : 0;
}

void insert_leading(char* text, char character, int16_t n) {
  if (n <= 0) return;
  size_t length = std::strlen(text);
  // The ranges may overlap, hence memmove; length + 1 takes the NUL along. This must precede the
  // fill, which would overwrite the first n characters.
  std::memmove(text + n, text, length + 1);
  std::memset(text, character, static_cast<size_t>(n));
}

void left_chars(const char* source, int16_t n, char* destination) {
  size_t length = std::strlen(source);
  if (n >= 0 && static_cast<size_t>(n) < length) length = static_cast<size_t>(n);
  std::memmove(destination, source, length);
  destination[length] = '\0';
}

void right_chars(const char* source, int16_t n, char* destination) {
  size_t length = std::strlen(source);
  // For "ABCDE" and n = 2, take is 2 and the copy starts at offset 3, giving "DE".
  size_t take = n <= 0 ? 0 : static_cast<size_t>(n) < length ? static_cast<size_t>(n) : length;
  std::memmove(destination, source + (length - take), take);
  destination[take] = '\0';
}

void repeat_char(char character, int16_t n, char* destination) {
  size_t count = n <= 0 ? 0 : static_cast<size_t>(n);
  std::memset(destination, character, count);
  destination[count] = '\0';
}

void right_justify(char* text, int16_t n, char character) {
  if (n < 0) return;
  size_t width = static_cast<size_t>(n);
  size_t length = std::strlen(text);
  if (length > width) {
    text[width] = '\0';
    return;
  }
  // A text already n long passes 0 here and stays unchanged; "7" with n = 3 and '0' becomes "007".
  insert_leading(text, character, static_cast<int16_t>(width - length));
}

void upper_case(char* text) {
  for (char* p = text; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
}

int16_t count_unlike(const char* text, char character) {
  int16_t count = 0;
  for (const char* p = text; *p; ++p)
    if (*p != character) ++count;
  return count;
}

}  // namespace vemra
