// Plain text: the characters of a screen in UTF-8, and text files in UTF-8
// or in the code page 437 bytes of DOS (.asc, .nfo, .diz).
#include <algorithm>

#include "pc/cp437.h"
#include "textart/canvas.h"
#include "textart/textart.h"

namespace vemra::textart {
namespace {

void append_utf8(std::string* out, char32_t c) {
  char buf[4];
  out->append(buf, utf8_encode(c, buf));
}

}  // namespace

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

// How a text file is written: UTF-8 when every byte of it reads as UTF-8,
// else the bytes of code page 437 of a DOS text; `ascii` when both read
// alike.
struct Encoding {
  bool ascii = true, utf8 = true;
};

Encoding encoding_of(std::string_view text) {
  Encoding e;
  size_t i = 0;
  while (i < text.size()) {
    if (static_cast<uint8_t>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    e.ascii = false;
    char32_t c;
    int n = utf8_decode(text.data() + i, text.size() - i, &c);
    if (n <= 0) {
      e.utf8 = false;
      return e;
    }
    i += static_cast<size_t>(n);
  }
  return e;
}

}  // namespace

bool read_txt(std::string_view file, const ImportOptions& o, Imported* out) {
  SauceFound sauce = find_sauce(file);
  // Text may end in the word SAUCE by chance: a record is one whose data
  // type is a number of the standard (0 to 8), which no text byte is.
  if (sauce.present && sauce.sauce.data_type > 8) sauce = SauceFound{false, {}, file.size(), {}};
  out->notes = sauce.notes;
  note_sauce(sauce, &out->notes, &out->ice);
  std::string_view text = file.substr(0, sauce.content_size);
  const bool bom = text.substr(0, 3) == "\xEF\xBB\xBF";
  if (bom) text.remove_prefix(3);
  const Encoding enc = encoding_of(text);
  const bool dos = !bom && !enc.utf8;
  if (dos)
    out->notes.push_back("the text is not UTF-8: it is read as code page 437, the DOS character set");
  else if (!enc.ascii || bom)
    out->notes.push_back("the text is read as UTF-8");

  Canvas canvas(o.from_column - 1);
  const int edge = canvas.from() + kCols;
  int row = 0, col = 0, cut = 0, unknown = 0, widest = 0;
  size_t i = 0;
  while (i < text.size() && !canvas.full()) {
    char32_t c = static_cast<uint8_t>(text[i]);
    int n = 1;
    if (!dos && c >= 0x80) {
      n = utf8_decode(text.data() + i, text.size() - i, &c);
      if (n <= 0) {  // only after a byte-order mark
        c = '?';
        n = 1;
        ++unknown;
      }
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
    int b;
    if (dos) {
      // As DOS types a file: its end-of-file byte ends it, the bell and
      // backspace do what they do, every other byte is a glyph.
      if (c == kEof) break;
      if (c == 0x07) continue;
      if (c == 0x08) {
        col = std::max(0, col - 1);
        continue;
      }
      b = static_cast<int>(c);
    } else {
      if (c < 0x20) continue;  // other controls draw nothing
      b = c == 0xA0 ? 0xFF : cp437_from_unicode(c);
      if (b < 0) {
        ++unknown;
        b = '?';
      }
    }
    if (col == edge) ++cut;
    canvas.put(row, col++, static_cast<uint8_t>(b), kBlankAttr);
    widest = std::max(widest, col);
  }
  if (col > 0) canvas.ensure_rows(row + 1);
  if (o.from_column > 1 && !take_columns(o, widest, out)) return false;
  if (canvas.full())
    out->notes.push_back("the text goes on past " + std::to_string(kMaxImportRecords) +
                         " screens: the rest is left out");
  if (cut)
    out->notes.push_back(counted(cut, "line goes", "lines go") + " past column " +
                         std::to_string(edge) + ": " + (cut == 1 ? "it is" : "they are") +
                         " cut there");
  if (unknown)
    out->notes.push_back(counted(unknown, "character", "characters") +
                         " outside code page 437 became '?'");
  note_padding(canvas.rows(), &out->notes);
  out->records = canvas.records();
  return true;
}

}  // namespace vemra::textart
