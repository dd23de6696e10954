// Reading ANSI art: the cursor movements, erases and colours that ANSI art
// and terminals use, in code page 437 bytes or UTF-8, laid into a canvas of
// 80 columns.
#include <algorithm>
#include <cstdio>
#include <tuple>

#include "pc/cp437.h"
#include "pc/palette.h"
#include "textart/canvas.h"
#include "textart/textart.h"

namespace vemra::textart {
namespace {

using pc::Rgb;
constexpr const Rgb* kCga = pc::kCgaPalette;
constexpr const int* kSwap = pc::kCgaToAnsi;

// The nearest of the 16 colours; *exact tells whether it is that colour.
int nearest_cga(int r, int g, int b, bool* exact) {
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
  *exact = best_d == 0;
  return best;
}

int cga_of_256(int n, bool* exact) {
  *exact = true;
  if (n < 8) return kSwap[n];
  if (n < 16) return 8 | kSwap[n - 8];
  if (n < 232) {
    static const int kLevels[6] = {0, 95, 135, 175, 215, 255};
    int k = n - 16;
    return nearest_cga(kLevels[k / 36], kLevels[k / 6 % 6], kLevels[k % 6], exact);
  }
  int v = 8 + (n - 232) * 10;
  return nearest_cga(v, v, v, exact);
}

class Reader {
 public:
  // `width` is the column the picture wraps at (given, its SAUCE width,
  // else 80: `guessed`); the canvas keeps 80 columns of it.
  Reader(bool utf8, int width, bool guessed, int from, Imported* out)
      : utf8_(utf8), guessed_(guessed), width_(width), out_(out), canvas_(from) {}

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
    const bool wider = guessed_ && widest_ > width_;
    // Moves past column 80 of a picture of no given width are told apart.
    if (wider) clamped_ -= clamped_columns_;
    if (clamped_)
      out_->notes.push_back(counted(clamped_, "cursor movement", "cursor movements") +
                            " went past the screen's edge and stopped there");
    if (wider)
      out_->notes.push_back("cursor movements reach column " + std::to_string(widest_) +
                            ": the picture may be wider than 80 columns (try --columns " +
                            std::to_string(widest_) + ", and --from-column to choose the 80)");
    if (approximated_)
      out_->notes.push_back(
          counted(approximated_, "colour", "colours") + " of 24 bits or of the 256 " +
          (approximated_ == 1 ? "is" : "are") +
          " not among the PC's 16 colours: each became the nearest of them");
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
    wrap_ = wrap_ && (final == 'm' || final == 't');  // colours keep a pending wrap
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
      case 'm': sgr(params, count, text.substr(start, i - start)); break;
      case 'H':
      case 'f':
        row_ = move(arg(0, 1) - 1, 0, kMaxImportRecords * kRows - 1);
        col_ = move_column(arg(1, 1) - 1);
        break;
      case 'A': row_ = move(row_ - arg(0, 1), 0, row_); break;
      case 'F':  // to the start of a row above
        row_ = move(row_ - arg(0, 1), 0, row_);
        col_ = 0;
        break;
      case 'E':  // to the start of a row below
        row_ = move(row_ + arg(0, 1), 0, kMaxImportRecords * kRows - 1);
        col_ = 0;
        break;
      case 'e': row_ = move(row_ + arg(0, 1), 0, kMaxImportRecords * kRows - 1); break;
      case 'd': row_ = move(arg(0, 1) - 1, 0, kMaxImportRecords * kRows - 1); break;
      case 'G':
      case '`': col_ = move_column(arg(0, 1) - 1); break;
      case 'a': col_ = move_column(col_ + arg(0, 1)); break;
      case 't': true_colour(params, count, text.substr(start, i - start)); break;
      case 'B': row_ = move(row_ + arg(0, 1), 0, kMaxImportRecords * kRows - 1); break;
      case 'C': col_ = move_column(col_ + arg(0, 1)); break;
      case 'D': col_ = move(col_ - arg(0, 1), 0, width_ - 1); break;
      case 's':
        saved_row_ = row_;
        saved_col_ = col_;
        break;
      case 'u':
        row_ = saved_row_;
        col_ = saved_col_;
        break;
      case 'J': erase_display(params[0]); break;
      case 'K': erase_line(row_, params[0]); break;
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
    if (next == '7' || next == '8') {  // save and restore the cursor, and the pen
      if (next == '7') {
        saved_row_ = row_, saved_col_ = col_;
        saved_pen_ = {fg_, bg_, bold_, blink_, reverse_, fg_bright_, bg_bright_};
      } else {
        row_ = saved_row_, col_ = saved_col_;
        std::tie(fg_, bg_, bold_, blink_, reverse_, fg_bright_, bg_bright_) = saved_pen_;
      }
      wrap_ = false;
      return i + 2;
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

  // A column asked for; the widest is kept for the note on wider pictures.
  int move_column(int to) {
    widest_ = std::max(widest_, std::min(to, kMaxColumns - 1) + 1);
    if (to >= width_) ++clamped_columns_;
    return move(to, 0, width_ - 1);
  }

  // Erasing writes blanks in the pen's colours, as ANSI.SYS and terminals
  // do, over the rows drawn so far. The display is the screen of 25 rows
  // (the record) that holds the cursor, so an erase costs a screen at most.
  void blank(int row, int from, int to) {
    from = std::max(from, canvas_.from());
    to = std::min({to, width_, canvas_.from() + kCols});
    for (int c = from; c < to; ++c) canvas_.put(row, c, ' ', attribute());
  }
  int screen_top() const { return row_ / kRows * kRows; }
  void erase_line(int row, int how) {
    if (how <= 0)
      blank(row, col_, width_);
    else if (how == 1)
      blank(row, 0, col_ + 1);
    else if (how == 2)
      blank(row, 0, width_);
  }
  void erase_display(int how) {
    if (how == 2) {
      // ANSI.SYS homes the cursor; the picture starts again.
      canvas_ = Canvas(canvas_.from());
      row_ = col_ = 0;
      return;
    }
    const int top = screen_top();
    if (how <= 0) {
      erase_line(row_, 0);
      for (int r = row_ + 1; r < canvas_.rows() && r < top + kRows; ++r) blank(r, 0, width_);
    } else if (how == 1) {
      for (int r = top; r < row_ && r < canvas_.rows(); ++r) blank(r, 0, width_);
      erase_line(row_, 1);
    }
    // 3, the terminal's saved lines: a picture has none.
  }

  // ESC [ 0 ; R ; G ; B t (background) and ESC [ 1 ; R ; G ; B t
  // (foreground): the 24-bit colours of an art editor's ANSI files.
  void true_colour(const int* p, int count, std::string_view seq) {
    if (count != 4 || (p[0] != 0 && p[0] != 1) || p[1] < 0 || p[2] < 0 || p[3] < 0) {
      note_unknown(seq);
      return;
    }
    bool exact;
    int cga = nearest_cga(std::min(p[1], 255), std::min(p[2], 255), std::min(p[3], 255), &exact);
    if (!exact) ++approximated_;
    set_colour(p[0] == 1, cga);
  }

  void set_colour(bool foreground, int cga) {
    if (foreground) {
      fg_ = cga & 7;
      fg_bright_ = cga & 8;
    } else {
      bg_ = cga & 7;
      bg_bright_ = cga & 8;
    }
  }

  void note_unknown(std::string_view seq) {
    if (unknown_++ == 0) {
      first_unknown_ = "ESC";
      for (char c : seq.substr(1)) first_unknown_ += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
  }

  void sgr(const int* p, int count, std::string_view seq) {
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
      } else if (v == 38 || v == 48) {
        int cga = -1;
        bool exact = true;
        if (k + 2 < count && p[k + 1] == 5) {
          cga = cga_of_256(std::clamp(p[k + 2], 0, 255), &exact);
          k += 2;
        } else if (k + 4 < count && p[k + 1] == 2) {
          cga = nearest_cga(std::clamp(p[k + 2], 0, 255), std::clamp(p[k + 3], 0, 255),
                            std::clamp(p[k + 4], 0, 255), &exact);
          k += 4;
        } else {
          // A form this reader does not know: the rest is unreadable.
          note_unknown(seq);
          k = count;
        }
        if (cga < 0) continue;
        if (!exact) ++approximated_;
        set_colour(v == 38, cga);
      }
    }
  }

  bool utf8_;
  bool guessed_;
  int width_;
  Imported* out_;
  Canvas canvas_;
  int row_ = 0, col_ = 0;
  int saved_row_ = 0, saved_col_ = 0;
  std::tuple<int, int, bool, bool, bool, bool, bool> saved_pen_{7, 0, false, false,
                                                                false, false, false};
  int widest_ = 0, approximated_ = 0, clamped_columns_ = 0;
  bool wrap_ = false;
  int pending_ = -1;
  int fg_ = 7, bg_ = 0;
  bool bold_ = false, blink_ = false, reverse_ = false, fg_bright_ = false, bg_bright_ = false;
  int unknown_ = 0, broken_ = 0, clamped_ = 0, unknown_glyphs_ = 0, bad_utf8_ = 0;
  std::string first_unknown_;
};

// Both ANSI forms: a SAUCE width other than 80 is where the picture's rows
// wrap; wider rows are cut to 80 columns, narrower ones end in blanks.
}  // namespace

bool read_ansi(std::string_view file, bool utf8, const ImportOptions& o, Imported* out) {
  SauceFound sauce = find_sauce(file);
  out->notes = sauce.notes;
  note_sauce(sauce, &out->notes, &out->ice);
  int width = kCols;
  bool guessed = true;
  if (o.columns > 0) {
    width = o.columns;
    guessed = false;
  } else if (sauce.present && sauce.sauce.data_type == kSauceCharacter &&
             sauce.sauce.tinfo[0] != 0) {
    width = sauce.sauce.tinfo[0];
    guessed = false;
    if (width != kCols)
      out->notes.push_back("the SAUCE record gives a width of " + std::to_string(width) +
                           (width > kCols ? " columns: the picture is cut to 80 columns"
                                          : " columns: the rest of each row is blank"));
  }
  if (!take_columns(o, width, out)) {
    if (guessed) out->error += " (a width of 80 when none is given: give --columns N)";
    return false;
  }
  Reader(utf8, width, guessed, o.from_column - 1, out).run(file.substr(0, sauce.content_size));
  return true;
}
}  // namespace vemra::textart
