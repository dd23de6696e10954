// ANSI art: the cells as text with SGR colour sequences, in code page 437
// bytes (the text-art scene's .ans) or in UTF-8 for a modern terminal; and
// the plain text of a screen.
#include <algorithm>
#include <cstdio>

#include "pc/cp437.h"
#include "pc/palette.h"
#include "textart/canvas.h"
#include "textart/textart.h"

namespace vemra::textart {
namespace {

using pc::Rgb;
constexpr const Rgb* kCga = pc::kCgaPalette;
constexpr const int* kSwap = pc::kCgaToAnsi;

// Bytes that ANSI readers take as controls, not glyphs. A cell holding one
// is written as a blank after the private mode sequence ESC [ < N h: readers
// pass over modes they do not know (an unknown final byte can throw their
// cursor), and our own reader puts the cell back as byte N.
bool is_control_byte(uint8_t b) {
  return b == 0x00 || b == 0x07 || b == 0x08 || b == 0x09 || b == 0x0A || b == 0x0D || b == kEof ||
         b == 0x1B;
}

void append_number(std::string* out, int n) { *out += std::to_string(n); }

void append_utf8(std::string* out, char32_t c) {
  char buf[4];
  out->append(buf, utf8_encode(c, buf));
}

// The SGR state a cell needs.
struct Pen {
  int fg = 7;  // 0-15
  int bg = 0;  // 0-7
  bool blink = false;
  bool operator==(const Pen&) const = default;
};

Pen pen_of(uint8_t attr) { return Pen{attr & 0x0F, (attr >> 4) & 0x07, (attr & 0x80) != 0}; }

// Code page 437 ANSI: bold makes a foreground bright; only a reset turns
// bold or blink off.
void sgr_dos(Pen* cur, const Pen& want, std::string* out) {
  if (*cur == want) return;
  std::string p;
  auto add = [&p](int n) {
    if (!p.empty()) p += ';';
    append_number(&p, n);
  };
  bool cur_bold = cur->fg & 8, want_bold = want.fg & 8;
  if ((cur_bold && !want_bold) || (cur->blink && !want.blink)) {
    add(0);
    *cur = Pen{};
    cur_bold = false;
  }
  if (want_bold && !cur_bold) add(1);
  if (want.blink && !cur->blink) add(5);
  if ((cur->fg & 7) != (want.fg & 7)) add(30 + kSwap[want.fg & 7]);
  if (cur->bg != want.bg) add(40 + kSwap[want.bg]);
  *cur = want;
  if (p.empty()) return;
  *out += "\x1b[";
  *out += p;
  *out += 'm';
}

void colour_utf8(bool foreground, int cga, bool truecolor, std::string* out) {
  if (truecolor) {
    const Rgb& c = kCga[cga];
    *out += foreground ? "38;2;" : "48;2;";
    append_number(out, c.r);
    *out += ';';
    append_number(out, c.g);
    *out += ';';
    append_number(out, c.b);
  } else if (cga < 8) {
    append_number(out, (foreground ? 30 : 40) + kSwap[cga]);
  } else {
    append_number(out, (foreground ? 90 : 100) + kSwap[cga & 7]);
  }
}

// UTF-8 ANSI, as the terminal backend draws: exact colours (or the
// terminal's 16), blink as SGR 5.
void sgr_utf8(Pen* cur, const Pen& want, bool truecolor, bool fresh, std::string* out) {
  if (!fresh && *cur == want) return;
  std::string p;
  auto sep = [&p] {
    if (!p.empty()) p += ';';
  };
  if (fresh || cur->fg != want.fg) {
    sep();
    colour_utf8(true, want.fg, truecolor, &p);
  }
  if (fresh || cur->bg != want.bg) {
    sep();
    colour_utf8(false, want.bg, truecolor, &p);
  }
  if (fresh ? want.blink : cur->blink != want.blink) {
    sep();
    p += want.blink ? "5" : "25";
  }
  *cur = want;
  *out += "\x1b[";
  *out += p;
  *out += 'm';
}

Sauce ansi_sauce(const Record& first, const ExportOptions& o, size_t size, int rows) {
  Sauce s = sauce_for(first, o);
  s.file_size = static_cast<uint32_t>(size);
  s.data_type = kSauceCharacter;
  s.file_type = 1;  // ANSi
  s.tinfo[0] = kCols;
  s.tinfo[1] = static_cast<uint16_t>(rows);
  return s;
}

// The records one under the other, as one picture.
std::string ansi_of(const Record* records, size_t count, const ExportOptions& o) {
  std::string out = "\x1b[0m";
  Pen pen;
  for (size_t r = 0; r < count; ++r)
    for (int i = 0; i < kRecordSize; i += 2) {
      uint8_t ch = records[r][static_cast<size_t>(i)];
      sgr_dos(&pen, pen_of(records[r][static_cast<size_t>(i) + 1]), &out);
      if (is_control_byte(ch)) {
        out += "\x1b[<";
        append_number(&out, ch);
        out += "h ";
      } else {
        out += static_cast<char>(ch);
      }
    }
  // Every row is 80 cells: the wrap after the 80th column starts the next
  // one, as DOS and the art viewers do it.
  out += "\x1b[0m";
  if (o.sauce)
    out += encode_sauce(ansi_sauce(records[0], o, out.size(), static_cast<int>(count) * kRows));
  return out;
}

std::string utf8ansi_of(const Record* records, size_t count, const ExportOptions& o) {
  std::string out;
  Pen pen;
  // With iCE colours bit 7 is the background's bright half, not blink.
  auto pen_for = [&o](uint8_t attr) {
    return o.ice ? Pen{attr & 0x0F, attr >> 4, false} : pen_of(attr);
  };
  const int rows = static_cast<int>(count) * kRows;
  for (int row = 0; row < rows; ++row) {
    const Record& rec = records[row / kRows];
    for (int col = 0; col < kCols; ++col) {
      size_t at = static_cast<size_t>(row % kRows * 160 + col * 2);
      uint8_t ch = rec[at];
      sgr_utf8(&pen, pen_for(rec[at + 1]), o.truecolor, col == 0, &out);
      append_utf8(&out, ch == 0x00 || ch == 0xFF ? U' ' : kCp437ToUnicode[ch]);
    }
    // A terminal waits at the 80th column until the next glyph: CR LF goes
    // to the next row. No line end after the last row, which would scroll a
    // 25-row terminal.
    out += "\x1b[0m";
    if (row < rows - 1) out += "\r\n";
  }
  return out;
}

}  // namespace

std::string export_ansi(const Record& record, const ExportOptions& o) {
  return ansi_of(&record, 1, o);
}

std::string export_utf8ansi(const Record& record, const ExportOptions& o) {
  return utf8ansi_of(&record, 1, o);
}

std::string export_tall_ansi(const std::vector<Record>& records, bool utf8,
                             const ExportOptions& o) {
  return utf8 ? utf8ansi_of(records.data(), records.size(), o)
              : ansi_of(records.data(), records.size(), o);
}

}  // namespace vemra::textart
