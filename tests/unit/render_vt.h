// For the renderer's tests: a small terminal that takes what the renderer
// sends and shows the cells it would show, and the screens and terminal
// profiles the tests paint with.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "pc/cp437.h"
#include "pc/pc_internal.h"
#include "sample_screens.h"
#include "terminal/render.h"

namespace vemra::test {

using pc::ColourDepth;
using pc::CursorState;
using pc::Look;
using pc::Renderer;
using pc::TerminalProfile;

// A small terminal that understands what the renderer sends (cursor moves,
// SGR, erase, repeat, scrolling, UTF-8, the pending wrap of the last
// column, the saved cursor), so the output can be checked by what it shows,
// not by its bytes. It may be larger than the picture.
struct Vt {
  // The "?" defaults match no string that expected_colour returns, so expect_shows reports a
  // picture cell that was neither painted nor erased. Colours are kept as text: "default", "any",
  // "ansi:3", "256:130" or "rgb:170,85,0".
  struct Cell {
    char32_t glyph = U'?';
    std::string fg = "?", bg = "?";
    bool bold = false, underline = false, blink = false, reverse = false;
    // A sliver of the bold glyph on the left, as a terminal that emboldens
    // by drawing twice a pixel apart leaves it until the cell is painted.
    bool sliver = false;
  };
  int rows, cols;
  std::vector<std::vector<Cell>> grid;
  // Both are 0-based, while the sequences count from 1.
  int row = 0, col = 0;
  int top = 0, bottom;  // the scroll region
  // Set once a glyph lands in the last column: col stays there, and the next glyph wraps before it
  // is drawn.
  bool pending = false;
  // Its sliver stays false, so printing a copy of it also clears a sliver from the cell.
  Cell pen;
  struct Saved {
    int row, col;
    bool pending;
    Cell pen;
  };
  std::optional<Saved> saved;  // DECSC
  // xterm turns reverse video on or off with the background last given by
  // SGR, which DECRC does not restore.
  std::string sgr_background = "default";
  bool bce;
  bool cursor_visible = true;
  int decscusr = -1;

  // The pen starts in default colours but the grid keeps its "?" cells: the renderer has to clear
  // or paint the whole terminal itself.
  explicit Vt(bool bce_, int rows_ = 25, int cols_ = 80)
      : rows(rows_),
        cols(cols_),
        grid(rows_, std::vector<Cell>(cols_)),
        bottom(rows_ - 1),
        bce(bce_) {
    pen.fg = pen.bg = "default";
  }

  // Parameters apply from left to right, so a later one wins. The at() calls throw when a 38 or 48
  // lacks its operands, which fails the test.
  void sgr(const std::vector<int>& p) {
    for (size_t i = 0; i < p.size(); ++i) {
      int v = p[i];
      // Moves i on to the last operand, and the loop's own ++i then steps past it. For
      // 38;2;170;85;0 it stores "rgb:170,85,0" and i ends on the final 0; for 38;5;130 it stores
      // "256:130".
      auto colour = [&](std::string* out) {
        if (p.at(i + 1) == 2) {
          *out = "rgb:" + std::to_string(p.at(i + 2)) + "," + std::to_string(p.at(i + 3)) + "," +
                 std::to_string(p.at(i + 4));
          i += 4;
        } else {
          *out = "256:" + std::to_string(p.at(i + 2));
          i += 2;
        }
      };
      // A fresh Cell has "?" colours, so they must be set to the default here, together with the
      // remembered background.
      if (v == 0) {
        pen = Cell{};
        pen.fg = pen.bg = sgr_background = "default";
      } else if (v == 1)
        pen.bold = true;
      else if (v == 22)
        pen.bold = false;
      else if (v == 4)
        pen.underline = true;
      else if (v == 24)
        pen.underline = false;
      else if (v == 5)
        pen.blink = true;
      else if (v == 25)
        pen.blink = false;
      else if (v == 7 || v == 27) {
        pen.reverse = v == 7;
        // Say the pen was saved on ansi:4, SGR 40 followed, and DECRC brought ansi:4 back: a 7 or
        // 27 now turns the background to ansi:0. A renderer that relies on the restored background
        // then fails expect_shows.
        pen.bg = sgr_background;
      } else if (v >= 30 && v <= 37)
        pen.fg = "ansi:" + std::to_string(v - 30);
      else if (v >= 90 && v <= 97)
        pen.fg = "ansi:" + std::to_string(v - 90 + 8);
      else if (v >= 40 && v <= 47)
        pen.bg = "ansi:" + std::to_string(v - 40);
      else if (v >= 100 && v <= 107)
        pen.bg = "ansi:" + std::to_string(v - 100 + 8);
      else if (v == 38)
        colour(&pen.fg);
      else if (v == 48)
        colour(&pen.bg);
      else
        ADD_FAILURE() << "unexpected SGR " << v;
      // v still holds 48 here although colour() has moved i, so extended backgrounds are
      // remembered too.
      if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107) || v == 48) sgr_background = pen.bg;
    }
  }
  // The foreground of an erased cell cannot be seen, hence "any". Attributes and sliver are
  // cleared as well.
  Cell blank() const {
    Cell c;
    c.glyph = U' ';
    c.fg = "any";
    c.bg = bce ? pen.bg : "default";
    return c;
  }
  // Lines from..to (inclusive) move by n (up when n > 0); blank lines come in.
  void shift(int from, int to, int n) {
    if (n > 0) {
      for (int r = from; r <= to; ++r)
        grid[r] = r + n <= to ? grid[r + n] : std::vector<Cell>(cols, blank());
    } else {
      // The source now lies above the target, so the copy has to run from the bottom up.
      for (int r = to; r >= from; --r)
        grid[r] = r + n >= from ? grid[r + n] : std::vector<Cell>(cols, blank());
    }
  }
  // Only the scroll region moves, and only from its bottom margin, where the cursor stays put. The
  // assertion catches a cursor below the region on the terminal's last row.
  void line_feed() {
    if (row == bottom) {
      shift(top, bottom, 1);
      return;
    }
    ASSERT_LT(row, rows - 1) << "the screen would scroll";
    ++row;
  }
  // The wrap is delayed: in 80 columns the 80th glyph leaves col at 79 with pending set, and the
  // 81st first goes to column 0 of the next line, scrolling if it was on the bottom margin.
  void print(char32_t g) {
    if (pending) {
      pending = false;
      col = 0;
      line_feed();
    }
    Cell c = pen;
    c.glyph = g;
    grid[row][col] = c;
    // The mark goes on the neighbour after this cell is drawn, so it lasts until that neighbour is
    // itself printed, erased or replaced by a shift. Painting a row from left to right therefore
    // clears each sliver as it goes.
    if (pen.bold && g != U' ' && col + 1 < cols) grid[row][col + 1].sliver = true;
    if (col == cols - 1)
      pending = true;
    else
      ++col;
  }
  // Cursor, pen and margins persist between calls, but a sequence must be complete within one
  // string, and a repeat must follow its glyph in the same string because last is local. A failed
  // assertion leaves the rest of the string unread.
  void feed(const std::string& s) {
    size_t i = 0;
    char32_t last = 0;
    while (i < s.size()) {
      unsigned char b = static_cast<unsigned char>(s[i]);
      if (b == 0x1B) {
        ASSERT_LT(i + 1, s.size());
        if (s[i + 1] == '7') {  // DECSC
          saved = Saved{row, col, pending, pen};
          i += 2;
          continue;
        }
        if (s[i + 1] == '8') {  // DECRC
          ASSERT_TRUE(saved.has_value()) << "cursor restored before it was saved";
          row = saved->row;
          col = saved->col;
          pending = saved->pending;
          pen = saved->pen;
          i += 2;
          continue;
        }
        if (s[i + 1] == 'M') {  // reverse index
          pending = false;
          // At the top margin the region scrolls down and the cursor stays. Elsewhere the
          // assertion compares the row before the decrement, so row 0 fails.
          if (row == top)
            shift(top, bottom, -1);
          else
            ASSERT_GT(row--, 0);
          i += 2;
          continue;
        }
        ASSERT_EQ(s[i + 1], '[') << "only CSI expected at " << i;
        size_t j = i + 2;
        std::string priv;
        while (j < s.size() && (s[j] == '?' || s[j] == '>')) priv += s[j++];
        std::vector<int> p;
        std::string num;
        bool have = false;
        // An omitted parameter becomes 0, so ";5" gives {0, 5}; with no parameters at all p stays
        // empty.
        while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) {
          if (s[j] == ';') {
            p.push_back(have ? std::stoi(num) : 0);
            num.clear();
            have = false;
          } else {
            num += s[j];
            have = true;
          }
          ++j;
        }
        if (have || !p.empty()) p.push_back(have ? std::stoi(num) : 0);
        std::string inter;
        while (j < s.size() && s[j] == ' ') inter += s[j++];
        ASSERT_LT(j, s.size());
        char f = s[j];
        // For moves and counts, a missing or zero first parameter means 1.
        int n = p.empty() || p[0] == 0 ? 1 : p[0];
        if (!priv.empty()) {
          ASSERT_EQ(priv, "?");
          ASSERT_EQ(p.size(), 1u);
          ASSERT_EQ(p[0], 25);
          cursor_visible = f == 'h';
        } else if (!inter.empty()) {
          ASSERT_EQ(f, 'q');
          decscusr = p.empty() ? 0 : p[0];
        } else {
          // Colour changes leave a delayed wrap in force, and a repeat needs it because its first
          // copy may have to wrap. The other plain CSI sequences cancel it.
          if (f != 'm' && f != 'b') pending = false;
          // Terminals differ in what reverse video does to an erase.
          if (f == 'J' || f == 'K' || f == 'X') {
            EXPECT_FALSE(pen.reverse) << "erase in reverse";
          }
          switch (f) {
            case 'H':
              // "10;20H" gives row 9, col 19.
              row = (p.size() > 0 && p[0] ? p[0] : 1) - 1;
              col = (p.size() > 1 && p[1] ? p[1] : 1) - 1;
              break;
            // Moves are not clamped at the edges; the range check after the switch turns an
            // overshoot into a failure.
            case 'A': row -= n; break;
            case 'B': row += n; break;
            case 'C': col += n; break;
            case 'D': col -= n; break;
            case 'G': col = n - 1; break;
            case 'd': row = n - 1; break;
            case 'm': sgr(p.empty() ? std::vector<int>{0} : p); break;
            case 'J':
              ASSERT_EQ(p.size(), 1u);
              ASSERT_EQ(p[0], 2);
              for (auto& r : grid)
                for (Cell& c : r) c = blank();
              break;
            case 'K':
              for (int c = col; c < cols; ++c) grid[row][c] = blank();
              break;
            case 'X':
              // Stops at the right edge and leaves the cursor where it was.
              for (int c = col; c < col + n && c < cols; ++c) grid[row][c] = blank();
              break;
            case 'b':
              // Going through print gives the copies the same wrapping, slivers and cursor
              // movement as glyphs sent one by one.
              for (int k = 0; k < n; ++k) print(last);
              break;
            case 'r':
              // Without parameters the region is the whole terminal again. Setting it also homes
              // the cursor, so the renderer has to place it afresh.
              top = (p.size() > 0 && p[0] ? p[0] : 1) - 1;
              bottom = (p.size() > 1 && p[1] ? p[1] : rows) - 1;
              ASSERT_LT(top, bottom);
              ASSERT_LT(bottom, rows);
              row = col = 0;
              break;
            case 'S': shift(top, bottom, n); break;
            case 'T': shift(top, bottom, -n); break;
            case 'L':
            case 'M':
              // The shift starts at the cursor's line, not the top margin. With the cursor on row
              // 2, bottom 21 and "2L", rows 2-19 move to 4-21 and rows 2 and 3 become blank.
              ASSERT_TRUE(row >= top && row <= bottom);
              shift(row, bottom, f == 'M' ? n : -n);
              col = 0;
              break;
            default: ADD_FAILURE() << "unexpected CSI final " << f;
          }
          // Later code indexes the grid with row and col unchecked, so a position outside it has
          // to stop the feed here.
          ASSERT_TRUE(row >= 0 && row < rows && col >= 0 && col < cols) << f;
        }
        i = j + 1;
        continue;
      }
      if (b == '\r') {
        col = 0;
        pending = false;
        ++i;
        continue;
      }
      if (b == '\n') {
        pending = false;
        // The column is kept; only '\r' returns it to 0.
        line_feed();
        ++i;
        continue;
      }
      if (b == '\b') {
        ASSERT_GT(col, 0);
        --col;
        pending = false;
        ++i;
        continue;
      }
      ASSERT_GE(b, 0x20) << "control byte " << int(b);
      char32_t g;
      int len = utf8_decode(s.data() + i, s.size() - i, &g);
      // A length of 0 would keep the loop on the same byte for ever.
      ASSERT_GT(len, 0);
      print(g);
      last = g;
      i += static_cast<size_t>(len);
    }
  }
};

// CGA has blue in bit 0 and red in bit 2, ANSI the reverse: brown, CGA 6, is ANSI 3.
inline const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
inline const char* const kRgb[16] = {"0,0,0",     "0,0,170",    "0,170,0",    "0,170,170",
                                     "170,0,0",   "170,0,170",  "170,85,0",   "170,170,170",
                                     "85,85,85",  "85,85,255",  "85,255,85",  "85,255,255",
                                     "255,85,85", "255,85,255", "255,255,85", "255,255,255"};

// Returns the same text that Vt::sgr stores, so the two compare directly. The empty string for the
// other depths equals no cell's colour.
inline std::string expected_colour(ColourDepth depth, uint8_t cga) {
  switch (depth) {
    case ColourDepth::direct: return std::string("rgb:") + kRgb[cga];
    // Bit 3 is the bright half: yellow, 14, gives 3 + 8, "ansi:11", which is what sgr stores for
    // 93.
    case ColourDepth::ansi16: return "ansi:" + std::to_string(kAnsi[cga & 7] + (cga & 8));
    case ColourDepth::indexed256: {
      // The nearest of the cube and the grey ramp.
      static const int kNearest[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                                       240, 63, 83, 87, 203, 207, 227, 231};
      return "256:" + std::to_string(kNearest[cga & 15]);
    }
    default: return "";
  }
}

// Checks that the terminal shows the screen: glyphs, colours, attributes.
inline void expect_shows(const Vt& vt, const uint8_t* cells, bool mono, ColourDepth depth,
                         const std::string& where) {
  // Stops after five bad cells so that one broken frame does not flood the log. The terminal must
  // have at least 25 rows and 80 columns.
  int bad = 0;
  for (int r = 0; r < 25 && bad < 5; ++r)
    for (int c = 0; c < 80 && bad < 5; ++c) {
      Look l = pc::look_of(cells[r * 160 + c * 2], cells[r * 160 + c * 2 + 1], mono);
      const Vt::Cell& v = vt.grid[r][c];
      // Without colour, reverse video is the coloured background; with
      // colour it shows the two colours the other way round.
      bool colour = depth != ColourDepth::none && depth != ColourDepth::ansi8;
      const std::string& fg = colour && v.reverse ? v.bg : v.fg;
      const std::string& bg = colour && v.reverse ? v.fg : v.bg;
      if (colour && v.reverse && (v.bold || v.blink))
        ADD_FAILURE() << where << ": bold or blink in reverse video";
      bool ok =
          v.glyph == l.glyph && bg == expected_colour(depth, l.bg) && v.underline == l.underline;
      // On a blank without underline the foreground, bold and blink do not show, so the renderer
      // is free to leave them as they are.
      bool blank = l.glyph == U' ' && !l.underline;
      if (!blank)
        ok = ok && fg == expected_colour(depth, l.fg) && v.bold == l.bold && v.blink == l.blink;
      if (!ok) {
        ++bad;
        ADD_FAILURE() << where << ": cell " << r + 1 << "," << c + 1 << " shows U+" << std::hex
                      << unsigned(v.glyph) << " fg " << fg << " bg " << bg << ", wants U+"
                      << unsigned(l.glyph) << " fg " << expected_colour(depth, l.fg) << " bg "
                      << expected_colour(depth, l.bg) << std::dec;
      }
    }
  // Outside the picture: blanks in the terminal's default colours.
  for (int r = 0; r < vt.rows && bad < 5; ++r)
    for (int c = r < 25 ? 80 : 0; c < vt.cols && bad < 5; ++c) {
      const Vt::Cell& v = vt.grid[r][c];
      if (v.glyph != U' ' || v.bg != "default" || v.underline || v.reverse) {
        ++bad;
        ADD_FAILURE() << where << ": cell " << r + 1 << "," << c + 1
                      << " outside the picture shows U+" << std::hex << unsigned(v.glyph)
                      << std::dec << " bg " << v.bg;
      }
    }
}

// One flag sets both ways of erasing. The scrolling, kept-cursor and repeat-any fields keep their
// defaults until the helpers below change them. The two cursor strings come back as 3 and 1 in
// Vt::decscusr.
inline TerminalProfile profile(ColourDepth depth, bool bce, bool rep) {
  TerminalProfile p;
  p.colours = depth;
  p.back_colour_erase = bce;
  p.erase_cells = bce;
  p.repeat = rep;
  p.cursor_underline = "\x1b[3 q";
  p.cursor_block = "\x1b[1 q";
  return p;
}

inline TerminalProfile any_glyph(TerminalProfile p) {
  p.repeat_any = true;
  return p;
}

inline TerminalProfile kept(TerminalProfile p) {
  p.keep_cursor = true;
  return p;
}

inline const CursorState kCursorAt10x20{9, 19, 6, 7, true};

// Bit flags, to be joined with |.
enum Scrolling { no_scrolling = 0, by_region = 1, by_index = 2, by_lines = 4 };

inline TerminalProfile with_scrolling(TerminalProfile p, int how) {
  // Index scrolling needs margins too, so either flag turns the region on, while scroll_lines asks
  // for by_region alone.
  p.scroll_region = how & (by_region | by_index);
  p.scroll_lines = how & by_region;
  p.index_lines = how & by_index;
  p.insert_delete_lines = how & by_lines;
  return p;
}

// Moves rows top..bottom (0-based) of the screen up (n > 0) or down by n
// and writes a new text in the rows that come free, as a BIOS scroll and a
// program writing the new lines would.
inline void scroll_rows(uint8_t* cells, int top, int bottom, int n, uint8_t attr, int serial) {
  // The size of the move must not go negative, so n may be at most the height of the band. For
  // rows 2-21 and n 3, 17 rows move from row 5 to row 2, and rows 19-21 are written anew.
  int lines = n > 0 ? n : -n;
  if (n > 0)
    std::memmove(cells + top * 160, cells + (top + lines) * 160, (bottom - top + 1 - lines) * 160);
  else
    std::memmove(cells + (top + lines) * 160, cells + top * 160, (bottom - top + 1 - lines) * 160);
  int from = n > 0 ? bottom - lines + 1 : top;
  for (int r = from; r < from + lines; ++r) {
    for (int c = 0; c < 80; ++c) samples::put(cells, r, c, ' ', attr);
    samples::put_text(cells, r, 2, ("line " + std::to_string(serial + r)).c_str(), attr);
  }
}

}  // namespace vemra::test
