// Checks a terminal's contents, as `tmux capture-pane -p -e -N` gives them
// on standard input, against a screen record: every cell of the 80 x 25
// picture at the top-left corner shows the record's glyph and its exact CGA
// colours (the terminal must have been told it has 24-bit colour), and every
// cell outside the picture is blank in the terminal's default colours.
//
//   piccheck FILE RECORD [--rows N] [--any-fg TOP,LEFT,BOTTOM,RIGHT]...
//
// --rows: only rows 1-N of the record are shown; the picture's rows below
// them are blank on black (as the screen was cleared).
// --any-fg: in that rectangle (1-based, inclusive) the foreground may be any
// colour, the same for every glyph in it (an area whose colour is cycling).
// Exit status 0 when everything matches, 1 (with the first differences on
// stderr) when not, 2 on a usage error.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "pc/cp437.h"

namespace {

struct Pen {
  std::string fg = "default", bg = "default";
  bool bold = false, dim = false, italic = false, underline = false, blink = false, reverse = false,
       hidden = false, strike = false;
};

struct Cell {
  char32_t glyph = U' ';
  Pen pen;
};

const char* const kCga[16] = {"0,0,0",     "0,0,170",    "0,170,0",    "0,170,170",
                              "170,0,0",   "170,0,170",  "170,85,0",   "170,170,170",
                              "85,85,85",  "85,85,255",  "85,255,85",  "85,255,255",
                              "255,85,85", "255,85,255", "255,255,85", "255,255,255"};

void apply_sgr(const std::vector<int>& p, Pen* pen) {
  for (size_t i = 0; i < p.size(); ++i) {
    int v = p[i];
    auto colour = [&](std::string* out) {
      if (i + 1 < p.size() && p[i + 1] == 2 && i + 4 < p.size()) {
        *out = std::to_string(p[i + 2]) + "," + std::to_string(p[i + 3]) + "," +
               std::to_string(p[i + 4]);
        i += 4;
      } else if (i + 2 < p.size() && p[i + 1] == 5) {
        *out = "256:" + std::to_string(p[i + 2]);
        i += 2;
      } else {
        out->assign(1, '?');  // a form this check does not know
        i = p.size();
      }
    };
    if (v == 0)
      *pen = Pen{};
    else if (v == 1)
      pen->bold = true;
    else if (v == 2)
      pen->dim = true;
    else if (v == 3)
      pen->italic = true;
    else if (v == 4)
      pen->underline = true;
    else if (v == 5 || v == 6)
      pen->blink = true;
    else if (v == 7)
      pen->reverse = true;
    else if (v == 8)
      pen->hidden = true;
    else if (v == 9)
      pen->strike = true;
    else if (v == 22)
      pen->bold = pen->dim = false;
    else if (v == 23)
      pen->italic = false;
    else if (v == 24)
      pen->underline = false;
    else if (v == 25)
      pen->blink = false;
    else if (v == 27)
      pen->reverse = false;
    else if (v == 28)
      pen->hidden = false;
    else if (v == 29)
      pen->strike = false;
    else if (v >= 30 && v <= 37)
      pen->fg = "ansi:" + std::to_string(v - 30);
    else if (v >= 90 && v <= 97)
      pen->fg = "ansi:" + std::to_string(v - 90 + 8);
    else if (v >= 40 && v <= 47)
      pen->bg = "ansi:" + std::to_string(v - 40);
    else if (v >= 100 && v <= 107)
      pen->bg = "ansi:" + std::to_string(v - 100 + 8);
    else if (v == 38)
      colour(&pen->fg);
    else if (v == 48)
      colour(&pen->bg);
    else if (v == 39)
      pen->fg = "default";
    else if (v == 49)
      pen->bg = "default";
  }
}

// The capture as rows of cells; the pen carries over from row to row.
std::vector<std::vector<Cell>> parse(const std::string& text) {
  std::vector<std::vector<Cell>> rows(1);
  Pen pen;
  size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b == 0x1B && i + 1 < text.size() && text[i + 1] == '[') {
      size_t j = i + 2;
      std::vector<int> p;
      std::string num;
      while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) ||
                                 text[j] == ';' || text[j] == ':')) {
        if (text[j] == ';' || text[j] == ':') {
          p.push_back(num.empty() ? 0 : std::atoi(num.c_str()));
          num.clear();
        } else {
          num += text[j];
        }
        ++j;
      }
      p.push_back(num.empty() ? 0 : std::atoi(num.c_str()));
      if (j < text.size() && text[j] == 'm') apply_sgr(p, &pen);
      i = j + 1;
      continue;
    }
    if (b == '\n') {
      rows.emplace_back();
      ++i;
      continue;
    }
    char32_t g;
    int len = vemra::utf8_decode(text.data() + i, text.size() - i, &g);
    if (len <= 0) {
      g = U'\uFFFD';
      len = 1;
    }
    Cell cell{g, pen};
    // Reverse video shows the two colours the other way round.
    if (pen.reverse && pen.fg != "default" && pen.bg != "default") {
      std::swap(cell.pen.fg, cell.pen.bg);
      cell.pen.reverse = false;
    }
    rows.back().push_back(cell);
    i += static_cast<size_t>(len);
  }
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

struct Area {
  int top, left, bottom, right;
  bool contains(int r, int c) const { return r >= top && r <= bottom && c >= left && c <= right; }
};

std::string describe(const Cell& c) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "U+%04X fg %s bg %s%s%s%s%s", static_cast<unsigned>(c.glyph),
                c.pen.fg.c_str(), c.pen.bg.c_str(), c.pen.bold ? " bold" : "",
                c.pen.underline ? " underline" : "", c.pen.blink ? " blink" : "",
                c.pen.reverse ? " reverse" : "");
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: piccheck FILE RECORD [--rows N] [--any-fg T,L,B,R]... < capture\n");
    return 2;
  }
  long record = std::atol(argv[2]);
  std::vector<Area> areas;
  int shown_rows = 25;
  for (int i = 3; i < argc; ++i) {
    Area a;
    if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc) {
      shown_rows = std::atoi(argv[++i]);
      continue;
    }
    if (std::strcmp(argv[i], "--any-fg") != 0 || i + 1 >= argc ||
        std::sscanf(argv[i + 1], "%d,%d,%d,%d", &a.top, &a.left, &a.bottom, &a.right) != 4) {
      std::fprintf(stderr, "piccheck: bad argument '%s'\n", argv[i]);
      return 2;
    }
    areas.push_back(a);
    ++i;
  }
  unsigned char image[4000];
  FILE* f = std::fopen(argv[1], "rb");
  if (!f || record < 1 || std::fseek(f, (record - 1) * 4000L, SEEK_SET) != 0 ||
      std::fread(image, 1, sizeof image, f) != sizeof image) {
    std::fprintf(stderr, "piccheck: cannot read record %ld of %s\n", record, argv[1]);
    return 2;
  }
  std::fclose(f);

  std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  auto rows = parse(text);
  int bad = 0;
  auto fail = [&](int r, int c, const std::string& what, const Cell* got) {
    if (++bad <= 8)
      std::fprintf(stderr, "row %d col %d: %s; shows %s\n", r, c, what.c_str(),
                   got ? describe(*got).c_str() : "nothing");
  };
  if (rows.size() < 25) {
    std::fprintf(stderr, "piccheck: the capture has %zu rows, fewer than 25\n", rows.size());
    return 1;
  }
  std::vector<std::string> area_fg(areas.size());
  // tmux leaves out the cells of a row past the last one ever written: they
  // are blanks in the default colours.
  size_t width = 0;
  for (const auto& row : rows) width = std::max(width, row.size());
  for (auto& row : rows) row.resize(width);
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c) {
      const Cell& got = rows[r][c];
      int row = static_cast<int>(r + 1), col = static_cast<int>(c + 1);
      bool plain = !got.pen.bold && !got.pen.dim && !got.pen.italic && !got.pen.underline &&
                   !got.pen.blink && !got.pen.reverse && !got.pen.hidden && !got.pen.strike;
      if (r >= 25 || c >= 80) {
        if (got.glyph != U' ' || got.pen.bg != "default" || !plain)
          fail(row, col, "outside the picture, wants a blank in the default colours", &got);
        continue;
      }
      unsigned char ch = image[r * 160 + c * 2], attr = image[r * 160 + c * 2 + 1];
      if (row > shown_rows) {
        ch = ' ';
        attr = 0x07;
      }
      char32_t glyph = ch == 0 || ch == 0xFF ? U' ' : vemra::kCp437ToUnicode[ch];
      std::string fg = kCga[attr & 15], bg = kCga[attr >> 4 & 7];
      bool blink = attr & 0x80;
      bool blank = glyph == U' ';
      char want[120];
      std::snprintf(want, sizeof want, "wants U+%04X fg %s bg %s%s", static_cast<unsigned>(glyph),
                    fg.c_str(), bg.c_str(), blink ? " blink" : "");
      bool ok = got.glyph == glyph && got.pen.bg == bg && !got.pen.underline && !got.pen.reverse &&
                !got.pen.hidden;
      if (!blank) {
        bool any = false;
        for (size_t a = 0; a < areas.size(); ++a)
          if (areas[a].contains(row, col)) {
            any = true;
            if (area_fg[a].empty()) area_fg[a] = got.pen.fg;
            ok = ok && got.pen.fg == area_fg[a];
          }
        ok = ok && (any || got.pen.fg == fg) && got.pen.blink == blink && !got.pen.bold;
      }
      if (!ok) fail(row, col, want, &got);
    }
  }
  if (width < 80) fail(1, static_cast<int>(width + 1), "the capture is narrower than 80", nullptr);
  if (bad > 8) std::fprintf(stderr, "... %d cells differ\n", bad);
  return bad ? 1 : 0;
}
