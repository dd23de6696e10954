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

Sauce ansi_sauce(const Record& record, const ExportOptions& o, size_t size) {
  Sauce s = sauce_for(record, o);
  s.file_size = static_cast<uint32_t>(size);
  s.data_type = kSauceCharacter;
  s.file_type = 1;  // ANSi
  s.tinfo[0] = kCols;
  s.tinfo[1] = kRows;
  return s;
}

// ---- reading ------------------------------------------------------------------

int nearest_cga(int r, int g, int b) {
  int best = 0;
  long best_d = -1;
  for (int i = 0; i < 16; ++i) {
    long d = long(kCga[i].r - r) * (kCga[i].r - r) + long(kCga[i].g - g) * (kCga[i].g - g) +
             long(kCga[i].b - b) * (kCga[i].b - b);
    if (best_d < 0 || d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return best;
}

int cga_of_256(int n) {
  if (n < 8) return kSwap[n];
  if (n < 16) return 8 | kSwap[n - 8];
  if (n < 232) {
    static const int kLevels[6] = {0, 95, 135, 175, 215, 255};
    int k = n - 16;
    return nearest_cga(kLevels[k / 36], kLevels[k / 6 % 6], kLevels[k % 6]);
  }
  int v = 8 + (n - 232) * 10;
  return nearest_cga(v, v, v);
}

class Reader {
 public:
  // `width` is the column the picture wraps at (its SAUCE width, else 80);
  // what lies right of column 80 is dropped.
  Reader(bool utf8, int width, Imported* out) : utf8_(utf8), width_(width), out_(out) {}

  void run(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && !canvas_.full()) {
      uint8_t b = static_cast<uint8_t>(text[i]);
      if (b == kEof) break;  // the end of the text; a SAUCE record may follow
      if (b == 0x1B) {
        i = escape(text, i);
        continue;
      }
      ++i;
      switch (b) {
        case 0x0D:
          col_ = 0;
          wrap_ = false;
          continue;
        case 0x0A:
          ++row_;
          col_ = 0;
          wrap_ = false;
          continue;
        case 0x09:
          col_ = std::min(width_ - 1, (col_ / 8 + 1) * 8);
          wrap_ = false;
          continue;
        case 0x08:
          col_ = std::max(0, col_ - 1);
          wrap_ = false;
          continue;
        case 0x00:
        case 0x07: continue;
        default: break;
      }
      int glyph = b;
      if (utf8_ && b >= 0x80) {
        char32_t c;
        int n = utf8_decode(text.data() + i - 1, text.size() - i + 1, &c);
        if (n <= 0) {
          ++bad_utf8_;
          glyph = '?';
        } else {
          i += static_cast<size_t>(n - 1);
          glyph = cp437_from_unicode(c);
          if (c == 0xA0) glyph = 0xFF;
          if (glyph < 0) {
            ++unknown_glyphs_;
            glyph = '?';
          }
        }
      }
      put(glyph);
    }
    if (canvas_.full())
      out_->notes.push_back("the picture goes on past " + std::to_string(kMaxImportRecords) +
                            " screens: the rest is left out");
    if (unknown_)
      out_->notes.push_back(counted(unknown_, "escape sequence", "escape sequences") +
                            " this reader does not know " + (unknown_ == 1 ? "was" : "were") +
                            " skipped (the first: " + first_unknown_ + ")");
    if (broken_)
      out_->notes.push_back(counted(broken_, "escape sequence that did not end was",
                                    "escape sequences that did not end were") +
                            " skipped");
    if (clamped_)
      out_->notes.push_back(counted(clamped_, "cursor movement", "cursor movements") +
                            " went past the screen's edge and stopped there");
    if (unknown_glyphs_)
      out_->notes.push_back(counted(unknown_glyphs_, "character", "characters") +
                            " outside code page 437 became '?'");
    if (bad_utf8_)
      out_->notes.push_back(counted(bad_utf8_, "byte that is", "bytes that are") +
                            " not UTF-8 became '?'");
    note_padding(canvas_.rows(), &out_->notes);
    out_->records = canvas_.records();
  }

 private:
  uint8_t attribute() const {
    int fg = fg_ | (bold_ || fg_bright_ ? 8 : 0);
    int bg = bg_;
    if (reverse_) std::swap(fg, bg), fg |= (bold_ ? 8 : 0), bg &= 7;
    return static_cast<uint8_t>(bg << 4 | fg | (blink_ || bg_bright_ ? 0x80 : 0));
  }

  void put(int glyph) {
    if (pending_ >= 0) {
      glyph = pending_;
      pending_ = -1;
    }
    if (utf8_ && wrap_) {
      ++row_;
      col_ = 0;
      wrap_ = false;
    }
    canvas_.put(row_, col_, static_cast<uint8_t>(glyph), attribute());
    if (col_ < width_ - 1) {
      ++col_;
    } else if (utf8_) {
      wrap_ = true;  // a terminal wraps only when the next glyph comes
    } else {
      ++row_;  // as ANSI.SYS: at once
      col_ = 0;
    }
  }

  // Parses ESC at text[i]; returns where reading goes on.
  size_t escape(std::string_view text, size_t i) {
    size_t start = i;
    if (i + 1 >= text.size()) {
      ++broken_;
      return text.size();
    }
    if (text[i + 1] != '[') return other_escape(text, i);
    i += 2;
    char marker = 0;
    if (i < text.size() && text[i] >= '<' && text[i] <= '?') marker = text[i++];
    int params[16];
    int count = 0;
    int value = -1;  // -1: none given
    while (i < text.size()) {
      char c = text[i];
      if (c >= '0' && c <= '9') {
        value = std::min(9999, (value < 0 ? 0 : value) * 10 + (c - '0'));
      } else if (c == ';' || c == ':') {
        if (count < 16) params[count++] = value;
        value = -1;
      } else {
        break;
      }
      ++i;
    }
    if (count < 16) params[count++] = value;
    while (i < text.size() && text[i] >= 0x20 && text[i] <= 0x2F) ++i;  // intermediates
    if (i >= text.size()) {
      ++broken_;
      return i;
    }
    char final = text[i];
    if (final < 0x40 || final > 0x7E) {
      // Not a sequence after all: drop what was read, go on at this byte.
      ++broken_;
      return i;
    }
    ++i;
    auto arg = [&](int k, int dflt) { return k < count && params[k] > 0 ? params[k] : dflt; };
    wrap_ = wrap_ && final == 'm';
    // A control byte's cell; ESC [ = N x is the form of earlier exports.
    if ((marker == '<' && final == 'h') || (marker == '=' && final == 'x')) {
      if (params[0] >= 0 && params[0] < 256) pending_ = params[0];
      return i;
    }
    if (marker != 0) {
      if (final != 'h' && final != 'l') note_unknown(text.substr(start, i - start));
      return i;  // modes (line wrap, iCE colours) change nothing in a picture
    }
    switch (final) {
      case 'm': sgr(params, count); break;
      case 'H':
      case 'f':
        row_ = move(arg(0, 1) - 1, 0, kMaxImportRecords * kRows - 1);
        col_ = move(arg(1, 1) - 1, 0, width_ - 1);
        break;
      case 'A': row_ = move(row_ - arg(0, 1), 0, row_); break;
      case 'B': row_ = move(row_ + arg(0, 1), 0, kMaxImportRecords * kRows - 1); break;
      case 'C': col_ = move(col_ + arg(0, 1), 0, width_ - 1); break;
      case 'D': col_ = move(col_ - arg(0, 1), 0, width_ - 1); break;
      case 's':
        saved_row_ = row_;
        saved_col_ = col_;
        break;
      case 'u':
        row_ = saved_row_;
        col_ = saved_col_;
        break;
      case 'J':
        if (params[0] == 2) {
          canvas_ = Canvas();
          row_ = col_ = 0;
        }
        break;
      case 'K':
        if (params[0] <= 0)
          for (int c = col_; c < std::min(width_, kCols); ++c)
            canvas_.put(row_, c, ' ', attribute());
        break;
      default: note_unknown(text.substr(start, i - start)); break;
    }
    return i;
  }

  // A sequence of another family at text[i]: skipped whole, so that none of
  // it is drawn. A control byte after a lone ESC still counts.
  size_t other_escape(std::string_view text, size_t i) {
    size_t start = i;
    uint8_t next = static_cast<uint8_t>(text[i + 1]);
    if (next < 0x20) {
      note_unknown(text.substr(start, 1));
      return i + 1;
    }
    if (next == ']' || next == 'P' || next == 'X' || next == '^' || next == '_') {
      // A control string (a window title and the like), ended by BEL or
      // ESC \; a byte that cannot be in one ends it unfinished, so a stray
      // introducer swallows no picture. In UTF-8 a title may hold any
      // character; in code page 437 a byte from 80h is a glyph of the picture.
      size_t j = i + 2;
      auto in_string = [this](uint8_t b) {
        return (b >= 0x08 && b <= 0x0D) || (b >= 0x20 && b <= 0x7E) || (utf8_ && b >= 0x80);
      };
      while (j < text.size() && in_string(static_cast<uint8_t>(text[j]))) ++j;
      if (j < text.size() && text[j] == '\a') {
        note_unknown(text.substr(start, 2));
        return j + 1;
      }
      if (j + 1 < text.size() && text[j] == 0x1B && text[j + 1] == '\\') {
        note_unknown(text.substr(start, 2));
        return j + 2;
      }
      ++broken_;
      return j;
    }
    // ESC, intermediate bytes and a final byte (a character set and the like).
    size_t j = i + 1;
    while (j < text.size() && text[j] >= 0x20 && text[j] <= 0x2F) ++j;
    if (j >= text.size() || text[j] < 0x30 || text[j] > 0x7E) {
      ++broken_;
      return j;
    }
    note_unknown(text.substr(start, j + 1 - start));
    return j + 1;
  }

  int move(int to, int lo, int hi) {
    if (to < lo || to > hi) ++clamped_;
    return std::clamp(to, lo, hi);
  }

  void note_unknown(std::string_view seq) {
    if (unknown_++ == 0) {
      first_unknown_ = "ESC";
      for (char c : seq.substr(1)) first_unknown_ += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
  }

  void sgr(const int* p, int count) {
    for (int k = 0; k < count; ++k) {
      int v = p[k] < 0 ? 0 : p[k];
      if (v == 0) {
        fg_ = 7, bg_ = 0, bold_ = blink_ = reverse_ = fg_bright_ = bg_bright_ = false;
      } else if (v == 1) {
        bold_ = true;
      } else if (v == 22 || v == 21) {
        bold_ = false;
      } else if (v == 5 || v == 6) {
        blink_ = true;
      } else if (v == 25) {
        blink_ = bg_bright_ = false;
      } else if (v == 7) {
        reverse_ = true;
      } else if (v == 27) {
        reverse_ = false;
      } else if (v >= 30 && v <= 37) {
        fg_ = kSwap[v - 30];
        fg_bright_ = false;
      } else if (v == 39) {
        fg_ = 7;
        fg_bright_ = false;
      } else if (v >= 40 && v <= 47) {
        bg_ = kSwap[v - 40];
        bg_bright_ = false;
      } else if (v == 49) {
        bg_ = 0;
        bg_bright_ = false;
      } else if (v >= 90 && v <= 97) {
        fg_ = kSwap[v - 90];
        fg_bright_ = true;
      } else if (v >= 100 && v <= 107) {
        bg_ = kSwap[v - 100];
        bg_bright_ = true;
      } else if ((v == 38 || v == 48) && k + 1 < count) {
        int cga = -1;
        if (p[k + 1] == 5 && k + 2 < count) {
          cga = cga_of_256(std::clamp(p[k + 2], 0, 255));
          k += 2;
        } else if (p[k + 1] == 2 && k + 4 < count) {
          cga = nearest_cga(std::clamp(p[k + 2], 0, 255), std::clamp(p[k + 3], 0, 255),
                            std::clamp(p[k + 4], 0, 255));
          k += 4;
        } else {
          k = count;  // a form this reader does not know: the rest is unreadable
        }
        if (cga < 0) continue;
        if (v == 38) {
          fg_ = cga & 7;
          fg_bright_ = cga & 8;
        } else {
          bg_ = cga & 7;
          bg_bright_ = cga & 8;
        }
      }
    }
  }

  bool utf8_;
  int width_;
  Imported* out_;
  Canvas canvas_;
  int row_ = 0, col_ = 0;
  int saved_row_ = 0, saved_col_ = 0;
  bool wrap_ = false;
  int pending_ = -1;
  int fg_ = 7, bg_ = 0;
  bool bold_ = false, blink_ = false, reverse_ = false, fg_bright_ = false, bg_bright_ = false;
  int unknown_ = 0, broken_ = 0, clamped_ = 0, unknown_glyphs_ = 0, bad_utf8_ = 0;
  std::string first_unknown_;
};

}  // namespace

std::string export_ansi(const Record& record, const ExportOptions& o) {
  std::string out = "\x1b[0m";
  Pen pen;
  for (int i = 0; i < kRecordSize; i += 2) {
    uint8_t ch = record[static_cast<size_t>(i)];
    sgr_dos(&pen, pen_of(record[static_cast<size_t>(i) + 1]), &out);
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
  if (o.sauce) out += encode_sauce(ansi_sauce(record, o, out.size()));
  return out;
}

std::string export_utf8ansi(const Record& record, const ExportOptions& o) {
  std::string out;
  Pen pen;
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      size_t at = static_cast<size_t>(row * 160 + col * 2);
      uint8_t ch = record[at];
      sgr_utf8(&pen, pen_of(record[at + 1]), o.truecolor, col == 0, &out);
      append_utf8(&out, ch == 0x00 || ch == 0xFF ? U' ' : kCp437ToUnicode[ch]);
    }
    // A terminal waits at the 80th column until the next glyph: CR LF goes
    // to the next row. No line end after the last row, which would scroll a
    // 25-row terminal.
    out += "\x1b[0m";
    if (row < kRows - 1) out += "\r\n";
  }
  return out;
}

std::string export_txt(const Record& record) {
  std::string out;
  for (int row = 0; row < kRows; ++row) {
    int end = kCols;
    auto blank = [](uint8_t b) { return b == 0x00 || b == 0x20 || b == 0xFF; };
    while (end > 0 && blank(record[static_cast<size_t>(row * 160 + (end - 1) * 2)])) --end;
    for (int col = 0; col < end; ++col) {
      uint8_t ch = record[static_cast<size_t>(row * 160 + col * 2)];
      append_utf8(&out, blank(ch) ? U' ' : kCp437ToUnicode[ch]);
    }
    out += '\n';
  }
  return out;
}

namespace {

// Both ANSI forms: a SAUCE width other than 80 is where the picture's rows
// wrap; wider rows are cut to 80 columns, narrower ones end in blanks.
void read_ansi(std::string_view file, bool utf8, Imported* out) {
  SauceFound sauce = find_sauce(file);
  out->notes = sauce.notes;
  int width = kCols;
  if (sauce.present && sauce.sauce.data_type == kSauceCharacter && sauce.sauce.tinfo[0] != 0 &&
      sauce.sauce.tinfo[0] != kCols) {
    width = sauce.sauce.tinfo[0];
    out->notes.push_back("the SAUCE record gives a width of " + std::to_string(width) +
                         (width > kCols ? " columns: the picture is cut to 80 columns"
                                        : " columns: the rest of each row is blank"));
  }
  Reader(utf8, width, out).run(file.substr(0, sauce.content_size));
}

}  // namespace

bool import_ansi(std::string_view file, Imported* out) {
  read_ansi(file, false, out);
  return true;
}

bool import_utf8ansi(std::string_view file, Imported* out) {
  read_ansi(file, true, out);
  return true;
}

bool import_txt(std::string_view file, Imported* out) {
  Canvas canvas;
  int row = 0, col = 0, cut = 0, unknown = 0;
  size_t i = 0;
  if (file.substr(0, 3) == "\xEF\xBB\xBF") i = 3;  // a byte-order mark
  while (i < file.size() && !canvas.full()) {
    char32_t c;
    int n = utf8_decode(file.data() + i, file.size() - i, &c);
    if (n <= 0) {
      c = '?';
      n = 1;
      ++unknown;
    }
    i += static_cast<size_t>(n);
    if (c == '\n') {
      canvas.ensure_rows(row + 1);
      ++row;
      col = 0;
      continue;
    }
    if (c == '\r') continue;
    if (c == '\t') {
      col = (col / 8 + 1) * 8;
      continue;
    }
    if (c < 0x20) continue;  // other controls draw nothing
    int b = c == 0xA0 ? 0xFF : cp437_from_unicode(c);
    if (b < 0) {
      ++unknown;
      b = '?';
    }
    if (col == kCols) ++cut;
    canvas.put(row, col++, static_cast<uint8_t>(b), kBlankAttr);
  }
  if (col > 0) canvas.ensure_rows(row + 1);
  if (canvas.full())
    out->notes.push_back("the text goes on past " + std::to_string(kMaxImportRecords) +
                         " screens: the rest is left out");
  if (cut)
    out->notes.push_back(counted(cut, "line is", "lines are") + " longer than 80 characters: " +
                         (cut == 1 ? "it is" : "they are") + " cut to 80");
  if (unknown)
    out->notes.push_back(counted(unknown, "character", "characters") +
                         " outside code page 437 became '?'");
  note_padding(canvas.rows(), &out->notes);
  out->records = canvas.records();
  return true;
}

}  // namespace vemra::textart
