// Reads a tmux capture with its SGR sequences (capture-pane -e) and prints
// what a person sees in each cell: the glyph, its foreground (left out for a
// blank, whose foreground cannot be seen), its background and blink. Two
// captures that print the same look the same.
#include <cstdio>
#include <iostream>
#include <string>

namespace {

// Colours are held as text so that different codes for one palette entry compare equal: 94 and
// 38;5;12 both give "c12". A direct colour keeps its own "rgb" form and is not matched to a
// palette entry.
struct Pen {
  std::string fg = "default", bg = "default";
  bool bold = false, blink = false, reverse = false;
};

std::string indexed(int n) {
  std::string s = "c";
  s += std::to_string(n);
  return s;
}

// Changes the pen by one SGR parameter list, left to right, so later codes override earlier ones.
// The added ";" closes the last number, and an empty parameter counts as 0, so an empty list
// resets the pen.
void apply(const std::string& params, Pen* pen) {
  int v[64];
  int count = 0, value = -1;
  for (char c : params + ";") {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
    } else if (count < 64) {
      v[count++] = value < 0 ? 0 : value;
      value = -1;
    }
  }
  for (int k = 0; k < count; ++k) {
    int p = v[k];
    if (p == 0)
      *pen = Pen{};
    else if (p == 1)
      pen->bold = true;
    else if (p == 22)
      pen->bold = false;
    else if (p == 5)
      pen->blink = true;
    else if (p == 25)
      pen->blink = false;
    else if (p == 7)
      pen->reverse = true;
    else if (p == 27)
      pen->reverse = false;
    else if (p >= 30 && p <= 37)
      pen->fg = indexed(p - 30);
    else if (p == 39)
      pen->fg = "default";
    else if (p >= 40 && p <= 47)
      pen->bg = indexed(p - 40);
    else if (p == 49)
      pen->bg = "default";
    else if (p >= 90 && p <= 97)
      pen->fg = indexed(p - 90 + 8);
    else if (p >= 100 && p <= 107)
      pen->bg = indexed(p - 100 + 8);
    else if ((p == 38 || p == 48) && k + 1 < count) {
      std::string colour;
      if (v[k + 1] == 5 && k + 2 < count) {
        colour = indexed(v[k + 2]);
        // Steps over the operands; otherwise the 5 in 38;5;12 would be read again as blink.
        k += 2;
      } else if (v[k + 1] == 2 && k + 4 < count) {
        colour = "rgb" + std::to_string(v[k + 2]) + "," + std::to_string(v[k + 3]) + "," +
                 std::to_string(v[k + 4]);
        k += 4;
      }
      (p == 38 ? pen->fg : pen->bg) = colour;
    }
  }
}

}  // namespace

int main() {
  std::string line;
  int row = 0;
  Pen pen;  // tmux carries the pen from one line to the next
  while (std::getline(std::cin, line)) {
    ++row;
    int col = 0;
    for (size_t i = 0; i < line.size();) {
      if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
        size_t end =
            line.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", i + 2);
        // An escape sequence with no final letter ends the row here, so its bytes are not counted
        // as cells.
        if (end == std::string::npos) break;
        if (line[end] == 'm') apply(line.substr(i + 2, end - i - 2), &pen);
        i = end + 1;
        continue;
      }
      // The UTF-8 lead byte gives the glyph's length: E2h, which starts the box-drawing
      // characters, means 3 bytes. Each character advances the column by one.
      size_t n = 1;
      unsigned char b = static_cast<unsigned char>(line[i]);
      if (b >= 0xF0)
        n = 4;
      else if (b >= 0xE0)
        n = 3;
      else if (b >= 0xC0)
        n = 2;
      std::string glyph = line.substr(i, n);
      i += n;
      ++col;
      // Reverse is resolved only for printing; the pen keeps its colours unswapped, so code 27 can
      // simply clear the flag. A reversed blank therefore shows the pen's foreground as its
      // background.
      std::string fg = pen.reverse ? pen.bg : pen.fg, bg = pen.reverse ? pen.fg : pen.bg;
      bool blank = glyph == " ";
      std::printf("%d,%d %s fg=%s%s bg=%s%s\n", row, col, glyph.c_str(), blank ? "-" : fg.c_str(),
                  !blank && pen.bold ? "+bold" : "", bg.c_str(),
                  pen.blink && !blank ? " blink" : "");
    }
  }
  return 0;
}
