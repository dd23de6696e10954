// Column movements over the characters on the screen: only code 32 is blank.
#include "painter/painter.h"
#include "screenlib/video.h"

namespace vemra {
namespace {

// Finds word starts and a row's last character by probing the screen cell by cell, each probe
// repositioning with locate().
bool blank_at(int16_t row, int16_t column) {
  int16_t fg, bg;
  locate(row, column);
  return read_cell(&fg, &bg) == ' ';
}

}  // namespace

// Gives 81 when no word follows on the row.
void word_right(int16_t* row, int16_t* column) {
  int16_t k = *column;
  if (!blank_at(*row, k)) {
    while (k <= 80 && !blank_at(*row, k)) ++k;
  }
  while (k <= 80 && blank_at(*row, k)) ++k;
  *column = k;
}

void word_left(int16_t* row, int16_t* column) {
  int16_t c = *column;
  if (c == 1) return;
  int16_t k = c;
  if (!blank_at(*row, c)) {
    k = static_cast<int16_t>(c - 1);
    if (k <= 1) {
      *column = 1;
      return;
    }
    // Inside a word, go to its start: from 7 in a word on 5-9, k stops at 4, giving 5.
    if (!blank_at(*row, k)) {
      while (k >= 1 && !blank_at(*row, k)) --k;
      *column = static_cast<int16_t>(k + 1);
      return;
    }
  }
  while (k >= 1 && blank_at(*row, k)) --k;
  while (k >= 1 && !blank_at(*row, k)) --k;
  *column = static_cast<int16_t>(k + 1);
}

// A blank row gives 0.
void line_end(int16_t* row, int16_t* column) {
  int16_t k = 80;
  while (k >= 1 && blank_at(*row, k)) --k;
  *column = k;
}

}  // namespace vemra
