// The ncurses side of the byte benchmarks: an ncurses screen on the pty's
// slave, and colour pairs for CGA attributes in the colours the backend
// itself sends (the 256-colour cube entries nearest the CGA palette, or the
// terminal's own 16 colours), so both draw the same picture.
#pragma once

#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <curses.h>

#include "pc/cp437.h"

namespace vemra::bench {

// Sets up ncurses on the slave in raw mode with colours; ends the child
// process when it cannot.
inline SCREEN* start_ncurses(const char* term, int slave) {
  // ncurses writes UTF-8 only in a UTF-8 locale.
  if (!setlocale(LC_ALL, "C.UTF-8")) _exit(1);
  FILE* out = fdopen(slave, "w");
  FILE* in = fdopen(dup(slave), "r");
  SCREEN* screen = newterm(term, out, in);
  if (!screen) _exit(1);
  set_term(screen);
  raw();
  noecho();
  start_color();
  return screen;
}

class CgaPairs {
 public:
  explicit CgaPairs(bool terminal_palette = false) : terminal_palette_(terminal_palette) {}

  short pair_of(uint8_t attr) {
    if (!pairs_[attr]) {
      init_pair(next_pair_, colour(attr & 15), colour(attr >> 4 & 7));
      pairs_[attr] = next_pair_++;
    }
    return pairs_[attr];
  }

  // Puts cell (r, c) of an 80 x 25 image of character/attribute bytes on the
  // ncurses screen, as the backend shows it (00h and FFh as blanks); with
  // blink, attribute bit 7 blinks.
  void draw(const uint8_t* cells, int r, int c, bool blink = false) {
    uint8_t ch = cells[r * 160 + c * 2], attr = cells[r * 160 + c * 2 + 1];
    wchar_t wc[2] = {static_cast<wchar_t>(kCp437ToUnicode[ch]), 0};
    if (ch == 0 || ch == 0xFF) wc[0] = L' ';
    cchar_t cc;
    setcchar(&cc, wc, blink && (attr & 0x80) ? A_BLINK : A_NORMAL, pair_of(attr), nullptr);
    mvadd_wch(r, c, &cc);
  }

 private:
  short colour(int cga) const {
    static const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    static const int kCube[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                                  240, 63, 83, 87, 203, 207, 227, 231};
    return static_cast<short>(terminal_palette_ ? kAnsi[cga & 7] + (cga & 8) : kCube[cga]);
  }

  bool terminal_palette_;
  short pairs_[256] = {};
  short next_pair_ = 1;
};

}  // namespace vemra::bench
