#include "terminal/render.h"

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

namespace vemra::test {
namespace {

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
  int row = 0, col = 0;
  int top = 0, bottom;  // the scroll region
  bool pending = false;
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

  explicit Vt(bool bce_, int rows_ = 25, int cols_ = 80)
      : rows(rows_),
        cols(cols_),
        grid(rows_, std::vector<Cell>(cols_)),
        bottom(rows_ - 1),
        bce(bce_) {
    pen.fg = pen.bg = "default";
  }

  void sgr(const std::vector<int>& p) {
    for (size_t i = 0; i < p.size(); ++i) {
      int v = p[i];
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
      if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107) || v == 48) sgr_background = pen.bg;
    }
  }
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
      for (int r = to; r >= from; --r)
        grid[r] = r + n >= from ? grid[r + n] : std::vector<Cell>(cols, blank());
    }
  }
  void line_feed() {
    if (row == bottom) {
      shift(top, bottom, 1);
      return;
    }
    ASSERT_LT(row, rows - 1) << "the screen would scroll";
    ++row;
  }
  void print(char32_t g) {
    if (pending) {
      pending = false;
      col = 0;
      line_feed();
    }
    Cell c = pen;
    c.glyph = g;
    grid[row][col] = c;
    if (pen.bold && g != U' ' && col + 1 < cols) grid[row][col + 1].sliver = true;
    if (col == cols - 1)
      pending = true;
    else
      ++col;
  }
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
          if (f != 'm' && f != 'b') pending = false;
          // Terminals differ in what reverse video does to an erase.
          if (f == 'J' || f == 'K' || f == 'X') {
            EXPECT_FALSE(pen.reverse) << "erase in reverse";
          }
          switch (f) {
            case 'H':
              row = (p.size() > 0 && p[0] ? p[0] : 1) - 1;
              col = (p.size() > 1 && p[1] ? p[1] : 1) - 1;
              break;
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
              for (int c = col; c < col + n && c < cols; ++c) grid[row][c] = blank();
              break;
            case 'b':
              for (int k = 0; k < n; ++k) print(last);
              break;
            case 'r':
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
              ASSERT_TRUE(row >= top && row <= bottom);
              shift(row, bottom, f == 'M' ? n : -n);
              col = 0;
              break;
            default: ADD_FAILURE() << "unexpected CSI final " << f;
          }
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
      ASSERT_GT(len, 0);
      print(g);
      last = g;
      i += static_cast<size_t>(len);
    }
  }
};

const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
const char* const kRgb[16] = {"0,0,0",     "0,0,170",    "0,170,0",    "0,170,170",
                              "170,0,0",   "170,0,170",  "170,85,0",   "170,170,170",
                              "85,85,85",  "85,85,255",  "85,255,85",  "85,255,255",
                              "255,85,85", "255,85,255", "255,255,85", "255,255,255"};

std::string expected_colour(ColourDepth depth, uint8_t cga) {
  switch (depth) {
    case ColourDepth::direct: return std::string("rgb:") + kRgb[cga];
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
void expect_shows(const Vt& vt, const uint8_t* cells, bool mono, ColourDepth depth,
                  const std::string& where) {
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

TerminalProfile profile(ColourDepth depth, bool bce, bool rep) {
  TerminalProfile p;
  p.colours = depth;
  p.back_colour_erase = bce;
  p.erase_cells = bce;
  p.repeat = rep;
  p.cursor_underline = "\x1b[3 q";
  p.cursor_block = "\x1b[1 q";
  return p;
}

TerminalProfile any_glyph(TerminalProfile p) {
  p.repeat_any = true;
  return p;
}

TerminalProfile kept(TerminalProfile p) {
  p.keep_cursor = true;
  return p;
}

const CursorState kCursorAt10x20{9, 19, 6, 7, true};

enum Scrolling { no_scrolling = 0, by_region = 1, by_index = 2, by_lines = 4 };

TerminalProfile with_scrolling(TerminalProfile p, int how) {
  p.scroll_region = how & (by_region | by_index);
  p.scroll_lines = how & by_region;
  p.index_lines = how & by_index;
  p.insert_delete_lines = how & by_lines;
  return p;
}

// Moves rows top..bottom (0-based) of the screen up (n > 0) or down by n
// and writes a new text in the rows that come free, as a BIOS scroll and a
// program writing the new lines would.
void scroll_rows(uint8_t* cells, int top, int bottom, int n, uint8_t attr, int serial) {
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

TEST(Render, SuccessiveFramesKeepTheTerminalEqualToTheScreen) {
  struct Case {
    const char* name;
    TerminalProfile p;
    bool mono;
  } cases[] = {
      {"direct bce rep, csr and il/dl, kept cursor",
       kept(with_scrolling(profile(ColourDepth::direct, true, true), by_region | by_lines)), false},
      {"ansi16 plain", profile(ColourDepth::ansi16, false, false), false},
      {"ansi16 bce, csr with ind/ri",
       with_scrolling(profile(ColourDepth::ansi16, true, false), by_index), false},
      {"direct mono, il/dl", with_scrolling(profile(ColourDepth::direct, false, true), by_lines),
       true},
      {"256 plain, csr, kept cursor",
       kept(with_scrolling(profile(ColourDepth::indexed256, false, false), by_region)), false},
      {"256 bce, every glyph repeated, kept cursor",
       kept(any_glyph(with_scrolling(profile(ColourDepth::indexed256, true, true), by_region))),
       false},
      {"256, repeats without erase, csr and il/dl",
       with_scrolling(profile(ColourDepth::indexed256, false, true), by_region | by_lines), false},
  };
  // The terminal changes size half-way, as a resize would.
  struct Sizes {
    int rows, cols, then_rows, then_cols;
  } sizes[] = {{25, 80, 43, 132}, {25, 81, 25, 80}, {40, 120, 60, 200}, {40, 80, 25, 100}};
  for (auto& k : cases)
    for (const Sizes& z : sizes) {
      std::string name =
          std::string(k.name) + " " + std::to_string(z.cols) + "x" + std::to_string(z.rows);
      Renderer renderer(k.p);
      renderer.invalidate(z.rows, z.cols);
      auto vt = std::make_unique<Vt>(k.p.back_colour_erase, z.rows, z.cols);
      uint8_t cells[4000];
      uint32_t x = 99;
      auto rnd = [&x] {
        x = x * 1664525u + 1013904223u;
        return x >> 8;
      };
      samples::form_screen(cells);
      for (int step = 0; step < 48; ++step) {
        if (step == 24) {
          renderer.invalidate(z.then_rows, z.then_cols);
          vt = std::make_unique<Vt>(k.p.back_colour_erase, z.then_rows, z.then_cols);
          name += " then " + std::to_string(z.then_cols) + "x" + std::to_string(z.then_rows);
        }
        std::string out;
        renderer.frame(cells, k.mono, kCursorAt10x20, &out);
        vt->feed(out);
        expect_shows(*vt, cells, k.mono, k.p.colours, name + " step " + std::to_string(step));
        EXPECT_EQ(vt->row, 9);
        EXPECT_EQ(vt->col, 19);
        if (::testing::Test::HasFailure()) return;
        // Change a few cells, runs, a whole row, everything, or scroll a band.
        int what = step % 8;
        if (what == 0) {
          samples::random_screen(cells, rnd());
        } else if (what == 1) {
          for (int i = 0; i < 5; ++i) cells[rnd() % 4000] = static_cast<uint8_t>(rnd());
        } else if (what == 2) {
          int r = static_cast<int>(rnd() % 25);
          uint8_t a = static_cast<uint8_t>(rnd());
          for (int c = 0; c < 80; ++c) samples::put(cells, r, c, c % 7 ? ' ' : 0xDB, a);
        } else if (what == 3) {
          samples::form_screen(cells);
        } else if (what == 4) {
          for (int i = 0; i < 4000; i += 2)
            cells[i] = static_cast<uint8_t>(rnd() & 1 ? ' ' : rnd());
        } else {
          int top = static_cast<int>(rnd() % 20),
              bottom = top + 2 + static_cast<int>(rnd() % (23 - top));
          bottom = std::min(bottom, 24);
          int n = 1 + static_cast<int>(rnd() % std::min(3, bottom - top));
          scroll_rows(cells, top, bottom, rnd() & 1 ? n : -n, static_cast<uint8_t>(rnd()), step);
        }
      }
    }
}

// One line of a full-width band scrolled: the terminal scrolls it, and only
// the new line is written.
TEST(Render, MovedRowsGoByTheTerminalsOwnScrolling) {
  struct Case {
    const char* name;
    int how;
    int rows, cols;
    int up;
  } cases[] = {
      {"csr + indn up", by_region, 25, 80, 1},
      {"csr + rin down", by_region, 25, 80, -1},
      {"csr + ind up, 3 lines", by_index, 25, 80, 3},
      {"csr + ri down", by_index, 25, 80, -1},
      {"il/dl up", by_lines, 25, 80, 1},
      {"il/dl down, 2 lines", by_lines, 25, 80, -2},
      {"csr up in 132x43", by_region, 43, 132, 1},
      {"il/dl down in 120x40", by_lines, 40, 120, -1},
  };
  for (bool bce : {false, true})
    for (const auto& k : cases) {
      SCOPED_TRACE(std::string(k.name) + (bce ? ", bce" : ""));
      TerminalProfile p = with_scrolling(profile(ColourDepth::indexed256, bce, bce), k.how);
      Renderer r(p);
      r.invalidate(k.rows, k.cols);
      Vt vt(bce, k.rows, k.cols);
      // A framed list: rows 3-22 hold numbered lines between the frame.
      uint8_t cells[4000];
      samples::form_screen(cells);
      for (int row = 2; row < 22; ++row) {
        for (int c = 1; c < 79; ++c) samples::put(cells, row, c, ' ', 0x1F);
        samples::put_text(cells, row, 3, ("entry " + std::to_string(row) + " of the list").c_str(),
                          row % 2 ? 0x1E : 0x1B);
      }
      std::string out;
      r.frame(cells, false, kCursorAt10x20, &out);
      vt.feed(out);
      scroll_rows(cells, 2, 21, k.up, 0x1F, 100);
      out.clear();
      r.frame(cells, false, kCursorAt10x20, &out);
      vt.feed(out);
      expect_shows(vt, cells, false, p.colours, k.name);
      // The scroll, and each new line: its glyphs, or where the terminal can
      // erase, its text and an erase.
      size_t lines = static_cast<size_t>(std::abs(k.up));
      EXPECT_LE(out.size(), 50 + lines * (bce ? 20 : 85));
    }
  // Without any way to scroll, every moved cell is written again.
  Renderer r(profile(ColourDepth::indexed256, false, false));
  uint8_t cells[4000];
  samples::form_screen(cells);
  for (int row = 2; row < 22; ++row)
    samples::put_text(cells, row, 3, ("entry " + std::to_string(row)).c_str(), 0x1E);
  std::string out;
  r.frame(cells, false, kCursorAt10x20, &out);
  scroll_rows(cells, 2, 21, 1, 0x1F, 100);
  out.clear();
  r.frame(cells, false, kCursorAt10x20, &out);
  EXPECT_GT(out.size(), 200u);
}

// Past the 80th column the cursor is not in the pending-wrap state: a
// glyph in column 1 of the next row needs a move there first.
TEST(Render, AWiderTerminalNeverWrapsIntoTheNextRow) {
  uint8_t cells[4000];
  for (int i = 0; i < 2000; ++i) {
    cells[i * 2] = static_cast<uint8_t>('a' + i % 26);
    cells[i * 2 + 1] = 0x07;
  }
  for (int cols : {80, 81, 120}) {
    Renderer r(profile(ColourDepth::ansi16, false, false));
    r.invalidate(25, cols);
    Vt vt(false, 25, cols);
    std::string out;
    r.frame(cells, false, kCursorAt10x20, &out);
    vt.feed(out);
    expect_shows(vt, cells, false, ColourDepth::ansi16, std::to_string(cols) + " columns");
    // 2000 glyphs, one SGR, and at most 24 line changes.
    EXPECT_LE(out.size(), 2000u + 50u + (cols == 80 ? 0u : 24u * 2u)) << cols;
  }
}

TEST(Render, AnUnchangedScreenSendsNothing) {
  Renderer renderer(profile(ColourDepth::direct, true, true));
  uint8_t cells[4000];
  samples::form_screen(cells);
  std::string out;
  renderer.frame(cells, false, kCursorAt10x20, &out);
  EXPECT_FALSE(out.empty());
  out.clear();
  renderer.frame(cells, false, kCursorAt10x20, &out);
  EXPECT_EQ(out, "");
  // After an invalidation everything goes out again.
  renderer.invalidate();
  renderer.frame(cells, false, kCursorAt10x20, &out);
  EXPECT_GT(out.size(), 500u);
}

TEST(Render, ColoursAreTheCgaPaletteOrTheTerminalsOwn) {
  uint8_t cells[4000];
  for (int i = 0; i < 2000; ++i) {
    cells[i * 2] = 'x';
    cells[i * 2 + 1] = 0x07;
  }
  cells[0] = 'B';
  cells[1] = 0x06;  // brown on black
  cells[2] = 'Y';
  cells[3] = 0x1E;  // yellow on blue
  cells[4] = 'H';
  cells[5] = 0x11;  // blue on blue: hidden
  auto out_for = [&](ColourDepth d) {
    Renderer r(profile(d, false, false));
    std::string out;
    r.frame(cells, false, kCursorAt10x20, &out);
    return out;
  };
  std::string direct = out_for(ColourDepth::direct);
  EXPECT_NE(direct.find("38;2;170;85;0"), std::string::npos);
  EXPECT_NE(direct.find("38;2;255;255;85"), std::string::npos);
  EXPECT_NE(direct.find("48;2;0;0;170"), std::string::npos);
  std::string ansi = out_for(ColourDepth::ansi16);
  EXPECT_NE(ansi.find("33;40m"), std::string::npos);  // brown: the terminal's yellow
  EXPECT_NE(ansi.find("93;44m"), std::string::npos);  // yellow on blue
  // 256 colours: the nearest of the cube, never one of the 16 user-set ones.
  std::string c256 = out_for(ColourDepth::indexed256);
  EXPECT_NE(c256.find("38;5;130"), std::string::npos);  // AA5500 -> AF5F00
  EXPECT_NE(c256.find("48;5;19"), std::string::npos);   // 0000AA -> 0000AF
  EXPECT_NE(c256.find("38;5;227"), std::string::npos);  // FFFF55 -> FFFF5F
  // Eight colours: a bright foreground is bold.
  std::string c8 = out_for(ColourDepth::ansi8);
  EXPECT_NE(c8.find("\x1b[1;44mY"), std::string::npos);  // 33 is current already
  // No colour: a coloured background is reverse video, a bright foreground
  // bold, and nothing names a colour.
  std::string none = out_for(ColourDepth::none);
  Vt vt(false);
  vt.feed(none);
  EXPECT_FALSE(vt.grid[0][0].reverse || vt.grid[0][0].bold);
  EXPECT_TRUE(vt.grid[0][1].reverse);
  EXPECT_TRUE(vt.grid[0][1].bold);
  EXPECT_TRUE(vt.grid[0][2].reverse);
  EXPECT_EQ(vt.grid[0][2].glyph, U' ');  // as hidden as in colour
  EXPECT_FALSE(vt.grid[0][3].reverse || vt.grid[0][3].bold);
  EXPECT_EQ(vt.grid[0][3].glyph, U'x');
  EXPECT_EQ(vt.grid[0][1].fg, "default");
  EXPECT_EQ(vt.grid[0][1].bg, "default");
}

TEST(Render, BlinkAndMonochromeAttributes) {
  struct Case {
    uint8_t attr;
    bool mono;
    bool visible, underline, bold, blink;
    uint8_t fg, bg;
  } cases[] = {
      {0x87, false, true, false, false, true, 7, 0},  // colour: bit 7 blinks
      {0x9E, false, true, false, false, true, 14, 1},
      {0x07, true, true, false, false, false, 7, 0},  // MDA normal
      {0x01, true, true, true, false, false, 7, 0},   // underline
      {0x09, true, true, true, true, false, 15, 0},   // bright underline
      {0x0F, true, true, false, true, false, 15, 0},  // intense
      {0x70, true, true, false, false, false, 0, 7},  // reverse
      {0xF0, true, true, false, false, true, 0, 7},   // blinking reverse
      {0x87, true, true, false, false, true, 7, 0},
      {0x00, true, false, false, false, false, 0, 0},  // invisible
      {0x08, true, false, false, false, false, 0, 0},
      {0x80, true, false, false, false, false, 0, 0},
      {0x88, true, false, false, false, false, 0, 0},
  };
  for (const auto& k : cases) {
    Look l = pc::look_of('A', k.attr, k.mono);
    SCOPED_TRACE(testing::Message() << std::hex << int(k.attr) << (k.mono ? " mono" : ""));
    EXPECT_EQ(l.glyph, k.visible ? U'A' : U' ');
    EXPECT_EQ(l.underline, k.underline);
    EXPECT_EQ(l.bold, k.bold);
    EXPECT_EQ(l.blink, k.blink);
    EXPECT_EQ(l.fg, k.fg);
    EXPECT_EQ(l.bg, k.bg);
  }
  // And they reach the terminal as SGR 4, 1, 5.
  uint8_t cells[4000] = {};
  cells[0] = 'U';
  cells[1] = 0x01;
  cells[2] = 'B';
  cells[3] = 0x8F;
  Renderer r(profile(ColourDepth::ansi16, false, false));
  std::string out;
  r.frame(cells, true, kCursorAt10x20, &out);
  Vt vt(false);
  vt.feed(out);
  EXPECT_TRUE(vt.grid[0][0].underline);
  EXPECT_TRUE(vt.grid[0][1].bold);
  EXPECT_TRUE(vt.grid[0][1].blink);
  EXPECT_FALSE(vt.grid[0][1].underline);
}

// With 8 colours a bright foreground is bold, as is intensity on the MDA; a
// terminal that emboldens by drawing twice a pixel apart paints a sliver of
// each bold glyph into the next cell. A glyph that goes must take its sliver
// with it, also where the next cell does not change (a curtain of big block
// letters sliding apart leaves no lines behind).
TEST(Render, NoSliverOfAGoneBoldGlyphStays) {
  struct Case {
    const char* name;
    TerminalProfile p;
    bool mono;
    uint8_t bold_attr, plain_attr;
  } cases[] = {
      {"ansi8", profile(ColourDepth::ansi8, false, false), false, 0x1E, 0x17},
      {"ansi8 bce rep", profile(ColourDepth::ansi8, true, true), false, 0x1B, 0x1F},
      {"mono", profile(ColourDepth::indexed256, true, true), true, 0x0F, 0x07},
  };
  for (const auto& k : cases) {
    Renderer renderer(k.p);
    Vt vt(k.p.back_colour_erase);
    uint8_t cells[4000];
    for (int i = 0; i < 2000; ++i) samples::put(cells, i / 80, i % 80, ' ', k.plain_attr);
    for (int r = 2; r < 10; ++r)
      for (int c = 6; c < 70; ++c)
        if ((c + r) % 12 < 2) samples::put(cells, r, c, 0xDB, c < 40 ? k.bold_attr : k.plain_attr);
    for (int step = 0; step < 12; ++step) {
      std::string out;
      renderer.frame(cells, k.mono, kCursorAt10x20, &out);
      vt.feed(out);
      for (int r = 0; r < 25; ++r)
        for (int c = 1; c < 80; ++c) {
          EXPECT_EQ(vt.grid[r][c].glyph, cells[r * 160 + c * 2] == 0xDB ? U'\u2588' : U' ');
          const Vt::Cell& left = vt.grid[r][c - 1];
          if (!vt.grid[r][c].sliver) continue;
          EXPECT_TRUE(left.bold && left.glyph != U' ')
              << k.name << " step " << step << ": a sliver at row " << r + 1 << ", column "
              << c + 1;
        }
      if (::testing::Test::HasFailure()) return;
      // The left half moves one column left, the right half one right.
      for (int r = 0; r < 24; ++r) {
        uint8_t* row = cells + r * 160;
        std::memmove(row + 2, row + 4, (38 - step) * 2);
        samples::put(cells, r, 39 - step, ' ', k.plain_attr);
        std::memmove(row + (41 + step) * 2, row + (40 + step) * 2, (39 - step) * 2);
        samples::put(cells, r, 40 + step, ' ', k.plain_attr);
      }
    }
  }
}

TEST(Render, CodePage437GoesOutAsItsGlyphs) {
  struct Case {
    uint8_t ch;
    const char* utf8;
  } cases[] = {{0x00, " "},      {0xFF, " "},      {0x01, "\u263A"}, {0x03, "\u2665"},
               {0x0F, "\u263C"}, {0x10, "\u25BA"}, {0x1B, "\u2190"}, {0x7F, "\u2302"},
               {0xB0, "\u2591"}, {0xB1, "\u2592"}, {0xB2, "\u2593"}, {0xC9, "\u2554"},
               {0xCD, "\u2550"}, {0xDB, "\u2588"}, {0xE1, "\u00DF"}, {0x9C, "\u00A3"}};
  for (const auto& k : cases) {
    uint8_t cells[4000];
    for (int i = 0; i < 2000; ++i) {
      cells[i * 2] = 'x';
      cells[i * 2 + 1] = 7;
    }
    cells[0] = k.ch;
    Renderer r(profile(ColourDepth::ansi16, false, false));
    std::string out;
    r.frame(cells, false, kCursorAt10x20, &out);
    Vt vt(false);
    vt.feed(out);
    char buf[4];
    size_t n = utf8_encode(vt.grid[0][0].glyph, buf);
    EXPECT_EQ(std::string(buf, n), k.utf8) << std::hex << int(k.ch);
  }
}

// tmux, and terminals that take xterm's description without its REP,
// repeat no glyph beyond ASCII: a box line repeated there would show as its
// first and last cells only. ncurses holds back the same way. A terminal
// known by its own name to repeat anything gets repeats of every glyph.
TEST(Render, GlyphsBeyondAsciiAreRepeatedOnlyWhereTheTerminalIsKnownTo) {
  struct Case {
    uint8_t ch;
    bool repeated, repeated_by_any;
  } cases[] = {{'-', true, true},   {'=', true, true},   {0xCD, false, true},
               {0xC4, false, true}, {0xDB, false, true}, {0x01, false, true}};
  for (bool any : {false, true})
    for (const auto& k : cases) {
      SCOPED_TRACE(testing::Message() << std::hex << int(k.ch) << (any ? ", any glyph" : ""));
      uint8_t cells[4000];
      for (int i = 0; i < 2000; ++i) {
        cells[i * 2] = k.ch;
        cells[i * 2 + 1] = 7;
      }
      TerminalProfile p = profile(ColourDepth::indexed256, true, true);
      p.repeat_any = any;
      Renderer r(p);
      std::string out;
      r.frame(cells, false, kCursorAt10x20, &out);
      bool has_rep = false;
      for (size_t i = out.find("\x1b["); i != std::string::npos; i = out.find("\x1b[", i + 1)) {
        size_t j = i + 2;
        while (j < out.size() && std::isdigit(static_cast<unsigned char>(out[j]))) ++j;
        if (j > i + 2 && j < out.size() && out[j] == 'b') has_rep = true;
      }
      EXPECT_EQ(has_rep, any ? k.repeated_by_any : k.repeated);
      Vt vt(true);
      vt.feed(out);
      expect_shows(vt, cells, false, p.colours, "the whole screen");
      // A screen of one glyph: a row, and nothing much more, each.
      if (any) {
        EXPECT_LE(out.size(), 25u * 12 + 40);
      }
    }
}

TEST(Render, CursorShapeAndVisibilityFollowTheBiosCursor) {
  Renderer r(profile(ColourDepth::ansi16, false, false));
  Vt vt(false);
  uint8_t cells[4000];
  samples::form_screen(cells);
  std::string out;
  r.frame(cells, false, {4, 9, 6, 7, true}, &out);
  vt.feed(out);
  EXPECT_EQ(vt.decscusr, 3);  // underline
  EXPECT_TRUE(vt.cursor_visible);
  out.clear();
  r.frame(cells, false, {4, 9, 2, 7, true}, &out);  // insert-mode block
  vt.feed(out);
  EXPECT_EQ(vt.decscusr, 1);
  out.clear();
  r.frame(cells, false, {4, 9, 0x30, 0, false}, &out);  // hidden
  vt.feed(out);
  EXPECT_FALSE(vt.cursor_visible);
  out.clear();
  r.frame(cells, true, {7, 70, 12, 13, true}, &out);  // MDA underline
  vt.feed(out);
  EXPECT_TRUE(vt.cursor_visible);
  EXPECT_EQ(vt.decscusr, 3);
  EXPECT_EQ(vt.row, 7);
  EXPECT_EQ(vt.col, 70);
}

// The byte budgets. An ncurses 6.4 program needs 2.9 KB for this form with
// xterm-256color and 3.3-4.0 KB with tmux-256color (not counting its start),
// 21-42 KB for the random cells and 33-45 bytes for one typed character (see
// the benchmarks).
TEST(Render, FullPaintsAndTypingStayWithinTheirByteBudgets) {
  struct Case {
    const char* name;
    TerminalProfile p;
    size_t form_budget;
  } cases[] = {
      {"xterm-256color", profile(ColourDepth::indexed256, true, true), 2400},
      {"xterm-256color 24-bit", profile(ColourDepth::direct, true, true), 2400},
      // Without erase or repeat every glyph goes out; what ncurses 6.4 needs
      // for the same screen and colours is the budget.
      {"tmux-256color", profile(ColourDepth::indexed256, false, false), 3951},
      {"tmux-256color terminal palette", profile(ColourDepth::ansi16, false, false), 3340},
      // Known by their names: xterm repeats the box lines, tmux the blanks.
      {"xterm", any_glyph(profile(ColourDepth::indexed256, true, true)), 800},
      {"tmux", profile(ColourDepth::indexed256, false, true), 1800},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.name);
    uint8_t cells[4000];
    samples::form_screen(cells);
    size_t budget = k.form_budget;
    Renderer r(k.p);
    std::string out;
    CursorState cursor{5, 20, 6, 7, true};
    r.frame(cells, false, cursor, &out);
    EXPECT_LE(out.size(), budget);
    Vt vt(k.p.back_colour_erase);
    vt.feed(out);
    expect_shows(vt, cells, false, k.p.colours, "the form");
    // Typing into the first field: the character at the cursor, the cursor
    // one to the right.
    for (char c : std::string("Babbage")) {
      samples::put(cells, cursor.row, cursor.col, static_cast<uint8_t>(c), 0x30);
      cursor.col++;
      out.clear();
      r.frame(cells, false, cursor, &out);
      EXPECT_LE(out.size(), 20u) << c;
      EXPECT_GE(out.size(), 1u);
    }
  }
  // Random cells in 16 colour pairs: colour by colour, a cursor move costs
  // less than a colour change.
  for (ColourDepth depth : {ColourDepth::ansi16, ColourDepth::indexed256})
    for (bool bce : {false, true}) {
      uint8_t cells[4000];
      samples::random_screen(cells);
      Renderer r(profile(depth, bce, bce));
      std::string out;
      r.frame(cells, false, kCursorAt10x20, &out);
      EXPECT_LE(out.size(), 12500u);
    }
}

// The painter on a blank screen: grey on black, its status line in black on
// grey with COLOR in the typing colour.
void painter_blank_screen(uint8_t* cells) {
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) samples::put(cells, r, c, ' ', r == 24 ? 0x70 : 0x07);
  samples::put_text(cells, 24, 17, "COLOR", 0x07);
  samples::put_text(cells, 24, 31, "F1=Help   File: New File", 0x70);
}

// An editor's picture: each key types at the cursor or moves it, and the
// position numbers on the bottom row (black on light grey) follow. The
// terminal keeps the cursor at the numbers, reverse video turns light grey
// on black into black on light grey, and the way back is the shortest.
TEST(Render, APositionLineFollowingEachKeyCostsLittle) {
  struct Case {
    const char* name;
    TerminalProfile p;
    double typed, moved;  // the mean per key at most
  } cases[] = {
      {"xterm-256color", profile(ColourDepth::indexed256, true, true), 20, 12},
      {"tmux-256color", profile(ColourDepth::indexed256, false, false), 20, 12},
      {"terminal palette", profile(ColourDepth::ansi16, false, false), 20, 12},
      {"24-bit", profile(ColourDepth::direct, true, true), 20, 12},
      // Without a kept cursor every key goes down to the numbers and back.
      {"no kept cursor", profile(ColourDepth::ansi16, true, true), 30, 17},
  };
  for (int k = 0; k < 4; ++k) cases[k].p.keep_cursor = true;
  for (auto& k : cases) {
    SCOPED_TRACE(k.name);
    uint8_t cells[4000];
    painter_blank_screen(cells);
    int col = 1;
    auto numbers = [&] {
      samples::put_text(cells, 24, 0, "Row=1 ", 0x70);
      samples::put_text(cells, 24, 8, ("Col=" + std::to_string(col) + " ").c_str(), 0x70);
    };
    numbers();
    Renderer r(k.p);
    Vt vt(k.p.back_colour_erase);
    std::string out, all;
    auto show = [&](const char* what) {
      out.clear();
      r.frame(cells, false, {0, col - 1, 6, 7, true}, &out);
      vt.feed(out);
      all += out;
      expect_shows(vt, cells, false, k.p.colours, what + std::to_string(col));
      EXPECT_EQ(vt.row, 0);
      EXPECT_EQ(vt.col, col - 1);
      return out.size();
    };
    show("start");
    size_t typed = 0, moved = 0;
    for (char ch : std::string("abcdefghijkl")) {
      samples::put(cells, 0, col - 1, static_cast<uint8_t>(ch), 0x07);
      ++col;
      numbers();
      typed += show("typed, col ");
    }
    for (int i = 0; i < 12; ++i) {
      ++col;
      numbers();
      moved += show("moved, col ");
    }
    EXPECT_LE(typed / 12.0, k.typed);
    EXPECT_LE(moved / 12.0, k.moved);
    if (!k.p.keep_cursor) {
      EXPECT_EQ(all.find("\x1b"
                         "7"),
                std::string::npos);
      EXPECT_EQ(all.find("\x1b"
                         "8"),
                std::string::npos);
    }
  }
}

// The painter's cursor going round a square after ten typed characters:
// ten keys each Right, Down, Left and Up, with the row and column numbers
// on row 25 following. Every direction costs at most 12 bytes a key: the
// terminal keeps the cursor at the number that changes.
TEST(Render, EachCursorDirectionCostsAtMostTwelveBytes) {
  struct Case {
    const char* name;
    TerminalProfile p;
  } cases[] = {
      // tmux-256color as its entry has it, and tmux known by its name.
      {"tmux-256color",
       kept(with_scrolling(profile(ColourDepth::indexed256, false, false), by_region | by_lines))},
      {"tmux",
       [] {
         TerminalProfile p = kept(
             with_scrolling(profile(ColourDepth::indexed256, false, false), by_region | by_lines));
         p.repeat = true;
         return p;
       }()},
      {"xterm-256color",
       kept(with_scrolling(profile(ColourDepth::indexed256, true, true), by_region | by_lines))},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.name);
    uint8_t cells[4000];
    painter_blank_screen(cells);
    int row = 1, col = 1;
    auto numbers = [&] {
      samples::put_text(cells, 24, 0, ("Row=" + std::to_string(row) + " ").c_str(), 0x70);
      samples::put_text(cells, 24, 8, ("Col=" + std::to_string(col) + " ").c_str(), 0x70);
    };
    numbers();
    Renderer r(k.p);
    Vt vt(k.p.back_colour_erase);
    auto show = [&](const std::string& what) {
      std::string out;
      r.frame(cells, false, {row - 1, col - 1, 6, 7, true}, &out);
      vt.feed(out);
      expect_shows(vt, cells, false, k.p.colours, what);
      EXPECT_EQ(vt.row, row - 1) << what;
      EXPECT_EQ(vt.col, col - 1) << what;
      return out.size();
    };
    show("start");
    for (char ch : std::string("abcdefghij")) {
      samples::put(cells, row - 1, col - 1, static_cast<uint8_t>(ch), 0x07);
      ++col;
      numbers();
      show(std::string("typed ") + ch);
    }
    struct Direction {
      const char* name;
      int dr, dc;
    } directions[] = {{"Right", 0, 1}, {"Down", 1, 0}, {"Left", 0, -1}, {"Up", -1, 0}};
    for (const auto& d : directions) {
      size_t bytes = 0;
      for (int i = 0; i < 10; ++i) {
        row += d.dr;
        col += d.dc;
        numbers();
        bytes +=
            show(std::string(d.name) + " to " + std::to_string(row) + "," + std::to_string(col));
      }
      EXPECT_LE(bytes / 10.0, 12.0) << d.name;
    }
  }
}

// A marked block losing or gaining a column: the column goes down line by
// line (a repeat never runs on over cells that are right already), and
// cells of two colours go colour by colour.
// The position numbers on row 25 are written from a cursor saved in the
// terminal. After DECRC, xterm turns reverse video on or off with the
// background last set by SGR before the restore: the numbers, and what is
// written after them, must still come out in their own colours (they once
// showed in the typing colour's background).
TEST(Render, ReverseVideoAfterARestoredCursorKeepsItsBackground) {
  for (uint8_t typing : {uint8_t{0x98}, uint8_t{0x1E}, uint8_t{0x4F}}) {
    SCOPED_TRACE(testing::Message() << "typing in " << std::hex << int(typing));
    TerminalProfile p = kept(profile(ColourDepth::indexed256, true, true));
    uint8_t cells[4000];
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) samples::put(cells, r, c, ' ', r == 24 ? 0x70 : 0x07);
    int row = 1, col = 1;
    auto status = [&](bool whole) {
      if (whole) {
        samples::put_text(cells, 24, 0, "Row=", 0x70);
        samples::put_text(cells, 24, 8, "Col=", 0x70);
        samples::put_text(cells, 24, 17, "COLOR", typing);
        samples::put_text(cells, 24, 25, "Rep   F1=Help   File: New File", 0x70);
      }
      samples::put_text(cells, 24, 4, (std::to_string(row) + " ").c_str(), 0x70);
      samples::put_text(cells, 24, 12, (std::to_string(col) + " ").c_str(), 0x70);
    };
    Renderer r(p);
    Vt vt(p.back_colour_erase);
    auto show = [&](const std::string& what) {
      std::string out;
      r.frame(cells, false, {row - 1, col - 1, 6, 7, true}, &out);
      vt.feed(out);
      expect_shows(vt, cells, false, p.colours, what);
    };
    status(true);
    show("start");
    for (int line = 0; line < 3; ++line) {
      std::string text = "ab Hello";
      for (size_t i = 0; i < text.size(); ++i) {
        samples::put(cells, row - 1, col - 1, static_cast<uint8_t>(text[i]), i < 3 ? 0x07 : typing);
        ++col;
        status(false);
        show("typed at " + std::to_string(row) + "," + std::to_string(col));
      }
      ++row;
      col = 1;
      status(line == 1);
      show("row " + std::to_string(row));
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(Render, AColumnOfChangesGoesDownLineByLine) {
  struct Case {
    const char* name;
    bool two_colours;
    size_t budget;
  } cases[] = {
      {"one colour", false, 20 * 3 + 30},
      {"rows of two colours", true, 20 * 4 + 2 * 12 + 10},
  };
  for (bool bce : {false, true})
    for (const auto& k : cases) {
      SCOPED_TRACE(std::string(k.name) + (bce ? ", bce" : ""));
      TerminalProfile p = profile(ColourDepth::indexed256, bce, bce);
      p.keep_cursor = true;
      uint8_t cells[4000];
      for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
          samples::put(cells, r, c, ' ', k.two_colours && r % 2 ? 0x30 : 0x1F);
      auto block = [&](int right) {
        for (int r = 2; r < 22; ++r)
          for (int c = 4; c < 80; ++c)
            samples::put(cells, r, c, ' ',
                         c <= right               ? 0x70
                         : k.two_colours && r % 2 ? 0x30
                                                  : 0x1F);
      };
      block(73);
      Renderer r(p);
      Vt vt(bce);
      std::string out;
      r.frame(cells, false, {21, 73, 6, 7, true}, &out);
      vt.feed(out);
      for (int right : {72, 73}) {
        block(right);
        out.clear();
        r.frame(cells, false, {21, right, 6, 7, true}, &out);
        vt.feed(out);
        expect_shows(vt, cells, false, p.colours, "block to column " + std::to_string(right + 1));
        EXPECT_LE(out.size(), k.budget) << right;
      }
    }
}

TEST(Render, FinalRowsLeaveOutTheBlankEnd) {
  uint8_t cells[4000];
  for (int i = 0; i < 2000; ++i) {
    cells[i * 2] = ' ';
    cells[i * 2 + 1] = 7;
  }
  samples::put_text(cells, 0, 0, "Cannot open screen file", 0x07);
  samples::put_text(cells, 1, 2, "vemra.scr", 0x0F);
  Renderer r(profile(ColourDepth::ansi16, false, false));
  std::string rows = r.final_rows(cells, false);
  EXPECT_EQ(rows,
            "\x1b[0m\x1b[0;37;40mCannot open screen file\x1b[0m\r\n"
            "\x1b[0;37;40m  \x1b[97mvemra.scr\x1b[0m\r\n");
}

}  // namespace
}  // namespace vemra::test
